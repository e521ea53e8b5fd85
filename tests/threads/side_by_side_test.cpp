// Runs side by side in one process: each has its own folder, record, host, events and report.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/run_control.h"
#include "core/run_record.h"
#include "done_latch.h"
#include "fake_host.h"
#include "platform/host/machine_host.h"
#include "preset_settings.h"
#include "recording_events.h"
#include "scratch_dir.h"
#include "workers/block_pattern.h"
#include "workers/sequential_write_worker.h"
#include "workers/verify_worker.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;

// Has to equal the "64K" that Lane::Settings passes, because the sizes, word offsets and read
// counts expected below are multiples of it.
constexpr std::int64_t blockSize = 64 * 1024;

// What a run's thread hands back at its end; shared, so a worker that outlives a failed test
// touches nothing destroyed.
struct Completion {
  // Guards outcome, which the run's thread writes and the test's thread reads.
  std::mutex mutex;
  std::optional<RunOutcome> outcome;
  testing::DoneLatch done;
};

// One test of its own: a folder, a record, a host, a window, events and the outcome of its last
// run.
struct Lane {
  fs::path folder;
  // Sets the values a lane's file holds: block n, counted from 0, begins with (n + 1) * increment,
  // so different increments tell two lanes' files apart.
  std::uint32_t increment = 0;
  std::int64_t size = 0;
  // Serves both the write and the later verify of a lane, so the first run must have ended before
  // the second starts.
  RunRecord record;
  std::shared_ptr<platform::Host> host = platform::MachineHost();
  std::shared_ptr<testing::RecordingEvents> events;
  std::shared_ptr<Completion> completion;

  RunSettings Settings() const {
    CycleSettings cycle;
    cycle.SizeLimit = size;
    RunSettings settings = testing::SettingsWithBlock("64K", cycle);
    settings.ValueIncrement = increment;
    settings.CheckFolder = folder.string();
    settings.Host = host;
    return settings;
  }

  // Each start replaces completion and events, so a verify's results never mix with those of the
  // write before it. WaitForEnd and Outcome dereference completion and therefore need a Start
  // first.
  bool Start(Worker worker) {
    completion = std::make_shared<Completion>();
    events = std::make_shared<testing::RecordingEvents>();
    return StartTest(record, events, Settings(), worker,
                     [completion = completion](const RunContext& run) {
                       {
                         // The outcome is stored before done is set, so a test woken by WaitForEnd
                         // finds it there. The inner scope drops the lock first, so the woken
                         // thread need not wait for the mutex.
                         std::lock_guard lock(completion->mutex);
                         completion->outcome = run.Outcome();
                       }
                       completion->done.Set();
                     });
  }

  bool WaitForEnd() { return completion->done.Wait(60000); }

  RunOutcome Outcome() {
    std::lock_guard lock(completion->mutex);
    // Until the run has handed back its outcome this gives a default one, which is why the first
    // test checks that damage has a value before using it.
    return completion->outcome.value_or(RunOutcome{});
  }
};

