#include "cli/witness_choice.h"

#include "cli/witness_journal.h"
#include "platform/host/witness_link.h"

namespace disktest::cli {
namespace {

std::string OnThisHost(const std::string& place) {
  return linux_host::MachineHostName() + ":" + place;
}

}  // namespace

std::optional<std::string> WitnessTextProblem(const std::string& witness) {
  if (IsTcpWitness(witness) && !TcpWitnessAddress(witness)) {
    return "--witness \"" + witness + "\" is no tcp:HOST:PORT (an IPv6 address in brackets)";
  }
  return std::nullopt;
}

std::variant<std::shared_ptr<WriteWitness>, std::string> StartWitness(const std::string& witness,
                                                                      const RunSettings& settings,
                                                                      WitnessTell tell) {
  WitnessIdentity identity = IdentityOfRun(settings);
  const auto address = TcpWitnessAddress(witness);
  if (!address) return StartWitnessJournal(witness, identity);
  identity.place = OnThisHost(identity.place);
  return StartTcpWitness(*address, identity, std::move(tell));
}

std::variant<WitnessJournal, std::string> ReadWitness(const std::string& witness,
                                                      const RunSettings& settings) {
  WitnessIdentity expected = IdentityOfRun(settings);
  const auto address = TcpWitnessAddress(witness);
  if (address) expected.place = OnThisHost(expected.place);
  auto read = address ? ReadTcpWitness(*address, expected) : ReadWitnessJournal(witness);
  const auto* journal = std::get_if<WitnessJournal>(&read);
  if (journal == nullptr) return read;
  // A journal that a listener kept for this machine, read here as a file.
  if (!address && journal->identity.place == OnThisHost(expected.place)) {
    expected.place = journal->identity.place;
  }
  if (auto problem = OtherRunProblem(journal->identity, expected)) return *problem;
  return read;
}

}  // namespace disktest::cli
