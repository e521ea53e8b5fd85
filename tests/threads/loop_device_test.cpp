// Real block devices: loop devices over image files that the tests make and remove. Skipped
// where the machine does not allow loop devices.
#include "loop_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "device_folders.h"
#include "device_guard.h"
#include "platform/host/device_listing.h"
#include "platform/linux/linux_host.h"
#include "preset_settings.h"
#include "recording_events.h"
#include "running_test.h"
#include "scratch_dir.h"
#include "stop_at_read.h"
#include "target_files.h"
#include "worker_harness.h"
#include "platform/linux/unique_fd.h"
#include "workers/random_read_worker.h"
#include "workers/sequential_write_worker.h"
#include "workers/target_measure.h"
#include "workers/trace_log.h"
#include "workers/trace_replay_worker.h"
#include "workers/verify_worker.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using testing::LoopDevice;
using testing::NoCaption;
using testing::RecordedBox;
using testing::RecordingEvents;
using testing::RunningTest;
using testing::ScratchDir;
using testing::StopAtRead;

// 67,108,864 bytes, deliberately no whole number of cylinders: the geometry below comes to
// 65,802,240, so a result shows which of the two measures was taken.
constexpr std::int64_t imageBytes = std::int64_t{64} << 20;
// 64 MiB in whole cylinders of 255 x 63 x 512 bytes: 8 of them.
constexpr std::int64_t imageGeometryBytes = std::int64_t{8} * 255 * 63 * 512;

// Gives each test a fresh sparse image in its own scratch directory with a loop device over it.
// The device is set up before the test body and let go before the directory that holds its image.
class LoopDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::MakeSparseImage(dir_.Path() / "disk.img", imageBytes);
    loop_ = std::make_unique<LoopDevice>(dir_.Path() / "disk.img");
    // Skips just when loop devices are missing here; any other failure to attach falls through to
    // the assertion and fails the test.
    if (!loop_->Attached() && loop_->LoopMissing()) GTEST_SKIP() << loop_->Problem();
    // Ties the device to this image before the test body runs. A fatal failure in SetUp keeps the
    // body from starting, which matters because some tests write over the device.
    ASSERT_TRUE(testing::MadeByTheTest(*loop_, dir_.Path() / "disk.img")) << loop_->Problem();
  }
  // Lets the device go while dir_ and the image under it still exist.
  void TearDown() override { loop_.reset(); }

  // Opens name and measures it under that same name, whose form decides the measure. A failed open
  // fails the test and gives nullopt, which equals no expected size.
  std::optional<std::int64_t> Measure(const std::string& name) {
    auto file = host_.OpenTarget(name, {});
    EXPECT_TRUE(file) << name;
    if (!file) return std::nullopt;
    return MeasureTarget(**file, name, host_, *events_);
  }

  ScratchDir dir_;
  linux_host::LinuxHost host_;
  std::shared_ptr<RecordingEvents> events_ = std::make_shared<RecordingEvents>();
  std::unique_ptr<LoopDevice> loop_;
};

TEST_F(LoopDeviceTest, IsMeasuredByItsSizeAsAFileAndByItsGeometryAsADrive) {
  // The plain path gives all 67,108,864 bytes; the same device under the "\\.\" prefix gives its 8
  // whole cylinders, 65,802,240 bytes.
  EXPECT_EQ(Measure(loop_->Path()), imageBytes);
  EXPECT_EQ(Measure("\\\\.\\" + loop_->Name()), imageGeometryBytes);
  EXPECT_TRUE(events_->Boxes().empty());

  auto device = host_.OpenTarget(loop_->Path(), {});
  ASSERT_TRUE(device);
  const auto geometry = (*device)->Geometry();
  ASSERT_TRUE(geometry);
  // A cylinder is 255 x 63 x 512 = 8,225,280 bytes. The image holds 8.16 of them, and the part
  // cylinder is dropped.
  EXPECT_EQ(*geometry, (platform::DiskGeometry{8, 255, 63, 512}));
  // Its backing file has no geometry: only a block device does.
  auto image = host_.OpenTarget((dir_.Path() / "disk.img").string(), {});
  ASSERT_TRUE(image);
  const auto none = (*image)->Geometry();
  ASSERT_FALSE(none);
  EXPECT_EQ(none.Error().kind, platform::ErrorKind::NotForThisObject);
}

