// Long trace records through a buffer bounded by the target and by memory.
#include "workers/record_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/run_control.h"
#include "fake_host.h"
#include "preset_settings.h"
#include "recording_events.h"
#include "scratch_dir.h"
#include "target_files.h"

namespace disktest {
namespace {

using testing::FakeHost;
using testing::RecordingEvents;
using testing::ScratchDir;

constexpr std::int64_t MiB = std::int64_t{1} << 20;

// Gives each test a sparse 1 MiB image opened through a fake host, and a run prepared with 4 KiB
// blocks. The host keeps a list of the reads it got, which is how the tests see into how many
// pieces a record was split.
class RecordReaderTest : public ::testing::Test {
 protected:
  RecordReaderTest() {
    testing::MakeSparseImage("image.img", MiB);
    target_ = std::move(*host_->OpenTarget("image.img", {}));
    run_ = PrepareTest(state_, events_, testing::SettingsWithBlock("4K"));
  }

  std::vector<std::size_t> Lengths() const {
    std::vector<std::size_t> lengths;
    for (const auto& read : host_->Reads()) lengths.push_back(read.length);
    return lengths;
  }

  // Members are destroyed in reverse order, so the target goes first and the directory that holds
  // its image last. The run likewise goes before the state and events it was prepared with.
  ScratchDir dir_;
  std::shared_ptr<FakeHost> host_ = std::make_shared<FakeHost>();
  RunRecord state_;
  std::shared_ptr<RecordingEvents> events_ = std::make_shared<RecordingEvents>();
  std::unique_ptr<RunContext> run_;
  platform::File target_;
};

TEST_F(RecordReaderTest, ARecordWithinTheBlockIsOneRead) {
  RecordReader reader(*run_, 100000, MiB, MiB);
  EXPECT_EQ(reader.Read(*target_, 0, 4096).bytes, 4096u);
  // An empty record still issues one read, of length 0.
  EXPECT_EQ(reader.Read(*target_, 0, 0).bytes, 0u);
  EXPECT_EQ(Lengths(), (std::vector<std::size_t>{4096, 0}));
}

TEST_F(RecordReaderTest, ARecordBeyondTheMemoryLimitIsReadWholeInPieces) {
  RecordReader reader(*run_, 100000, MiB, 16384);
  const auto read = reader.Read(*target_, 0, 100000);
  EXPECT_FALSE(read.failure);
  EXPECT_EQ(read.bytes, 100000u);
  // Six full pieces make 98,304 bytes, which leaves 1,696 for the last.
  EXPECT_EQ(Lengths(), (std::vector<std::size_t>{16384, 16384, 16384, 16384, 16384, 16384, 1696}));
}

TEST_F(RecordReaderTest, WithNoRoomForALongerBufferPiecesAreBlocks) {
  // The limit of 4096 equals the block size, so 10,000 bytes become two blocks and a rest of
  // 1,808.
  RecordReader reader(*run_, 10000, MiB, 4096);
  EXPECT_EQ(reader.Read(*target_, 0, 10000).bytes, 10000u);
  EXPECT_EQ(Lengths(), (std::vector<std::size_t>{4096, 4096, 1808}));
}

TEST_F(RecordReaderTest, PiecesStopAtTheEndOfTheTarget) {
  RecordReader reader(*run_, 0xFFFFFFFF, 40000, MiB);
  // The buffer is as long as the target (rounded up to 4 KiB): 40,960 bytes. Only the 10,000
  // bytes the read returned count (before, the record's whole 4 GiB did).
  const auto read = reader.Read(*target_, MiB - 10000, 0xFFFFFFFF);
  EXPECT_FALSE(read.failure);
  EXPECT_EQ(read.bytes, 10000u);
  // The short read ends the record; no further read is tried past the end of the target.
  EXPECT_EQ(Lengths(), (std::vector<std::size_t>{40960}));
}

TEST_F(RecordReaderTest, AFailedReadEndsTheRecord) {
  host_->failReadNumber = 2;
  RecordReader reader(*run_, 100000, MiB, 16384);
  const auto read = reader.Read(*target_, 0, 100000);
  ASSERT_TRUE(read.failure);
  EXPECT_EQ(read.failure->kind, platform::ErrorKind::IoDeviceError);
  // The bytes of the first piece still count although the second failed, and no third read
  // follows.
  EXPECT_EQ(read.bytes, 16384u);
  EXPECT_EQ(Lengths(), (std::vector<std::size_t>{16384, 16384}));
}

}  // namespace
}  // namespace disktest
