// The random read worker on sparse image files, with the platform layer's seam recording every
// read.
#include "workers/random_read_worker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/random_sequence.h"
#include "core/size_text.h"
#include "image_worker_fixture.h"
#include "poll_until.h"
#include "running_test.h"
#include "worker_harness.h"
#include "workers/random_offset.h"

namespace disktest {
namespace {

using testing::blockReleased;
using testing::ImageWorkerTest;
using testing::NoCaption;
using testing::NotingRelease;
using testing::RecordedBox;
using testing::RunningTest;
using testing::StopAtRead;

constexpr std::int64_t MiB = std::int64_t{1} << 20;
constexpr std::int64_t GiB = std::int64_t{1} << 30;

// The worker as the window starts it, noting whether it released its block.
constexpr Worker RandomReadAndNote = NotingRelease<RandomReadWorker>;

// The generator's steps, written out again: the draws from state 1 onwards.
class ReferenceDraws {
 public:
  std::uint32_t Next() {
    state_ = state_ * 22695477u + 1u;
    return (state_ >> 16) & 0x7FFF;
  }

 private:
  std::uint32_t state_ = 1;
};

class RandomReadWorkerTest : public ImageWorkerTest {
 protected:
  void SetSizes(const std::string& block, const std::string& request) {
    texts_.blockSize = block;
    texts_.requestSize = request;
  }
  // Runs the worker until its end; Stop comes during read stopAtRead.
  void RunStoppingAt(int stopAtRead) {
    host_->stopAtRead = stopAtRead;
    RunToItsEnd(RandomReadAndNote);
  }

  // The runs draw from a new sequence seeded with seed.
  void Seed(std::uint32_t seed) { random_ = std::make_shared<RandomSequence>(seed); }

