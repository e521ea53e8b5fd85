/*
 * Runs the command-line program or takes its log, and turns the JSON summary into values a test
 * can compare. Text that does not parse becomes a null json instead of an exception, and Boxes and
 * Lines then return empty lists.
 */
#include "cli_summary.h"

namespace disktest::testing {

std::vector<std::string> CliSummary::Boxes() const {
  std::vector<std::string> boxes;
  // Needed before the lookup, since operator[] on a const json must not be given a missing key;
  // contains is also false for null.
  if (!json.contains("boxes")) return boxes;
  for (const auto& box : json["boxes"]) {
    const std::string caption = box["caption"];
    const std::string text = box["text"];
    boxes.push_back(caption.empty() ? text : caption + ": " + text);
  }
  return boxes;
}

std::vector<std::string> CliSummary::Lines() const {
  if (!json.contains("lines")) return {};
  return json["lines"].get<std::vector<std::string>>();
}

nlohmann::json SummaryAtTheEndOf(const std::string& log) {
  // The summary opens with a line of its own; nothing the program writes before it is one.
  const auto start = log.rfind("\n{\n");
  if (start == std::string::npos) return nullptr;
  // Starts at the brace, past the newline that rfind matched. Text after the summary makes the
  // parse fail, which gives null.
  nlohmann::json summary = nlohmann::json::parse(log.substr(start + 1), nullptr, false);
  return summary.is_discarded() ? nullptr : summary;
}

CliSummary RunCliWithJson(std::vector<std::string> args, const std::filesystem::path& directory,
                          const std::vector<std::string>& environment) {
  args.push_back("--json");
  CliSummary summary;
  summary.process = RunProcess(args, directory, 120000, environment);
  summary.json = nlohmann::json::parse(summary.process.out, nullptr, false);
  if (summary.json.is_discarded()) summary.json = nullptr;
  return summary;
}

}  // namespace disktest::testing
