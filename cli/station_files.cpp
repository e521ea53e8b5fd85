#include "cli/station_files.h"

#include <algorithm>
#include <array>
#include <system_error>

#include "cli/target_file_name.h"

namespace disktest::cli {
namespace {

constexpr std::array<const char*, 3> writtenExtensions = {".json", ".png", ".svg"};

bool Taken(const std::filesystem::path& folder, const std::string& stem) {
  if (folder.empty()) return false;
  std::error_code error;
  return std::any_of(writtenExtensions.begin(), writtenExtensions.end(), [&](const char* ext) {
    return std::filesystem::symlink_status(folder / (stem + ext), error).type() !=
           std::filesystem::file_type::not_found;
  });
}

}  // namespace

std::string StationFileStem(const linux_host::DiskFacts& disk, std::time_t when) {
  std::tm utc{};
  gmtime_r(&when, &utc);
  std::array<char, 32> stamp{};
  std::strftime(stamp.data(), stamp.size(), "%Y%m%dT%H%M%SZ", &utc);
  // A serial from a device's firmware may hold anything.
  const std::string name = FileNameSafe(disk.name.empty() ? "disk" : disk.name);
  std::string serial = FileNameSafe(disk.serial);
  const std::size_t used = name.size() + std::string(stamp.data()).size() + 2;
  const std::size_t room = used < StationStemMax ? StationStemMax - used : 0;
  if (serial.size() > room) serial.resize(room);
  return name + (serial.empty() ? "" : "-" + serial) + "-" + stamp.data();
}

std::string FreeStem(const std::string& stem, const std::filesystem::path& jsonFolder,
                     const std::filesystem::path& pictureFolder) {
  std::string free = stem;
  for (int n = 2; Taken(jsonFolder, free) || Taken(pictureFolder, free); ++n) {
    free = stem + "-" + std::to_string(n);
  }
  return free;
}

}  // namespace disktest::cli
