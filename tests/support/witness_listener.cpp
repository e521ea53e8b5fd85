/*
 * Starts a witness and learns its port by polling the log, since the port is unknown until the
 * process reports it.
 */
#include "witness_listener.h"

#include <gtest/gtest.h>

#include "poll_until.h"

namespace disktest::testing {
namespace {

namespace fs = std::filesystem;

// Returns path so the folder can be made within the initialiser list; the parent must already
// exist.
fs::path NewFolder(const fs::path& path) {
  fs::create_directory(path);
  return path;
}

std::vector<std::string> ListenArgs(const std::string& program, const fs::path& journals,
                                    const std::vector<std::string>& extra) {
  std::vector<std::string> args = {program, "witness", "--listen", "127.0.0.1:0", "--journal",
                                   journals.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

}  // namespace

// journals_ is declared before process_, so the folder exists before the witness starts. If no
// port shows up in time, the test is marked failed but goes on, with port_ still "0".
Listener::Listener(const std::string& program, const fs::path& dir,
                   const std::vector<std::string>& extra)
    : journals_(NewFolder(dir / "journals")),
      process_(ListenArgs(program, journals_, extra), dir, dir / "witness.log") {
  EXPECT_TRUE(PollUntil([&] {
    const std::string log = process_.Log();
    const std::size_t at = log.find(" port ");
    const std::size_t end = log.find(',', at);
    // Waiting for the comma avoids taking a half-written number: " port 40123," gives "40123", the
    // 6 skipping " port ".
    if (at == std::string::npos || end == std::string::npos) return false;
    port_ = log.substr(at + 6, end - at - 6);
    return true;
  })) << process_.Log();
}

}  // namespace disktest::testing
