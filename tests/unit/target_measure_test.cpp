#include "workers/target_measure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/run_control.h"
#include "device_folders.h"
#include "fake_services.h"
#include "platform/disk_geometry.h"
#include "platform/linux/last_error.h"
#include "platform/win_api.h"
#include "preset_settings.h"
#include "recording_events.h"
#include "scratch_dir.h"
#include "target_files.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using testing::FakeServices;
using testing::NoCaption;
using testing::RecordedBox;
using testing::RecordingEvents;
using testing::ScopedDriveLetters;
using testing::ScratchDir;

struct KindCase {
  const char* path;
  TargetKind expected;
};

class TargetKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(TargetKindTest, IsDecidedFromThePathText) {
  EXPECT_EQ(KindOfTarget(GetParam().path), GetParam().expected) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Table, TargetKindTest,
    ::testing::Values(
        KindCase{"P:\\KUBTEST.IMG", TargetKind::File}, KindCase{"D:\\TIRAS.IMG", TargetKind::File},
        KindCase{"D:\\image.img", TargetKind::File}, KindCase{"/dev/sdb1", TargetKind::File},
        KindCase{"", TargetKind::File}, KindCase{"C:", TargetKind::File},
        KindCase{"\\\\.", TargetKind::File}, KindCase{"\\.\\C:", TargetKind::File},
        KindCase{"\\\\.\\P:", TargetKind::Volume}, KindCase{"image\\\\.\\P:", TargetKind::Volume},
        KindCase{"\\\\.\\:", TargetKind::Volume},
        KindCase{"\\\\.\\PHYSICALDRIVE2", TargetKind::PhysicalDrive},
        KindCase{"\\\\.\\D:\\image.img", TargetKind::PhysicalDrive},
        KindCase{"\\\\.\\", TargetKind::PhysicalDrive},
        KindCase{"x\\\\.\\loop0", TargetKind::PhysicalDrive}));

struct GeometryCase {
  win::DISK_GEOMETRY geometry;
  std::int64_t expected;
};

class GeometryBytesTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(GeometryBytesTest, MultipliesInSixtyFourBitsKeepingTheLowBits) {
  EXPECT_EQ(GeometryBytes(GetParam().geometry), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GeometryBytesTest,
    ::testing::Values(GeometryCase{{30401, win::FixedMedia, 255, 63, 512}, 250056737280},
                      GeometryCase{{0, win::FixedMedia, 255, 63, 512}, 0},
                      // Each 32-bit factor is unsigned: 0xFFFFFFFF is not -1.
                      GeometryCase{{1, win::FixedMedia, 0xFFFFFFFF, 1, 1}, 0xFFFFFFFF},
                      // 2^56 x 2^8 x 2^9 wraps to its low 64 bits: 0.
                      GeometryCase{{std::int64_t{1} << 56, win::FixedMedia, 256, 1, 512}, 0},
                      GeometryCase{{-1, win::FixedMedia, 1, 1, 512}, -512}));

TEST(GeometryForSizeTest, GivesWholeCylindersOfTheSize) {
  const win::DISK_GEOMETRY geometry = win::GeometryForSize(250059350016, 512);
  EXPECT_EQ(geometry.Cylinders, 30401);
  EXPECT_EQ(geometry.TracksPerCylinder, 255u);
  EXPECT_EQ(geometry.SectorsPerTrack, 63u);
  EXPECT_EQ(geometry.BytesPerSector, 512u);
  EXPECT_EQ(GeometryBytes(geometry), 250056737280);
  EXPECT_EQ(win::GeometryForSize(8225279, 512).Cylinders, 0);
  EXPECT_EQ(win::GeometryForSize(8225280 * 8, 4096).Cylinders, 1);
}

class MeasureTargetTest : public ::testing::Test {
 protected:
  // A file of size bytes (sparse), opened for reading.
  win::HANDLE OpenImage(std::uint64_t size) {
    const fs::path image = dir_.Path() / "image.img";
    testing::MakeSparseImage(image, size);
    handle_ =
        win::CreateFileA(image.c_str(), win::GENERIC_READ, 0, nullptr, win::OPEN_EXISTING, 0, 0);
    return handle_;
  }
  ~MeasureTargetTest() override {
    if (handle_ != win::INVALID_HANDLE_VALUE) win::CloseHandle(handle_);
  }

