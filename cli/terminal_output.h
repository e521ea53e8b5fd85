// The terminal's side of a test: the window's lines on stdout, boxes and progress on stderr.
// Shared by the worker and the main thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace disktest::cli {

class LiveTable;

struct ShownBox {
  std::string caption;  // empty for a box with no caption
  std::string text;
};

// How often a box of one caption and text was shown.
struct BoxCount {
  ShownBox box;
  std::uint64_t count = 0;
};

// The boxes that are kept one by one; later ones are only counted, so a storm of errors does
// not grow the memory.
inline constexpr std::size_t KeptBoxesMaximum = 300;
// The same for the list's lines: a verify of a damaged disk in small blocks gives millions.
inline constexpr std::size_t KeptLinesMaximum = 1000;

class TerminalOutput {
 public:
  explicit TerminalOutput(bool quietStdout);
  // One of several targets side by side: every line and box prefixed by "[target] " and printed
  // through table, which shows the progress in the target's row when it is drawn; else the
  // progress comes in prefixed lines.
  TerminalOutput(const std::string& target, std::shared_ptr<LiveTable> table);
  // One of many tests whose lines another face shows: every box and note (and stdout's lines
  // unless quietStdout) handed to print with the stream it was meant for, no progress line.
  TerminalOutput(bool quietStdout, std::function<void(std::FILE*, const std::string&)> print);

  // A line a test adds to the window's list: shown at once; the first KeptLinesMaximum kept.
  void Line(const std::string& line);
  // A five-second speed line of the window's timer: shown, not kept (the run keeps its own).
  void IntervalLine(const std::string& line);
  // A message box: "caption: text", or the text alone.
  void Box(const char* text, const char* caption);
  // The once-a-second progress line: redrawn in place on a terminal, one line each otherwise.
  void Progress(const std::string& size, const std::string& moved, const std::string& speed);
  // A note of the tool's own on stderr.
  void Note(const std::string& text);

  // The first KeptLinesMaximum lines a test added, in order, and how many it added in all.
  std::vector<std::string> Lines() const;
  std::uint64_t LineCount() const;
  // The first KeptBoxesMaximum boxes, in the order shown.
  std::vector<ShownBox> Boxes() const;
  // Every box shown, counted per caption and text, in the order each first came.
  std::vector<BoxCount> BoxCounts() const;

 private:
  void EndProgressLine();
  void Show(const std::string& line);
  void Emit(std::FILE* stream, const std::string& line);

  mutable std::mutex mutex_;
  bool quietStdout_;
  bool progressOpen_ = false;
  bool stderrIsTerminal_;
  std::function<void(std::FILE*, const std::string&)> print_;
  bool progressShown_ = true;
  std::shared_ptr<LiveTable> table_;
  std::vector<std::string> lines_;
  std::uint64_t lineCount_ = 0;
  std::vector<ShownBox> boxes_;
  std::vector<BoxCount> boxCounts_;
};

}  // namespace disktest::cli
