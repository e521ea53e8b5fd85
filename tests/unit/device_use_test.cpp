// What holds a device, read from a sysfs tree and a /proc of the test's own, and the line that
// names it.
#include "platform/linux/device_use.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "device_folders.h"
#include "platform/device_use.h"
#include "scratch_dir.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using platform::DeviceOpening;
using platform::DeviceRefusal;
using platform::DeviceRefusalKind;
using testing::ScratchDir;
using testing::SysBlockTree;

// The second field asks for writing and the third for a whole device, so wholeOnly is a writing
// opening that also turns partitions down.
constexpr DeviceOpening writing{{}, true, false};
constexpr DeviceOpening reading{{}, false, false};
constexpr DeviceOpening wholeOnly{{}, true, true};

// One row of the table: what is mounted or swapped on top of the fixture's fixed devices, which
// device is asked about, and the refusal due. An expected value of nullopt means that nothing
// stands in the way of the opening.
struct UseCase {
  const char* name;
  // Without a source the row gets /dev/x, which is no device of the tree, so the mount can be tied
  // to its device by number alone. A space inside a mount point has to be written as \040, because
  // WriteProc splits the row at white space.
  std::vector<std::string> mounts;  // "major:minor mount-point [source]", as mountinfo escapes
                                    // them
  std::vector<std::string> swaps;   // /proc/swaps's first field
  // The path and the number have to name the same device of the tree, as /dev/loop3 and 7:3 do.
  // The row for /dev/odd breaks this on purpose: the tree has no 1:1.
  std::string device;
  std::string number;
  DeviceOpening opening;
  std::optional<DeviceRefusal> expected;
};

// What holder and part carry depends on the kind. For Mounted they are the mounted device and its
// mount point; for PartOfDevice, the device built on top and the partition it is built on. The
// last field, the error, stays empty here.
DeviceRefusal Refusal(DeviceRefusalKind kind, std::string device, std::string holder,
                      std::string part = {}) {
  return {kind, std::move(device), std::move(holder), std::move(part), {}};
}

// A machine with five disks, the same for each row: loop3 is free until a row mounts or swaps
// something on it, and the others are held by the root file system, RAID or device mapper.
class DeviceUse : public ::testing::TestWithParam<UseCase> {
 protected:
  DeviceUse() {
    tree_.AddDisk("loop3", 131072, "7:3");
    tree_.AddPartition("loop3", "loop3p1", 65536, "259:1");
    tree_.AddPartition("loop3", "loop3p2", 65536, "259:2");
    // The root file system lives on vda1.
    tree_.AddDisk("vda", 131072, "254:0");
    tree_.AddPartition("vda", "vda1", 65536, "254:1");
    tree_.AddPartition("vda", "vda2", 65536, "254:2");
    // A RAID member.
    tree_.AddDisk("sdc", 131072, "8:32");
    tree_.AddPartition("sdc", "sdc1", 131000, "8:33");
    tree_.AddDisk("md0", 131000, "9:0");
    // md0 is mounted nowhere and has no slaves link, so the refusal for sdc has to come from the
    // holders link of sdc1.
    tree_.AddHolder("sdc/sdc1", "md0");
    // Device mapper over vdb1, mounted on /srv.
    tree_.AddDisk("vdb", 131072, "254:16");
    tree_.AddPartition("vdb", "vdb1", 131000, "254:17");
    tree_.AddDisk("dm-0", 131000, "253:0");
    tree_.NameMapped("dm-0", "vg-data");
    tree_.AddHolder("vdb/vdb1", "dm-0");
    // The links run both ways here: holders leads from vdb1 up to dm-0, slaves from dm-0 down to
    // vdb1. The second is the way from a mounted mapper device to the disk below it.
    tree_.AddSlave("dm-0", "vdb1");
    // An ofstream makes no folders: without this one the mountinfo file would silently not be
    // written, and no mount would be seen.
    fs::create_directories(proc_ / "self");
  }

  // Both streams close as the function returns, so the files are complete before UseOf reads them.
  void WriteProc(const UseCase& use) const {
    std::ofstream mountinfo(proc_ / "self" / "mountinfo");
    // These three mounts are there in each row. The root lies on vda1 (254:1) and /srv on dm-0
    // (253:0), while /proc has a number that belongs to no disk of the tree. The fields before the
    // lone dash may vary in count, as shared:1 is present in the first line and absent in the
    // others.
    mountinfo << "22 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n"
              << "23 22 0:21 / /proc rw - proc proc rw\n"
              << "24 22 253:0 / /srv rw - ext4 /dev/mapper/vg-data rw\n";
    for (const std::string& mount : use.mounts) {
      std::istringstream fields(mount);
      // With two fields in the row, reading the second one reaches the end of the text. The third
      // read then fails before it touches source, which keeps /dev/x.
      std::string number, point, source = "/dev/x";
      fields >> number >> point >> source;
      mountinfo << "30 22 " << number << " / " << point << " rw shared:7 - ext4 " << source
                << " rw\n";
    }
    std::ofstream swaps(proc_ / "swaps");
    // The kernel's heading line comes first, as a reader of the real file would meet it; it names
    // no swap space.
    swaps << "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n";
    for (const std::string& swap : use.swaps) swaps << swap << "\tpartition\t1024\t0\t-2\n";
  }

