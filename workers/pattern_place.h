// Where the write and the verify put their pattern, as the run's settings say: the check file,
// or a whole device. Block k goes at offset (k - 1) x the block size in either.
#pragma once

#include <cstdint>
#include <optional>

#include "core/run.h"
#include "platform/open_file.h"

namespace disktest {

// What a test does with the pattern's place: the write makes it anew, the verify only reads it,
// the check that puts back what it overwrites reads and writes what is there.
enum class PatternUse { Write, Verify, ReadWrite };

// The check file or the device, opened for use with the run's open options. When it cannot be
// opened: the box "Open File Error !" under caption (none: the default caption), the OpenFile
// failure (with the device's refusal, which names what holds it), openFailed, and null. The check
// that puts back what it overwrites takes only a whole device, as the undo file's restore does.
platform::File OpenPatternPlace(RunContext& run, PatternUse use, const char* caption);

// The bytes of the open device that the pattern covers: the device's size, or the command
// line's size where it is smaller. The device's size is kept as the volume's record, all of it
// free, as a write into an empty file system would find it. When the size cannot be had: the
// box text under caption, the Measure failure, measureFailed, and none.
std::optional<std::int64_t> DeviceExtent(RunContext& run, platform::OpenFile& device,
                                         const char* caption, const char* text);

}  // namespace disktest