  // The Total_Bytes texts of the progress reports.
  std::vector<std::string> ShownTotals() const {
    return events_->TextHistory(Control::Total_Bytes);
  }
};

const std::vector<RecordedBox> endBoxOnly = {{"END !", NoCaption}};

TEST_F(RandomReadWorkerTest, AKnownSeedReadsAtTheOffsetsOfItsDraws) {
  MakeImage(64 * GiB + MiB);  // H = 16, L = 1,048,576
  SetSizes("64K", "128K");
  host_->LeapingTick();
  Seed(0);  // state 1 after the thrown-away draw
  RunStoppingAt(199);

  const auto reads = host_->Reads();
  // Stop came during the first read of request 100; its second read was still made.
  ASSERT_EQ(reads.size(), 200u);
  EXPECT_EQ(reads[0].position, 42949672960);  // draws 346 and 130: 10 x 2^32
  ReferenceDraws draws;
  for (std::size_t request = 0; request < 100; ++request) {
    const std::int64_t high = draws.Next() % 16;
    const std::int64_t low = draws.Next() % (1 << 20);
    const std::int64_t offset = (high << 32) + low / 512 * 512;
    EXPECT_EQ(reads[2 * request].position, offset) << "request " << request;
    EXPECT_EQ(reads[2 * request + 1].position, offset + 65536) << "request " << request;
    EXPECT_EQ(reads[2 * request].length, 65536u);
    EXPECT_EQ(reads[2 * request + 1].length, 65536u);
  }

  // Every read before Stop was counted and shown; Stop zeroed the count, and the two reads
  // after it are all it holds.
  const auto shown = ShownTotals();
  ASSERT_EQ(shown.size(), 200u);
  for (std::size_t i = 0; i < 198; ++i) ASSERT_EQ(shown[i], Grouped((i + 1) * 65536));
  EXPECT_EQ(state_.TotalBytes.load(), 131072);
  EXPECT_EQ(state_.RunState.load(), RandomDone);
  EXPECT_EQ(events_->Text(Control::Total_Size), "68,720,525,312");
  EXPECT_EQ(events_->Boxes(), endBoxOnly);
  EXPECT_TRUE(blockReleased);
}

struct RequestCase {
  const char* request;
  const char* block;
  std::size_t readsPerRequest;
};

class RequestLengthTest : public RandomReadWorkerTest,
                          public ::testing::WithParamInterface<RequestCase> {};

TEST_P(RequestLengthTest, ARequestIsWholeBlocksAndIsReadToItsEndAfterStop) {
  const RequestCase& c = GetParam();
  MakeImage(8 * GiB);
  SetSizes(c.block, c.request);
  Seed(99);
  RunStoppingAt(1);

  const auto reads = host_->Reads();
  ASSERT_EQ(reads.size(), c.readsPerRequest);
  const std::int64_t block = ParseSizeText(c.block);
  for (std::size_t i = 1; i < reads.size(); ++i) {
    ASSERT_EQ(reads[i].position, reads[0].position + static_cast<std::int64_t>(i) * block);
  }
  EXPECT_EQ(state_.TotalBytes.load(), static_cast<std::int64_t>(c.readsPerRequest) * block);
  EXPECT_EQ(state_.RunState.load(), RandomDone);
  EXPECT_EQ(events_->Boxes(), endBoxOnly);
}

INSTANTIATE_TEST_SUITE_P(Table, RequestLengthTest,
                         ::testing::Values(RequestCase{"8M", "64K", 128},
                                           RequestCase{"100000", "64K", 2},
                                           RequestCase{"64K", "64K", 1}, RequestCase{"1", "64K", 1},
                                           RequestCase{"64K", "4K", 16}));

TEST_F(RandomReadWorkerTest, ARequestOfFourGibibytesLessOneKibibyteEndsAfter65536Reads) {
  // A drive of 8 GiB by its geometry that reads as an empty file: the reads cost nothing. (A
  // target is a block device or a regular file; /dev/null, which this used, is refused.)
  host_->geometry = platform::DiskGeometry{1044, 255, 63, 512};
  const std::string name = "disktest-empty-drive-" + std::to_string(::getpid());
  std::ofstream{"/dev/shm/" + name};
  texts_.target = "\\\\.\\shm\\" + name;
  // 4,294,966,272 bytes: negative as a signed 32-bit size, still read to its end.
  SetSizes("64K", "4194303K");
  RunStoppingAt(1);

  std::filesystem::remove("/dev/shm/" + name);
  const auto reads = host_->Reads();
  EXPECT_EQ(reads.size(), 65536u);
  EXPECT_EQ(state_.TotalBytes.load(), std::int64_t{65536} * 65536);
  EXPECT_EQ(state_.RunState.load(), RandomDone);
  EXPECT_EQ(events_->Boxes(), endBoxOnly);
}

TEST_F(RandomReadWorkerTest, AFailedReadShowsReadErrorAndIsStillCounted) {
  MakeImage(GiB);
  SetSizes("64K", "64K");
  host_->LeapingTick();
  host_->failReadNumber = 3;
  RunStoppingAt(5);

  EXPECT_EQ(host_->Reads().size(), 5u);
  const auto shown = ShownTotals();
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown[2], "196,608");
  EXPECT_EQ(events_->Boxes(),
            (std::vector<RecordedBox>{{"Read Error", NoCaption}, {"END !", NoCaption}}));
}

class ZeroHalfTest : public RandomReadWorkerTest,
                     public ::testing::WithParamInterface<std::int64_t> {};

TEST_P(ZeroHalfTest, EveryRequestLiesInsideTheTarget) {
  const std::int64_t size = GetParam();
  MakeImage(size);
  SetSizes("16K", "16K");
  Seed(7);
  RunStoppingAt(300);

  const auto reads = host_->Reads();
  ASSERT_EQ(reads.size(), 300u);
  for (const auto& read : reads) {
    ASSERT_GE(read.position, 0);
    ASSERT_LE(read.position + 16384, size);
    // Aligned, unless moved back to end exactly at the end of the target.
    ASSERT_TRUE(read.position % 512 == 0 || read.position == size - 16384) << read.position;
    // Each request starts within the first 32 KiB of a 4 GiB stretch.
    ASSERT_LT(read.position % (4 * GiB), 32768) << read.position;
  }
  EXPECT_EQ(state_.RunState.load(), RandomDone);
  EXPECT_EQ(events_->Boxes(), endBoxOnly);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ZeroHalfTest,
                         ::testing::Values(MiB, 40000, 16384, 4 * GiB, 8 * GiB, 4 * GiB + MiB));

class TooSmallTargetTest : public RandomReadWorkerTest,
                           public ::testing::WithParamInterface<std::int64_t> {};

TEST_P(TooSmallTargetTest, ATargetSmallerThanARequestReadsNothing) {
  MakeImage(GetParam());
  SetSizes("64K", "8M");
  RunStoppingAt(0);

  EXPECT_TRUE(host_->Reads().empty());
  const std::string expected = "The target of " + Grouped(GetParam()) +
                               " bytes is smaller than one request of 8,388,608 bytes: nothing "
                               "is read.";
  EXPECT_EQ(events_->Boxes(),
            (std::vector<RecordedBox>{{expected, NoCaption}, {"END !", NoCaption}}));
  EXPECT_EQ(events_->Text(Control::Total_Size), Grouped(GetParam()));
  EXPECT_EQ(state_.RunState.load(), RandomDone);
  EXPECT_TRUE(blockReleased);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TooSmallTargetTest, ::testing::Values(0, 4096, 8 * MiB - 1));

// The fewest draws since a sequence was seeded with seed that a draw of x can have come after: x is the draw at
// some place of the sequence, which is no earlier than the first place whose draw is x (or than
// the places looked at, limit, when none of them has it).
std::uint32_t DrawsAtLeast(std::uint32_t seed, std::uint32_t x, std::uint32_t limit) {
  std::uint32_t state = NextRandomState(seed);  // the draw the seeding throws away
  for (std::uint32_t before = 0; before < limit; ++before) {
    state = NextRandomState(state);
    if (RandomDrawOf(state) == x) return before;
  }
  return limit;
}

TEST_F(RandomReadWorkerTest, ARequestOfNothingDrawsUntilStop) {
  MakeImage(MiB);
  SetSizes("64K", "0");
  constexpr std::uint32_t seed = 12345;
  Seed(seed);
  RunningTest run(state_, events_, Settings(), RandomReadAndNote);
  ASSERT_TRUE(run.Started());
  // Many requests placed (two draws each), none of them read; the test's own draws, one a poll,
  // are left out of the count.
  std::uint32_t ownDraws = 0;
  constexpr std::uint32_t requests = 100;
  const auto placed = [&] {
    ++ownDraws;
    return DrawsAtLeast(seed, random_->Next(), 1 << 20) >= 2 * requests + ownDraws;
  };
  EXPECT_TRUE(testing::PollUntil(placed));
  run.Stop();
  ASSERT_TRUE(run.WaitForEnd());

  EXPECT_TRUE(host_->Reads().empty());
  EXPECT_EQ(state_.TotalBytes.load(), 0);
  EXPECT_TRUE(ShownTotals().empty());
  EXPECT_EQ(state_.RunState.load(), RandomDone);
  EXPECT_EQ(events_->Boxes(), endBoxOnly);
}

TEST_F(RandomReadWorkerTest, TwoRunsSideBySideWithSequencesOfOneSeedReadTheSameOffsetsInOrder) {
  // Before, one state served the whole process: each run took draws from the other's sequence.
  constexpr std::int64_t size = 64 * GiB + MiB;
  constexpr int reads = 2000;
  constexpr std::uint32_t seed = 2026;
  MakeImage(size);
  SetSizes("16K", "16K");  // one read a request
  struct Lane {
    RunRecord state;
    std::shared_ptr<StopAtRead> host = std::make_shared<StopAtRead>();
    std::shared_ptr<testing::RecordingEvents> events =
        std::make_shared<testing::RecordingEvents>();
  };
  Lane lanes[2];
  {
    std::vector<std::unique_ptr<RunningTest>> runs;
    for (Lane& lane : lanes) {
      lane.host->stop = [&state = lane.state] { Stop(state); };
      lane.host->stopAtRead = reads;
      RunSettings settings = Settings();
      settings.Host = lane.host;
      settings.Random = std::make_shared<RandomSequence>(seed);
      runs.push_back(std::make_unique<RunningTest>(lane.state, lane.events, std::move(settings),
                                                   RandomReadWorker));
    }
    for (auto& run : runs) {
      ASSERT_TRUE(run->Started());
      ASSERT_TRUE(run->WaitForEnd());
    }
  }

  RandomSequence expected(seed);
  std::vector<std::int64_t> offsets;
  for (int request = 0; request < reads; ++request) {
    const std::uint32_t high = expected.Next();
    offsets.push_back(RequestOffset(size, 16384, high, expected.Next()));
  }
  for (const Lane& lane : lanes) {
    std::vector<std::int64_t> positions;
    for (const auto& read : lane.host->Reads()) positions.push_back(read.position);
    EXPECT_EQ(positions, offsets);
    EXPECT_EQ(lane.state.RunState.load(), RandomDone);
    EXPECT_EQ(lane.events->Boxes(), endBoxOnly);
  }
}

}  // namespace
}  // namespace disktest
