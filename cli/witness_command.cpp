/*
 * Opens the journal folder, reads the token when one is given and starts to listen, in that order,
 * then serves until an ending signal. A failure in one of these steps goes to err and returns 1
 * before the service is made, while the log's lines go to out.
 */
#include "cli/witness_command.h"

#include <cstring>
#include <mutex>
#include <ostream>
#include <variant>

#include "cli/ending_signals.h"
#include "cli/witness_address.h"
#include "cli/witness_service.h"
#include "cli/witness_token.h"

namespace disktest::cli {

int RunWitnessCommand(const CliOptions& options, std::ostream& out, std::ostream& err) {
  // Both are there and of the right form: the options' check saw to it.
  const WitnessAddress address = *ListenAddress(*options.listen);
  const std::string folderName = *options.journal;
  auto folder = linux_host::HeldFolder::Open(folderName);
  if (const int* error = std::get_if<int>(&folder)) {
    err << "disktest-cli: the journal folder " << folderName
        << " cannot be opened: " << std::strerror(*error) << "\n";
    return 1;
  }
  std::optional<WitnessToken> token;
  if (options.token) {
    auto read = ReadWitnessToken(*options.token);
    if (const auto* problem = std::get_if<std::string>(&read)) {
      err << "disktest-cli: " << *problem << "\n";
      return 1;
    }
    token = std::get<WitnessToken>(std::move(read));
  }
  // Done before the listener is up, so that the handlers are in place by the time Serve starts
  // asking for an ending signal.
  InstallEndingSignalHandlers();
  auto listener = linux_host::WitnessListener::Listen(address.host, address.port);
  if (!listener) {
    err << "disktest-cli: cannot listen at " << *options.listen << ": "
        << linux_host::DescribeLinkError(listener.Error()) << "\n";
    return 1;
  }
  std::mutex outMutex;
  // The log holds only references, so out and outMutex must outlive the service; the lock keeps
  // lines whole when several threads log.
  const WitnessLog log = [&out, &outMutex](const std::string& line) {
    const std::lock_guard lock(outMutex);
    out << "disktest-cli witness: " << line << std::endl;
  };
  log("listening on " + (address.host.empty() ? std::string("every address") : address.host) +
      " port " + std::to_string(listener->Port()) + ", journals in " + folderName +
      (token ? ", peers proving the token only" : ""));
  // The token is moved from here, so the line logged above has to test it first.
  WitnessService service(std::move(std::get<linux_host::HeldFolder>(folder)), folderName,
                         WitnessLimits{}, std::move(token), log);
  const bool listened = service.Serve(*listener, [] { return EndingSignal() != 0; });
  if (!listened) return 1;
  log("stopped by " + SignalName(EndingSignal()));
  return 0;
}

}  // namespace disktest::cli