  ScratchDir dir_;
  RecordingEvents events_;
  win::HANDLE handle_ = win::INVALID_HANDLE_VALUE;
};

class FileSizeTest : public MeasureTargetTest,
                     public ::testing::WithParamInterface<std::uint64_t> {};

TEST_P(FileSizeTest, AFileIsMeasuredByItsSize) {
  const win::HANDLE image = OpenImage(GetParam());
  ASSERT_NE(image, win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(MeasureTarget(image, "D:\\image.img", events_),
            static_cast<std::int64_t>(GetParam()));
  EXPECT_TRUE(events_.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, FileSizeTest,
                         ::testing::Values(0, 1, 8703, std::uint64_t{4} << 30,
                                           (std::uint64_t{4} << 30) + 1,
                                           (std::uint64_t{64} << 30) + (1 << 20)));

TEST_F(MeasureTargetTest, ADriveIsMeasuredByItsGeometry) {
  FakeServices services;
  services.geometry = win::DISK_GEOMETRY{30401, win::FixedMedia, 255, 63, 512};
  // The handle is an image file: no test opens a real drive.
  EXPECT_EQ(MeasureTarget(OpenImage(4096), "\\\\.\\PHYSICALDRIVE0", events_), 250056737280);
  EXPECT_TRUE(events_.Boxes().empty());
}

TEST_F(MeasureTargetTest, AFileNamedBehindTheDeviceNamespaceIsADriveAndItsGeometryIsRefused) {
  const win::HANDLE image = OpenImage(4096);
  EXPECT_FALSE(MeasureTarget(image, "\\\\.\\D:\\image.img", events_));
  EXPECT_EQ(events_.Boxes(),
            (std::vector<RecordedBox>{{"Get PHYSICALDRIVE Size Error!", NoCaption}}));
}

TEST_F(MeasureTargetTest, AVolumeIsMeasuredByTheTotalSizeOfItsDriveLetter) {
  ScopedDriveLetters letters(dir_.Path() / "dosdevices");
  fs::create_directories(dir_.Path() / "mnt");
  letters.LinkMount('m', dir_.Path() / "mnt");
  win::ULARGE_INTEGER total;
  ASSERT_TRUE(win::GetDiskFreeSpaceExA(dir_.Path().c_str(), nullptr, &total, nullptr));
  const win::HANDLE image = OpenImage(4096);

  EXPECT_EQ(MeasureTarget(image, "\\\\.\\M:", events_),
            static_cast<std::int64_t>(total.QuadPart));
  EXPECT_EQ(MeasureTarget(image, "somewhere\\\\.\\M:", events_),
            static_cast<std::int64_t>(total.QuadPart));
  EXPECT_TRUE(events_.Boxes().empty());

  FakeServices services;
  services.totalBytes = 123456789;
  services.freeBytes = 5;
  EXPECT_EQ(MeasureTarget(image, "\\\\.\\M:", events_), 123456789);
}

TEST_F(MeasureTargetTest, AVolumeWithAnUnknownLetterEndsWithItsBox) {
  ScopedDriveLetters letters(dir_.Path() / "dosdevices");
  EXPECT_FALSE(MeasureTarget(OpenImage(4096), "\\\\.\\Q:", events_));
  EXPECT_EQ(events_.Boxes(),
            (std::vector<RecordedBox>{{"Get PHYSICALVOLUME Size Error!", NoCaption}}));
}

class FileSizeRefused : public FakeServices {
 public:
  win::BOOL GetFileSizeEx(win::HANDLE, win::LARGE_INTEGER*) override {
    return linux_host::FailWith(win::ERROR_INVALID_FUNCTION);
  }
};

TEST_F(MeasureTargetTest, AFileWhoseSizeIsUnknownIsNotMeasured) {
  const win::HANDLE image = OpenImage(4096);
  FileSizeRefused services;
  EXPECT_FALSE(MeasureTarget(image, "image.img", events_));
  ASSERT_EQ(events_.Boxes().size(), 1u);
  EXPECT_EQ(events_.Boxes()[0].caption, NoCaption);
  // The failure carries the code of the call that failed, for a face that shows why.
  EXPECT_EQ(events_.Failures(),
            (std::vector<RunFailure>{{FailureKind::Measure, win::ERROR_INVALID_FUNCTION}}));
}

// Opening a target as the workers do: the path from File_cbox, cut after 255 characters.
class OpenedTargetTest : public ::testing::Test {
 protected:
  RunSettings SettingsFor(const std::string& target) {
    SettingsTexts texts = testing::PresetTexts();
    texts.target = target;
    return testing::SettingsOfTexts(texts);
  }
  std::unique_ptr<RunContext> RunFor(const std::string& target) {
    return PrepareTest(state_, events_, SettingsFor(target));
  }

  ScratchDir dir_;
  std::shared_ptr<RecordingEvents> events_ = std::make_shared<RecordingEvents>();
  RunRecord state_;
};

TEST_F(OpenedTargetTest, OpensAnExistingFileForReadingAndWriting) {
  std::ofstream("image.img") << "data";
  auto run = RunFor("image.img");
  OpenedTarget target(*run);
  ASSERT_TRUE(target.IsOpen());
  EXPECT_EQ(target.Path(), "image.img");
  EXPECT_TRUE(win::WriteFile(target.Handle(), "x", 1, nullptr, nullptr));
  EXPECT_TRUE(events_->Boxes().empty());
}

TEST_F(OpenedTargetTest, ReadsAtMost255CharactersOfThePath) {
  const std::string name(255, 'n');
  std::ofstream{name} << "data";
  auto run = RunFor(name + "-beyond");
  OpenedTarget target(*run);
  EXPECT_TRUE(target.IsOpen());
  EXPECT_EQ(target.Path(), name);
}

// Before, the worker asked the window for the path when it started, waiting on the UI thread,
// and took whatever the box held by then.
TEST_F(OpenedTargetTest, TheTargetIsTheOneNamedWhenTheTestWasPrepared) {
  std::ofstream("image.img") << "data";
  RunSettings settings = SettingsFor("image.img");
  auto run = PrepareTest(state_, events_, settings);
  settings.TargetPath = "other.img";
  OpenedTarget target(*run);
  EXPECT_TRUE(target.IsOpen());
  EXPECT_EQ(target.Path(), "image.img");
}

class UnopenableTargetTest : public OpenedTargetTest,
                             public ::testing::WithParamInterface<std::string> {};

TEST_P(UnopenableTargetTest, ShowsOpenFileErrorWithNoCaption) {
  std::filesystem::create_directory("folder");
  std::ofstream("read-only.img") << "data";
  fs::permissions("read-only.img", fs::perms::owner_read);
  auto run = RunFor(GetParam());
  OpenedTarget target(*run);
  EXPECT_FALSE(target.IsOpen());
  EXPECT_EQ(events_->Boxes(), (std::vector<RecordedBox>{{"Open File Error !", NoCaption}}));
  const std::vector<RunFailure> failures = events_->Failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].kind, FailureKind::OpenFile);
  EXPECT_NE(failures[0].systemError, win::ERROR_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Paths, UnopenableTargetTest,
                         ::testing::Values("", "missing.img", "folder", "read-only.img",
                                           std::string(300, 'p'), "\\\\.\\PHYSICALDRIVE999",
                                           "\\\\.\\no-such-device"));

}  // namespace
}  // namespace disktest
