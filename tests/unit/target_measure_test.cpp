/*
 * Checks how a target gets its size and how a worker opens it. The path text alone decides the
 * kind, and the kind decides the source: a file's size, a drive's geometry, or the total size
 * behind a volume's drive letter. The measuring tests open a sparse image through the fake host
 * and pass the path text separately, so an image can be measured as a drive or a volume. The
 * opening tests go through PrepareTest and OpenedTarget. In both, a failure shows as an empty or
 * closed result together with a recorded box.
 */
#include "workers/target_measure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/run_control.h"
#include "device_folders.h"
#include "fake_host.h"
#include "platform/disk_geometry.h"
#include "preset_settings.h"
#include "recording_events.h"
#include "scratch_dir.h"
#include "target_files.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using testing::FakeHost;
using testing::NoCaption;
using testing::RecordedBox;
using testing::RecordingEvents;
using testing::DriveLetterEntries;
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
  platform::DiskGeometry geometry;
  std::int64_t expected;
};

class GeometryBytesTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(GeometryBytesTest, MultipliesInSixtyFourBitsKeepingTheLowBits) {
  EXPECT_EQ(GeometryBytes(GetParam().geometry), GetParam().expected);
}

// The first row is 30401 x 255 x 63 x 512 = 250056737280. A negative cylinder count keeps its sign
// through the product, since only the other three factors are unsigned.
INSTANTIATE_TEST_SUITE_P(
    Table, GeometryBytesTest,
    ::testing::Values(GeometryCase{{30401, 255, 63, 512}, 250056737280},
                      GeometryCase{{0, 255, 63, 512}, 0},
                      // Each 32-bit factor is unsigned: 0xFFFFFFFF is not -1.
                      GeometryCase{{1, 0xFFFFFFFF, 1, 1}, 0xFFFFFFFF},
                      // 2^56 x 2^8 x 2^9 wraps to its low 64 bits: 0.
                      GeometryCase{{std::int64_t{1} << 56, 256, 1, 512}, 0},
                      GeometryCase{{-1, 1, 1, 512}, -512}));

// One cylinder is 255 x 63 x 512 = 8225280 bytes. The size holds 30401 of them and 2612736 bytes
// more, which are dropped, so the geometry gives back less than the size it was made from.
TEST(GeometryForSizeTest, GivesWholeCylindersOfTheSize) {
  const platform::DiskGeometry geometry = platform::GeometryForSize(250059350016, 512);
  EXPECT_EQ(geometry.cylinders, 30401);
  EXPECT_EQ(geometry.tracksPerCylinder, 255u);
  EXPECT_EQ(geometry.sectorsPerTrack, 63u);
  EXPECT_EQ(geometry.bytesPerSector, 512u);
  EXPECT_EQ(GeometryBytes(geometry), 250056737280);
  // One byte short of a cylinder gives none.
  EXPECT_EQ(platform::GeometryForSize(8225279, 512).cylinders, 0);
  // Sectors of 4096 bytes make a cylinder eight times as large, so eight times 8225280 bytes are
  // just one.
  EXPECT_EQ(platform::GeometryForSize(8225280 * 8, 4096).cylinders, 1);
}

class MeasureTargetTest : public ::testing::Test {
 protected:
  // A file of size bytes (sparse), opened as a target on the fake host.
  platform::OpenFile& OpenImage(std::uint64_t size) {
    const fs::path image = dir_.Path() / "image.img";
    testing::MakeSparseImage(image, size);
    auto opened = host_->OpenTarget(image.string(), {});
    EXPECT_TRUE(opened);
    // The fixture owns the open file. The returned reference is good until the next OpenImage or
    // the end of the test.
    file_ = std::move(*opened);
    return *file_;
  }
  // The path need not name the opened file: it only steers how the size is found.
  std::optional<std::int64_t> Measure(platform::OpenFile& file, const std::string& path) {
    return MeasureTarget(file, path, *host_, events_);
  }

  ScratchDir dir_;
  RecordingEvents events_;
  // The order of these members matters: letters_ is built inside dir_, and host_ takes its drive
  // letter folder from letters_.
  DriveLetterEntries letters_{dir_.Path() / "dosdevices"};
  std::shared_ptr<FakeHost> host_ =
      std::make_shared<FakeHost>(platform::MachinePlaces{.driveLetterFolder = letters_.Folder()});
  platform::File file_;
};

class FileSizeTest : public MeasureTargetTest,
                     public ::testing::WithParamInterface<std::uint64_t> {};

TEST_P(FileSizeTest, AFileIsMeasuredByItsSize) {
  platform::OpenFile& image = OpenImage(GetParam());
  EXPECT_EQ(Measure(image, "D:\\image.img"),
            static_cast<std::int64_t>(GetParam()));
  EXPECT_TRUE(events_.Boxes().empty());
}

// The sizes at and just above 4 GiB would come out as 0 and 1 if the size passed through 32 bits.
// The images are sparse, so the large ones need hardly any disk space.
INSTANTIATE_TEST_SUITE_P(Sizes, FileSizeTest,
                         ::testing::Values(0, 1, 8703, std::uint64_t{4} << 30,
                                           (std::uint64_t{4} << 30) + 1,
                                           (std::uint64_t{64} << 30) + (1 << 20)));

