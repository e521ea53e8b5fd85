// A drive-letter folder and a sysfs tree of the test's own, for a host made with them
// (platform::MachinePlaces).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace disktest::testing {

// A drive-letter folder, made at folder.
class DriveLetterEntries {
 public:
  explicit DriveLetterEntries(const std::filesystem::path& folder);

  const std::filesystem::path& Folder() const { return folder_; }

  // Links the entry "x:" (mount folder) or "x::" (device) to target.
  void LinkMount(char letter, const std::filesystem::path& target) const;
  void LinkDevice(char letter, const std::filesystem::path& target) const;

 private:
  std::filesystem::path folder_;
};

// A fake /sys/block tree, made at root, with the kernel's links by device number (as
// /sys/dev/block) in a folder beside it.
class SysBlockTree {
 public:
  explicit SysBlockTree(const std::filesystem::path& root);

  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path ByNumber() const;

  // A disk of sectors 512-byte units with its device number and logical sector size.
  void AddDisk(const std::string& name, std::uint64_t sectors, const std::string& number,
               std::uint32_t sectorSize = 512) const;
  void AddPartition(const std::string& disk, const std::string& name, std::uint64_t sectors,
                    const std::string& number) const;
  // An entry name in the holders/ or slaves/ folder of device, a disk ("sda") or a partition
  // ("sda/sda1"); a slave links to its device's folder where the tree has it, as the kernel's do.
  void AddHolder(const std::string& device, const std::string& name) const;
  void AddSlave(const std::string& device, const std::string& name) const;
  // The device mapper's name of disk ("dm-0").
  void NameMapped(const std::string& disk, const std::string& name) const;

 private:
  std::filesystem::path root_;
};

}  // namespace disktest::testing
