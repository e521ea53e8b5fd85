/*
 * Checks which sysfs file SerialOfDisk takes a disk's serial from and how the text is trimmed. The
 * one test builds a throwaway tree for each row of a table, writes that row's files into it and
 * compares the answer with the expected serial, or with nullopt where nothing usable is there.
 */
#include "platform/host/machine_identity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "scratch_dir.h"

namespace linux_host {
namespace {

namespace fs = std::filesystem;

void Put(const fs::path& file, const std::string& contents) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << contents;
}

struct SerialCase {
  const char* what;
  // Files under a sysfs tree: the disk "sdx" is block/sdx, its device devices/usb/host/target.
  std::vector<std::pair<std::string, std::string>> files;
  std::optional<std::string> serial;
};

TEST(MachineIdentity, ReadsADisksSerialWhereSysfsHasOne) {
  // The explicit length 4 keeps the header's NUL bytes, where a plain literal would end at the
  // first one. The header's last byte, 8, counts the characters of "  WD-123", whose leading
  // spaces must not reach the serial.
  const std::string page80 = std::string("\0\x80\0\x08", 4) + "  WD-123\0\0";
  const SerialCase cases[] = {
      {"nvme", {{"devices/usb/host/target/serial", " S4EVNF0M \n"}}, "S4EVNF0M"},
      {"scsi page", {{"devices/usb/host/target/vpd_pg80", page80}}, "WD-123"},
      {"usb stick", {{"devices/usb/serial", "4C530001230507\n"}}, "4C530001230507"},
      {"own before page", {{"devices/usb/host/target/serial", "OWN\n"},
                           {"devices/usb/host/target/vpd_pg80", page80}}, "OWN"},
      {"blank serial, page", {{"devices/usb/host/target/serial", "  \n"},
                              {"devices/usb/host/target/vpd_pg80", page80}}, "WD-123"},
      {"another page", {{"devices/usb/host/target/vpd_pg80", std::string("\0\x83\0\x02" "ab", 6)}},
       std::nullopt},
      {"none", {}, std::nullopt},
  };
  for (const SerialCase& c : cases) {
    SCOPED_TRACE(c.what);
    const disktest::testing::ScratchDir dir;
    // Made for rows without files too, so that the device link below has a folder to lead to.
    fs::create_directories(dir.Path() / "devices/usb/host/target");
    fs::create_directories(dir.Path() / "block/sdx");
    fs::create_directory_symlink(dir.Path() / "devices/usb/host/target",
                                 dir.Path() / "block/sdx/device");
    for (const auto& [name, contents] : c.files) Put(dir.Path() / name, contents);
    EXPECT_EQ(SerialOfDisk(dir.Path() / "block", "sdx"), c.serial);
  }
}

}  // namespace
}  // namespace linux_host
