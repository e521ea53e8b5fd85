// One finished run as a plain value: the settings it ran with, what it reported and measured,
// and what its face showed. The JSON summary, the verdict, the figures and the picture all
// print it; none of them reads a window, a record or an output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/durability.h"
#include "core/progress.h"
#include "core/run.h"
#include "core/run_outcome.h"

namespace disktest {

// The settings as the person gave them, in their own texts (a size of "64K" stays "64K").
struct SettingsAsGiven {
  std::string block;
  std::string increment;
  std::string request;
  std::string target;
  std::optional<std::string> size;
  bool unbuffered = false;  // as the run opened its target: asked for, or a device's default
  bool writeThrough = false;
  bool randomAccess = false;
  std::optional<unsigned> seconds;
  std::optional<unsigned> queueDepth;
  PatternPlace pattern = PatternPlace::CheckFile;  // where a write or a verify put its pattern
};

// A box as it was shown, and how often one of that caption and text was shown.
struct CountedBox {
  std::string caption;  // empty for a box with no caption
  std::string text;
  std::uint64_t count = 0;
};

// What the face showed at the run's end: its texts, the list's lines and the boxes, and the
// record's state and byte count as they were left.
struct ShownTexts {
  std::string totalSize;  // Total_Size's text
  std::string speed;      // Speed's text
  std::vector<std::string> lines;  // the first lines kept, in order
  std::uint64_t lineCount = 0;     // every line added
  std::vector<CountedBox> boxes;   // the first boxes kept, in the order shown (count 0)
  std::vector<CountedBox> boxCounts;  // every box, per caption and text, in the order first shown
  std::int32_t runState = 0;
  std::int64_t totalBytes = 0;
};

struct RunReport {
  std::string command;  // write, verify, random, replay, cycle or check
  SettingsAsGiven settings;
  bool started = false;
  bool stopped = false;     // Stop was pressed (an ending signal or the time given)
  int signal = 0;           // the ending signal that came while the test ran, 0 for none
  bool leftBehind = false;  // the worker did not end within the grace after Stop
  bool unbuffered = false;  // the (last) test ran without the system cache
  std::int64_t bytesMoved = 0;
  std::vector<std::string> intervalLines;
  std::vector<IntervalSample> intervals;
  RunOutcome outcome;
  std::optional<std::int64_t> totalSize;
  // After a verify: the size of the file system the check file is on, when it was had.
  std::optional<std::int64_t> announcedBytes;
  std::vector<SecondSample> seconds;
  std::int64_t elapsedMs = 0;
  ShownTexts shown;
  bool badBlocksNotWritten = false;  // verify --bad-blocks: the list could not be written
  // verify --witness: the damage against what the write's flushes acknowledged. Then only lost
  // acknowledged data is a failure.
  std::optional<Durability> durability;
};

// The average speed in whole bytes per second, saturating, so no speed can overflow; 0 when no
// time was measured.
std::int64_t BytesPerSecond(std::int64_t bytes, std::int64_t elapsedMs);

// Whether command moves along the check file (a write or a verify), so its seconds have
// offsets; random read and replay have only time.
bool MovesAlongTheFile(const std::string& command);

// How the run's verify read: "unbuffered" or "cached"; empty for a run without a verify. The
// cycle and check decide it as they run, so the options cannot say.
std::string VerifyReadsOf(const RunReport& report);

}  // namespace disktest
