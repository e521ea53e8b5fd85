// Device names, drive letters and the block device listing over a sysfs tree and a drive-letter
// folder of the test's own.
#include "platform/linux/device_names.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "device_folders.h"
#include "platform/host/device_listing.h"
#include "platform/linux/linux_host.h"
#include "scratch_dir.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using testing::DriveLetterEntries;
using testing::SysBlockTree;
using testing::ScratchDir;

// Each test gets a fresh sysfs tree and drive-letter folder below one scratch directory, and host_
// is pointed at both, so the disks of the machine running the tests play no part. Disks are added
// out of order and mixed with kinds that do not count as physical drives, so a listing that kept
// the order of adding or took everything would fail.
class DeviceNamesTest : public ::testing::Test {
 protected:
  DeviceNamesTest() : letters_(dir_.Path() / "dosdevices"), sysBlock_(dir_.Path() / "sys-block") {
    sysBlock_.AddDisk("sdb", 2000, "8:16");
    // The last argument is the sector size. sda1 is added without one and has to report 4096 from
    // its disk.
    sysBlock_.AddDisk("sda", 1000, "8:0", 4096);
    sysBlock_.AddPartition("sda", "sda1", 800, "8:1");
    // nvme10n1 sorts before nvme2n1 as plain text. Natural order compares 10 with 2 as numbers and
    // puts nvme2n1 first.
    sysBlock_.AddDisk("nvme10n1", 3000, "259:4");
    sysBlock_.AddDisk("nvme2n1", 4000, "259:0");
    sysBlock_.AddDisk("vda", 5000, "254:0");
    sysBlock_.AddDisk("loop0", 6000, "7:0");
    sysBlock_.AddDisk("ram0", 7000, "1:0");
    sysBlock_.AddDisk("zram0", 8000, "252:0");
    sysBlock_.AddDisk("sr0", 0, "11:0");
  }

  std::string Folder() const { return (dir_.Path() / "dosdevices").string(); }

  // Members are built in the order they are declared: letters_ and sysBlock_ take their paths from
  // dir_, and host_ takes its folders from both. Moving dir_ or host_ up would read members not
  // yet built.
  ScratchDir dir_;
  DriveLetterEntries letters_;
  SysBlockTree sysBlock_;
  linux_host::LinuxHost host_{
      {.sysBlockRoot = sysBlock_.Root(), .driveLetterFolder = letters_.Folder()}};
};

TEST_F(DeviceNamesTest, PhysicalDrivesAreTheWholeDisksInNaturalOrder) {
  std::vector<std::string> names;
  // The place in this list is the number that PHYSICALDRIVE names use, so a change in the order or
  // the filter also changes which disk such a name opens.
  for (const linux_host::BlockDevice& drive : linux_host::PhysicalDrives(host_.Devices())) {
    names.push_back(drive.name);
  }
  // No loop, ram or zram device, no partition, no device of size 0.
  EXPECT_EQ(names, (std::vector<std::string>{"nvme2n1", "nvme10n1", "sda", "sdb", "vda"}));
}

TEST_F(DeviceNamesTest, TheListingHasPartitionsSizesAndSectorSizes) {
  const std::vector<linux_host::BlockDevice> devices =
      linux_host::ListBlockDevices(host_.Devices());
  // Nine disks and the partition sda1. The loop, ram, zram and empty sr0 devices are listed here;
  // only PhysicalDrives leaves them out.
  ASSERT_EQ(devices.size(), 10u);
  const auto sda1 = std::find_if(devices.begin(), devices.end(),
                                 [](const linux_host::BlockDevice& d) { return d.name == "sda1"; });
  ASSERT_NE(sda1, devices.end());
  EXPECT_TRUE(sda1->partition);
  // Sizes in the tree count units of 512 bytes whatever the sector size is, so 800 gives 409600
  // bytes even on this disk with 4096-byte sectors.
  EXPECT_EQ(sda1->bytes, 800u * 512);
  EXPECT_EQ(sda1->sectorSize, 4096u);  // the disk's
  EXPECT_EQ(sda1->number, "8:1");
}

