// The check that puts back what it overwrites (verify --read-write), stretch by stretch over a
// whole device or its first SizeLimit bytes: the stretch is read and saved (the run's Undo, on
// the medium first), the check file's pattern written over it (block k at (k - 1) x the block
// size) and flushed, read back and judged as the verify judges it, then the saved bytes are
// written back and read back to be sure they are there, before the next stretch is judged. The
// next stretch's pattern goes while that read back is under way where the next stretch, read
// while this one held its pattern, showed none of it (no fake maps the one onto the other); the
// flush after it (or the last one, at the end) makes the put-back stable, so the undo keeps the
// last two stretches.
#pragma once

#include <cstdint>

#include "core/run.h"

namespace disktest {

// The bytes of a stretch: whole blocks, at least one, as many as make this much. An undo
// record holds at most ReadWriteStretchBytesMax, so a block may be no larger.
inline constexpr std::int64_t ReadWriteStretchBytes = 4 << 20;
inline constexpr std::int64_t ReadWriteStretchBytesMax = 64 << 20;
// What a block must be a multiple of to be read back past the system's cache.
inline constexpr std::int64_t ReadWriteBlockMultiple = 4096;

// The lines, boxes, damage and end of the verify, on a device opened for writing, refused as
// the write refuses one. A block that cannot be read before anything is written is never
// written, and judged as the verify judges a failed read. A stretch that cannot be saved stops
// the test with nothing more written (stretchNotSaved); one that does not read back as it was
// saved stops it too, with a box naming the first offset that differs (notPutBackAt), the
// stretch after it put back at once where its pattern went meanwhile. Stop
// takes effect between stretches, each one put back first. Ends with VerifyDone.
void ReadWriteWorker(RunContext& run);

}  // namespace disktest
