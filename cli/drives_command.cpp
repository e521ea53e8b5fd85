#include "drives_command.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "block_devices.h"
#include "device_names.h"
#include "disk_geometry.h"
#include "size_text.h"
#include "target_measure.h"
#include "win_api.h"

namespace disktest::cli {
namespace {

struct Row {
  std::string name;
  std::string path;
  std::string facts;
};

std::string Bytes(std::uint64_t bytes) {
  return Grouped(static_cast<std::int64_t>(std::min<std::uint64_t>(bytes, INT64_MAX))) + " bytes";
}

// What the random read and trace replay tests measure for a name of the drive kind.
std::string DriveFacts(const win::BlockDevice& device) {
  return Bytes(device.bytes) + ", measured as a drive " +
         Bytes(static_cast<std::uint64_t>(
             GeometryBytes(win::GeometryForSize(device.bytes, device.sectorSize))));
}

void PrintRows(std::ostream& out, const std::vector<Row>& rows) {
  std::size_t nameWidth = 0;
  std::size_t pathWidth = 0;
  for (const Row& row : rows) {
    nameWidth = std::max(nameWidth, row.name.size());
    pathWidth = std::max(pathWidth, row.path.size());
  }
  for (const Row& row : rows) {
    out << "  " << row.name << std::string(nameWidth - row.name.size() + 2, ' ') << row.path
        << std::string(pathWidth - row.path.size() + 2, ' ') << row.facts << "\n";
  }
  if (rows.empty()) out << "  (none)\n";
}

std::vector<Row> PhysicalDriveRows() {
  std::vector<Row> rows;
  const std::vector<win::BlockDevice> drives = win::PhysicalDrives();
  for (std::size_t n = 0; n < drives.size(); ++n) {
    rows.push_back({"\\\\.\\PHYSICALDRIVE" + std::to_string(n), "/dev/" + drives[n].name,
                    DriveFacts(drives[n])});
  }
  return rows;
}

std::vector<Row> DeviceNameRows() {
  std::vector<Row> rows;
  for (const win::BlockDevice& device : win::ListBlockDevices()) {
    if (device.bytes == 0) continue;
    rows.push_back({"\\\\.\\" + device.name, "/dev/" + device.name, DriveFacts(device)});
  }
  return rows;
}

// The size of what the entry "x::" leads to, without opening it.
std::string DeviceEntryFacts(const std::string& name, const std::optional<std::uint64_t>& volume) {
  const std::string measured =
      volume ? ", measured as a volume " + Bytes(*volume) : ", its volume cannot be measured";
  const std::optional<std::string> path = win::ToLinuxPath(name);
  if (const auto device = win::BlockDeviceAt(path.value_or(""))) {
    return "block device " + device->name + ", " + Bytes(device->bytes) + measured;
  }
  std::error_code error;
  if (path && std::filesystem::is_regular_file(*path, error)) {
    return "file, " + Bytes(std::filesystem::file_size(*path, error)) + measured;
  }
  return "not found" + measured;
}

std::vector<Row> DriveLetterRows() {
  std::vector<Row> rows;
  for (const win::DriveLetter& letter : win::ListDriveLetters()) {
    const std::string root = std::string(1, letter.letter) + ":\\";
    const std::optional<std::uint64_t> volume = VolumeTotalBytes(root);
    if (letter.mountDir) {
      rows.push_back(
          {root, *letter.mountDir, volume ? "volume of " + Bytes(*volume) : "not reachable"});
    }
    if (letter.device) {
      const std::string name = "\\\\.\\" + std::string(1, letter.letter) + ":";
      rows.push_back({name, *letter.device, DeviceEntryFacts(name, volume)});
    }
  }
  return rows;
}

}  // namespace

int RunDrivesCommand(std::ostream& out) {
  out << "Physical drives: \\\\.\\PHYSICALDRIVEn is the n-th whole disk of "
      << win::SysBlockRoot().string() << ", without loop, ram and zram devices\n";
  PrintRows(out, PhysicalDriveRows());
  out << "Device names: \\\\.\\NAME is /dev/NAME (devices of size 0 left out)\n";
  PrintRows(out, DeviceNameRows());
  out << "Drive letters: " << win::DriveLetterFolder().string()
      << " (an entry x: leads to the mount folder of X:\\, x:: to the device of \\\\.\\X:)\n";
  PrintRows(out, DriveLetterRows());
  out << "Any other path is a file target as it stands.\n";
  return 0;
}

}  // namespace disktest::cli