struct NameCase {
  const char* name;
  // Without a value, the name must map to no path at all, which differs from a name handed back
  // unchanged.
  std::optional<std::string> expected;  // "@" stands for the drive-letter folder
};

class DeviceNameTableTest : public DeviceNamesTest,
                            public ::testing::WithParamInterface<NameCase> {};

TEST_P(DeviceNameTableTest, MapsTheName) {
  std::optional<std::string> expected = GetParam().expected;
  // The scratch path is known only at run time, so the table holds a mark for it: "@/c::" becomes
  // the folder followed by "/c::".
  if (expected && expected->starts_with("@")) expected = Folder() + expected->substr(1);
  EXPECT_EQ(linux_host::ToLinuxPath(host_.Devices(), GetParam().name), expected) << GetParam().name;
}

// Physical drives count from 0 over the five sorted disks: 0 is nvme2n1, 2 is sda, 4 is vda, and 5
// is one past the end. A number too large for an integer also gives no path, while a missing
// number or trailing text makes the name an ordinary one under /dev. Drive letters become lower
// case; "c::" is the link to the letter's device and "c:" the one to its folder.
INSTANTIATE_TEST_SUITE_P(
    Table, DeviceNameTableTest,
    ::testing::Values(NameCase{"\\\\.\\PHYSICALDRIVE0", "/dev/nvme2n1"},
                      NameCase{"\\\\.\\PHYSICALDRIVE2", "/dev/sda"},
                      NameCase{"\\\\.\\physicaldrive4", "/dev/vda"},
                      NameCase{"\\\\.\\PHYSICALDRIVE5", std::nullopt},
                      NameCase{"\\\\.\\PHYSICALDRIVE99999999999999999999", std::nullopt},
                      NameCase{"\\\\.\\PHYSICALDRIVE", "/dev/PHYSICALDRIVE"},
                      NameCase{"\\\\.\\PHYSICALDRIVE1x", "/dev/PHYSICALDRIVE1x"},
                      NameCase{"\\\\.\\sdb1", "/dev/sdb1"}, NameCase{"\\\\.\\loop3", "/dev/loop3"},
                      NameCase{"\\\\.\\mapper\\vg-data", "/dev/mapper/vg-data"},
                      NameCase{"\\\\.\\C:", "@/c::"}, NameCase{"\\\\.\\p:", "@/p::"},
                      NameCase{"P:\\KUBTEST.IMG", "@/p:/KUBTEST.IMG"},
                      NameCase{"\\\\.\\P:\\KUBTEST.IMG", "@/p:/KUBTEST.IMG"},
                      NameCase{"\\\\.\\p:/a\\b", "@/p:/a/b"},
                      NameCase{"D:\\TIRAS.IMG", "@/d:/TIRAS.IMG"}, NameCase{"C:\\", "@/c:/"},
                      NameCase{"C:", "@/c:"}, NameCase{"c:/a\\b", "@/c:/a/b"},
                      // Only a leading "\\.\" names a device; only "X:" with a separator or nothing
                      // after it is a drive letter.
                      NameCase{"x\\\\.\\C:", "x\\\\.\\C:"}, NameCase{"C:x", "C:x"},
                      NameCase{"CC:\\x", "CC:\\x"}, NameCase{"1:\\x", "1:\\x"},
                      NameCase{"/dev/sdb1", "/dev/sdb1"}, NameCase{"./image.img", "./image.img"},
                      NameCase{"", ""}));

