// The undo file: the contents of every block the probe overwrites, saved (and on the medium)
// before the block is overwritten, so that any interruption can be undone. A header names the
// target and its size; each record holds an offset, a length, the bytes that stood there and a
// checksum of all three. Records are put back last first: a block written twice (or two offsets
// that a wrapping device maps onto one) ends with what stood there before the first write.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/aligned_block.h"
#include "platform/open_file.h"

namespace disktest {

// The target an undo file belongs to.
struct UndoTarget {
  std::string name;          // as the target is opened again
  std::int64_t bytes = 0;    // its size when the probe began
};

// The header's bytes for target.
std::vector<std::byte> UndoHeader(const UndoTarget& target);

// A block about to be overwritten: where it is and what stands there.
struct UndoPiece {
  std::int64_t offset = 0;
  std::span<const std::byte> data;
};

// A record's bytes: offset, length, data, checksum.
std::vector<std::byte> UndoRecord(std::int64_t offset, std::span<const std::byte> data);
// A stretch's record (verify --read-write) is read back as a record; it is framed as one, with
// a checksum fast enough for stretches of many MiB, and its data and its end padded with zeros
// to whole units of this many bytes of the file, so that it can be written unbuffered.
inline constexpr std::size_t UndoStretchAlignment = 4096;
// A stretch of no bytes is read back as nothing: it pads the file to whole units.
// The units before and after the data of a stretch's record that starts at a whole unit.
void UndoStretchFraming(std::int64_t offset, std::span<const std::byte> data,
                        std::span<std::byte, UndoStretchAlignment> head,
                        std::span<std::byte, UndoStretchAlignment> tail);
// The whole of a stretch's record that starts at byte at of the file.
std::vector<std::byte> UndoStretchRecord(std::size_t at, std::int64_t offset,
                                         std::span<const std::byte> data);
// A stretch whose bytes are all one value (a new card, an empty loop device) is kept as that
// value and its length: a record of one whole unit of the file, read back as the stretch.
// The value where every byte of data is it, none where not (or data is empty).
std::optional<std::byte> OneValue(std::span<const std::byte> data);
// No undo file holds more bytes of such stretches (the read-write check starts a new one past
// 64 MiB of stretches); more is damage, not a stretch of a few bytes grown to many.
inline constexpr std::uint64_t UndoOneValueBytesMax = 128u << 20;
// The unit of the record of length bytes of value at offset.
void UndoOneValueFraming(std::int64_t offset, std::size_t length, std::byte value,
                         std::span<std::byte, UndoStretchAlignment> unit);
// The bytes of pieces saved at once: one record, or a group of records framed as one (read back
// as its records, in order; torn anywhere, it is the torn last record).
std::vector<std::byte> UndoRecordGroup(std::span<const UndoPiece> pieces);

struct UndoBlock {
  std::int64_t offset = 0;
  AlignedBlock data;  // aligned for an unbuffered write
};

struct UndoContents {
  UndoTarget target;
  std::vector<UndoBlock> blocks;  // in the order they were saved
  bool tornTail = false;          // a last record cut short: its block was never overwritten
};

// Why an undo file was not taken.
enum class UndoProblem {
  NotAnUndoFile,  // no header of ours
  Corrupt,        // a record before the last one is damaged
  OutOfMemory,
};

// Reads the bytes of an undo file.
std::variant<UndoContents, UndoProblem> ParseUndoFile(std::span<const std::byte> bytes);

// An undo file being written: each Save is appended and flushed to the medium before it
// returns, so the caller may overwrite the blocks once it has returned Ok. The journal keeps a
// copy of what it saved, so that a run that lived puts the blocks back without reading the file.
class UndoJournal {
 public:
  // Writes the header to file (new and empty); the first Save flushes it with its records.
  static platform::Result<UndoJournal> Begin(platform::File file, const UndoTarget& target);
  // Appends a record for each piece, in order, with one write and one flush.
  platform::Status Save(std::span<const UndoPiece> pieces);
  // The bytes written to the file so far.
  std::int64_t Bytes() const { return end_; }
  // What the file holds so far, as ParseUndoFile would read it.
  const UndoContents& Saved() const { return saved_; }

 private:
  UndoJournal(platform::File file, std::int64_t end, UndoTarget target)
      : file_(std::move(file)), end_(end), saved_{std::move(target), {}, false} {}
  platform::File file_;
  std::int64_t end_ = 0;
  UndoContents saved_;
};

}  // namespace disktest
