// The witness over TCP from the writer's and the verify's side: the write's records sent to a
// listener, each one answered as stable before the write goes on; the verify's question for
// the newest journal of its run.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "cli/witness_address.h"
#include "cli/witness_records.h"
#include "cli/witness_token.h"
#include "core/write_witness.h"

namespace disktest::cli {

// Says why the witness stopped recording, once, from the writing thread.
using WitnessTell = std::function<void(const std::string&)>;

// Connected to the listener at address (the token proved both ways, when given), with the
// header of identity recorded there; or why not. Each acknowledgment after it fails (and tell
// says why) when the listener does not answer it as stable in time.
std::variant<std::shared_ptr<WriteWitness>, std::string> StartTcpWitness(
    const WitnessAddress& address, const std::optional<WitnessToken>& token,
    const WitnessIdentity& identity, WitnessTell tell);

// The listener's journal of the newest run of expected's place, block size and increment; or
// why there is none.
std::variant<WitnessJournal, std::string> ReadTcpWitness(const WitnessAddress& address,
                                                        const std::optional<WitnessToken>& token,
                                                        const WitnessIdentity& expected);

}  // namespace disktest::cli
