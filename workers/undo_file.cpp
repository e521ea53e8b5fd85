#include "workers/undo_file.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>

#include "platform/bytes_checksum.h"

namespace disktest {
namespace {

constexpr char HeaderMagic[8] = {'D', 'T', 'U', 'N', 'D', 'O', '0', '1'};
constexpr char RecordMagic[4] = {'U', 'R', 'E', 'C'};
// A group: records saved with one flush, framed as one record, so that a group torn by a lost
// write is the torn last record, whichever of its pages reached the medium.
constexpr char GroupMagic[4] = {'U', 'G', 'R', 'P'};
// A stretch of the read-write check: a record whose data is checked by XXH3, as FNV-1a over
// stretches of 4 MiB took half of the check's time, and whose data and end are padded with
// zeros to whole UndoStretchAlignment units of the file, so it can be written unbuffered.
constexpr char StretchMagic[4] = {'U', 'S', 'T', 'R'};
// A stretch of one value: its length and the value, in one unit of the file, checked by the
// record's checksum of offset, length and value.
constexpr char OneValueMagic[4] = {'U', 'O', 'N', 'E'};
constexpr std::size_t HeadBytes = 16;
constexpr std::size_t SumBytes = 8;
// No probe saves more at once; a larger length is damage, not a record.
constexpr std::uint32_t RecordLengthMax = 64u << 20;

// FNV-1a, 64 bits: catches a torn or damaged record, which is all it is for.
std::uint64_t Checksum(std::span<const std::byte> bytes, std::uint64_t hash = 0xCBF29CE484222325) {
  for (const std::byte b : bytes) {
    hash ^= static_cast<std::uint64_t>(b);
    hash *= 0x100000001B3ULL;
  }
  return hash;
}

template <class T>
void Append(std::vector<std::byte>& out, T value) {
  const auto* bytes = reinterpret_cast<const std::byte*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

void AppendBytes(std::vector<std::byte>& out, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::byte*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

// Reads from the front of a byte span, failing once it runs out.
class Reader {
 public:
  explicit Reader(std::span<const std::byte> bytes) : bytes_(bytes) {}
  template <class T>
  bool Take(T& value) {
    if (bytes_.size() - at_ < sizeof(T)) return false;
    std::memcpy(&value, bytes_.data() + at_, sizeof(T));
    at_ += sizeof(T);
    return true;
  }
  bool TakeSpan(std::size_t size, std::span<const std::byte>& out) {
    if (bytes_.size() - at_ < size) return false;
    out = bytes_.subspan(at_, size);
    at_ += size;
    return true;
  }
  // Past up to size bytes, as many as there are.
  void Skip(std::size_t size) { at_ += std::min(size, bytes_.size() - at_); }
  std::size_t At() const { return at_; }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  std::span<const std::byte> bytes_;
  std::size_t at_ = 0;
};

// Zeros from at to the next whole unit of a stretch's record.
std::size_t Padding(std::size_t at) {
  return (UndoStretchAlignment - at % UndoStretchAlignment) % UndoStretchAlignment;
}

std::uint64_t HeadChecksum(std::int64_t offset, std::size_t size) {
  std::vector<std::byte> head;
  Append(head, offset);
  Append(head, static_cast<std::uint32_t>(size));
  return Checksum(head);
}

std::uint64_t RecordChecksum(std::int64_t offset, std::span<const std::byte> data) {
  return Checksum(data, HeadChecksum(offset, data.size()));
}

std::uint64_t OneValueChecksum(std::int64_t offset, std::size_t length, std::byte value) {
  return Checksum({&value, 1}, HeadChecksum(offset, length));
}

std::uint64_t StretchChecksum(std::int64_t offset, std::span<const std::byte> data) {
  return platform::BytesChecksum(data, HeadChecksum(offset, data.size()));
}

// A record and a group are framed alike: the magic, the payload's size, a number (the record's
// offset, the group's count of records), the payload, and the checksum of number and payload.
std::vector<std::byte> Framed(const char (&magic)[4], std::int64_t number,
                              std::span<const std::byte> payload) {
  std::vector<std::byte> out;
  AppendBytes(out, magic, sizeof magic);
  Append(out, static_cast<std::uint32_t>(payload.size()));
  Append(out, number);
  AppendBytes(out, payload.data(), payload.size());
  Append(out, RecordChecksum(number, payload));
  return out;
}

// The records of a sound group, each whole and sound, added to contents.
std::optional<UndoProblem> TakeGroup(std::span<const std::byte> records, UndoContents& contents) {
  Reader reader(records);
  while (!reader.AtEnd()) {
    char recordMagic[sizeof RecordMagic];
    std::uint32_t length = 0;
    std::int64_t offset = 0;
    std::span<const std::byte> data;
    std::uint64_t sum = 0;
    if (!reader.Take(recordMagic) || !reader.Take(length) || !reader.Take(offset) ||
        !reader.TakeSpan(length, data) || !reader.Take(sum) ||
        std::memcmp(recordMagic, RecordMagic, sizeof RecordMagic) != 0 || offset < 0 ||
        sum != RecordChecksum(offset, data)) {
      return UndoProblem::Corrupt;
    }
    UndoBlock block{offset, AlignedBlock::Allocate(length)};
    if (!block.data) return UndoProblem::OutOfMemory;
    std::memcpy(block.data.Data(), data.data(), length);
    contents.blocks.push_back(std::move(block));
  }
  return std::nullopt;
}

// A unit of zeros that starts with the head of a stretch's record: magic, length, offset.
void PutUnitHead(std::span<std::byte, UndoStretchAlignment> unit, const char (&magic)[4],
                 std::size_t length, std::int64_t offset) {
  const auto length32 = static_cast<std::uint32_t>(length);
  std::fill(unit.begin(), unit.end(), std::byte{0});
  std::memcpy(unit.data(), magic, sizeof magic);
  std::memcpy(unit.data() + sizeof magic, &length32, sizeof length32);
  std::memcpy(unit.data() + sizeof magic + sizeof length32, &offset, sizeof offset);
}

}  // namespace

std::vector<std::byte> UndoHeader(const UndoTarget& target) {
  std::vector<std::byte> out;
  AppendBytes(out, HeaderMagic, sizeof HeaderMagic);
  Append(out, target.bytes);
  Append(out, static_cast<std::uint32_t>(target.name.size()));
  AppendBytes(out, target.name.data(), target.name.size());
  Append(out, Checksum(out));
  return out;
}

std::vector<std::byte> UndoRecord(std::int64_t offset, std::span<const std::byte> data) {
  return Framed(RecordMagic, offset, data);
}

void UndoStretchFraming(std::int64_t offset, std::span<const std::byte> data,
                        std::span<std::byte, UndoStretchAlignment> head,
                        std::span<std::byte, UndoStretchAlignment> tail) {
  const std::uint64_t sum = StretchChecksum(offset, data);
  PutUnitHead(head, StretchMagic, data.size(), offset);
  std::fill(tail.begin(), tail.end(), std::byte{0});
  std::memcpy(tail.data(), &sum, sizeof sum);
}

std::optional<std::byte> OneValue(std::span<const std::byte> data) {
  // Each byte equal to the one after it: memcmp goes many bytes a step.
  if (data.empty() || std::memcmp(data.data(), data.data() + 1, data.size() - 1) != 0) {
    return std::nullopt;
  }
  return data.front();
}

void UndoOneValueFraming(std::int64_t offset, std::size_t length, std::byte value,
                         std::span<std::byte, UndoStretchAlignment> unit) {
  const std::uint64_t sum = OneValueChecksum(offset, length, value);
  PutUnitHead(unit, OneValueMagic, length, offset);
  unit[HeadBytes] = value;
  std::memcpy(unit.data() + HeadBytes + 1, &sum, sizeof sum);
}

std::vector<std::byte> UndoStretchRecord(std::size_t at, std::int64_t offset,
                                         std::span<const std::byte> data) {
  std::array<std::byte, UndoStretchAlignment> head;
  std::array<std::byte, UndoStretchAlignment> tail;
  UndoStretchFraming(offset, data, head, tail);
  const std::size_t headPadded = HeadBytes + Padding(at + HeadBytes);
  const std::size_t tailPadded = SumBytes + Padding(at + headPadded + data.size() + SumBytes);
  std::vector<std::byte> out;
  out.reserve(headPadded + data.size() + tailPadded);
  AppendBytes(out, head.data(), HeadBytes);
  out.resize(headPadded);
  AppendBytes(out, data.data(), data.size());
  AppendBytes(out, tail.data(), SumBytes);
  out.resize(headPadded + data.size() + tailPadded);
  return out;
}

std::vector<std::byte> UndoRecordGroup(std::span<const UndoPiece> pieces) {
  if (pieces.size() == 1) return UndoRecord(pieces[0].offset, pieces[0].data);
  std::vector<std::byte> records;
  for (const UndoPiece& piece : pieces) {
    const std::vector<std::byte> one = UndoRecord(piece.offset, piece.data);
    records.insert(records.end(), one.begin(), one.end());
  }
  return Framed(GroupMagic, static_cast<std::int64_t>(pieces.size()), records);
}

std::variant<UndoContents, UndoProblem> ParseUndoFile(std::span<const std::byte> bytes) {
  Reader reader(bytes);
  char magic[sizeof HeaderMagic];
  UndoContents contents;
  std::uint32_t nameSize = 0;
  std::span<const std::byte> name;
  if (!reader.Take(magic) || std::memcmp(magic, HeaderMagic, sizeof magic) != 0 ||
      !reader.Take(contents.target.bytes) || !reader.Take(nameSize) ||
      !reader.TakeSpan(nameSize, name)) {
    return UndoProblem::NotAnUndoFile;
  }
  const std::uint64_t headerSum = Checksum(bytes.first(reader.At()));
  std::uint64_t storedSum = 0;
  if (!reader.Take(storedSum) || storedSum != headerSum) return UndoProblem::NotAnUndoFile;
  contents.target.name.assign(reinterpret_cast<const char*>(name.data()), name.size());

  std::uint64_t oneValueBytes = 0;
  while (!reader.AtEnd()) {
    char recordMagic[sizeof RecordMagic];
    std::uint32_t length = 0;
    std::int64_t offset = 0;
    std::span<const std::byte> data;
    std::uint64_t sum = 0;
    const bool headed = reader.Take(recordMagic) && reader.Take(length) && reader.Take(offset);
    const bool stretch =
        headed && std::memcmp(recordMagic, StretchMagic, sizeof StretchMagic) == 0;
    const bool oneValue =
        headed && std::memcmp(recordMagic, OneValueMagic, sizeof OneValueMagic) == 0;
    if (stretch) reader.Skip(Padding(reader.At()));
    // A stretch of one value holds the value alone.
    const bool whole = headed && reader.TakeSpan(oneValue ? 1 : length, data) && reader.Take(sum);
    if ((stretch || oneValue) && whole) reader.Skip(Padding(reader.At()));
    const bool group = whole && std::memcmp(recordMagic, GroupMagic, sizeof GroupMagic) == 0;
    const auto sumOf = [&] {
      if (oneValue) return OneValueChecksum(offset, length, data.front());
      return stretch ? StretchChecksum(offset, data) : RecordChecksum(offset, data);
    };
    const bool sound = whole &&
                       (group || stretch || oneValue ||
                        std::memcmp(recordMagic, RecordMagic, sizeof RecordMagic) == 0) &&
                       length <= RecordLengthMax && offset >= 0 && sum == sumOf();
    if (!sound) {
      // Only the last record can be torn: the write of its blocks waited for it to be whole.
      if (!whole || reader.AtEnd()) {
        contents.tornTail = true;
        return contents;
      }
      return UndoProblem::Corrupt;
    }
    if (group) {
      if (const auto problem = TakeGroup(data, contents)) return *problem;
      continue;
    }
    // A stretch of no bytes only pads the file to a whole unit.
    if ((stretch || oneValue) && length == 0) continue;
    if (oneValue && (oneValueBytes += length) > UndoOneValueBytesMax) return UndoProblem::Corrupt;
    UndoBlock block{offset, AlignedBlock::Allocate(length)};
    if (!block.data) return UndoProblem::OutOfMemory;
    if (oneValue) {
      std::memset(block.data.Data(), std::to_integer<int>(data.front()), length);
    } else {
      std::memcpy(block.data.Data(), data.data(), length);
    }
    contents.blocks.push_back(std::move(block));
  }
  return contents;
}

platform::Result<UndoJournal> UndoJournal::Begin(platform::File file, const UndoTarget& target) {
  const std::vector<std::byte> header = UndoHeader(target);
  if (const platform::Status written = file->WriteAt(0, header); !written) return written.Error();
  return UndoJournal(std::move(file), static_cast<std::int64_t>(header.size()), target);
}

platform::Status UndoJournal::Save(std::span<const UndoPiece> pieces) {
  if (pieces.empty()) return platform::Done{};
  std::vector<UndoBlock> copies;
  for (const UndoPiece& piece : pieces) {
    UndoBlock copy{piece.offset, AlignedBlock::Allocate(piece.data.size())};
    if (!copy.data) return platform::SystemError{platform::ErrorKind::OutOfMemory, 0};
    std::memcpy(copy.data.Data(), piece.data.data(), piece.data.size());
    copies.push_back(std::move(copy));
  }
  const std::vector<std::byte> record = UndoRecordGroup(pieces);
  if (const platform::Status written = file_->WriteAt(end_, record); !written) return written;
  if (const platform::Status flushed = file_->Flush(); !flushed) return flushed;
  end_ += static_cast<std::int64_t>(record.size());
  std::move(copies.begin(), copies.end(), std::back_inserter(saved_.blocks));
  return platform::Done{};
}

}  // namespace disktest
