// The trace log reader and the replay over a small image: the first input byte picks the
// image's size and the block size, the rest is the log. Every read of the image starts inside
// it, where the replay's fold puts it, or goes on from the read before; what the reads returned
// is counted, never more than the records ask for; the run ends as a replay does.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/run_control.h"
#include "core/run_record.h"
#include "core/settings_texts.h"
#include "fuzz_folder.h"
#include "platform/linux/linux_host.h"
#include "recording_events.h"
#include "workers/replay_position.h"
#include "workers/trace_log.h"
#include "workers/trace_replay_worker.h"

namespace {

namespace fs = std::filesystem;
constexpr const char* ImageName = "image.img";

// Around the replay's edges: no room to fold into, the smallest room, and some.
constexpr std::int64_t ImageSizes[] = {0, 512, 7680, 8703, 8704, 9216, 65536, 1048576 + 512};
constexpr const char* BlockSizes[] = {"512", "4K", "64K", "3"};

// The image as the real host opens it, with every read checked: a read that does not go on
// from where the one before ended starts a record, inside the image where the fold puts it.
class CheckedImage : public platform::OpenFile {
 public:
  CheckedImage(platform::File real, std::int64_t imageSize, std::uint64_t& returnedBytes)
      : real_(std::move(real)), imageSize_(imageSize), returnedBytes_(returnedBytes) {}

  platform::Result<std::size_t, platform::ReadFailure> ReadAt(
      std::int64_t offset, std::span<std::byte> bytes) override {
    if (offset != nextOffset_) {
      const std::int64_t highest =
          imageSize_ < ReplayLimit ? 0 : imageSize_ - disktest::ReplayEndReserve;
      if (offset < 0 || offset > highest || offset % disktest::ReplaySectorBytes != 0) {
        std::abort();
      }
    }
    auto read = real_->ReadAt(offset, bytes);
    const std::size_t got = read ? *read : read.Error().bytesGot;
    returnedBytes_ += got;
    nextOffset_ = offset + static_cast<std::int64_t>(got);
    return read;
  }
  platform::Status WriteAt(std::int64_t, std::span<const std::byte>) override { std::abort(); }
  platform::Result<std::int64_t> Size() override { return real_->Size(); }
  platform::Status Flush() override { return real_->Flush(); }
  platform::CachedPages DropCachedPages() override { return real_->DropCachedPages(); }
  platform::Result<platform::DiskGeometry> Geometry() override { return real_->Geometry(); }

 private:
  // The smallest image whose span is above 0.
  static constexpr std::int64_t ReplayLimit = disktest::ReplayEndReserve + 512;
  platform::File real_;
  std::int64_t imageSize_;
  std::uint64_t& returnedBytes_;
  std::int64_t nextOffset_ = -1;
};

// The real host, with the image's reads checked.
class CheckingHost : public linux_host::LinuxHost {
 public:
  std::int64_t imageSize = 0;
  std::uint64_t returnedBytes = 0;

  platform::Result<platform::File> OpenTarget(const std::string& name,
                                              const platform::OpenOptions& options) override {
    auto opened = LinuxHost::OpenTarget(name, options);
    if (!opened || name != ImageName) return opened;
    return platform::File(
        std::make_unique<CheckedImage>(std::move(*opened), imageSize, returnedBytes));
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Lives until the run ends; the image and the log are made in it.
  static const disktest::fuzzing::FuzzFolder folder;
  if (folder.Path().empty() || ::chdir(folder.Path().c_str()) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::int64_t imageSize = ImageSizes[data[0] % std::size(ImageSizes)];
  const char* blockSize = BlockSizes[(data[0] / std::size(ImageSizes)) % std::size(BlockSizes)];
  { std::ofstream image(ImageName, std::ios::binary | std::ios::trunc); }
  fs::resize_file(ImageName, static_cast<std::uintmax_t>(imageSize));
  {
    std::ofstream log(disktest::TraceLogName, std::ios::binary | std::ios::trunc);
    log.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  std::uint64_t askedTotal = 0;
  for (std::size_t at = 1; at + disktest::TraceRecordBytes <= size;
       at += disktest::TraceRecordBytes) {
    askedTotal +=
        disktest::DecodeTraceRecord(reinterpret_cast<const std::byte*>(data + at)).ByteCount;
  }

  auto host = std::make_shared<CheckingHost>();
  host->imageSize = imageSize;
  disktest::RunRecord state;
  disktest::SettingsTexts texts;
  texts.blockSize = blockSize;
  texts.target = ImageName;
  auto events = std::make_shared<disktest::testing::RecordingEvents>();
  disktest::RunSettings settings = disktest::SettingsFromTexts(texts);
  settings.Host = host;
  auto run = disktest::PrepareTest(state, events, std::move(settings));
  if (!run) std::abort();
  disktest::TraceReplayWorker(*run);

  if (state.RunState.load() != disktest::ReplayDone) std::abort();
  const auto total = static_cast<std::uint64_t>(state.TotalBytes.load());
  if (total != host->returnedBytes || total > askedTotal) std::abort();
  const auto shown = events->Boxes();
  if (shown.empty() || shown.back().text != "END !" || run->IoBuffer() != nullptr) std::abort();
  for (const auto& box : shown) {
    if (box.text == "Read Error" || box.text == "Open File Error !") std::abort();
  }
  return 0;
}
