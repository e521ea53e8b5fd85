/*
 * Prints what each device name and drive letter leads to, as aligned text or as one JSON object.
 * Each section has a function that collects its Rows, and a Row carries the wording and the
 * numbers side by side, so both outputs come from the same collected facts. PrintRows uses facts
 * and leaves out data, RowsJson does the reverse. Volume sizes come from the host, device sizes
 * from the block device listing.
 */
#include "cli/drives_command.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/size_text.h"
#include "platform/disk_geometry.h"
#include "platform/host/device_listing.h"
#include "workers/target_measure.h"

namespace disktest::cli {
namespace {

// One name: the listing's text, and the same facts as numbers for --json.
struct Row {
  std::string name;
  std::string path;
  std::string facts;
  nlohmann::json data = nlohmann::json::object();
};

nlohmann::json OrNull(const std::optional<std::uint64_t>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// The size goes through the geometry made for it, so it need not equal device.bytes.
std::uint64_t MeasuredDriveBytes(const linux_host::BlockDevice& device) {
  return static_cast<std::uint64_t>(
      GeometryBytes(platform::GeometryForSize(device.bytes, device.sectorSize)));
}

// Grouped is given a signed number, so a size above INT64_MAX is capped there; a plain cast would
// turn it negative.
std::string Bytes(std::uint64_t bytes) {
  return Grouped(static_cast<std::int64_t>(std::min<std::uint64_t>(bytes, INT64_MAX))) + " bytes";
}

// What the random read and trace replay tests measure for a name of the drive kind.
std::string DriveFacts(const linux_host::BlockDevice& device) {
  return Bytes(device.bytes) + ", measured as a drive " + Bytes(MeasuredDriveBytes(device));
}

Row DriveRow(std::string name, const linux_host::BlockDevice& device) {
  Row row{std::move(name), "/dev/" + device.name, DriveFacts(device)};
  row.data = {{"bytes", device.bytes}, {"measured_bytes", MeasuredDriveBytes(device)}};
  return row;
}

// The first pass finds the widest name and path, the second pads to them plus two spaces. With
// names of 18 and 19 characters, as for drives 9 and 10, the shorter one is followed by 19 - 18 +
// 2 = 3 spaces.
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

std::vector<Row> PhysicalDriveRows(const linux_host::DeviceFolders& devices) {
  std::vector<Row> rows;
  const std::vector<linux_host::BlockDevice> drives = linux_host::PhysicalDrives(devices);
  // The number in the name is the position in PhysicalDrives' list, so a change to that list's
  // order or filter renumbers the drives.
  for (std::size_t n = 0; n < drives.size(); ++n) {
    rows.push_back(DriveRow("\\\\.\\PHYSICALDRIVE" + std::to_string(n), drives[n]));
  }
  return rows;
}

std::vector<Row> DeviceNameRows(const linux_host::DeviceFolders& devices) {
  std::vector<Row> rows;
  for (const linux_host::BlockDevice& device : linux_host::ListBlockDevices(devices)) {
    // The heading printed in RunDrivesCommand tells the reader about this filter; change both
    // together.
    if (device.bytes == 0) continue;
    rows.push_back(DriveRow("\\\\.\\" + device.name, device));
  }
  return rows;
}

// The size of what the entry "x::" leads to, without opening it.
Row DeviceEntryRow(const linux_host::DeviceFolders& devices, const std::string& name,
                   const std::string& device, const std::optional<std::uint64_t>& volume) {
  Row row{name, device, {}, {{"volume_bytes", OrNull(volume)}}};
  const std::string measured =
      volume ? ", measured as a volume " + Bytes(*volume) : ", its volume cannot be measured";
  const std::optional<std::string> path = linux_host::ToLinuxPath(devices, name);
  std::error_code error;
  // A block device is tried before a regular file. The overload with an error code makes a failed
  // lookup count as no regular file instead of throwing, so it ends in the last branch.
  if (const auto block = linux_host::BlockDeviceAt(devices, path.value_or(""))) {
    row.facts = "block device " + block->name + ", " + Bytes(block->bytes) + measured;
    row.data["kind"] = "block device";
    row.data["bytes"] = block->bytes;
  } else if (path && std::filesystem::is_regular_file(*path, error)) {
    const std::uint64_t bytes = std::filesystem::file_size(*path, error);
    row.facts = "file, " + Bytes(bytes) + measured;
    row.data["kind"] = "file";
    row.data["bytes"] = bytes;
  } else {
    row.facts = "not found" + measured;
    row.data["kind"] = "not found";
    // Set to null so that the key is present for all three kinds.
    row.data["bytes"] = nullptr;
  }
  return row;
}

std::vector<Row> DriveLetterRows(platform::Host& host, const linux_host::DeviceFolders& devices) {
  std::vector<Row> rows;
  for (const linux_host::DriveLetter& letter : linux_host::ListDriveLetters(devices)) {
    const std::string root = std::string(1, letter.letter) + ":\\";
    const std::optional<std::uint64_t> volume = VolumeTotalBytes(host, root);
    if (letter.mountDir) {
      rows.push_back({root, *letter.mountDir,
                      volume ? "volume of " + Bytes(*volume) : "not reachable",
                      {{"kind", "volume"}, {"volume_bytes", OrNull(volume)}}});
    }
    if (letter.device) {
      const std::string name = "\\\\.\\" + std::string(1, letter.letter) + ":";
      rows.push_back(DeviceEntryRow(devices, name, *letter.device, volume));
    }
  }
  return rows;
}

nlohmann::json RowsJson(const std::vector<Row>& rows) {
  nlohmann::json list = nlohmann::json::array();
  for (const Row& row : rows) {
    // Works on a copy, so the row keeps its data. The facts text stays out, as data holds its
    // figures as numbers.
    nlohmann::json entry = row.data;
    entry["name"] = row.name;
    entry["path"] = row.path;
    list.push_back(std::move(entry));
  }
  return list;
}

void PrintJson(std::ostream& out, platform::Host& host, const linux_host::DeviceFolders& devices) {
  const nlohmann::json listing = {
      {"sys_block", devices.sysBlock.string()},
      {"physical_drives", RowsJson(PhysicalDriveRows(devices))},
      {"device_names", RowsJson(DeviceNameRows(devices))},
      {"drive_letter_folder", devices.driveLetters.string()},
      {"drive_letters", RowsJson(DriveLetterRows(host, devices))},
  };
  out << listing.dump(2) << std::endl;
}

}  // namespace

int RunDrivesCommand(std::ostream& out, bool json, platform::Host& host,
                     const linux_host::DeviceFolders& devices) {
  // JSON goes out alone, without the headings, so that the output parses as one document.
  if (json) {
    PrintJson(out, host, devices);
    return 0;
  }
  out << "Physical drives: \\\\.\\PHYSICALDRIVEn is the n-th whole disk of "
      << devices.sysBlock.string() << ", without loop, ram and zram devices\n";
  PrintRows(out, PhysicalDriveRows(devices));
  out << "Device names: \\\\.\\NAME is /dev/NAME (devices of size 0 left out)\n";
  PrintRows(out, DeviceNameRows(devices));
  out << "Drive letters: " << devices.driveLetters.string()
      << " (an entry x: leads to the mount folder of X:\\, x:: to the device of \\\\.\\X:)\n";
  PrintRows(out, DriveLetterRows(host, devices));
  out << "Any other path is a file target as it stands.\n";
  return 0;
}

}  // namespace disktest::cli
