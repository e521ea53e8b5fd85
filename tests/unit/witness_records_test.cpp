/*
 * Builds journals from header and acknowledgment records and checks what ParseWitnessJournal makes
 * of them, whole or damaged. The parser returns a variant, so a test first asserts which
 * alternative it holds and only then reads the journal or the reason for refusal. The damage cases
 * join prepared records, cut or altered by small helpers, and a table gives the expected outcome.
 * A last test cuts and alters a journal at each position and bounds the result.
 */
#include "cli/witness_records.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace disktest::cli {
namespace {

WitnessIdentity Identity() {
  WitnessIdentity identity;
  for (std::size_t i = 0; i < identity.runId.size(); ++i) {
    // Sixteen different bytes, a0 to af, so a swapped or dropped byte shows in the id's text.
    identity.runId[i] = static_cast<std::uint8_t>(0xA0 + i);
  }
  identity.blockSize = 65536;
  identity.increment = 7;
  identity.startedAt = 1797400000;
  identity.place = "/mnt/usb/Chkfl.txt";
  return identity;
}

// The values are running totals, not steps: 1, 2 and 3 MiB must read back as 3 MiB, not 6.
std::string JournalOf(std::initializer_list<std::int64_t> acknowledged) {
  std::string journal = WitnessHeaderRecord(Identity());
  for (const std::int64_t bytes : acknowledged) journal += AcknowledgedRecord(bytes);
  return journal;
}

TEST(WitnessRecords, AJournalReadsBackItsRunAndItsLastAcknowledgment) {
  const auto parsed = ParseWitnessJournal(JournalOf({1 << 20, 2 << 20, 3 << 20}));
  ASSERT_TRUE(std::holds_alternative<WitnessJournal>(parsed));
  const WitnessJournal& journal = std::get<WitnessJournal>(parsed);
  EXPECT_EQ(journal.identity, Identity());
  EXPECT_EQ(journal.acknowledgedBytes, 3 << 20);
  // The header is not counted.
  EXPECT_EQ(journal.records, 3);
  EXPECT_FALSE(journal.tornLast);
  EXPECT_EQ(RunIdText(Identity().runId), "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf");
}

TEST(WitnessRecords, AHeaderAloneAcknowledgesNothing) {
  const auto parsed = ParseWitnessJournal(JournalOf({}));
  ASSERT_TRUE(std::holds_alternative<WitnessJournal>(parsed));
  EXPECT_EQ(std::get<WitnessJournal>(parsed).acknowledgedBytes, 0);
}

TEST(WitnessRecords, APlaceLongerThanAHeaderKeepsIsCut) {
  WitnessIdentity identity = Identity();
  // Ten characters too many: the header must still parse, with exactly WitnessPlaceMax of them
  // left.
  identity.place = std::string(WitnessPlaceMax + 10, 'x');
  const auto parsed = ParseWitnessJournal(WitnessHeaderRecord(identity));
  ASSERT_TRUE(std::holds_alternative<WitnessJournal>(parsed));
  EXPECT_EQ(std::get<WitnessJournal>(parsed).identity.place.size(), WitnessPlaceMax);
}

// What a cut or a bad medium can leave at the journal's end: only the record being written is
// left out; anything wrong before it refuses the journal.
struct DamagedCase {
  // Also ends the test's name, so gtest needs it unique and free of spaces and punctuation.
  const char* name;
  std::string bytes;
  std::optional<std::int64_t> acknowledged;  // none: refused
  std::optional<WitnessJournalProblem::Kind> problem;
};

std::string Torn(std::string record, std::size_t keep) { return record.substr(0, keep); }
// The xor with 0x10 changes one bit and keeps the length. The index is not checked, so it must lie
// within the record.
std::string Flipped(std::string record, std::size_t at) {
  record[at] = static_cast<char>(record[at] ^ 0x10);
  return record;
}

class DamagedJournal : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedJournal, ATornLastRecordIsLeftOutAndOtherDamageRefused) {
  const DamagedCase& c = GetParam();
  const auto parsed = ParseWitnessJournal(c.bytes);
  if (c.acknowledged) {
    ASSERT_TRUE(std::holds_alternative<WitnessJournal>(parsed));
    EXPECT_EQ(std::get<WitnessJournal>(parsed).acknowledgedBytes, *c.acknowledged);
    EXPECT_TRUE(std::get<WitnessJournal>(parsed).tornLast);
  } else {
    ASSERT_TRUE(std::holds_alternative<WitnessJournalProblem>(parsed));
    // A row without an acknowledged count must name a problem, as this dereferences it.
    EXPECT_EQ(std::get<WitnessJournalProblem>(parsed).kind, *c.problem);
  }
}

