/*
 * Imitates drive-letter entries and a sysfs block tree with real folders, one-line text files and
 * symlinks. The objects hold only a path, so their state lives on disk and each call builds on
 * what earlier ones left there. Order matters for AddSlave, which links only to a device already
 * added. Folder and link calls throw on failure, for instance when a device number is linked
 * twice.
 */
#include "device_folders.h"

#include <fstream>


namespace disktest::testing {
namespace {

namespace fs = std::filesystem;

void WriteLine(const fs::path& file, const std::string& text) {
  std::ofstream(file) << text << "\n";
}

std::string Lower(char letter) {
  // Shifts ASCII A to Z only, whatever the locale: 'C' gives "c", while 'c' comes back unchanged.
  return std::string(
      1, static_cast<char>(letter >= 'A' && letter <= 'Z' ? letter - 'A' + 'a' : letter));
}

}  // namespace

DriveLetterEntries::DriveLetterEntries(const fs::path& folder) : folder_(folder) {
  fs::create_directories(folder_);
}

void DriveLetterEntries::LinkMount(char letter, const fs::path& target) const {
  fs::create_symlink(target, folder_ / (Lower(letter) + ":"));
}

void DriveLetterEntries::LinkDevice(char letter, const fs::path& target) const {
  fs::create_symlink(target, folder_ / (Lower(letter) + "::"));
}

SysBlockTree::SysBlockTree(const fs::path& root) : root_(root) {
  fs::create_directories(root_);
  fs::create_directories(ByNumber());
}

fs::path SysBlockTree::ByNumber() const {
  // A root of /tmp/t/block gives /tmp/t/block-by-number; lying beside the root, it is not met as a
  // disk when AddSlave walks the root.
  return root_.parent_path() / (root_.filename().string() + "-by-number");
}

void SysBlockTree::AddDisk(const std::string& name, std::uint64_t sectors,
                             const std::string& number, std::uint32_t sectorSize) const {
  const fs::path disk = root_ / name;
  fs::create_directories(disk / "queue");
  WriteLine(disk / "size", std::to_string(sectors));
  WriteLine(disk / "dev", number);
  WriteLine(disk / "queue" / "logical_block_size", std::to_string(sectorSize));
  fs::create_symlink(disk, ByNumber() / number);
}

void SysBlockTree::AddPartition(const std::string& disk, const std::string& name,
                                  std::uint64_t sectors, const std::string& number) const {
  const fs::path part = root_ / disk / name;
  fs::create_directories(part);
  WriteLine(part / "size", std::to_string(sectors));
  WriteLine(part / "dev", number);
  WriteLine(part / "partition", "1");
  fs::create_symlink(part, ByNumber() / number);
}

void SysBlockTree::AddHolder(const std::string& device, const std::string& name) const {
  fs::create_directories(root_ / device / "holders" / name);
}

void SysBlockTree::AddSlave(const std::string& device, const std::string& name) const {
  const fs::path entry = root_ / device / "slaves" / name;
  fs::create_directories(entry.parent_path());
  for (const fs::directory_entry& disk : fs::directory_iterator(root_)) {
    // The slave may be a disk or a partition one level down: for "sda1" under sda, sda fails on
    // its name and sda/sda1 matches. Requiring dev passes over folders that were never added as
    // devices.
    for (const fs::path& folder : {disk.path(), disk.path() / name}) {
      if (folder.filename() == name && fs::exists(folder / "dev")) {
        fs::create_symlink(folder, entry);
        return;
      }
    }
  }
  // With no such device in the tree, a plain folder carries the name; adding the device later does
  // not turn it into a link.
  fs::create_directories(entry);
}

void SysBlockTree::NameMapped(const std::string& disk, const std::string& name) const {
  fs::create_directories(root_ / disk / "dm");
  WriteLine(root_ / disk / "dm" / "name", name);
}

}  // namespace disktest::testing
