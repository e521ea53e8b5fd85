#include "workers/undo_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <span>
#include <variant>

namespace disktest {
namespace {

// Makes data that counts up from first and wraps after 255: Bytes(4096, 1) runs 1 to 255, then 0,
// 1 and so on. Two blocks with different first values differ at every position, so a mix-up of
// records shows in memcmp.
std::vector<std::byte> Bytes(std::size_t size, std::uint8_t first) {
  std::vector<std::byte> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::byte>(first + i);
  return bytes;
}

std::vector<std::byte> Joined(std::initializer_list<std::vector<std::byte>> parts) {
  std::vector<std::byte> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Stands above Header and TwoRecords because those are built from it at start-up, and objects in
// one source file are initialised in the order of their definitions.
const UndoTarget Target{"/dev/loop7", 1 << 30};

TEST(UndoFile, ReadsBackTheTargetAndEveryRecordInOrder) {
  const auto file = Joined({UndoHeader(Target), UndoRecord(4096, Bytes(4096, 1)),
                            UndoRecord(0, Bytes(512, 9)), UndoRecord(1 << 20, Bytes(65536, 3))});
  auto parsed = ParseUndoFile(file);
  ASSERT_TRUE(std::holds_alternative<UndoContents>(parsed));
  const UndoContents& contents = std::get<UndoContents>(parsed);
  EXPECT_EQ(contents.target.name, Target.name);
  EXPECT_EQ(contents.target.bytes, Target.bytes);
  EXPECT_FALSE(contents.tornTail);
  ASSERT_EQ(contents.blocks.size(), 3u);
  // The offsets are neither sorted nor of one block size, so a parser that reordered the records
  // or assumed a fixed length would fail here.
  const std::int64_t offsets[] = {4096, 0, 1 << 20};
  const std::vector<std::byte> data[] = {Bytes(4096, 1), Bytes(512, 9), Bytes(65536, 3)};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(contents.blocks[i].offset, offsets[i]);
    ASSERT_EQ(contents.blocks[i].data.Size(), data[i].size());
    EXPECT_EQ(std::memcmp(contents.blocks[i].data.Data(), data[i].data(), data[i].size()), 0);
  }
}

// Killed while a record was being appended: the record is dropped (its block was never
// overwritten), the ones before it stand, wherever the cut fell.
TEST(UndoFile, ATornLastRecordIsLeftOutWhereverItWasCut) {
  const auto whole = Joined({UndoHeader(Target), UndoRecord(0, Bytes(4096, 1))});
  const auto last = UndoRecord(8192, Bytes(4096, 2));
  // Every proper prefix of the last record is tried, from no bytes to all but one. With cut 0 the
  // file ends cleanly after the first record, which is why tornTail is expected only for cut > 0.
  for (std::size_t cut = 0; cut < last.size(); ++cut) {
    auto file = whole;
    file.insert(file.end(), last.begin(), last.begin() + static_cast<std::ptrdiff_t>(cut));
    auto parsed = ParseUndoFile(file);
    ASSERT_TRUE(std::holds_alternative<UndoContents>(parsed)) << cut;
    const UndoContents& contents = std::get<UndoContents>(parsed);
    EXPECT_EQ(contents.tornTail, cut > 0) << cut;
    ASSERT_EQ(contents.blocks.size(), 1u) << cut;
    EXPECT_EQ(contents.blocks[0].offset, 0);
  }
  // Whole in length but with a bad checksum (the data not yet on the medium): left out too.
  auto file = Joined({whole, last});
  // The length is right, so the parser cannot find this one by running out of bytes; it has to
  // compare the content with the checksum.
  file[file.size() - 20] ^= std::byte{1};
  auto parsed = ParseUndoFile(file);
  ASSERT_TRUE(std::holds_alternative<UndoContents>(parsed));
  EXPECT_TRUE(std::get<UndoContents>(parsed).tornTail);
  EXPECT_EQ(std::get<UndoContents>(parsed).blocks.size(), 1u);
}

// Blocks saved with one flush come back as their records, in order; a group cut short, or with
// any of its pages lost (its blocks were never overwritten), is a torn last record.
TEST(UndoFile, AGroupIsItsRecordsAndTornAnywhereIsTheTornTail) {
  const std::vector<std::byte> first = Bytes(4096, 1);
  const std::vector<std::byte> second = Bytes(512, 7);
  // The pieces are given with the higher offset first and have different lengths, and they must
  // come back in this order behind the record at 1 MiB.
  const UndoPiece pieces[] = {{8192, first}, {0, second}};
  const auto group = UndoRecordGroup(pieces);
  const auto before = Joined({UndoHeader(Target), UndoRecord(1 << 20, Bytes(4096, 3))});
  auto parsed = ParseUndoFile(Joined({before, group}));
  ASSERT_TRUE(std::holds_alternative<UndoContents>(parsed));
  const UndoContents& contents = std::get<UndoContents>(parsed);
  EXPECT_FALSE(contents.tornTail);
  ASSERT_EQ(contents.blocks.size(), 3u);
  EXPECT_EQ(contents.blocks[1].offset, 8192);
  EXPECT_EQ(std::memcmp(contents.blocks[1].data.Data(), first.data(), first.size()), 0);
  EXPECT_EQ(contents.blocks[2].offset, 0);
  EXPECT_EQ(std::memcmp(contents.blocks[2].data.Data(), second.data(), second.size()), 0);
  // One bit is flipped near the start, in the middle and 600 bytes before the end. Each time both
  // blocks of the group are gone and only the record before it is left: a group counts whole or
  // not at all.
  for (const std::size_t at : {std::size_t{30}, group.size() / 2, group.size() - 600}) {
    auto file = Joined({before, group});
    file[before.size() + at] ^= std::byte{0x10};
    auto torn = ParseUndoFile(file);
    ASSERT_TRUE(std::holds_alternative<UndoContents>(torn)) << at;
    EXPECT_TRUE(std::get<UndoContents>(torn).tornTail) << at;
    EXPECT_EQ(std::get<UndoContents>(torn).blocks.size(), 1u) << at;
  }
  // A damaged group before the last record is damage, as a damaged record is.
  auto damaged = Joined({before, group, UndoRecord(4096, Bytes(4096, 5))});
  damaged[before.size() + group.size() / 2] ^= std::byte{0x10};
  // The same flip in the middle gave a torn tail above. With a whole record behind the group the
  // result is a problem and no blocks, not even the first record's.
  const auto refused = ParseUndoFile(damaged);
  ASSERT_TRUE(std::holds_alternative<UndoProblem>(refused));
  EXPECT_EQ(std::get<UndoProblem>(refused), UndoProblem::Corrupt);
}

// The read-write check's stretches: read back as records wherever they start in the file, each
// padded to whole units; cut anywhere in the last one, it is the torn tail (also in its padding
// after the checksum: the stretch is whole then), and damaged before the last, the file is.
TEST(UndoFile, StretchRecordsAreRecordsAndTornAnywhereTheLastIsLeftOut) {
  const auto header = UndoHeader(Target);
  const std::vector<std::byte> first = Bytes(8192, 3);
  const std::vector<std::byte> second = Bytes(4096, 5);
  auto file = Joined({header, UndoStretchRecord(header.size(), 1 << 20, first)});
  ASSERT_EQ(file.size() % UndoStretchAlignment, 0u);
  const std::size_t whole = file.size();
  const auto last = UndoStretchRecord(whole, 4096, second);
  ASSERT_EQ(last.size(), second.size() + 2 * UndoStretchAlignment);
  file.insert(file.end(), last.begin(), last.end());
  auto parsed = ParseUndoFile(file);
  ASSERT_TRUE(std::holds_alternative<UndoContents>(parsed));
  const UndoContents& contents = std::get<UndoContents>(parsed);
  EXPECT_FALSE(contents.tornTail);
  ASSERT_EQ(contents.blocks.size(), 2u);
  EXPECT_EQ(contents.blocks[0].offset, 1 << 20);
  ASSERT_EQ(contents.blocks[0].data.Size(), first.size());
  EXPECT_EQ(std::memcmp(contents.blocks[0].data.Data(), first.data(), first.size()), 0);
  EXPECT_EQ(contents.blocks[1].offset, 4096);
  EXPECT_EQ(std::memcmp(contents.blocks[1].data.Data(), second.data(), second.size()), 0);
  const std::size_t checksumEnd = whole + UndoStretchAlignment + second.size() + 8;
  for (std::size_t cut = whole + 1; cut < file.size(); cut += 509) {
    const std::vector<std::byte> torn(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
    auto tornParsed = ParseUndoFile(torn);
    ASSERT_TRUE(std::holds_alternative<UndoContents>(tornParsed)) << cut;
    const auto& left = std::get<UndoContents>(tornParsed);
    EXPECT_EQ(left.tornTail, cut < checksumEnd) << cut;
    EXPECT_EQ(left.blocks.size(), cut < checksumEnd ? 1u : 2u) << cut;
  }
  auto flipped = file;
  flipped[whole + UndoStretchAlignment + 100] ^= std::byte{1};
  auto flippedParsed = ParseUndoFile(flipped);
  ASSERT_TRUE(std::holds_alternative<UndoContents>(flippedParsed));
  EXPECT_TRUE(std::get<UndoContents>(flippedParsed).tornTail);
  auto damaged = file;
  damaged[UndoStretchAlignment + 100] ^= std::byte{1};
  const auto refused = ParseUndoFile(damaged);
  ASSERT_TRUE(std::holds_alternative<UndoProblem>(refused));
  EXPECT_EQ(std::get<UndoProblem>(refused), UndoProblem::Corrupt);
}

std::vector<std::byte> OneValueRecord(std::int64_t offset, std::size_t length, std::byte value) {
  std::vector<std::byte> unit(UndoStretchAlignment);
  UndoOneValueFraming(offset, length, value,
                      std::span<std::byte, UndoStretchAlignment>(unit.data(), unit.size()));
  return unit;
}

// A stretch of one value is one unit of the file, read back as the whole stretch between the
// records around it; cut or damaged anywhere in its record's bytes, as the last record it is the
// torn tail, and damaged past its kind before the last, the file is refused. Only its padding
// may go.
TEST(UndoFile, AStretchOfOneValueIsReadBackWholeFromOneUnit) {
  const auto header = UndoHeader(Target);
  auto file = Joined({header, UndoStretchRecord(header.size(), 0, {})});
  const std::size_t start = file.size();
  const auto noise = Bytes(8192, 9);
  const std::size_t length = 4 << 20;
  file = Joined({file, OneValueRecord(1 << 20, length, std::byte{0xFF})});
  file = Joined({file, UndoStretchRecord(file.size(), 5 << 20, noise)});
  const std::size_t noiseStart = start + UndoStretchAlignment;
  const auto parsed = ParseUndoFile(file);
  ASSERT_TRUE(std::holds_alternative<UndoContents>(parsed));
  const auto& blocks = std::get<UndoContents>(parsed).blocks;
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].offset, 1 << 20);
  ASSERT_EQ(blocks[0].data.Size(), length);
  const std::vector<std::byte> ones(length, std::byte{0xFF});
  EXPECT_EQ(std::memcmp(blocks[0].data.Data(), ones.data(), length), 0);
  EXPECT_EQ(blocks[1].offset, 5 << 20);
  EXPECT_EQ(std::memcmp(blocks[1].data.Data(), noise.data(), noise.size()), 0);

