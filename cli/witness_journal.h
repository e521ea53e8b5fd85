// The witness journal as a file on another medium: the write's journal of acknowledged bytes,
// and the verify's reading of it.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "cli/witness_records.h"
#include "core/run_settings.h"
#include "core/write_witness.h"

namespace disktest::cli {

// The identity the run with settings writes under, in the current folder: a new random id,
// its block size and increment, the absolute path of its check file (or its device's name) and
// the time now. A verify expects the same but for the id and the time.
WitnessIdentity IdentityOfRun(const RunSettings& settings);

// A new journal at path with the header of identity (any journal there before is replaced; a
// link or another user's file at the name is refused), ready to record each acknowledgment; or
// why it could not be made.
std::variant<std::shared_ptr<WriteWitness>, std::string> StartWitnessJournal(
    const std::filesystem::path& path, const WitnessIdentity& identity);

// The journal at path (never through a link at the name), or why it cannot be read as one.
std::variant<WitnessJournal, std::string> ReadWitnessJournal(const std::filesystem::path& path);

// Why a journal of identity is not the witness of the run expected; none when it is.
std::optional<std::string> OtherRunProblem(const WitnessIdentity& journal,
                                           const WitnessIdentity& expected);

}  // namespace disktest::cli