TEST_F(LoopDeviceTest, IsListedAsADeviceNameButNotAsAPhysicalDrive) {
  // Found by its path in the full listing, with its size in bytes; the loop below then checks that
  // the narrower list of drives leaves it out.
  const auto device = linux_host::BlockDeviceAt(host_.Devices(), loop_->Path());
  ASSERT_TRUE(device);
  EXPECT_EQ(device->name, loop_->Name());
  EXPECT_EQ(device->bytes, static_cast<std::uint64_t>(imageBytes));
  for (const linux_host::BlockDevice& drive : linux_host::PhysicalDrives(host_.Devices())) {
    EXPECT_NE(drive.name, loop_->Name());
  }
}

TEST_F(LoopDeviceTest, ADriveLetterLeadsToItsDeviceAndItsVolume) {
  const testing::DriveLetterEntries letters(dir_.Path() / "dosdevices");
  // One letter gets two links: the device, which is what opening it reaches, and a mount folder,
  // whose file system gives the volume's size. The folder is the scratch directory, so the
  // expected total is that of the file system holding it.
  letters.LinkDevice('L', loop_->Path());
  letters.LinkMount('L', dir_.Path());
  // A host of its own, since the folder of drive letters is handed over at construction; the
  // fixture's host_ was made without one.
  linux_host::LinuxHost host(platform::MachinePlaces{.driveLetterFolder = letters.Folder()});
  const auto space = host.SpaceOf(dir_.Path().string());
  ASSERT_TRUE(space);

  auto opened = host.OpenTarget("\\\\.\\L:", {});
  ASSERT_TRUE(opened);
  platform::OpenFile& device = **opened;
  // As a volume by its letter's mount folder; the same file as a drive by its geometry.
  EXPECT_EQ(MeasureTarget(device, "\\\\.\\L:", host, *events_),
            static_cast<std::int64_t>(space->total));
  EXPECT_EQ(MeasureTarget(device, "\\\\.\\L:drive", host, *events_), imageGeometryBytes);
  const auto size = device.Size();
  ASSERT_TRUE(size);
  EXPECT_EQ(*size, imageBytes);
}

TEST_F(LoopDeviceTest, TheRandomReadTestReadsItAsADrive) {
  auto host = std::make_shared<StopAtRead>();
  RunRecord state;
  // Runs on the worker's thread from inside a read. It holds state by reference, so state must
  // outlive the run.
  host->stop = [&] { Stop(state); };
  // Stop comes before read 64 is carried out, yet that read is still completed and recorded, hence
  // exactly 64 reads below.
  host->stopAtRead = 64;
  SettingsTexts texts = testing::PresetTexts();
  texts.target = "\\\\.\\" + loop_->Name();
  texts.requestSize = "64K";
  RunSettings settings = testing::SettingsOfTexts(texts);
  settings.Host = host;
  {
    // The block ends the run object's life before the reads, the boxes and the state are examined.
    RunningTest run(state, events_, settings, RandomReadWorker);
    ASSERT_TRUE(run.WaitForEnd());
  }
  const auto reads = host->Reads();
  ASSERT_EQ(reads.size(), 64u);
  for (const auto& read : reads) {
    // Below 4 GiB: each request starts within the first 32 KiB.
    EXPECT_LT(read.position, 32768);
    EXPECT_EQ(read.position % 512, 0);
  }
  // The geometry's size, not the image's 67,108,864: the target was named as a drive.
  EXPECT_EQ(events_->Text(Control::Total_Size), "65,802,240");
  EXPECT_EQ(state.RunState.load(), RandomDone);
  EXPECT_EQ(events_->Boxes(), (std::vector<RecordedBox>{{"END !", NoCaption}}));
}

TEST_F(LoopDeviceTest, TheTraceReplayTestReadsItAsAFile) {
  auto host = std::make_shared<testing::FakeHost>();
  RunRecord state;
  SettingsTexts texts = testing::PresetTexts();
  texts.target = loop_->Path();
  // 3,000,000 - 22 x 131,056 = 116,768. The second record sits exactly on the span and is not
  // folded to 0: its 8 KiB start at 67,100,672 and end at the device's last byte.
  texts.open.unbuffered = true;
  // Span (64 MiB - 8 KiB) / 512 = 131,056: sector 3,000,000 folds to 116,768.
  testing::WriteTraceLog(TraceLogName, {{3000000, 4096}, {131056, 8192}});
  RunSettings settings = testing::SettingsOfTexts(texts);
  settings.Host = host;
  ASSERT_TRUE(testing::RunToEnd(state, events_, settings, TraceReplayWorker));

  const auto reads = host->Reads();
  ASSERT_EQ(reads.size(), 3u);  // the log, then two records
  EXPECT_EQ(reads[1].position, std::int64_t{116768} * 512);
  EXPECT_EQ(reads[2].position, std::int64_t{131056} * 512);
  EXPECT_EQ(events_->Text(Control::Total_Size), "67,108,864");
  // 4096 + 8192: the bytes of the two records, without those read from the log itself.
  EXPECT_EQ(state.TotalBytes.load(), 12288);
  EXPECT_EQ(state.RunState.load(), ReplayDone);
  // Unbuffered reads of whole sectors into page-aligned buffers all succeed.
  EXPECT_EQ(events_->Boxes(), (std::vector<RecordedBox>{{"END !", NoCaption}}));
}

