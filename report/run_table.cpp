/*
 * Puts each run's result into words and lays many runs out as one text table. RunVerdict picks the
 * first case that applies, so the order of its tests is the order of importance. RunTable first
 * collects all rows as text, then measures the columns, then pads, since a width is known only
 * after the last row.
 */
#include "report/run_table.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/human_size.h"

namespace disktest::report {
namespace {

// Shells report a process ended by signal n as 128 + n, so 130 is an interrupt (signal 2).
constexpr int firstSignalStatus = 128;

// A cell holds no line feed, tab or other control character: a label cannot add a line.
std::string Cell(std::string text) {
  // The cast matters where char is signed: bytes of UTF-8 letters would be negative, count as
  // below 0x20 and turn into "?".
  std::replace_if(
      text.begin(), text.end(),
      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }, '?');
  return text.empty() ? "-" : text;
}

// "-" sets a run that checked nothing apart from one that checked and found 0.
std::string Count(const std::optional<std::int64_t>& count) {
  return count ? std::to_string(*count) : "-";
}

}  // namespace

std::string RunVerdict(const RunSummary& run) {
  // Tested first, so a run cut short is not given a verdict from its partial results.
  if (run.exitStatus >= firstSignalStatus) return "ended by a signal";
  if (run.probe) {
    if (run.probe->kind == "real") return run.exitStatus == 0 ? "holds what it announces" : "failed";
    if (run.probe->kind == "damaged") return "damaged";
    // Reached for "wraps" and "drops", the two kinds left.
    return "fake: holds " + HumanUnits(run.probe->usableBytes);
  }
  if (run.damage) {
    if (const auto capacity = run.damage->Capacity()) {
      // A medium that wraps holds its real bytes; for one that drops, the medium's own size is
      // preferred when known.
      const std::int64_t holds = capacity->kind == CapacityVerdict::Kind::Wraps
                                     ? capacity->realBytes
                                     : run.mediumBytes.value_or(capacity->realBytes);
      return "fake: holds " + HumanUnits(holds);
    }
    // Comes after the capacity, so a fake medium is called fake even though it also lost bytes.
    if (run.damage->LostBytes() != 0) return "damaged: lost " + HumanUnits(run.damage->LostBytes());
    // Nothing lost but a nonzero exit status means the run failed in another way, so it must not
    // read "no damage".
    return run.exitStatus == 0 ? "no damage" : "failed";
  }
  return run.exitStatus == 0 ? "ran" : "failed";
}

std::string RunTable(const std::vector<RunSummary>& runs) {
  using Row = std::array<std::string, 7>;
  std::vector<Row> rows = {{"run", "test", "exit", "verdict", "checked_bytes", "lost_bytes",
                            "bytes_per_second"}};
  for (const RunSummary& run : runs) {
    const bool checked = run.damage.has_value();
    rows.push_back({Cell(run.label), Cell(run.command), std::to_string(run.exitStatus),
                    Cell(RunVerdict(run)),
                    Count(checked ? std::optional(run.damage->CheckedBytes()) : std::nullopt),
                    Count(checked ? std::optional(run.damage->LostBytes()) : std::nullopt),
                    std::to_string(std::llround(AverageBytesPerSecond(run)))});
  }
  // Starts at zero and grows to the longest cell; the heading row takes part, so a column is never
  // narrower than its title.
  std::array<std::size_t, 7> widths{};
  for (const Row& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  std::string table;
  for (const Row& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      // Two spaces part the columns: in a column 8 wide, "run" is followed by 8 - 3 + 2 = 7
      // spaces. The last column gets no padding, so lines do not end in blanks.
      if (i + 1 < row.size()) line += std::string(widths[i] - row[i].size() + 2, ' ');
    }
    table += line + "\n";
  }
  return table;
}

}  // namespace disktest::report
