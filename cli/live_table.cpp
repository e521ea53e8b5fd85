/*
 * Keeps one row per target and redraws the rows in place on stderr while tests report into them.
 * Add returns the index that the other calls take, and one mutex guards the rows and the drawing,
 * so several threads can report at once. Beginnings and ends draw immediately; progress goes
 * through DrawSoon, which limits the rate. Print slips ordinary lines in above the rows, and Close
 * leaves the last drawing standing.
 */
#include "cli/live_table.h"

#include <algorithm>

#include "core/size_text.h"

namespace disktest::cli {
namespace {

// A name longer than this is cut in the rows, so that a row fits a terminal's line.
constexpr std::size_t NameWidthMax = 28;
// The rows are redrawn at most this often for progress alone.
constexpr auto RedrawInterval = std::chrono::milliseconds(250);
constexpr std::string_view BottomLine = "bottom line: ";

// Cuts or fills to exactly width bytes; width must be at least 1. With width 6, "boot-cycle"
// becomes "boot-~" and "write" gains one space.
std::string Padded(std::string text, std::size_t width) {
  if (text.size() > width) return text.substr(0, width - 1) + "~";
  text.resize(width, ' ');
  return text;
}

// Pads on the left so that numbers line up at their right edge. Text that is too long is kept
// whole: the column shifts, but no digit is lost.
std::string Leftward(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Hours are not padded or limited: 3725 seconds give "1:02:05".
std::string TimeText(std::int64_t seconds) {
  const auto two = [](std::int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  return std::to_string(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" + two(seconds % 60);
}

}  // namespace

// A status from 128 up means a signal ended the run and outranks any text. Otherwise the words
// between "bottom line: " and the next colon become the verdict, with the fake medium shortened to
// "fake". "no damage" does not decide by itself: with a status other than 0 the row still says
// "failed".
std::string TableVerdict(const std::vector<std::string>& verdictLines, int exitStatus) {
  if (exitStatus >= 128) return "stopped";
  std::string verdict = exitStatus == 0 ? "OK" : "failed";
  if (!verdictLines.empty() && verdictLines.front().starts_with(BottomLine)) {
    const std::string words = verdictLines.front().substr(BottomLine.size());
    const std::string said = words.substr(0, words.find(':'));
    if (said == "the medium is fake") return "fake";
    if (said != "no damage") return said;
  }
  return verdict;
}

// Accepts either the one-word kind or the first line of the probe's text. A recognised kind
// decides before the exit status does, as long as that is below 128.
std::string ProbeTableVerdict(const std::string& kindOrFirstLine, int exitStatus) {
  if (exitStatus >= 128) return "stopped";
  if (kindOrFirstLine == "real" || kindOrFirstLine.starts_with("The device holds")) return "OK";
  if (kindOrFirstLine == "wraps" || kindOrFirstLine == "drops" ||
      kindOrFirstLine.starts_with("A fake")) {
    return "fake";
  }
  if (kindOrFirstLine == "damaged" || kindOrFirstLine.starts_with("Damaged")) return "damaged";
  return exitStatus == 0 ? "OK" : "failed";
}

LiveTable::LiveTable(bool drawn) : drawn_(drawn) {}

// Rows are never removed, so the returned index stays good for the table's whole life. command
// keeps the first name for Verdicts, while Began may change test.
std::size_t LiveTable::Add(const std::string& target, const std::string& test) {
  std::lock_guard lock(mutex_);
  Row row;
  row.target = target;
  row.command = test;
  row.test = test;
  rows_.push_back(std::move(row));
  Draw();
  return rows_.size() - 1;
}

// Size, bytes and speed start afresh for the row's next test; damage already counted stays.
void LiveTable::Began(std::size_t row, const std::string& test) {
  std::lock_guard lock(mutex_);
  Row& began = rows_.at(row);
  began.test = test;
  began.size.reset();
  began.bytes = 0;
  began.speed = 0;
  Draw();
}

void LiveTable::Sized(std::size_t row, std::int64_t bytes) {
  std::lock_guard lock(mutex_);
  rows_.at(row).size = bytes;
  DrawSoon();
}

void LiveTable::Progressed(std::size_t row, std::int64_t bytes, std::int64_t bytesPerSecond) {
  std::lock_guard lock(mutex_);
  rows_.at(row).bytes = bytes;
  rows_.at(row).speed = bytesPerSecond;
  DrawSoon();
}

// Adds to the count, unlike Progressed, which replaces its totals: pass only newly found bytes.
void LiveTable::Damaged(std::size_t row, std::int64_t bytes) {
  std::lock_guard lock(mutex_);
  rows_.at(row).damaged += bytes;
  DrawSoon();
}

void LiveTable::Ended(std::size_t row, std::int64_t bytes, const std::string& verdict,
                      int exitStatus) {
  std::lock_guard lock(mutex_);
  rows_.at(row).bytes = bytes;
  rows_.at(row).verdict = verdict;
  rows_.at(row).exitStatus = exitStatus;
  Draw();
}

void LiveTable::Print(std::FILE* stream, const std::string& line) {
  std::lock_guard lock(mutex_);
  // The rows go first, so that the line takes their place and the next drawing lands below it.
  Erase();
  std::fprintf(stream, "%s\n", line.c_str());
  std::fflush(stream);
  // A storm of lines (a verify of a disk damaged everywhere) redraws the rows only now and then.
  DrawSoon();
}

void LiveTable::Close() {
  std::lock_guard lock(mutex_);
  // Draws before closed_ is set, since Draw does nothing afterwards. With rowsOnScreen_ at 0, a
  // later Print erases nothing and the final rows stay.
  Draw();
  closed_ = true;
  rowsOnScreen_ = 0;
}

void LiveTable::KeepEnded(std::size_t most) {
  std::lock_guard lock(mutex_);
  keptEnded_ = most;
  Draw();
}

std::vector<std::string> LiveTable::Screen() const {
  std::lock_guard lock(mutex_);
  return ScreenLocked();
}

// The caller holds mutex_. With five ended rows and keptEnded_ at 2, the first three ended rows
// are folded into one line such as "3 ended before: 2 OK, 1 not"; running rows are always listed.
std::vector<std::string> LiveTable::ScreenLocked() const {
  std::size_t ended = 0;
  for (const Row& row : rows_) ended += row.verdict ? 1 : 0;
  const std::size_t leftOut = keptEnded_ && ended > *keptEnded_ ? ended - *keptEnded_ : 0;
  std::size_t toLeaveOut = leftOut;
  std::size_t leftOutOk = 0;
  const std::size_t width = NameWidth(NameWidthMax);
  std::vector<std::string> lines;
  for (std::size_t index = 0; index < rows_.size(); ++index) {
    const Row& row = rows_[index];
    // The oldest ended rows go first.
    if (row.verdict && toLeaveOut > 0) {
      --toLeaveOut;
      leftOutOk += *row.verdict == "OK" ? 1 : 0;
      continue;
    }
    lines.push_back(RowTextLocked(index, width));
  }
  if (leftOut > 0) {
    lines.push_back(std::to_string(leftOut) + " ended before: " + std::to_string(leftOutOk) +
                    " OK, " + std::to_string(leftOut - leftOutOk) + " not");
  }
  return lines;
}

std::size_t LiveTable::NameWidth(std::size_t most) const {
  // At least 6, the length of the heading "target" in Verdicts, which would otherwise be cut.
  std::size_t width = 6;
  for (const Row& row : rows_) width = std::max(width, row.target.size());
  return std::min(width, most);
}

std::string LiveTable::RowText(std::size_t row) const {
  std::lock_guard lock(mutex_);
  return RowTextLocked(row, NameWidth(NameWidthMax));
}

std::string LiveTable::RowTextLocked(std::size_t index, std::size_t nameWidth) const {
  const Row& row = rows_.at(index);
  std::string text = Padded(row.target, nameWidth) + "  " + Padded(row.test, 6) + "  " +
                     Leftward(Grouped(row.bytes), 17) + "  " +
                     Leftward(Grouped(row.speed) + " B/s", 15) + "  ";
  if (row.size && *row.size > 0) {
    // Rounds down and stops at 100: 3 of 8 bytes show 37%.
    const std::int64_t done = std::min<std::int64_t>(100, row.bytes * 100 / *row.size);
    text += Leftward(std::to_string(done) + "%", 4) + "  ";
    // Time left is the remaining bytes over the current speed, so a speed of 0 must leave the
    // column blank instead of dividing.
    text += row.speed > 0 && !row.verdict
                ? Leftward(TimeText(std::max<std::int64_t>(0, *row.size - row.bytes) / row.speed),
                           9)
                : std::string(9, ' ');
  } else {
    // Blanks as wide as the percentage, the gap and the time keep the verdict column in line.
    text += std::string(4 + 2 + 9, ' ');
  }
  text += "  ";
  if (row.verdict) return text + *row.verdict;
  return text + (row.damaged == 0 ? "OK so far" : Grouped(row.damaged) + " bytes damaged");
}

std::vector<std::string> LiveTable::Verdicts() const {
  std::lock_guard lock(mutex_);
  // Whole names: the table of verdicts is what stays.
  const std::size_t width = NameWidth(std::string::npos);
  std::vector<std::string> lines{Padded("target", width) + "  " + Padded("test", 6) + "  " +
                                 Leftward("bytes", 17) + "  exit  verdict"};
  // Lists every row, also those that the live rows have folded away.
  for (const Row& row : rows_) {
    lines.push_back(Padded(row.target, width) + "  " + Padded(row.command, 6) + "  " +
                    Leftward(Grouped(row.bytes), 17) + "  " +
                    Leftward(std::to_string(row.exitStatus), 4) + "  " +
                    row.verdict.value_or("running"));
  }
  return lines;
}

void LiveTable::Erase() {
  // The return at 0 matters: terminals take a count of 0 in the cursor-up sequence as 1, which
  // would wipe a line above the table. The count also supposes that each row fills just one
  // terminal line.
  if (!drawn_ || rowsOnScreen_ == 0) return;
  std::fprintf(stderr, "\033[%zuA\r\033[J", rowsOnScreen_);
  rowsOnScreen_ = 0;
}

void LiveTable::Draw() {
  if (!drawn_ || closed_) return;
  // Pushes out buffered stdout text first, so that it cannot land among the rows later.
  std::fflush(stdout);
  Erase();
  const std::vector<std::string> lines = ScreenLocked();
  std::string screen;
  for (const std::string& line : lines) screen += line + "\033[K\n";
  std::fputs(screen.c_str(), stderr);
  rowsOnScreen_ = lines.size();
  lastDraw_ = std::chrono::steady_clock::now();
}

void LiveTable::DrawSoon() {
  // A skipped drawing is not scheduled for later; the new numbers show at the next call that
  // draws.
  if (std::chrono::steady_clock::now() - lastDraw_ >= RedrawInterval) Draw();
}

}  // namespace disktest::cli