// The write and the verify put the pattern over the device through the host's file, as over a
// check file: a write the host fails is its box and a failed write, and its block alone is
// blamed by the verify.
TEST_F(LoopDeviceTest, TheWriteAndTheVerifyPutThePatternOverIt) {
  auto host = std::make_shared<testing::FakeHost>();
  // Counted from 1, so with 1 MiB blocks the write at offset 2 MiB fails.
  host->failWriteNumber = 3;
  SettingsTexts texts = testing::PresetTexts();
  texts.target = loop_->Path();
  texts.blockSize = "1M";
  RunSettings settings = testing::SettingsOfTexts(texts);
  settings.Pattern = PatternPlace::Device;
  settings.Host = host;
  RunRecord state;
  ASSERT_TRUE(testing::RunToEnd(state, events_, settings, SequentialWriteWorker));
  // The failed write raises its box but does not end the run, which still reaches its own end box.
  EXPECT_EQ(events_->Boxes(), (std::vector<RecordedBox>{{"Write Error", "Disk Test"},
                                                        {"END !", "Disk Write Test"}}));
  EXPECT_EQ(events_->Text(Control::Total_Size), "67,108,864");
  // 64 MiB in blocks of 1 MiB; the failed write is counted as well.
  EXPECT_EQ(host->Writes(), 64);

  // A recorder of its own keeps the write's boxes out of what is checked for the verify.
  const auto verifyEvents = std::make_shared<RecordingEvents>();
  ASSERT_TRUE(testing::RunToEnd(state, verifyEvents, settings, VerifyWorker));
  const auto damage = verifyEvents->Damage();
  ASSERT_EQ(damage.size(), 1u);
  // The third block starts at 2 x 1 MiB = 2,097,152 and should hold 3. It still reads 0 because
  // the image began as a sparse file and the write there failed.
  EXPECT_EQ(damage[0].offset, 2 << 20);
  EXPECT_EQ(damage[0].expected, 3u);
  EXPECT_EQ(damage[0].found, 0u);
  EXPECT_EQ(verifyEvents->Boxes(), (std::vector<RecordedBox>{{"END !", "Disk Read Test"}}));
  EXPECT_EQ(host->Writes(), 64) << "the verify wrote";
}

// Refused: the open's box, the failure with the refusal that names the holder, nothing written.
TEST_F(LoopDeviceTest, AHeldDeviceIsRefusedAndNothingIsWritten) {
  // On a block device Linux takes O_EXCL without O_CREAT as a claim on the device, and a second
  // such open fails while it lasts. The descriptor must stay open until the worker has ended.
  const linux_host::UniqueFd held(::open(loop_->Path().c_str(), O_RDONLY | O_EXCL | O_CLOEXEC));
  ASSERT_TRUE(held.Valid());
  auto host = std::make_shared<testing::FakeHost>();
  SettingsTexts texts = testing::PresetTexts();
  texts.target = loop_->Path();
  RunSettings settings = testing::SettingsOfTexts(texts);
  settings.Pattern = PatternPlace::Device;
  settings.Host = host;
  RunRecord state;
  // True although the device is refused: the test does start, and the refusal is met inside the
  // worker, which reports it and then ends as usual.
  ASSERT_TRUE(testing::RunToEnd(state, events_, settings, SequentialWriteWorker));
  EXPECT_EQ(events_->Boxes(), (std::vector<RecordedBox>{{"Open File Error !", "Disk Test"},
                                                        {"END !", "Disk Write Test"}}));
  const auto failures = events_->Failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].kind, FailureKind::OpenFile);
  ASSERT_TRUE(failures[0].refusal);
  EXPECT_EQ(failures[0].refusal->kind, platform::DeviceRefusalKind::OpenElsewhere);
  EXPECT_EQ(failures[0].refusal->device, loop_->Path());
  // The count is the host's own, so it shows that no write was even tried after the refusal.
  EXPECT_EQ(host->Writes(), 0);
}

}  // namespace
}  // namespace disktest