  // dir_ has to be declared before tree_ and proc_, whose initial values are built from its path.
  // It is also destroyed after them.
  ScratchDir dir_;
  SysBlockTree tree_{dir_.Path() / "sys-block"};
  fs::path proc_ = dir_.Path() / "proc";
};

// Alike whether the devices are found through the kernel's links by number or in a list of all.
TEST_P(DeviceUse, NamesWhatHoldsTheDevice) {
  const UseCase& use = GetParam();
  WriteProc(use);
  for (const fs::path& byNumber : {fs::path(), tree_.ByNumber()}) {
    const linux_host::UsePlaces places{tree_.Root(), proc_, byNumber};
    EXPECT_EQ(linux_host::UseOf(places, use.device, use.number, use.opening), use.expected)
        << byNumber;
  }
}

// The rows for vda2 differ in the opening alone: writing is refused because its sibling vda1 holds
// the root, reading is not. A mounted sibling that is not the root, as loop3p1 beside loop3p2,
// blocks neither. For vdb the refusal names dm-0 as the holder, although dm-0 is itself mounted on
// /srv.
INSTANTIATE_TEST_SUITE_P(
    Table, DeviceUse,
    ::testing::Values(
        UseCase{"NothingHoldsAnUnusedDisk", {}, {}, "/dev/loop3", "7:3", writing, std::nullopt},
        UseCase{"AMountedPartitionHoldsItsDisk",
                {"259:1 /mnt/x"},
                {},
                "/dev/loop3",
                "7:3",
                writing,
                Refusal(DeviceRefusalKind::Mounted, "/dev/loop3", "/dev/loop3p1", "/mnt/x")},
        UseCase{"AMountPointIsShownAsItIsNamed",
                {"259:2 /mnt/my\\040card"},
                {},
                "/dev/loop3",
                "7:3",
                reading,
                Refusal(DeviceRefusalKind::Mounted, "/dev/loop3", "/dev/loop3p2", "/mnt/my card")},
        // btrfs shows a device number of its own.
        UseCase{"AMountKnownByItsSource",
                {"0:45 /data /dev/loop3p1"},
                {},
                "/dev/loop3",
                "7:3",
                writing,
                Refusal(DeviceRefusalKind::Mounted, "/dev/loop3", "/dev/loop3p1", "/data")},
        UseCase{"TheDiskItselfMounted",
                {"7:3 /media/card"},
                {},
                "/dev/loop3",
                "7:3",
                writing,
                Refusal(DeviceRefusalKind::Mounted, "/dev/loop3", "/dev/loop3", "/media/card")},
        UseCase{"ASwapPartitionHoldsItsDisk",
                {},
                {"/dev/loop3p2"},
                "/dev/loop3",
                "7:3",
                writing,
                Refusal(DeviceRefusalKind::Swap, "/dev/loop3", "/dev/loop3p2")},
        UseCase{"ASwapFileHoldsNoDevice", {}, {"/swap\\040file"}, "/dev/loop3", "7:3", writing,
                std::nullopt},
        UseCase{"AMountedSiblingDoesNotHoldAPartition", {"259:1 /mnt/x"}, {}, "/dev/loop3p2",
                "259:2", writing, std::nullopt},
        UseCase{"APartitionWhereAWholeDeviceIsNeeded",
                {},
                {},
                "/dev/loop3p2",
                "259:2",
                wholeOnly,
                Refusal(DeviceRefusalKind::Partition, "/dev/loop3p2", "/dev/loop3")},
        UseCase{"RaidOnAPartition",
                {},
                {},
                "/dev/sdc",
                "8:32",
                reading,
                Refusal(DeviceRefusalKind::PartOfDevice, "/dev/sdc", "RAID md0", "/dev/sdc1")},
        UseCase{"DeviceMapperOnAPartition",
                {},
                {},
                "/dev/vdb",
                "254:16",
                writing,
                Refusal(DeviceRefusalKind::PartOfDevice, "/dev/vdb", "device mapper dm-0 (vg-data)",
                        "/dev/vdb1")},
        UseCase{"AnUnmountedPartitionOfTheRootDiskIsNeverWritten",
                {},
                {},
                "/dev/vda2",
                "254:2",
                writing,
                Refusal(DeviceRefusalKind::RootFileSystem, "/dev/vda2", "/dev/vda1")},
        UseCase{"AnUnmountedPartitionOfTheRootDiskMayBeRead", {}, {}, "/dev/vda2", "254:2",
                reading, std::nullopt},
        UseCase{"ADeviceTheKernelDoesNotListHoldsNothingNamed", {"1:1 /x"}, {}, "/dev/odd",
                "1:1", writing, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The root file system on device mapper over vdb1: vdb is its disk, found through slaves/.
TEST(DeviceUseOfRoot, IsFoundThroughTheDevicesItIsBuiltOn) {
  // The same layout under /srv gives PartOfDevice in the table above. Here dm-0 carries the root,
  // and for writing that reason comes before the holder found on vdb1.
  ScratchDir dir;
  const SysBlockTree tree(dir.Path() / "sys-block");
  tree.AddDisk("vdb", 131072, "254:16");
  tree.AddPartition("vdb", "vdb1", 131000, "254:17");
  tree.AddDisk("dm-0", 131000, "253:0");
  tree.AddHolder("vdb/vdb1", "dm-0");
  tree.AddSlave("dm-0", "vdb1");
  fs::create_directories(dir.Path() / "proc" / "self");
  // The unnamed stream is destroyed at the end of this statement, which puts the line on the file
  // before UseOf reads it. The tree has no name for the mapped device, so 253:0 is what ties the
  // mount to dm-0.
  std::ofstream(dir.Path() / "proc" / "self" / "mountinfo")
      << "22 1 253:0 / / rw - ext4 /dev/mapper/root rw\n";
  for (const fs::path& byNumber : {fs::path(), tree.ByNumber()}) {
    const linux_host::UsePlaces places{tree.Root(), dir.Path() / "proc", byNumber};
    EXPECT_EQ(linux_host::UseOf(places, "/dev/vdb", "254:16", writing),
              Refusal(DeviceRefusalKind::RootFileSystem, "/dev/vdb", "/dev/dm-0"))
        << byNumber;
  }
}

TEST(DeviceRefusalText, NamesTheDeviceAndWhatHoldsIt) {
  // The sentences order the fields differently: a mount reads holder, then part, while a RAID
  // member reads part, then holder. The last row is spelled out in braces because Refusal cannot
  // carry an error.
  const std::vector<std::pair<DeviceRefusal, std::string>> cases = {
      {Refusal(DeviceRefusalKind::NotABlockDevice, "/tmp/a", ""),
       "/tmp/a is not a block device"},
      {Refusal(DeviceRefusalKind::Partition, "/dev/sdb1", "/dev/sdb"),
       "/dev/sdb1 is a partition of /dev/sdb: a whole device is needed"},
      {Refusal(DeviceRefusalKind::RootFileSystem, "/dev/vda", "/dev/vda1"),
       "/dev/vda holds the root file system (on /dev/vda1): it is never written to"},
      {Refusal(DeviceRefusalKind::Mounted, "/dev/loop3", "/dev/loop3p1", "/mnt/x"),
       "/dev/loop3 is in use: /dev/loop3p1 is mounted on /mnt/x"},
      {Refusal(DeviceRefusalKind::Swap, "/dev/sdb", "/dev/sdb2"),
       "/dev/sdb is in use: /dev/sdb2 is swap space"},
      {Refusal(DeviceRefusalKind::PartOfDevice, "/dev/sdc", "RAID md0", "/dev/sdc1"),
       "/dev/sdc is in use: /dev/sdc1 is part of RAID md0"},
      {Refusal(DeviceRefusalKind::OpenElsewhere, "/dev/sdd", ""),
       "/dev/sdd is in use: another program holds it open exclusively"},
      {{DeviceRefusalKind::OpenFailed, "/dev/sde", "", "", {platform::ErrorKind::AccessDenied}},
       "/dev/sde could not be opened: Access is denied."},
  };
  for (const auto& [refusal, text] : cases) EXPECT_EQ(platform::RefusalText(refusal), text);
}

TEST(KernelUnescaped, TurnsOctalEscapesBackIntoTheirBytes) {
  // The three octal numbers are 32 (space), 9 (tab) and 92 (backslash): 134 is 1 x 64 + 3 x 8 + 4.
  // The doubled backslashes are C++ spelling; the text holds single ones.
  EXPECT_EQ(linux_host::KernelUnescaped("/mnt/a\\040b\\011c\\134d"), "/mnt/a b\tc\\d");
  // Not three octal digits: left as it stands.
  EXPECT_EQ(linux_host::KernelUnescaped("/x\\04"), "/x\\04");
  // Three characters do follow the backslash, but 8 and 9 are no octal digits.
  EXPECT_EQ(linux_host::KernelUnescaped("/x\\089"), "/x\\089");
}

}  // namespace
}  // namespace disktest
