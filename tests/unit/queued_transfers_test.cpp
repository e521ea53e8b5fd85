// Transfers of a real file several at a time through its queue (and one at a time): each lands
// where it is told from the caller's own memory and is answered in its own place, a read at the
// end of the file gets what there is, and one larger than a slot moves nothing.
#include "workers/queued_transfers.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "direct_io_probe.h"
#include "core/aligned_block.h"
#include "platform/linux/linux_host.h"
#include "scratch_dir.h"

namespace disktest {
namespace {

constexpr std::size_t Block = 4096;
constexpr std::size_t Slot = 3 * Block;
constexpr std::int64_t FileBytes = 64 * Block;

class QueuedTransfersOf : public ::testing::TestWithParam<std::size_t> {};

TEST_P(QueuedTransfersOf, EachLandsAndIsAnsweredInItsPlace) {
  const testing::ScratchDir dir;
  const bool unbuffered = testing::NoUnbufferedOpenIn(dir.Path()).empty();
  linux_host::LinuxHost host;
  auto opened = host.OpenCheckFile("data", platform::CheckFileOpening::CreateOrTruncate,
                                   {.unbuffered = unbuffered});
  ASSERT_TRUE(opened);
  platform::File file = std::move(*opened);
  // The file's last block, aligned for an unbuffered write.
  const AlignedBlock last = AlignedBlock::Allocate(Block);
  ASSERT_TRUE(file->WriteAt(FileBytes - static_cast<std::int64_t>(Block),
                            std::span(last.Data(), Block)));
  QueuedTransfers transfers(*file, Slot, GetParam());
  // Places out of order, of one to three blocks; the caller's memory is not aligned.
  const std::vector<std::pair<std::int64_t, std::size_t>> places{
      {40, 1}, {2, 3}, {20, 2}, {9, 1}, {60, 3}, {30, 1}, {50, 2}};
  std::vector<std::vector<std::byte>> data;
  std::vector<Transfer> writes;
  for (const auto& [at, blocks] : places) {
    data.emplace_back(blocks * Block + 1);
    for (std::size_t i = 0; i < blocks * Block; ++i) {
      data.back()[i + 1] = static_cast<std::byte>(at + static_cast<std::int64_t>(i / 512));
    }
    writes.emplace_back(at * static_cast<std::int64_t>(Block),
                        std::span(data.back()).subspan(1, blocks * Block));
  }
  std::vector<std::byte> tooLarge(Slot + Block);
  writes.emplace_back(0, tooLarge);
  transfers.Write(writes);
  for (std::size_t i = 0; i < places.size(); ++i) EXPECT_TRUE(writes[i].Whole()) << i;
  EXPECT_EQ(writes.back().error.kind, platform::ErrorKind::BadParameter);
  EXPECT_EQ(writes.back().moved, 0u);
  ASSERT_TRUE(file->Flush());

  std::vector<std::vector<std::byte>> back;
  std::vector<Transfer> reads;
  for (const auto& [at, blocks] : places) {
    back.emplace_back(blocks * Block + 1);
    reads.emplace_back(at * static_cast<std::int64_t>(Block),
                       std::span(back.back()).subspan(1, blocks * Block));
  }
  back.emplace_back(Slot);
  reads.emplace_back(FileBytes - static_cast<std::int64_t>(Block), back.back());
  transfers.Read(reads);
  for (std::size_t i = 0; i < places.size(); ++i) {
    EXPECT_TRUE(reads[i].Whole()) << i;
    EXPECT_TRUE(std::equal(back[i].begin() + 1, back[i].end(), data[i].begin() + 1)) << i;
  }
  EXPECT_EQ(reads.back().error.kind, platform::ErrorKind::None);
  EXPECT_EQ(reads.back().moved, Block);
  EXPECT_FALSE(reads.back().Whole());
}

INSTANTIATE_TEST_SUITE_P(Depths, QueuedTransfersOf, ::testing::Values(1, 3, 16),
                         [](const auto& info) { return "depth_" + std::to_string(info.param); });

}  // namespace
}  // namespace disktest
