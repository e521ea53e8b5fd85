// disktest-cli write with flushes recorded in a witness journal, killed in the middle, its check
// file cut as a power cut could leave it, and verify --witness telling what the medium lost
// from what was still in flight.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "background_process.h"
#include "cli/witness_records.h"
#include "cli_summary.h"
#include "core/size_text.h"
#include "file_contents.h"
#include "poll_until.h"
#include "process_runner.h"
#include "scratch_dir.h"
#include "strace_injection.h"
#include "witness_journal_file.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using testing::Has;
using testing::JournalAt;
using testing::RunCliWithJson;
using testing::RunProcess;
using testing::ScratchDir;

// Runs disktest-cli with a local journal file and checks what verify --witness reports once the
// check file has been cut, zeroed or left whole. The fixture kills one write in its suite set-up
// and keeps the written file and the acknowledged byte count; its tests restore and damage that
// file anew through Cut, so they do not depend on each other's order. The remaining tests run in
// scratch folders of their own and look at the journal itself: its permissions, its record count,
// a link in its place, a failed sync. A table of command lines at the end covers usage errors.
constexpr std::int64_t block = 65536;

// Overwrites in place. Opening with both in and out keeps the existing content, where out alone
// would truncate the file. A range past the end would make the file longer, so callers stay within
// it.
void Zero(const fs::path& file, std::int64_t offset, std::int64_t bytes) {
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(offset);
  const std::string zeros(static_cast<std::size_t>(bytes), '\0');
  out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
}

// What a cut left of the check file, and what verify --witness must make of it; offsets count
// from the last acknowledgment.
struct CutCase {
  const char* name;
  std::int64_t cutAt;                          // the file ends here
  std::vector<std::int64_t> zeroedAt;          // blocks that came back zeroed
  int exitStatus;
  // Bytes below the last acknowledgment that are missing or came back wrong. This count alone
  // decides between exit status 0 and 1.
  std::int64_t acknowledgedLost;
  // Counted in whole blocks past the acknowledgment: of 3 blocks and 100 bytes there, 196708 in
  // all, 196608 are expected.
  std::int64_t unacknowledged;
  std::int64_t unacknowledgedLost;
};

class WitnessAfterACut : public ::testing::Test {
 protected:
  // A write of flushes every block, killed once its journal holds a few acknowledgments.
  static void SetUpTestSuite() {
    dir_ = std::make_unique<ScratchDir>();
    testing::BackgroundProcess writer(
        {DISKTEST_CLI, "write", "--size", "1G", "--flush-every", "64K", "--witness",
         Journal().string()},
        dir_->Path(), dir_->Path() / "write.log");
    // The optional is empty as long as the journal cannot be read yet, which counts as "not yet".
    // The 6 records mean at least 6 blocks acknowledged, out of the 16384 that a write of 1G would
    // flush.
    ASSERT_TRUE(testing::PollUntil([] {
      const auto journal = JournalAt(Journal());
      return journal && journal->records >= 6;
    })) << writer.Log();
    // The kill comes before the copy and the count, so that the writer does not go on changing the
    // file and the journal while they are taken.
    writer.Signal(SIGKILL);
    fs::copy_file(dir_->Path() / "Chkfl.txt", dir_->Path() / "written.bin");
    acknowledged_ = JournalAt(Journal())->acknowledgedBytes;
  }
  static void TearDownTestSuite() {
    dir_.reset();
  }
  static fs::path Journal() { return dir_->Path() / "journal.wit"; }

  // The check file as the killed write left it, cut at cutAt with zeroedAt blocks zeroed.
  static void Cut(std::int64_t cutAt, const std::vector<std::int64_t>& zeroedAt) {
    // The steps build on each other: copying undoes the damage of the previous case, resizing sets
    // the end, and zeroing comes last. Offsets in zeroedAt must lie below cutAt, or Zero would
    // make the file grow again.
    const fs::path check = dir_->Path() / "Chkfl.txt";
    fs::copy_file(dir_->Path() / "written.bin", check, fs::copy_options::overwrite_existing);
    fs::resize_file(check, static_cast<std::uintmax_t>(cutAt));
    for (const std::int64_t offset : zeroedAt) Zero(check, offset, block);
  }

  static inline std::unique_ptr<ScratchDir> dir_;
  static inline std::int64_t acknowledged_ = 0;
};

