/*
 * Turns the byte counts of a Durability into sentences. The loss is worded in one helper, so the
 * detail line and the bottom line cannot differ in words or figures.
 */
#include "cli/durability_text.h"

#include "core/size_text.h"

namespace disktest::cli {

namespace {

std::string AcknowledgedLoss(const Durability& durability) {
  return "the medium lost data it had acknowledged as written: " +
         Grouped(durability.acknowledgedLostBytes) + " of " +
         Grouped(durability.acknowledgedBytes) + " acknowledged bytes";
}

}  // namespace

std::string AcknowledgedLossBottomLine(const Durability& durability) {
  return "bottom line: " + AcknowledgedLoss(durability);
}

std::vector<std::string> DurabilityText(const Durability& durability) {
  const std::string acknowledged = Grouped(durability.acknowledgedBytes);
  std::vector<std::string> lines;
  if (durability.FlushHonest()) {
    lines.push_back("  durability: all " + acknowledged +
                    " bytes the medium acknowledged as written came back");
  } else {
    lines.push_back("  durability: " + AcknowledgedLoss(durability));
  }
  // Added whichever line came before it: with 4096 of 8192 unacknowledged bytes lost and each
  // acknowledged byte back, the text still reports no failure.
  lines.push_back("  durability: " + Grouped(durability.unacknowledgedBytes) +
                  " bytes after the last acknowledgment were in flight, " +
                  Grouped(durability.unacknowledgedLostBytes) +
                  " of them lost: no failure, as the medium had not acknowledged them");
  return lines;
}

}  // namespace disktest::cli
