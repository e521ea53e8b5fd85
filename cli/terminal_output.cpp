/*
 * Writes a test's lines, boxes, notes and progress to stdout and stderr, or hands them to print_
 * when that is set. The public methods lock mutex_ and the private helpers count on it being held,
 * as locking it again in them would deadlock. A progress line drawn in place is ended before other
 * text follows it. Lines and boxes are also kept up to a limit, for the summary getters.
 */
#include "cli/terminal_output.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "cli/live_table.h"

namespace disktest::cli {

TerminalOutput::TerminalOutput(bool quietStdout)
    : quietStdout_(quietStdout), stderrIsTerminal_(::isatty(STDERR_FILENO) == 1) {}

// The lambda copies table before table_ takes it by move, because the class declares print_ ahead
// of table_. With the two members swapped, the lambda would hold a null pointer.
TerminalOutput::TerminalOutput(const std::string& target, std::shared_ptr<LiveTable> table)
    : quietStdout_(false),
      stderrIsTerminal_(false),
      print_([table, prefix = "[" + target + "] "](std::FILE* stream, const std::string& line) {
        table->Print(stream, prefix + line);
      }),
      table_(std::move(table)) {}

TerminalOutput::TerminalOutput(bool quietStdout,
                               std::function<void(std::FILE*, const std::string&)> print)
    : quietStdout_(quietStdout),
      stderrIsTerminal_(false),
      print_(std::move(print)),
      progressShown_(false) {}

void TerminalOutput::Emit(std::FILE* stream, const std::string& line) {
  // print_ gets the line without a line break; only the direct path adds one.
  if (print_) {
    print_(stream, line);
    return;
  }
  std::fprintf(stream, "%s\n", line.c_str());
}

void TerminalOutput::EndProgressLine() {
  if (progressOpen_) std::fputc('\n', stderr);
  progressOpen_ = false;
}

void TerminalOutput::Show(const std::string& line) {
  // Quiet only stops the printing: Line has already counted the line and, below the limit, kept
  // it.
  if (quietStdout_) return;
  EndProgressLine();
  Emit(stdout, line);
  std::fflush(stdout);
}

void TerminalOutput::Line(const std::string& line) {
  std::lock_guard lock(mutex_);
  ++lineCount_;
  if (lines_.size() < KeptLinesMaximum) lines_.push_back(line);
  Show(line);
}

void TerminalOutput::IntervalLine(const std::string& line) {
  std::lock_guard lock(mutex_);
  Show(line);
}

void TerminalOutput::Box(const char* text, const char* caption) {
  std::lock_guard lock(mutex_);
  std::string shown = text != nullptr ? text : "";
  // System texts end with a line break of their own, as on Windows.
  while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.pop_back();
  ShownBox box{caption != nullptr ? caption : "", shown};
  // Counting goes on past the limit for kept boxes: 301 equal boxes leave 300 entries in boxes_
  // and one entry in boxCounts_ with count 301.
  const auto counted = std::find_if(boxCounts_.begin(), boxCounts_.end(), [&](const BoxCount& c) {
    return c.box.caption == box.caption && c.box.text == box.text;
  });
  if (counted != boxCounts_.end()) {
    ++counted->count;
  } else {
    boxCounts_.push_back({box, 1});
  }
  if (boxes_.size() < KeptBoxesMaximum) boxes_.push_back(std::move(box));
  EndProgressLine();
  Emit(stderr, caption != nullptr ? std::string(caption) + ": " + shown : shown);
}

void TerminalOutput::Progress(const std::string& size, const std::string& moved,
                              const std::string& speed) {
  std::lock_guard lock(mutex_);
  if (!progressShown_ || (table_ && table_->Drawn())) return;
  if (stderrIsTerminal_) {
    // The carriage return overwrites the previous progress, and the closing escape clears what a
    // longer one left behind. No line break is written, hence progressOpen_.
    std::fprintf(stderr, "\rsize %s  moved %s  speed %s bytes/s\033[K", size.c_str(),
                 moved.c_str(), speed.c_str());
    progressOpen_ = true;
  } else {
    Emit(stderr, "size " + size + "  moved " + moved + "  speed " + speed + " bytes/s");
  }
}

void TerminalOutput::Note(const std::string& text) {
  std::lock_guard lock(mutex_);
  EndProgressLine();
  Emit(stderr, text);
}

std::vector<std::string> TerminalOutput::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::uint64_t TerminalOutput::LineCount() const {
  std::lock_guard lock(mutex_);
  return lineCount_;
}

std::vector<ShownBox> TerminalOutput::Boxes() const {
  std::lock_guard lock(mutex_);
  return boxes_;
}

std::vector<BoxCount> TerminalOutput::BoxCounts() const {
  std::lock_guard lock(mutex_);
  return boxCounts_;
}

}  // namespace disktest::cli
