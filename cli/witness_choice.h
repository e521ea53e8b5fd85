// The one place that tells what a --witness text names: tcp:HOST:PORT is a listener on another
// machine (disktest-cli witness), anything else a journal file. A run over TCP names its place
// with this machine's host name before it, so that two machines' /media/usb never mix at a
// witness they share; a local journal keeps the bare place.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "cli/tcp_witness.h"
#include "cli/witness_records.h"
#include "core/run_settings.h"
#include "core/write_witness.h"

namespace disktest::cli {

// Why witness is no usable --witness text (a tcp: one without a host and port); none when it is.
std::optional<std::string> WitnessTextProblem(const std::string& witness);

// The witness of a new write with settings, its header recorded; or why there is none. A
// witness over TCP proves the token in tokenFile when one is given (--token), and tell says why
// it stopped recording.
std::variant<std::shared_ptr<WriteWitness>, std::string> StartWitness(
    const std::string& witness, const std::optional<std::string>& tokenFile,
    const RunSettings& settings, WitnessTell tell);

// The journal of the run that wrote the check file of settings, from the witness named; or why
// there is none (another run's journal is refused).
std::variant<WitnessJournal, std::string> ReadWitness(const std::string& witness,
                                                      const std::optional<std::string>& tokenFile,
                                                      const RunSettings& settings);

}  // namespace disktest::cli
