// A disk's facts as sysfs shows them, from small sysfs trees laid out as the kernel lays out a
// USB stick, a card in an MMC slot, a loop device and a partition.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host/disk_arrivals.h"
#include "scratch_dir.h"

namespace linux_host {
namespace {

namespace fs = std::filesystem;

// Makes the folders on the way as well, so a test can place a file anywhere in the tree without
// preparing it.
void Put(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// sys/devices/... with the disk's folder, and sys/block/NAME a link to it, as the kernel has it.
fs::path Disk(const fs::path& sys, const std::string& under, const std::string& name) {
  // A link's target is read from the folder the link lies in, hence the relative path:
  // sys/block/sdb leads to ../devices/.../block/sdb. In the same way device, lying in the disk's
  // folder, leads two levels up, past block, to the device that carries the disk. Files put under
  // device therefore land in that parent folder.
  const fs::path folder = sys / "devices" / under / "block" / name;
  fs::create_directories(folder);
  fs::create_directories(sys / "block");
  fs::create_directory_symlink(fs::relative(folder, sys / "block"), sys / "block" / name);
  fs::create_directory_symlink("../..", folder / "device");
  return folder;
}

// The serial lies in the folder of the USB device, several levels above the SCSI device that
// device leads to, so it is found only by climbing the path. The size file counts sectors of 512
// bytes: 31266816 of them are 16008609792 bytes. The spaces that pad vendor and model must be gone
// from the facts.
TEST(DiskFacts, AUsbSticksNamesComeFromItsScsiDeviceAndItsSerialFromTheUsbDevice) {
  const disktest::testing::ScratchDir dir;
  const fs::path sys = dir.Path() / "sys";
  const std::string usb = "pci0000:00/0000:00:14.0/usb1/1-2";
  const fs::path disk = Disk(sys, usb + "/1-2:1.0/host6/target6:0:0/6:0:0:0", "sdb");
  Put(disk / "size", "31266816\n");
  Put(disk / "removable", "1\n");
  Put(disk / "device" / "vendor", "SanDisk \n");
  Put(disk / "device" / "model", "Ultra Fit       \n");
  Put(sys / "devices" / usb / "serial", "4C530001231107115343\n");
  Put(sys / "devices" / usb / "product", "Ultra Fit\n");
  const auto facts = DiskFactsOf(sys / "block", "sdb");
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->path, "/dev/sdb");
  EXPECT_EQ(facts->bytes, 31266816ull * 512);
  EXPECT_TRUE(facts->removable);
  EXPECT_EQ(facts->bus, "usb");
  EXPECT_EQ(facts->vendor, "SanDisk");
  EXPECT_EQ(facts->model, "Ultra Fit");
  EXPECT_EQ(facts->serial, "4C530001231107115343");
}

TEST(DiskFacts, AnMmcCardNamesItselfAndAnEmptyReaderHasNoBytes) {
  const disktest::testing::ScratchDir dir;
  const fs::path sys = dir.Path() / "sys";
  const fs::path card = Disk(sys, "platform/mmc_host/mmc0/mmc0:aaaa", "mmcblk0");
  Put(card / "size", "62333952\n");
  Put(card / "removable", "0\n");
  Put(card / "device" / "name", "SD32G\n");
  Put(card / "device" / "serial", "0x1234abcd\n");
  // A reader without a card is still a disk to PresentDisks, with a size of 0.
  const fs::path reader = Disk(sys, "pci0/usb2/2-1/2-1:1.0/host7/target7:0:0/7:0:0:0", "sdc");
  Put(reader / "size", "0\n");
  Put(reader / "removable", "1\n");
  const auto mmc = DiskFactsOf(sys / "block", "mmcblk0");
  ASSERT_TRUE(mmc.has_value());
  EXPECT_EQ(mmc->bus, "mmc");
  EXPECT_FALSE(mmc->removable);
  EXPECT_EQ(mmc->model, "SD32G");
  EXPECT_EQ(mmc->serial, "0x1234abcd");
  const std::vector<DiskFacts> present = PresentDisks(sys / "block");
  // Stops the test before the indexes below could run past the end. They also rest on a fixed
  // order, which the listing of a folder does not promise.
  ASSERT_EQ(present.size(), 2u);
  EXPECT_EQ(present[0].name, "mmcblk0");
  EXPECT_EQ(present[1].name, "sdc");
  EXPECT_EQ(present[1].bytes, 0u);
}

TEST(DiskFacts, ALoopDeviceTellsItsImageAndAPartitionOrAStrangeNameIsNoDisk) {
  const disktest::testing::ScratchDir dir;
  const fs::path sys = dir.Path() / "sys";
  const fs::path loop = Disk(sys, "virtual", "loop3");
  Put(loop / "size", "65536\n");
  Put(loop / "loop" / "backing_file", "/tmp/test/card.img\n");
  // A plain folder instead of a link: the partition file in it is what marks sdb1 as no disk.
  const fs::path part = sys / "block" / "sdb1";
  Put(part / "partition", "1\n");
  const auto facts = DiskFactsOf(sys / "block", "loop3");
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->backingFile, "/tmp/test/card.img");
  EXPECT_EQ(facts->bus, "");
  EXPECT_FALSE(DiskFactsOf(sys / "block", "sdb1").has_value());
  // The first three names do lead to folders that exist: sys/block itself, sys, and the folder of
  // loop3. They must be refused for the name, since looking for a folder would find one.
  for (const char* name : {"", "..", "../block/loop3", "missing"}) {
    EXPECT_FALSE(DiskFactsOf(sys / "block", name).has_value()) << name;
  }
}

}  // namespace
}  // namespace linux_host
