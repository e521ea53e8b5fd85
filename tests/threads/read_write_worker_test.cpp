// The check that puts back what it overwrites, on a loop device over an image of noise, through a
// host that can fail chosen reads and an undo that records (or refuses) what it is given. Skipped
// where the machine does not allow loop devices.
#include "workers/read_write_worker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device_guard.h"
#include "fake_host.h"
#include "file_contents.h"
#include "loop_device.h"
#include "preset_settings.h"
#include "recording_events.h"
#include "scratch_dir.h"
#include "target_files.h"
#include "worker_harness.h"

namespace disktest {
namespace {

using testing::FileContents;
using testing::LoopDevice;
using testing::RecordedBox;
using testing::RecordingEvents;
using testing::ScratchDir;

constexpr std::int64_t MiB = 1 << 20;
constexpr std::int64_t deviceBytes = 3 * ReadWriteStretchBytes;

// Keeps what it is given, after checking that the image still holds it there: nothing of a
// stretch is overwritten before it is saved. The keep numbered failAt (from 1) fails.
class CheckingUndo : public StretchUndo {
 public:
  CheckingUndo(std::filesystem::path image, int failAt)
      : image_(std::move(image)), failAt_(failAt) {}

  platform::Status Keep(std::int64_t deviceBytes, std::int64_t offset,
                        std::span<const std::byte> bytes) override {
    if (++keeps_ == failAt_) return platform::SystemError{platform::ErrorKind::DiskFull, 28};
    const std::string there = FileContents(image_).substr(static_cast<std::size_t>(offset),
                                                          bytes.size());
    unsavedOverwritten_ =
        unsavedOverwritten_ || there != std::string(reinterpret_cast<const char*>(bytes.data()),
                                                    bytes.size());
    kept_.push_back({deviceBytes, offset, static_cast<std::int64_t>(bytes.size())});
    return platform::Done{};
  }

  bool StartsAfresh(std::int64_t) const override { return false; }

  struct Kept {
    std::int64_t deviceBytes, offset, bytes;
    bool operator==(const Kept&) const = default;
  };
  std::vector<Kept> kept_;
  bool unsavedOverwritten_ = false;

 private:
  std::filesystem::path image_;
  int failAt_;
  int keeps_ = 0;
};

class ReadWriteWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::MakeImageOfNoise(image_, deviceBytes, 21);
    before_ = FileContents(image_);
    loop_ = std::make_unique<LoopDevice>(image_);
    if (!loop_->Attached() && loop_->LoopMissing()) GTEST_SKIP() << loop_->Problem();
    ASSERT_TRUE(testing::MadeByTheTest(*loop_, image_)) << loop_->Problem();
  }

  // Runs the check to its end with undo; what the run moved, and its outcome.
  void Run(std::shared_ptr<StretchUndo> undo) {
    SettingsTexts texts = testing::PresetTexts();
    texts.target = loop_->Path();
    texts.blockSize = "64K";
    texts.open.unbuffered = true;
    RunSettings settings = testing::SettingsOfTexts(texts);
    settings.Pattern = PatternPlace::Device;
    settings.Host = host_;
    settings.Undo = std::move(undo);
    settings.Ended = [this](RunContext& run, RunStateCode) {
      moved_ = run.BytesMoved();
      outcome_ = run.Outcome();
    };
    RunRecord state;
    ASSERT_TRUE(testing::RunToEnd(state, events_, settings, ReadWriteWorker));
  }

  ScratchDir dir_;
  std::filesystem::path image_ = dir_.Path() / "device.img";
  std::string before_;
  std::unique_ptr<LoopDevice> loop_;
  std::shared_ptr<testing::FakeHost> host_ = std::make_shared<testing::FakeHost>();
  std::shared_ptr<RecordingEvents> events_ = std::make_shared<RecordingEvents>();
  std::int64_t moved_ = 0;
  RunOutcome outcome_;
};

// Each stretch is saved while it still holds what it held, then written twice (the pattern, and
// what was saved): nothing else is ever written.
TEST_F(ReadWriteWorkerTest, SavesEachStretchBeforeItIsOverwrittenAndPutsItBack) {
  const auto undo = std::make_shared<CheckingUndo>(image_, 0);
  Run(undo);
  EXPECT_EQ(events_->Boxes(), (std::vector<RecordedBox>{{"END !", "Disk Read Test"}}));
  EXPECT_EQ(moved_, deviceBytes);
  EXPECT_FALSE(outcome_.ReportsFailure());
  EXPECT_FALSE(undo->unsavedOverwritten_);
  const std::int64_t stretch = ReadWriteStretchBytes;
  EXPECT_EQ(undo->kept_, (std::vector<CheckingUndo::Kept>{{deviceBytes, 0, stretch},
                                                            {deviceBytes, stretch, stretch},
                                                            {deviceBytes, 2 * stretch, stretch}}));
  EXPECT_EQ(host_->Writes(), 6);
  EXPECT_TRUE(FileContents(image_) == before_);
}

// A stretch that cannot be saved is not written, nor is anything after it.
TEST_F(ReadWriteWorkerTest, AStretchThatCannotBeSavedStopsTheCheck) {
  Run(std::make_shared<CheckingUndo>(image_, 2));
  EXPECT_EQ(events_->Boxes(),
            (std::vector<RecordedBox>{{"Undo File Error: nothing more is written", "Disk Test"},
                                      {"END !", "Disk Read Test"}}));
  EXPECT_TRUE(outcome_.stretchNotSaved);
  EXPECT_TRUE(outcome_.ReportsFailure());
  EXPECT_EQ(moved_, ReadWriteStretchBytes);
  EXPECT_EQ(host_->Writes(), 2);
  EXPECT_TRUE(FileContents(image_) == before_);
}

// The put-back stretch that cannot be read back is a loud error naming it, and the check stops
// there: the undo keeps it.
TEST_F(ReadWriteWorkerTest, AStretchPutBackThatCannotBeReadBackStopsTheCheckLoudly) {
  // The first stretch's read, the second's read beside the read back of the first's pattern,
  // the first's put-back read back; then the third's read, the second's pattern, and the 7th:
  // the second's put-back, read back while the third's pattern goes.
  host_->failReadNumber = 7;
  Run(std::make_shared<CheckingUndo>(image_, 0));
  const auto boxes = events_->Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], (RecordedBox{"Restore Error at 4,194,304: the stretch put back could not "
                                   "be read back",
                                   "Disk Test"}));
  const auto failures = events_->Failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].kind, FailureKind::Write);
  EXPECT_EQ(failures[0].error.kind, platform::ErrorKind::IoDeviceError);
  EXPECT_EQ(outcome_.notPutBackAt, ReadWriteStretchBytes);
  EXPECT_EQ(moved_, 2 * ReadWriteStretchBytes);
  // Two stretches' pattern and put-back, then the third's pattern and its put-back at once.
  EXPECT_EQ(host_->Writes(), 6);
  // The stretch did go back, only its check failed; and the third is back.
  EXPECT_TRUE(FileContents(image_) == before_);
}

// Without an undo nothing is written at all.
TEST_F(ReadWriteWorkerTest, WithoutAnUndoNothingIsWritten) {
  Run(nullptr);
  EXPECT_TRUE(outcome_.stretchNotSaved);
  EXPECT_EQ(host_->Writes(), 0);
  EXPECT_EQ(moved_, 0);
}

}  // namespace
}  // namespace disktest