  // magic 4, length 4, offset 8, value 1, checksum 8
  constexpr std::size_t recordBytes = 25;
  const std::vector<std::byte> last(file.begin(),
                                    file.begin() + static_cast<std::ptrdiff_t>(noiseStart));
  for (std::size_t cut = start + 1; cut < noiseStart; cut += 7) {
    const std::vector<std::byte> torn(last.begin(),
                                      last.begin() + static_cast<std::ptrdiff_t>(cut));
    const auto tornParsed = ParseUndoFile(torn);
    ASSERT_TRUE(std::holds_alternative<UndoContents>(tornParsed)) << cut;
    const auto& left = std::get<UndoContents>(tornParsed);
    const bool whole = cut >= start + recordBytes;
    EXPECT_EQ(left.tornTail, !whole) << cut;
    EXPECT_EQ(left.blocks.size(), whole ? 1u : 0u) << cut;
  }
  for (std::size_t at = start; at < start + recordBytes; ++at) {
    auto flipped = last;
    flipped[at] ^= std::byte{0x20};
    const auto flippedParsed = ParseUndoFile(flipped);
    ASSERT_TRUE(std::holds_alternative<UndoContents>(flippedParsed)) << at;
    EXPECT_TRUE(std::get<UndoContents>(flippedParsed).tornTail) << at;
    EXPECT_TRUE(std::get<UndoContents>(flippedParsed).blocks.empty()) << at;
    // A record whose kind is damaged before the last reads as one too long for the file: torn.
    if (at < start + 4) continue;
    auto damaged = file;
    damaged[at] ^= std::byte{0x20};
    const auto refused = ParseUndoFile(damaged);
    ASSERT_TRUE(std::holds_alternative<UndoProblem>(refused)) << at;
    EXPECT_EQ(std::get<UndoProblem>(refused), UndoProblem::Corrupt) << at;
  }
}

// A few bytes of a file never grow to more than the check ever saves in one file.
TEST(UndoFile, StretchesOfOneValueBeyondWhatAFileHoldsAreDamage) {
  constexpr std::size_t length = 64u << 20;
  auto file = Joined({UndoHeader(Target)});
  file = Joined({file, UndoStretchRecord(file.size(), 0, {})});
  for (std::size_t i = 0; i <= UndoOneValueBytesMax / length; ++i) {
    file = Joined({file, OneValueRecord(static_cast<std::int64_t>(i * length), length,
                                        std::byte{0})});
  }
  const auto refused = ParseUndoFile(file);
  ASSERT_TRUE(std::holds_alternative<UndoProblem>(refused));
  EXPECT_EQ(std::get<UndoProblem>(refused), UndoProblem::Corrupt);
}

struct OneValueCase {
  const char* name;
  std::vector<std::byte> data;
  std::optional<std::byte> value;
};

class UndoOneValue : public ::testing::TestWithParam<OneValueCase> {};

TEST_P(UndoOneValue, IsFoundOnlyWhereEveryByteHoldsIt) {
  EXPECT_EQ(OneValue(GetParam().data), GetParam().value);
}

std::vector<std::byte> WithByteAt(std::size_t size, std::size_t at) {
  std::vector<std::byte> bytes(size);
  bytes[at] = std::byte{1};
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Stretches, UndoOneValue,
    ::testing::Values(
        OneValueCase{"empty", {}, std::nullopt},
        OneValueCase{"one_byte", {std::byte{7}}, std::byte{7}},
        OneValueCase{"zeros", std::vector<std::byte>(1 << 20), std::byte{0}},
        OneValueCase{"ones", std::vector<std::byte>(1 << 20, std::byte{0xFF}), std::byte{0xFF}},
        OneValueCase{"first_byte_differs", WithByteAt(1 << 20, 0), std::nullopt},
        OneValueCase{"last_byte_differs", WithByteAt(1 << 20, (1 << 20) - 1), std::nullopt},
        OneValueCase{"middle_byte_differs", WithByteAt(4097, 2048), std::nullopt},
        OneValueCase{"noise", Bytes(4096, 0), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
  const char* name;
  std::vector<std::byte> file;
  UndoProblem problem;
};

class UndoFileRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(UndoFileRefused, Says) {
  const auto parsed = ParseUndoFile(GetParam().file);
  ASSERT_TRUE(std::holds_alternative<UndoProblem>(parsed));
  EXPECT_EQ(std::get<UndoProblem>(parsed), GetParam().problem);
}

// Takes the file by value, so the shared TwoRecords stays whole for the next case. XOR with a
// nonzero mask changes the byte whatever it held.
std::vector<std::byte> WithByteFlipped(std::vector<std::byte> file, std::size_t at) {
  file[at] ^= std::byte{0x40};
  return file;
}

const auto Header = UndoHeader(Target);
const auto TwoRecords =
    Joined({Header, UndoRecord(0, Bytes(4096, 1)), UndoRecord(4096, Bytes(4096, 2))});

// A header one byte short is refused outright, unlike a record cut short. Byte 22 changed gives
// NotAnUndoFile although both records are whole, and a change 100 bytes past the header gives
// Corrupt.
INSTANTIATE_TEST_SUITE_P(
    Files, UndoFileRefused,
    ::testing::Values(
        RefusedCase{"empty", {}, UndoProblem::NotAnUndoFile},
        RefusedCase{"another_file", Bytes(100, 0), UndoProblem::NotAnUndoFile},
        RefusedCase{"header_cut", std::vector<std::byte>(Header.begin(), Header.end() - 1),
                    UndoProblem::NotAnUndoFile},
        RefusedCase{"name_changed", WithByteFlipped(TwoRecords, 22), UndoProblem::NotAnUndoFile},
        // Damage before the last record is not a torn append: its blocks cannot be trusted.
        RefusedCase{"first_record_damaged", WithByteFlipped(TwoRecords, Header.size() + 100),
                    UndoProblem::Corrupt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace disktest
