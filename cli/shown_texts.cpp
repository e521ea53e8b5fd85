/*
 * Copies the terminal's texts and the record's counters into one plain value; each getter locks by
 * itself, so the parts agree with each other only once the worker is quiet.
 */
#include "cli/shown_texts.h"

namespace disktest::cli {

ShownTexts ShownTextsOf(const RunRecord& state, const TerminalEvents& events,
                        const TerminalOutput& output) {
  ShownTexts shown;
  shown.totalSize = events.TotalSizeText();
  shown.speed = events.SpeedText();
  shown.lines = output.Lines();
  shown.lineCount = output.LineCount();
  // The 0 stands in for a count, which only boxCounts carries.
  for (const ShownBox& box : output.Boxes()) shown.boxes.push_back({box.caption, box.text, 0});
  for (const BoxCount& counted : output.BoxCounts()) {
    shown.boxCounts.push_back({counted.box.caption, counted.box.text, counted.count});
  }
  shown.runState = state.RunState.load();
  shown.totalBytes = state.TotalBytes.load();
  return shown;
}

}  // namespace disktest::cli
