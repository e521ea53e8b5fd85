/*
 * Turns run summaries into pictures and tables. RunReportCommand reads each summary file up to a
 * size limit, parses it, labels it and draws the picture before it writes the table;
 * WriteRunPicture sends a report still in memory down the same drawing path. The options must have
 * passed PictureOptionsProblem first: labels are looked up by the run's position, and
 * PictureSizeOf quietly falls back to the default for a size it cannot parse.
 */
#include "cli/report_command.h"

#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "cli/picture_drawing.h"
#include "platform/host/file_replacement.h"
#include "report/run_summary.h"
#include "report/run_table.h"

namespace disktest::cli {
namespace {

// Far above any run's summary (ten thousand extents and a day of seconds take a few MB); a
// device or a pipe given by mistake, or a hostile file, is not read without end.
constexpr std::size_t largestSummaryBytes = 64u * 1024u * 1024u;
// One picture holds no more curves than anyone can tell apart; so its size has a bound too.
constexpr std::size_t mostRuns = 16;
// Bounds each side, so a picture has at most 20000 x 20000 = 400 million pixels. The message in
// PictureOptionsProblem spells out the same limits and has to change with them.
constexpr int largestSide = 20000;

// stoi stops at the first character that is no digit and tells in used how many it took; comparing
// that with the part's length refuses trailing text. "800x600" gives 800 and 600, while in
// "800x600px" only 3 of the last 5 characters are taken and the size is refused.
std::optional<report::PicturePixels> ParsePictureSize(const std::string& text) {
  report::PicturePixels size;
  std::size_t used = 0;
  const auto x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  try {
    size.width = std::stoi(text.substr(0, x), &used);
    if (used != x) return std::nullopt;
    size.height = std::stoi(text.substr(x + 1), &used);
    if (used != text.size() - x - 1) return std::nullopt;
  } catch (const std::exception&) {
    // stoi throws on an empty part, on text without a number and on one too large for int.
    return std::nullopt;
  }
  // The lower limits also catch negative numbers, which stoi accepts.
  if (size.width < 200 || size.height < 150 || size.width > largestSide ||
      size.height > largestSide) {
    return std::nullopt;
  }
  return size;
}


// Returns the problem, or none when text holds the whole file.
std::optional<std::string> ReadText(const std::string& name, std::string& text) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return "cannot read " + name;
  text.clear();
  std::array<char, 65536> chunk{};
  // The last read usually comes up short and fails, yet gcount tells what arrived, so the second
  // condition keeps the tail. A file of 70000 bytes comes as 65536 and then 4464.
  while (in.read(chunk.data(), chunk.size()) || in.gcount() > 0) {
    text.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
    // Checked after each chunk, so the text passes the limit by one chunk at most.
    if (text.size() > largestSummaryBytes) return name + " is too large to be a run summary";
  }
  // Reaching the end sets only the eof and fail bits; the bad bit means a real read error.
  if (in.bad()) return "cannot read " + name;
  return std::nullopt;
}

// Through the tool's own file writing, which neither follows a link planted at the name nor
// replaces another user's file; the problem in one line where it was not written.
std::optional<std::string> WriteFile(const std::string& name, std::string_view text) {
  const auto failure = linux_host::ReplaceFile(name, text);
  if (failure) return "cannot write " + name + ": " + linux_host::DescribeFailure(*failure);
  return std::nullopt;
}

// Draws runs and puts the picture at name.
std::optional<std::string> WritePicture(const std::vector<report::RunSummary>& runs,
                                        const std::string& name, report::PicturePixels size) {
  return WriteDrawnPicture(DrawRunsPicture(runs, name, size), name);
}

// The table names a run without a label by its summary's file.
std::optional<std::string> WriteTable(std::vector<report::RunSummary> runs,
                                      const std::vector<std::string>& files,
                                      const std::string& name) {
  // runs is a copy, so the names filled in here do not reach the caller. files[i] belongs to
  // runs[i] because RunReportCommand reads the files in order and gives up at the first that
  // fails.
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].label.empty()) runs[i].label = files[i];
  }
  return WriteFile(name, report::RunTable(runs));
}

}  // namespace