TEST_F(DeviceNamesTest, DriveLettersLeadToTheirMountFolderAndDevice) {
  fs::create_directories(dir_.Path() / "mnt" / "sub");
  std::ofstream(dir_.Path() / "mnt" / "sub" / "file.img") << "contents";
  letters_.LinkMount('M', dir_.Path() / "mnt");
  letters_.LinkDevice('M', "/dev/nonexistent-disk");
  // Given in lower case and as a relative target: the listing has to report the letter as Z and
  // the target as the link holds it.
  letters_.LinkMount('z', "relative/folder");

  const std::vector<linux_host::DriveLetter> letters =
      linux_host::ListDriveLetters(host_.Devices());
  ASSERT_EQ(letters.size(), 2u);
  EXPECT_EQ(letters[0].letter, 'M');
  EXPECT_EQ(letters[0].mountDir, (dir_.Path() / "mnt").string());
  EXPECT_EQ(letters[0].device, "/dev/nonexistent-disk");
  EXPECT_EQ(letters[1].letter, 'Z');
  EXPECT_EQ(letters[1].mountDir, "relative/folder");
  EXPECT_FALSE(letters[1].device);

  auto file = host_.OpenTarget("M:\\sub\\file.img", {});
  ASSERT_TRUE(file);
  // The buffer is larger than the eight bytes of the file, so the text is built from the count
  // that ReadAt returns and not from the buffer's size.
  std::byte text[16] = {};
  const auto read = (*file)->ReadAt(0, text);
  ASSERT_TRUE(read);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text), *read), "contents");
}

TEST_F(DeviceNamesTest, FreeSpaceOfADriveLetterIsThatOfItsMountFolder) {
  fs::create_directories(dir_.Path() / "mnt");
  letters_.LinkMount('M', dir_.Path() / "mnt");
  const auto viaLetter = host_.SpaceOf("M:\\");
  const auto direct = host_.SpaceOf((dir_.Path() / "mnt").string());
  ASSERT_TRUE(viaLetter);
  ASSERT_TRUE(direct);
  // Totals are compared because free space can change between the two calls when something else
  // writes to the file system.
  EXPECT_EQ(viaLetter->total, direct->total);
  EXPECT_GT(viaLetter->total, 0u);

  EXPECT_FALSE(host_.SpaceOf("Q:\\"));
}

// The tree has physical drives 0 to 4, so 5 has no path to open and must be reported as a file not
// found.
TEST_F(DeviceNamesTest, AMissingPhysicalDriveCannotBeOpened) {
  const auto drive = host_.OpenTarget("\\\\.\\PHYSICALDRIVE5", {});
  ASSERT_FALSE(drive);
  EXPECT_EQ(drive.Error().kind, platform::ErrorKind::FileNotFound);
}

TEST_F(DeviceNamesTest, ABlockDeviceAtAPathIsFoundOnlyForBlockDevices) {
  std::ofstream(dir_.Path() / "plain") << "x";
  EXPECT_FALSE(linux_host::BlockDeviceAt(host_.Devices(), (dir_.Path() / "plain").string()));
  EXPECT_FALSE(linux_host::BlockDeviceAt(host_.Devices(), (dir_.Path() / "missing").string()));
}

// Sets or, for a null value, removes an environment variable and puts the earlier state back at
// the end of the scope. The environment belongs to the whole process, so a value left behind would
// reach later tests.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    // Copied into a string, since the pointer from getenv may no longer hold the old value once
    // the variable is set. An absent variable leaves previous_ empty, and the destructor then
    // unsets it.
    if (const char* old = std::getenv(name)) previous_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    if (previous_) {
      ::setenv(name_, previous_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; string literals do.
  const char* name_;
  std::optional<std::string> previous_;
};

TEST(DriveLetterFolderTest, DefaultsToTheUsersConfigurationFolder) {
  {
    ScopedEnvironment xdg("XDG_CONFIG_HOME", "/somewhere/config");
    EXPECT_EQ(linux_host::DeviceFoldersOf().driveLetters,
              fs::path("/somewhere/config/disktest/dosdevices"));
  }
  {
    ScopedEnvironment xdg("XDG_CONFIG_HOME", "relative/config");  // invalid, so ignored
    // With the relative XDG_CONFIG_HOME passed over, the folder is .config below HOME, which is
    // set here so that the result does not depend on who runs the test.
    ScopedEnvironment home("HOME", "/home/operator");
    EXPECT_EQ(linux_host::DeviceFoldersOf().driveLetters,
              fs::path("/home/operator/.config/disktest/dosdevices"));
  }
  EXPECT_EQ(linux_host::DeviceFoldersOf().sysBlock, fs::path("/sys/block"));
}

}  // namespace
}  // namespace disktest
