#include "platform/host/machine_identity.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>

namespace linux_host {
namespace {

namespace fs = std::filesystem;

// Attributes are a line or a page; a planted file larger than that is no serial.
constexpr std::size_t longestAttribute = 4096;
// Above a disk: its SCSI target, host, USB interface and USB device, with room to spare.
constexpr int levelsUp = 8;

std::optional<std::string> ReadAttribute(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(longestAttribute + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > longestAttribute) return std::nullopt;
  return text;
}

// Printable characters with the blanks around them taken off; none when nothing is left.
std::optional<std::string> SerialText(std::string text) {
  std::erase_if(text, [](char c) { return !std::isprint(static_cast<unsigned char>(c)); });
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The unit serial page: a four-byte header whose last byte is the serial's length.
std::optional<std::string> PageSerial(const fs::path& file) {
  const std::optional<std::string> page = ReadAttribute(file);
  if (!page || page->size() < 4 || static_cast<unsigned char>((*page)[1]) != 0x80) {
    return std::nullopt;
  }
  const std::size_t length = static_cast<unsigned char>((*page)[3]);
  return SerialText(page->substr(4, length));
}

}  // namespace

std::string HostName() {
  std::array<char, 256> name{};
  if (::gethostname(name.data(), name.size() - 1) != 0 || name[0] == '\0') return "localhost";
  return name.data();
}

std::optional<std::string> DiskSerialOf(const DeviceFolders& folders,
                                        const std::string& linuxPath) {
  const std::optional<BlockDevice> device = BlockDeviceAt(folders, linuxPath);
  if (!device) return std::nullopt;
  return SerialOfDisk(folders.sysBlock, device->disk);
}

std::optional<std::string> SerialOfDisk(const std::filesystem::path& sysBlock,
                                        const std::string& disk) {
  const fs::path deviceFolder = sysBlock / disk / "device";
  if (const auto serial = ReadAttribute(deviceFolder / "serial")) {
    if (auto text = SerialText(*serial)) return text;
  }
  if (auto serial = PageSerial(deviceFolder / "vpd_pg80")) return serial;
  std::error_code error;
  fs::path above = fs::canonical(deviceFolder, error);
  if (error) return std::nullopt;
  for (int level = 0; level < levelsUp && above.has_relative_path(); ++level) {
    above = above.parent_path();
    if (const auto serial = ReadAttribute(above / "serial")) return SerialText(*serial);
  }
  return std::nullopt;
}

}  // namespace linux_host
