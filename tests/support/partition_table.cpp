/*
 * Writes the table straight into the image, then has partx register the partition on a loop device
 * and waits for its node. The table must be in the image before AddPartitions runs, as partx reads
 * it through the device.
 */
#include "partition_table.h"

#include <array>
#include <fstream>

#include "poll_until.h"
#include "process_runner.h"

namespace disktest::testing {
namespace {

constexpr std::streamoff FirstEntryOffset = 446;
constexpr std::uint8_t LinuxPartitionType = 0x83;

// The four entries of the table: the first one given, the others empty (whatever the image held
// there would be read as partitions).
using Entries = std::array<char, 64>;

void PutLittleEndian(Entries& entry, std::size_t at, std::uint32_t value) {
  // Shifting makes the bytes independent of the machine's order: 2048 (0x800) is stored as 00 08
  // 00 00.
  for (std::size_t i = 0; i < 4; ++i) entry[at + i] = static_cast<char>(value >> (8 * i));
}

}  // namespace

void WriteOnePartitionTable(const std::filesystem::path& image, std::uint32_t firstSector,
                            std::uint32_t sectors) {
  Entries entry{};
  entry[4] = static_cast<char>(LinuxPartitionType);
  PutLittleEndian(entry, 8, firstSector);
  PutLittleEndian(entry, 12, sectors);
  // Opening with in as well as out keeps the image's contents; out alone would empty it.
  std::fstream out(image, std::ios::in | std::ios::out | std::ios::binary);
  out.seekp(FirstEntryOffset);
  out.write(entry.data(), entry.size());
  out.seekp(510);
  out.write("\x55\xaa", 2);
}

std::string AddPartitions(const LoopDevice& loop, std::string& problem) {
  const ProcessResult added = RunProcess({"/usr/bin/partx", "--add", loop.Path()}, {}, 30000);
  if (added.exitCode != 0) {
    problem = "partx --add failed (" + std::to_string(added.exitCode) + "): " + added.err;
    return {};
  }
  const std::string partition = loop.Path() + "p1";
  // The node can appear after partx has ended.
  if (!PollUntil([&] { return std::filesystem::exists(partition); }, 30000)) {
    problem = partition + " did not appear";
    return {};
  }
  return partition;
}

}  // namespace disktest::testing
