// disktest-cli run with --json, its summary read back for tests.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "process_runner.h"

namespace disktest::testing {

struct CliSummary {
  ProcessResult process;
  nlohmann::json json;  // null when the program printed no summary
  // The boxes of the summary, each "caption: text", or the text alone without a caption.
  std::vector<std::string> Boxes() const;
  // The damaged-block lines of the summary.
  std::vector<std::string> Lines() const;
};

// The JSON summary that ends log, where a program's stdout and stderr went together (as a
// BackgroundProcess has them); null when the log does not end with one.
nlohmann::json SummaryAtTheEndOf(const std::string& log);

// Runs args (program first) with --json added, in directory, and reads its summary.
CliSummary RunCliWithJson(std::vector<std::string> args, const std::filesystem::path& directory,
                          const std::vector<std::string>& environment = {});

}  // namespace disktest::testing
