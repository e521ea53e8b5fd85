/*
 * Looks promtool up in PATH and runs it through a shell, because RunProcess gives no standard
 * input and the check reads the metrics from there. Without promtool the test is marked failed and
 * the result keeps exit code -1.
 */
#include "promtool_check.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace disktest::testing {
namespace {

std::filesystem::path FoundOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

}  // namespace

// The shell's exec puts promtool in its own place, so the exit code and the time-out's kill
// concern promtool itself.
ProcessResult PromtoolCheck(const std::filesystem::path& file) {
  const std::filesystem::path promtool = FoundOnPath("promtool");
  if (promtool.empty()) {
    ADD_FAILURE() << "promtool is missing: dev/deps.sh installs it (Debian's prometheus)";
    return {};
  }
  // The file goes to the shell as an argument, never into the command's text.
  return RunProcess({"/bin/sh", "-c", "exec \"$0\" check metrics < \"$1\"", promtool.string(),
                     file.string()},
                    {}, 60000);
}

}  // namespace disktest::testing