// Reads a little-endian word whatever the machine's byte order: bytes 3, 0, 0, 0 give 3. Bytes
// that cannot be read stay 0.
std::uint32_t WordAt(const fs::path& file, std::int64_t offset) {
  std::ifstream in(file, std::ios::binary);
  in.seekg(offset);
  std::array<unsigned char, 4> bytes{};
  in.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
  // The top byte is widened to unsigned first: as a promoted int, a value of 128 or more shifted
  // by 24 would not fit.
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void PutWordAt(const fs::path& file, std::int64_t offset, std::uint32_t word) {
  // Opening with both in and out keeps the existing contents; out alone would truncate the file.
  // The stream closes on return, before a verify is started.
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(offset);
  const std::array<char, 4> bytes{static_cast<char>(word), static_cast<char>(word >> 8),
                                  static_cast<char>(word >> 16), static_cast<char>(word >> 24)};
  out.write(bytes.data(), bytes.size());
}

TEST(SideBySide, TwoWritesAndTwoVerifiesInTwoFoldersEachKeepTheirOwnFileAndReport) {
  testing::ScratchDir dir;
  std::array<Lane, 2> lanes;
  lanes[0].folder = dir.Path() / "a";
  lanes[0].increment = 1;
  // 64 blocks against 96 in the other lane, 4,194,304 and 6,291,456 bytes, so a size that strayed
  // between lanes would show.
  lanes[0].size = 64 * blockSize;
  lanes[1].folder = dir.Path() / "b";
  lanes[1].increment = 3;
  lanes[1].size = 96 * blockSize;
  for (Lane& lane : lanes) fs::create_directory(lane.folder);

  // Both lanes are started before either is waited for, so that their runs can overlap.
  for (Lane& lane : lanes) ASSERT_TRUE(lane.Start(SequentialWriteWorker));
  for (Lane& lane : lanes) ASSERT_TRUE(lane.WaitForEnd());
  for (Lane& lane : lanes) {
    const fs::path file = lane.folder / CheckFileName;
    ASSERT_EQ(static_cast<std::int64_t>(fs::file_size(file)), lane.size);
    // In lane b this is 96 - 1 = 95, whose first word must be 96 * 3 = 288; in lane a it is 63,
    // with 64.
    const std::int64_t lastBlock = lane.size / blockSize - 1;
    EXPECT_EQ(WordAt(file, 0), lane.increment);
    EXPECT_EQ(WordAt(file, lastBlock * blockSize), (lastBlock + 1) * lane.increment);
    EXPECT_EQ(lane.record.RunState.load(), WriteDone);
    EXPECT_EQ(lane.events->Sizes(), std::vector<std::int64_t>{lane.size});
  }
  EXPECT_FALSE(fs::exists(dir.Path() / CheckFileName));

  // One word of b's sixth block lost: only b's verify may say so.
  constexpr std::int64_t damagedOffset = 5 * blockSize;
  // Zeroes four bytes inside the block rather than at its start.
  PutWordAt(lanes[1].folder / CheckFileName, damagedOffset + 40, 0);

  for (Lane& lane : lanes) ASSERT_TRUE(lane.Start(VerifyWorker));
  for (Lane& lane : lanes) ASSERT_TRUE(lane.WaitForEnd());
  for (Lane& lane : lanes) {
    const RunOutcome outcome = lane.Outcome();
    ASSERT_TRUE(outcome.damage.has_value());
    EXPECT_EQ(outcome.damage->CheckedBytes(), lane.size);
    EXPECT_EQ(lane.record.RunState.load(), VerifyDone);
    EXPECT_EQ(lane.events->Sizes(), std::vector<std::int64_t>{lane.size});
  }
  EXPECT_EQ(lanes[0].Outcome().damage->LostBytes(), 0);
  EXPECT_TRUE(lanes[0].events->Damage().empty());
  // Loss is counted in whole blocks: four changed bytes cost 65,536.
  EXPECT_EQ(lanes[1].Outcome().damage->LostBytes(), blockSize);
  ASSERT_EQ(lanes[1].events->Damage().size(), 1u);
  // The report names the start of the block, 327,680, not the damaged word 40 bytes further on.
  EXPECT_EQ(lanes[1].events->Damage()[0].offset, damagedOffset);
  // Sixth block times increment 3: 18.
  EXPECT_EQ(lanes[1].events->Damage()[0].expected, 6 * lanes[1].increment);
}

// Each run reaches the machine through the host it was handed: the faults of one lane's fake
// host reach that lane alone, while the other lane's real host reads its file whole.
TEST(SideBySide, TwoVerifiesOnTwoHostsEachMeetOnlyTheirOwnHostsFaults) {
  testing::ScratchDir dir;
  std::array<Lane, 2> lanes;
  // Kept under its own type as well, since the test needs the fake's counters and fault setting,
  // which it reaches through this pointer.
  auto faulty = std::make_shared<testing::FakeHost>();
  lanes[0].host = faulty;
  for (std::size_t i = 0; i < lanes.size(); ++i) {
    lanes[i].folder = dir.Path() / (i == 0 ? "faulty" : "real");
    lanes[i].increment = 1;
    lanes[i].size = 64 * blockSize;
    fs::create_directory(lanes[i].folder);
  }
  for (Lane& lane : lanes) ASSERT_TRUE(lane.Start(SequentialWriteWorker));
  for (Lane& lane : lanes) ASSERT_TRUE(lane.WaitForEnd());
  EXPECT_EQ(faulty->Writes(), 64) << "the real lane's writes never reach the fake host";

  // Set between the runs, while no worker is using the host. Reads 33 to 64 fail, which makes 32.
  faulty->failReadsFrom = 33;  // the second half of the faulty lane's blocks
  for (Lane& lane : lanes) ASSERT_TRUE(lane.Start(VerifyWorker));
  for (Lane& lane : lanes) ASSERT_TRUE(lane.WaitForEnd());

  const RunOutcome faultyOutcome = lanes[0].Outcome();
  EXPECT_EQ(faultyOutcome.failedReads, 32);
  // A block that could not be read counts as lost: 32 * 65,536 = 2,097,152 bytes.
  EXPECT_EQ(faultyOutcome.damage->LostBytes(), 32 * blockSize);
  const std::vector<RunFailure> failures = lanes[0].events->Failures();
  ASSERT_EQ(failures.size(), 32u);
  EXPECT_EQ(failures[0].kind, FailureKind::Read);
  EXPECT_EQ(failures[0].error.kind, platform::ErrorKind::IoDeviceError);
  const auto reads = faulty->Reads();
  // Only reads of a full block are counted, so reads of other lengths do not disturb the figure;
  // both lanes' verifies together would give 128.
  EXPECT_EQ(std::count_if(reads.begin(), reads.end(),
                          [](const auto& read) { return read.length == blockSize; }),
            64)
      << "one verify's blocks, not two";

  const RunOutcome realOutcome = lanes[1].Outcome();
  EXPECT_EQ(realOutcome.failedReads, 0);
  EXPECT_EQ(realOutcome.damage->LostBytes(), 0);
  EXPECT_TRUE(lanes[1].events->Failures().empty());
  EXPECT_EQ(realOutcome.damage->CheckedBytes(), 64 * blockSize);
}

}  // namespace
}  // namespace disktest
