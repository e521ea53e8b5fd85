#include "cli/terminal_output.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace disktest::cli {

TerminalOutput::TerminalOutput(bool quietStdout)
    : quietStdout_(quietStdout), stderrIsTerminal_(::isatty(STDERR_FILENO) == 1) {}

TerminalOutput::TerminalOutput(bool quietStdout, std::function<void(const std::string&)> notes)
    : quietStdout_(quietStdout), notes_(std::move(notes)), stderrIsTerminal_(false) {}

void TerminalOutput::EndProgressLine() {
  if (progressOpen_) std::fputc('\n', stderr);
  progressOpen_ = false;
}

void TerminalOutput::Show(const std::string& line) {
  if (quietStdout_) return;
  EndProgressLine();
  std::fprintf(stdout, "%s\n", line.c_str());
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
  const auto counted = std::find_if(boxCounts_.begin(), boxCounts_.end(), [&](const BoxCount& c) {
    return c.box.caption == box.caption && c.box.text == box.text;
  });
  if (counted != boxCounts_.end()) {
    ++counted->count;
  } else {
    boxCounts_.push_back({box, 1});
  }
  if (boxes_.size() < KeptBoxesMaximum) boxes_.push_back(std::move(box));
  if (notes_) {
    notes_(caption != nullptr ? std::string(caption) + ": " + shown : shown);
    return;
  }
  EndProgressLine();
  if (caption != nullptr) {
    std::fprintf(stderr, "%s: %s\n", caption, shown.c_str());
  } else {
    std::fprintf(stderr, "%s\n", shown.c_str());
  }
}

void TerminalOutput::Progress(const std::string& size, const std::string& moved,
                              const std::string& speed) {
  std::lock_guard lock(mutex_);
  if (notes_) return;
  if (stderrIsTerminal_) {
    std::fprintf(stderr, "\rsize %s  moved %s  speed %s bytes/s\033[K", size.c_str(),
                 moved.c_str(), speed.c_str());
    progressOpen_ = true;
  } else {
    std::fprintf(stderr, "size %s  moved %s  speed %s bytes/s\n", size.c_str(), moved.c_str(),
                 speed.c_str());
  }
}

void TerminalOutput::Note(const std::string& text) {
  std::lock_guard lock(mutex_);
  if (notes_) {
    notes_(text);
    return;
  }
  EndProgressLine();
  std::fprintf(stderr, "%s\n", text.c_str());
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