TEST_F(WitnessAfterACut, OnlyLostAcknowledgedDataFailsTheVerify) {
  // The cases reach back as far as 4 blocks before the acknowledgment, and those offsets must not
  // become negative.
  ASSERT_GE(acknowledged_, 6 * block);
  const std::int64_t a = acknowledged_;
  // With 393216 bytes acknowledged, the third case ends the file at 262144 and loses 131072 of
  // them. The last keeps the full length but zeroes the block at 131072, so 65536 are lost
  // although the size looks right. In the second the zeroed blocks all begin at or after the
  // acknowledgment, so the loss is reported and still does not fail the verify.
  const CutCase cases[] = {
      {"CutAtTheLastAcknowledgment", a, {}, 0, 0, 0, 0},
      {"InFlightBlocksLost", a + 3 * block + 100, {a, a + block, a + 2 * block}, 0, 0, 3 * block,
       3 * block},
      {"CutBeforeTheLastAcknowledgment", a - 2 * block, {}, 1, 2 * block, 0, 0},
      {"LiarZeroedAnAcknowledgedBlock", a, {a - 4 * block}, 1, block, 0, 0},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    Cut(c.cutAt, c.zeroedAt);
    const auto result =
        RunCliWithJson({DISKTEST_CLI, "verify", "--witness", Journal().string()}, dir_->Path());
    EXPECT_EQ(result.process.exitCode, c.exitStatus) << result.process.err;
    ASSERT_TRUE(result.json.contains("durability")) << result.process.err;
    const auto& durability = result.json["durability"];
    EXPECT_EQ(durability["acknowledged_bytes"], a);
    EXPECT_EQ(durability["acknowledged_lost_bytes"], c.acknowledgedLost);
    EXPECT_EQ(durability["unacknowledged_bytes"], c.unacknowledged);
    EXPECT_EQ(durability["unacknowledged_lost_bytes"], c.unacknowledgedLost);
    // Losing data that was still in flight does not count against the medium; one lost
    // acknowledged block does.
    EXPECT_EQ(durability["flush_honest"], c.acknowledgedLost == 0);
    // Compared as two booleans, so the message must be absent where nothing acknowledged is lost,
    // just as it must be present where something is.
    EXPECT_EQ(Has(result.process.err, "the medium lost data it had acknowledged as written"),
              c.acknowledgedLost != 0)
        << result.process.err;    // Never "no damage" in what a cut left of the file while acknowledged data is gone.
    EXPECT_EQ(Has(result.process.err,
                  "bottom line: the medium lost data it had acknowledged as written: " +
                      Grouped(c.acknowledgedLost) + " of " + Grouped(a)),
              c.acknowledgedLost != 0)
        << result.process.err;
  }
}

TEST_F(WitnessAfterACut, AJournalOfAnotherRunIsRefused) {
  // Leaves all acknowledged data in place, so that a refusal below can only be about the run.
  Cut(acknowledged_, {});
  // The first element spells out its type because the element type of the list is deduced from it;
  // nested braces alone give nothing to deduce from.
  for (const std::vector<std::string>& other :
       {std::vector<std::string>{"--block", "4K"}, {"--increment", "2"}}) {
    std::vector<std::string> args = {DISKTEST_CLI, "verify", "--witness", Journal().string()};
    args.insert(args.end(), other.begin(), other.end());
    const auto result = RunProcess(args, dir_->Path());
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_TRUE(Has(result.err, "the witness journal belongs to run")) << result.err;
    // A refused journal must not lead to a verdict: measured against another run's acknowledgments
    // it would mean nothing.
    EXPECT_FALSE(Has(result.err, "verdict")) << result.err;
  }
  // The same file named through another folder is the same run's.
  const ScratchDir elsewhere;
  // The verify starts in an empty folder and gets to the file through -C. Exit status 0 shows that
  // the run is recognised by where the file lies, not by the working directory.
  const auto result = RunProcess(
      {DISKTEST_CLI, "verify", "-C", dir_->Path().string(), "--witness", Journal().string()},
      elsewhere.Path());
  EXPECT_EQ(result.exitCode, 0) << result.err;
}

TEST_F(WitnessAfterACut, ATornLastRecordIsLeftOutAndGarbageRefused) {
  Cut(acknowledged_, {});
  const fs::path torn = dir_->Path() / "torn.wit";
  // The damage goes to a copy, since the other tests still need the journal of the suite.
  fs::copy_file(Journal(), torn, fs::copy_options::overwrite_existing);
  // Appends fewer bytes than a record head takes, as a write broken off in the middle of a record
  // would leave them. Append mode keeps the complete records in front.
  std::ofstream(torn, std::ios::binary | std::ios::app) << "DTWJ\x02\x00";
  const auto kept = RunCliWithJson(
      {DISKTEST_CLI, "verify", "--witness", torn.string()}, dir_->Path());
  EXPECT_EQ(kept.process.exitCode, 0) << kept.process.err;
  EXPECT_TRUE(Has(kept.process.err, "last record was torn")) << kept.process.err;
  // The torn end costs no earlier record: the count is the same as with the undamaged journal.
  EXPECT_EQ(kept.json["durability"]["acknowledged_bytes"], acknowledged_);

  const fs::path garbage = dir_->Path() / "garbage.wit";
  // Unlike the torn copy, this file has no valid record in front of the bad bytes, so it is
  // refused as a whole and not taken for a journal with a bad end.
  std::ofstream(garbage, std::ios::binary) << std::string(5000, '\x7f');
  const auto refused = RunProcess({DISKTEST_CLI, "verify", "--witness", garbage.string()},
                                  dir_->Path());
  EXPECT_EQ(refused.exitCode, 1) << refused.err;
  EXPECT_TRUE(Has(refused.err, "is no witness journal")) << refused.err;
}