report::PicturePixels PictureSizeOf(const CliOptions& options) {
  const auto given = options.pictureSize ? ParsePictureSize(*options.pictureSize) : std::nullopt;
  return given.value_or(report::DefaultPicturePixels);
}

std::optional<std::string> WriteDrawnPicture(const report::DrawnBytes& picture,
                                             const std::string& name) {
  // Empty bytes mean that nothing was drawn, and problem then says why; no file is touched.
  if (picture.bytes.empty()) return picture.problem;
  return WriteFile(name, picture.bytes);
}

std::optional<std::string> PictureOptionsProblem(const CliOptions& options) {
  if (options.command == "report" && !options.out && !options.table) {
    return "report needs --out or --table";
  }
  // Labels go to runs by position, so two labels for three runs would leave open which run has
  // none.
  if (!options.labels.empty() && options.labels.size() != options.runFiles.size()) {
    return "report takes a --label for every run or none: " +
           std::to_string(options.labels.size()) + " for " +
           std::to_string(options.runFiles.size()) + " runs";
  }
  if (options.out) {
    if (auto problem = report::PictureNameProblem(*options.out)) return "--out: " + *problem;
  }
  if (options.report) {
    if (auto problem = report::PictureNameProblem(*options.report)) return "--report: " + *problem;
  }
  if (options.pictureSize && !ParsePictureSize(*options.pictureSize)) {
    return "--picture-size \"" + *options.pictureSize +
           "\" is not WIDTHxHEIGHT in pixels, from 200x150 to 20000x20000";
  }
  return std::nullopt;
}

int RunReportCommand(const CliOptions& options, std::ostream& err) {
  // The limit is for the picture alone; a table may list more runs.
  if (options.out && options.runFiles.size() > mostRuns) {
    err << "disktest-cli: report draws at most " << mostRuns << " runs in one picture\n";
    return 2;
  }
  std::vector<report::RunSummary> runs;
  for (const std::string& name : options.runFiles) {
    std::string text;
    if (const auto problem = ReadText(name, text)) {
      err << "disktest-cli: " << *problem << "\n";
      return 2;
    }
    report::SummaryReading reading = report::ReadRunSummary(text);
    if (!reading.summary) {
      err << "disktest-cli: " << name << " is " << reading.problem << "\n";
      return 2;
    }
    // The run is not in the list yet, so the list's size is its index: 0 for the first file. A
    // label given here replaces the one from the summary.
    if (!options.labels.empty()) reading.summary->label = options.labels[runs.size()];
    runs.push_back(std::move(*reading.summary));
  }
  std::optional<std::string> problem;
  // A picture that fails also skips the table. If the table fails, the picture is already written,
  // and the status is still 1.
  if (options.out) problem = WritePicture(runs, *options.out, PictureSizeOf(options));
  if (!problem && options.table) problem = WriteTable(runs, options.runFiles, *options.table);
  if (problem) {
    err << "disktest-cli: " << *problem << "\n";
    return 1;
  }
  return 0;
}

bool WriteRunPicture(const RunReport& run, const CliOptions& options, std::ostream& err) {
  if (!options.report) return true;
  // Gives the same kind of reading as a summary file does, so both ways share WritePicture.
  const report::SummaryReading reading = report::ReadRunReport(run);
  std::optional<std::string> problem;
  if (!reading.summary) {
    problem = "the run's summary is " + reading.problem;
  } else {
    problem = WritePicture({*reading.summary}, *options.report, PictureSizeOf(options));
  }
  if (problem) err << "disktest-cli: no picture: " << *problem << "\n";
  return !problem;
}

}  // namespace disktest::cli
