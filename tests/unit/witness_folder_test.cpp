/*
 * Looks up journals in a real scratch folder. Each journal is composed in memory, written under
 * the name derived from its identity or under a misleading one, and then searched for through a
 * held folder with an identity that stands for the run being asked about.
 */
#include "cli/witness_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include "scratch_dir.h"

namespace disktest::cli {
namespace {

namespace fs = std::filesystem;

// Runs differ by id and start time, and share place and increment, so a lookup can match several
// of them.
WitnessIdentity RunOf(std::uint8_t id, std::int64_t startedAt, std::int32_t blockSize = 65536) {
  WitnessIdentity identity;
  identity.runId.fill(id);
  identity.blockSize = blockSize;
  identity.increment = 1;
  identity.startedAt = startedAt;
  identity.place = "station:/media/usb/Chkfl.txt";
  return identity;
}

void Put(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A journal is its header record followed directly by acknowledgement records, here just one.
std::string Journal(const WitnessIdentity& identity, std::int64_t acknowledged) {
  return WitnessHeaderRecord(identity) + AcknowledgedRecord(acknowledged);
}

TEST(WitnessFolder, TheNewestRunOfThePlaceIsFoundAndNothingElse) {
  const testing::ScratchDir dir;
  const fs::path& folder = dir.Path();
  // The start times go 100, 300, 200, so the newest run is neither the first nor the last file
  // written, nor the one with the highest id.
  Put(folder / JournalName(RunOf(1, 100)), Journal(RunOf(1, 100), 1 << 20));
  Put(folder / JournalName(RunOf(2, 300)), Journal(RunOf(2, 300), 3 << 20));
  Put(folder / JournalName(RunOf(3, 200)), Journal(RunOf(3, 200), 2 << 20));
  // Newer, but of another block size, under another name, or behind a link: never taken.
  Put(folder / JournalName(RunOf(4, 900, 4096)), Journal(RunOf(4, 900, 4096), 9 << 20));
  Put(folder / "newest.witness", Journal(RunOf(5, 900), 9 << 20));
  fs::create_symlink(folder / "newest.witness", folder / JournalName(RunOf(6, 900)));
  auto held = linux_host::HeldFolder::Open(folder);
  // Must hold before std::get, which throws on the other alternative.
  ASSERT_TRUE(std::holds_alternative<linux_host::HeldFolder>(held));
  const auto& opened = std::get<linux_host::HeldFolder>(held);

  // No journal has this run id or start time, so the match rests on the other fields.
  const WitnessJournalReply found = NewestJournal(opened, RunOf(0, 0));
  EXPECT_EQ(found.found, WitnessJournalFound::Found);
  EXPECT_EQ(found.journal.identity, RunOf(2, 300));
  EXPECT_EQ(found.journal.acknowledgedBytes, 3 << 20);

  WitnessIdentity elsewhere = RunOf(0, 0);
  elsewhere.place = "other:/media/usb/Chkfl.txt";
  EXPECT_EQ(NewestJournal(opened, elsewhere).found, WitnessJournalFound::None);

  // The newest damaged before its last record is said so, not passed over for an older one.
  std::string damaged = Journal(RunOf(7, 400), 1 << 20) + AcknowledgedRecord(2 << 20);
  // Flips one bit in the first acknowledgement record. The header before it stays intact, so the
  // run can still be named, and a whole record follows, so this is not a torn end.
  damaged[WitnessHeaderRecord(RunOf(7, 400)).size() + 14] ^= 0x40;
  Put(folder / JournalName(RunOf(7, 400)), damaged);
  const WitnessJournalReply newest = NewestJournal(opened, RunOf(0, 0));
  EXPECT_EQ(newest.found, WitnessJournalFound::Damaged);
  EXPECT_EQ(newest.journal.identity.runId, RunOf(7, 400).runId);
}

}  // namespace
}  // namespace disktest::cli