// Acknowledged data lost in more stretches than the report lists (every other block zeroed):
// the split still counts every one of them, not only those listed.
TEST(CliWitness, ScatteredLossIsCountedWholeOnEachSideOfTheAcknowledgment) {
  constexpr std::int64_t small = 4096;
  // 20480 blocks of 4096 bytes make a file of 83886080 bytes.
  constexpr std::int64_t blocks = 20480;
  const ScratchDir dir;
  const fs::path journal = dir.Path() / "journal.wit";
  const auto written = RunProcess({DISKTEST_CLI, "write", "--size", std::to_string(blocks * small),
                                   "--block", "4K", "--witness", journal.string()},
                                  dir.Path());
  ASSERT_EQ(written.exitCode, 0) << written.err;
  // Zeroes the even blocks and leaves the odd ones, so no two lost blocks touch and the loss falls
  // into 10240 separate stretches.
  for (std::int64_t k = 0; k < blocks; k += 2) Zero(dir.Path() / "Chkfl.txt", k * small, small);
  const auto result =
      RunCliWithJson({DISKTEST_CLI, "verify", "--block", "4K", "--witness", journal.string()},
                     dir.Path());
  EXPECT_EQ(result.process.exitCode, 1) << result.process.err;
  // Makes sure that the report really left some stretches out; if it listed them all, the sums
  // below would not show that the unlisted ones are counted.
  ASSERT_GT(result.json["damage"]["extents_dropped"], 0) << result.process.err;
  const auto& durability = result.json["durability"];
  // The write ran to its end without --flush-every, and the whole file counts as acknowledged.
  // Half of it, 41943040 bytes, is lost.
  EXPECT_EQ(durability["acknowledged_bytes"], blocks * small);
  EXPECT_EQ(durability["acknowledged_lost_bytes"], blocks / 2 * small);
  EXPECT_EQ(durability["unacknowledged_lost_bytes"], 0);
}

TEST(CliWitness, ALinkPlantedAtTheJournalIsNotFollowed) {
  ScratchDir dir;
  const fs::path victim = dir.Path() / "victim";
  std::ofstream(victim) << "keep me\n";
  // The link points to an existing file, so opening the journal through it would succeed and
  // overwrite that file.
  fs::create_symlink(victim, dir.Path() / "journal.wit");
  const auto result = RunProcess({DISKTEST_CLI, "write", "--size", "1M", "--witness",
                                  (dir.Path() / "journal.wit").string()},
                                 dir.Path());
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_TRUE(Has(result.err, "could not be made")) << result.err;
  // The link itself must survive as well: it is neither followed nor replaced by a new journal.
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "journal.wit"));
  // The 8 bytes are "keep me" and its line end.
  EXPECT_EQ(testing::BytesOf(victim).size(), 8u);
  // The write gives up before making its check file when it cannot have its journal.
  EXPECT_FALSE(fs::exists(dir.Path() / "Chkfl.txt"));
}

