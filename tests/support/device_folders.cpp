#include "device_folders.h"

#include <fstream>

#include "platform/linux/device_names.h"

namespace disktest::testing {
namespace {

namespace fs = std::filesystem;

void WriteLine(const fs::path& file, const std::string& text) {
  std::ofstream(file) << text << "\n";
}

std::string Lower(char letter) {
  return std::string(
      1, static_cast<char>(letter >= 'A' && letter <= 'Z' ? letter - 'A' + 'a' : letter));
}

}  // namespace

ScopedDriveLetters::ScopedDriveLetters(const fs::path& folder)
    : folder_(folder), previous_(linux_host::SetDriveLetterFolder(folder)) {
  fs::create_directories(folder_);
}

ScopedDriveLetters::~ScopedDriveLetters() { linux_host::SetDriveLetterFolder(previous_); }

void ScopedDriveLetters::LinkMount(char letter, const fs::path& target) const {
  fs::create_symlink(target, folder_ / (Lower(letter) + ":"));
}

void ScopedDriveLetters::LinkDevice(char letter, const fs::path& target) const {
  fs::create_symlink(target, folder_ / (Lower(letter) + "::"));
}

ScopedSysBlock::ScopedSysBlock(const fs::path& root)
    : root_(root), previous_(linux_host::SetSysBlockRoot(root)) {
  fs::create_directories(root_);
}

ScopedSysBlock::~ScopedSysBlock() { linux_host::SetSysBlockRoot(previous_); }

void ScopedSysBlock::AddDisk(const std::string& name, std::uint64_t sectors,
                             const std::string& number, std::uint32_t sectorSize) const {
  const fs::path disk = root_ / name;
  fs::create_directories(disk / "queue");
  WriteLine(disk / "size", std::to_string(sectors));
  WriteLine(disk / "dev", number);
  WriteLine(disk / "queue" / "logical_block_size", std::to_string(sectorSize));
}

void ScopedSysBlock::AddPartition(const std::string& disk, const std::string& name,
                                  std::uint64_t sectors, const std::string& number) const {
  const fs::path part = root_ / disk / name;
  fs::create_directories(part);
  WriteLine(part / "size", std::to_string(sectors));
  WriteLine(part / "dev", number);
  WriteLine(part / "partition", "1");
}

}  // namespace disktest::testing
