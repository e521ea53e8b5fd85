// The live table of targets tested side by side: one row per target (name, test, bytes, speed,
// percent done, time left, verdict so far), redrawn in place on stderr when it is a terminal,
// with the runs' own lines printed above it; and the table of verdicts at the end. Rows may be
// added while others run (a device as it is inserted). Every call is safe from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace disktest::cli {

class LiveTable {
 public:
  // drawn: the rows are kept on the terminal and redrawn in place; else nothing is drawn until
  // the table of verdicts, and lines are printed as they come.
  explicit LiveTable(bool drawn);

  bool Drawn() const { return drawn_; }

  // A new row for target, running test; its number for the calls below.
  std::size_t Add(const std::string& target, const std::string& test);
  // The row's target begins test (a check's write, then its verify): its progress starts over.
  void Began(std::size_t row, const std::string& test);
  // The size the test runs against, as its worker measured it.
  void Sized(std::size_t row, std::int64_t bytes);
  // The bytes moved so far by the row's test and its speed.
  void Progressed(std::size_t row, std::int64_t bytes, std::int64_t bytesPerSecond);
  // Bytes found damaged, added to the row's verdict so far.
  void Damaged(std::size_t row, std::int64_t bytes);
  // The row's test has ended, having moved bytes, with verdict and exit status.
  void Ended(std::size_t row, std::int64_t bytes, const std::string& verdict, int exitStatus);

  // Prints line (no line end) on stream, above the drawn rows.
  void Print(std::FILE* stream, const std::string& line);
  // Takes the drawn rows off the terminal; nothing is drawn after it.
  void Close();
  // Draws only the latest most of the rows that have ended, with a line counting the ones left
  // out: for a face that adds rows all day. The table of verdicts keeps every row.
  void KeepEnded(std::size_t most);

  // The lines drawn now: the rows, and the count of the ended ones left out.
  std::vector<std::string> Screen() const;

  // A row as it is drawn now.
  std::string RowText(std::size_t row) const;
  // The table of verdicts: a heading, then one line per target with its bytes, verdict and exit
  // status.
  std::vector<std::string> Verdicts() const;

 private:
  struct Row {
    std::string target;
    std::string command;
    std::string test;
    std::optional<std::int64_t> size;
    std::int64_t bytes = 0;
    std::int64_t speed = 0;
    std::int64_t damaged = 0;
    std::optional<std::string> verdict;
    int exitStatus = 0;
  };
  // The row with its name in a column nameWidth wide (NameWidth over every row).
  std::string RowTextLocked(std::size_t row, std::size_t nameWidth) const;
  std::vector<std::string> ScreenLocked() const;
  // The width of the names' column, at most most.
  std::size_t NameWidth(std::size_t most) const;
  void Erase();
  void Draw();
  void DrawSoon();

  mutable std::mutex mutex_;
  bool drawn_;
  bool closed_ = false;
  std::vector<Row> rows_;
  std::optional<std::size_t> keptEnded_;
  std::size_t rowsOnScreen_ = 0;
  std::chrono::steady_clock::time_point lastDraw_;
};

// What the table shows of a probe: its kind as its summary names it ("real", "wraps", ...), or
// its report's first line; "stopped" after a signal.
std::string ProbeTableVerdict(const std::string& kindOrFirstLine, int exitStatus);

// What the table shows of a verdict: "fake", or the bottom line's words where it found damage
// ("data lost", "nothing compared", ...), else OK or failed by the exit status; "stopped" after
// a signal.
std::string TableVerdict(const std::vector<std::string>& verdictLines, int exitStatus);

}  // namespace disktest::cli