TEST(CliWitness, ANewJournalIsTheOwnersAloneAndReplacesTheLastRunsOwn) {
  ScratchDir dir;
  const fs::path journal = dir.Path() / "journal.wit";
  // The second run finds the first one's journal at the same path and has to replace it without
  // being told to.
  for (const char* size : {"1M", "2M"}) {
    const auto result = RunProcess({DISKTEST_CLI, "write", "--size", size, "--flush-every",
                                    "512K", "--witness", journal.string()},
                                   dir.Path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
  }
  // Masking with perms::all and comparing for equality rules out any right for group and others,
  // not just a missing one for the owner.
  EXPECT_EQ(fs::status(journal).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  const auto read = JournalAt(journal);
  ASSERT_TRUE(read);
  // 2M flushed every 512K gives 4 records. Had the second run appended to the 2 records of the
  // first, there would be 6.
  EXPECT_EQ(read->records, 4);
  EXPECT_EQ(read->acknowledgedBytes, 2 << 20);
}

// A flush that the witness could not record proves nothing: the write stops and says why.
TEST(CliWitness, AJournalThatCannotBeSyncedStopsTheWrite) {
  // Without a usable strace the failure cannot be injected, so the test is skipped with the reason
  // and does not fail.
  if (const std::string problem = testing::StraceProblem(); !problem.empty()) {
    GTEST_SKIP() << problem;
  }
  ScratchDir dir;
  const fs::path journal = dir.Path() / "journal.wit";
  // Only the second fdatasync on the journal fails, with EIO. With a flush every 1M that is the
  // record for byte 2097152: the first flush is recorded normally, the second is not.
  const testing::Injection injection{dir.Path() / "strace.log",
                                     {journal},
                                     "fdatasync",
                                     "fdatasync:error=EIO:when=2"};
  const auto result = RunProcess(
      testing::UnderStrace(injection, {DISKTEST_CLI, "write", "--size", "4M", "--flush-every",
                                       "1M", "--witness", journal.string()}),
      dir.Path());
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_TRUE(Has(result.err, "The witness could not record the flush at byte 2097152"))
      << result.err;
  // The file ends at the 2 MiB written before the failed record, although 4M were asked for:
  // nothing more is written after a flush without a witness.
  EXPECT_EQ(fs::file_size(dir.Path() / "Chkfl.txt"), 2u << 20);
  // The record whose sync failed may or may not be kept; none comes after it.
  EXPECT_EQ(JournalAt(journal)->records, 2);
}

// One command line that must be refused: args leaves out the program, which the test puts in
// front, and said is a part of the expected message on stderr.
struct Usage {
  const char* name;
  std::vector<std::string> args;
  const char* said;
};

class CliWitnessUsage : public ::testing::TestWithParam<Usage> {};

TEST_P(CliWitnessUsage, IsRefusedBeforeAnythingIsTouched) {
  ScratchDir dir;
  std::vector<std::string> args = GetParam().args;
  args.insert(args.begin(), DISKTEST_CLI);
  const auto result = RunProcess(args, dir.Path());
  // Usage errors have an exit status of their own, 2, while a run that starts and then fails ends
  // with 1.
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_TRUE(Has(result.err, GetParam().said)) << result.err;
  // The process ran in this folder, so a check file or a journal under a relative name such as
  // j.wit would show up here.
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

// Each entry becomes a test of its own, named by the lambda at the end; gtest wants these names
// unique and made of letters, digits and underscores. Among the ports, 70000 lies above the
// highest possible one, 65535, and the bare IPv6 address leaves open which colon begins the port.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliWitnessUsage,
    ::testing::Values(
        Usage{"FlushesOnVerify", {"verify", "--flush-every", "1M"}, "--flush-every belongs to write"},
        Usage{"FlushEveryZero", {"write", "--flush-every", "0"}, "is no size above 0"},
        Usage{"FlushEveryNoSize", {"write", "--flush-every", "often"}, "is no size above 0"},
        Usage{"WitnessOnRandom", {"random", "--witness", "j.wit"},
              "--witness belongs to write and verify"},
        Usage{"WitnessOnReadWrite",
              {"verify", "--target", "/dev/null", "--read-write", "--witness", "j.wit"},
              "--witness belongs to a verify that only reads"},
        Usage{"FlushesOnTheCycleThatRestarts", {"cycle", "--size", "1M", "--flush-every", "1M"},
              "--flush-every and --witness on cycle belong to --power-cut"},
        Usage{"WitnessOnTheCycleThatRestarts", {"cycle", "--size", "1M", "--witness", "j.wit"},
              "--flush-every and --witness on cycle belong to --power-cut"},
        Usage{"PowerCutOnWrite", {"write", "--power-cut"},
              "--power-cut belongs to cycle and boot-cycle"},
        Usage{"PowerCutCycleWithoutSize", {"cycle", "--power-cut"},
              "cycle needs --size"},
        Usage{"PowerCutFlushEveryZero",
              {"cycle", "--size", "1M", "--power-cut", "--flush-every", "0"},
              "is no size above 0"},
        // The witness over TCP and its listener.
        Usage{"WitnessWithoutJournal", {"witness", "--listen", "7000"}, "witness needs --listen"},
        Usage{"WitnessWithoutListen", {"witness", "--journal", "."}, "witness needs --listen"},
        Usage{"ListenOnWrite", {"write", "--listen", "7000"}, "belong to witness"},
        Usage{"ListenPortTooHigh", {"witness", "--listen", "70000", "--journal", "."},
              "is no [ADDR:]PORT"},
        Usage{"ListenBareIpv6", {"witness", "--listen", "::1:7000", "--journal", "."},
              "is no [ADDR:]PORT"},
        Usage{"TcpWithoutPort", {"write", "--witness", "tcp:localhost"}, "is no tcp:HOST:PORT"},
        Usage{"TcpPortZero", {"verify", "--witness", "tcp:localhost:0"}, "is no tcp:HOST:PORT"},
        Usage{"TokenWithALocalJournal", {"write", "--witness", "j.wit", "--token", "t"},
              "--token belongs to witness"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace disktest
