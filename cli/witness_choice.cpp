/*
 * Turns a --witness text into a recording witness or a journal read back, over TCP when the text
 * parses as an address and through a file otherwise. Both ways build the run's identity from the
 * settings first, and over TCP its place gets the host name in front. A text that starts with tcp:
 * but does not parse would be taken for a file name here, so WitnessTextProblem has to be asked
 * beforehand.
 */
#include "cli/witness_choice.h"

#include "cli/witness_journal.h"
#include "platform/host/machine_identity.h"

namespace disktest::cli {
namespace {

std::string OnThisHost(const std::string& place) {
  return linux_host::HostName() + ":" + place;
}

std::variant<std::optional<WitnessToken>, std::string> TokenOf(
    const std::optional<std::string>& tokenFile) {
  // No token file is no failure: the empty optional is a value of its own, apart from the string
  // that tells why a given file could not be used.
  if (!tokenFile) return std::optional<WitnessToken>();
  auto read = ReadWitnessToken(*tokenFile);
  if (auto* problem = std::get_if<std::string>(&read)) return *problem;
  return std::optional<WitnessToken>(std::get<WitnessToken>(std::move(read)));
}

}  // namespace

std::optional<std::string> WitnessTextProblem(const std::string& witness) {
  if (IsTcpWitness(witness) && !TcpWitnessAddress(witness)) {
    return "--witness \"" + witness + "\" is no tcp:HOST:PORT (an IPv6 address in brackets)";
  }
  return std::nullopt;
}

std::variant<std::shared_ptr<WriteWitness>, std::string> StartWitness(
    const std::string& witness, const std::optional<std::string>& tokenFile,
    const RunSettings& settings, WitnessTell tell) {
  WitnessIdentity identity = IdentityOfRun(settings);
  const auto address = TcpWitnessAddress(witness);
  if (!address) return StartWitnessJournal(witness, identity);
  const auto token = TokenOf(tokenFile);
  if (const auto* problem = std::get_if<std::string>(&token)) return *problem;
  identity.place = OnThisHost(identity.place);
  return StartTcpWitness(*address, std::get<std::optional<WitnessToken>>(token), identity,
                         std::move(tell));
}

std::variant<WitnessJournal, std::string> ReadWitness(const std::string& witness,
                                                      const std::optional<std::string>& tokenFile,
                                                      const RunSettings& settings) {
  WitnessIdentity expected = IdentityOfRun(settings);
  const auto address = TcpWitnessAddress(witness);
  std::variant<WitnessJournal, std::string> read;
  if (address) {
    expected.place = OnThisHost(expected.place);
    const auto token = TokenOf(tokenFile);
    if (const auto* problem = std::get_if<std::string>(&token)) return *problem;
    read = ReadTcpWitness(*address, std::get<std::optional<WitnessToken>>(token), expected);
  } else {
    read = ReadWitnessJournal(witness);
  }
  const auto* journal = std::get_if<WitnessJournal>(&read);
  // read holds the reason as a string here, and it goes to the caller unchanged.
  if (journal == nullptr) return read;
  // A journal that a listener kept for this machine, read here as a file.
  if (!address && journal->identity.place == OnThisHost(expected.place)) {
    // On host alpha, a file naming alpha:/media/usb matches an expected /media/usb this way. A
    // place with another host's name leaves the bare one expected and is refused below.
    expected.place = journal->identity.place;
  }
  if (auto problem = OtherRunProblem(journal->identity, expected)) return *problem;
  return read;
}

}  // namespace disktest::cli