TEST_F(MeasureTargetTest, ADriveIsMeasuredByItsGeometry) {
  // The geometry disagrees with the 4096 bytes of the image on purpose, so the result shows which
  // of the two was used.
  host_->geometry = platform::DiskGeometry{30401, 255, 63, 512};
  // The file is an image file: no test opens a real drive.
  EXPECT_EQ(Measure(OpenImage(4096), "\\\\.\\PHYSICALDRIVE0"), 250056737280);
  EXPECT_TRUE(events_.Boxes().empty());
}

// The path ends in a file name, but the marker in front makes it a drive. No geometry is set on
// the host here, so the query is refused and the run gets the drive's box instead of the image's
// size.
TEST_F(MeasureTargetTest, AFileNamedBehindTheDeviceNamespaceIsADriveAndItsGeometryIsRefused) {
  platform::OpenFile& image = OpenImage(4096);
  EXPECT_FALSE(Measure(image, "\\\\.\\D:\\image.img"));
  EXPECT_EQ(events_.Boxes(),
            (std::vector<RecordedBox>{{"Get PHYSICALDRIVE Size Error!", NoCaption}}));
}

TEST_F(MeasureTargetTest, AVolumeIsMeasuredByTheTotalSizeOfItsDriveLetter) {
  fs::create_directories(dir_.Path() / "mnt");
  // The link is made for a small m and the paths below ask for M, so the case of the letter must
  // not matter.
  letters_.LinkMount('m', dir_.Path() / "mnt");
  // The expected total is asked of the host, because it depends on the machine. The folder mnt
  // lies inside the scratch folder, so both report the same file system.
  const auto space = host_->SpaceOf(dir_.Path().string());
  ASSERT_TRUE(space);
  platform::OpenFile& image = OpenImage(4096);

  EXPECT_EQ(Measure(image, "\\\\.\\M:"), static_cast<std::int64_t>(space->total));
  EXPECT_EQ(Measure(image, "somewhere\\\\.\\M:"), static_cast<std::int64_t>(space->total));
  EXPECT_TRUE(events_.Boxes().empty());

  // Two clearly different numbers show that the total size is taken and not the free space.
  host_->totalBytes = 123456789;
  host_->freeBytes = 5;
  EXPECT_EQ(Measure(image, "\\\\.\\M:"), 123456789);
}

// No link was made for Q, so the letter leads to no folder whose space could be asked.
TEST_F(MeasureTargetTest, AVolumeWithAnUnknownLetterEndsWithItsBox) {
  EXPECT_FALSE(Measure(OpenImage(4096), "\\\\.\\Q:"));
  EXPECT_EQ(events_.Boxes(),
            (std::vector<RecordedBox>{{"Get PHYSICALVOLUME Size Error!", NoCaption}}));
}

TEST_F(MeasureTargetTest, AFileWhoseSizeIsUnknownIsNotMeasured) {
  platform::OpenFile& image = OpenImage(4096);
  host_->failFileSize = true;
  EXPECT_FALSE(Measure(image, "image.img"));
  ASSERT_EQ(events_.Boxes().size(), 1u);
  EXPECT_EQ(events_.Boxes()[0].caption, NoCaption);
  // The failure carries the code of the call that failed, for a face that shows why.
  const std::vector<RunFailure> failures = events_.Failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].kind, FailureKind::Measure);
  EXPECT_EQ(failures[0].error.kind, platform::ErrorKind::NotForThisObject);
}

// Opening a target as the workers do: the path from File_cbox, cut after 255 characters.
class OpenedTargetTest : public ::testing::Test {
 protected:
  RunSettings SettingsFor(const std::string& target) {
    SettingsTexts texts = testing::PresetTexts();
    texts.target = target;
    return testing::SettingsOfTexts(texts);
  }
  // state_ and events_ belong to the fixture, so what the run reports can be read there after the
  // target was opened.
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
  const std::byte x{'x'};
  // Writing one byte proves the write access, which IsOpen alone would not show.
  EXPECT_TRUE(target.File().WriteAt(0, {&x, 1}));
  EXPECT_TRUE(events_->Boxes().empty());
}

TEST_F(OpenedTargetTest, ReadsAtMost255CharactersOfThePath) {
  const std::string name(255, 'n');
  std::ofstream{name} << "data";
  // Only the file with the 255-character name exists, so the open succeeds only if "-beyond" is
  // cut off first.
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
  // The change comes after PrepareTest and before the opening. The run must hold its own copy of
  // the path, and other.img is never created, so using it would fail to open.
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
  // The owner may still read the file, so what refuses the open is the need for write access.
  fs::permissions("read-only.img", fs::perms::owner_read);
  auto run = RunFor(GetParam());
  OpenedTarget target(*run);
  EXPECT_FALSE(target.IsOpen());
  EXPECT_EQ(events_->Boxes(), (std::vector<RecordedBox>{{"Open File Error !", NoCaption}}));
  const std::vector<RunFailure> failures = events_->Failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].kind, FailureKind::OpenFile);
  EXPECT_NE(failures[0].error.kind, platform::ErrorKind::None);
}

INSTANTIATE_TEST_SUITE_P(Paths, UnopenableTargetTest,
                         ::testing::Values("", "missing.img", "folder", "read-only.img",
                                           std::string(300, 'p'), "\\\\.\\PHYSICALDRIVE999",
                                           "\\\\.\\no-such-device"));

}  // namespace
}  // namespace disktest
