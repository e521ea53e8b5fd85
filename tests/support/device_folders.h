// Points the platform layer at a drive-letter folder and a sysfs tree of the test's own, and
// builds such a tree.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace disktest::testing {

// The drive-letter folder for the object's lifetime.
class ScopedDriveLetters {
 public:
  explicit ScopedDriveLetters(const std::filesystem::path& folder);
  ~ScopedDriveLetters();
  ScopedDriveLetters(const ScopedDriveLetters&) = delete;
  ScopedDriveLetters& operator=(const ScopedDriveLetters&) = delete;

  // Links the entry "x:" (mount folder) or "x::" (device) to target.
  void LinkMount(char letter, const std::filesystem::path& target) const;
  void LinkDevice(char letter, const std::filesystem::path& target) const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path previous_;
};

// A fake /sys/block tree for the object's lifetime.
class ScopedSysBlock {
 public:
  explicit ScopedSysBlock(const std::filesystem::path& root);
  ~ScopedSysBlock();
  ScopedSysBlock(const ScopedSysBlock&) = delete;
  ScopedSysBlock& operator=(const ScopedSysBlock&) = delete;

  // A disk of sectors 512-byte units with its device number and logical sector size.
  void AddDisk(const std::string& name, std::uint64_t sectors, const std::string& number,
               std::uint32_t sectorSize = 512) const;
  void AddPartition(const std::string& disk, const std::string& name, std::uint64_t sectors,
                    const std::string& number) const;

 private:
  std::filesystem::path root_;
  std::filesystem::path previous_;
};

}  // namespace disktest::testing