using Kind = WitnessJournalProblem::Kind;
const std::string header = WitnessHeaderRecord(Identity());
const std::string first = AcknowledgedRecord(1 << 20);
const std::string second = AcknowledgedRecord(2 << 20);

// The same altered byte 14 is forgiven in the last record, leaving 1 MiB, but refused as Garbled
// when a record follows. A header gets no such leniency: one byte short gives NoHeader. Totals
// must not fall, so 2 MiB before 1 MiB is Backwards.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedJournal,
    ::testing::Values(
        DamagedCase{"TornLastRecord", header + first + Torn(second, 13), 1 << 20, {}},
        DamagedCase{"OneByteOfTheLastRecord", header + first + Torn(second, 1), 1 << 20, {}},
        DamagedCase{"GarbledLastRecord", header + first + Flipped(second, 14), 1 << 20, {}},
        DamagedCase{"LastRecordWithAHugeLength", header + first + Flipped(second, 11), 1 << 20,
                    {}},
        DamagedCase{"GarbledRecordBeforeTheLast", header + Flipped(first, 14) + second, {},
                    Kind::Garbled},
        DamagedCase{"GarbageAfterTheRecords", header + first + std::string(100, '\x55'), {},
                    Kind::Garbled},
        DamagedCase{"AcknowledgmentGoingBack", header + second + first, {}, Kind::Backwards},
        DamagedCase{"Empty", "", {}, Kind::NoHeader},
        DamagedCase{"TornHeader", Torn(header, header.size() - 1), {}, Kind::NoHeader},
        DamagedCase{"GarbledHeader", Flipped(header, 20) + first, {}, Kind::NoHeader},
        DamagedCase{"AnAcknowledgmentFirst", first + header, {}, Kind::NoHeader},
        DamagedCase{"Text", std::string("not a journal at all, just some text\n"), {},
                    Kind::NoHeader}),
    [](const auto& info) { return info.param.name; });

// Every prefix and every single flipped byte of a journal parses or is refused, never read
// past its end.
TEST(WitnessRecords, NoPrefixOrFlippedByteCrashes) {
  const std::string journal = JournalOf({1 << 20, 2 << 20});
  for (std::size_t size = 0; size <= journal.size(); ++size) {
    const auto parsed = ParseWitnessJournal(std::string_view(journal).substr(0, size));
    if (const auto* read = std::get_if<WitnessJournal>(&parsed)) {
      // An upper bound, as the cut decides whether 0, 1 or 2 MiB is still acknowledged.
      EXPECT_LE(read->acknowledgedBytes, 2 << 20) << size;
    }
  }
  for (std::size_t at = 0; at < journal.size(); ++at) {
    // The lowest and the highest bit of a byte. Where char is signed the second is negative, and
    // the cast back to char drops the extra sign bits.
    for (const char bit : {'\x01', '\x80'}) {
      // A fresh copy each time, so the damage does not add up.
      std::string damaged = journal;
      damaged[at] = static_cast<char>(damaged[at] ^ bit);
      const auto parsed = ParseWitnessJournal(damaged);
      if (const auto* read = std::get_if<WitnessJournal>(&parsed)) {
        EXPECT_LE(read->acknowledgedBytes, 2 << 20) << at;
      }
    }
  }
}

}  // namespace
}  // namespace disktest::cli
