// The trace log reader and the replay over a small image: the first input byte picks the
// image's size and the block size, the rest is the log. Every read of the image starts inside
// it, where the replay's fold puts it; what the reads returned is counted, never more than the
// records ask for; the run ends as a replay does.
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
#include "platform/linux/linux_services.h"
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

// The real services, with every seek and read on the image checked.
class CheckingServices : public linux_host::LinuxServices {
 public:
  std::int64_t imageSize = 0;

  win::HANDLE CreateFile(const char* name, win::DWORD access, win::DWORD share,
                         win::DWORD disposition, win::DWORD flags) override {
    const win::HANDLE handle = LinuxServices::CreateFile(name, access, share, disposition, flags);
    if (std::string(name) == ImageName) image_ = handle;
    return handle;
  }

  win::BOOL SetFilePointerEx(win::HANDLE file, win::LARGE_INTEGER distance,
                             win::LARGE_INTEGER* newPosition, win::DWORD method) override {
    if (file == image_) {
      const std::int64_t highest =
          imageSize < ReplayLimit ? 0 : imageSize - disktest::ReplayEndReserve;
      if (method != win::FILE_BEGIN || distance.QuadPart < 0 || distance.QuadPart > highest ||
          distance.QuadPart % disktest::ReplaySectorBytes != 0) {
        std::abort();
      }
    }
    return LinuxServices::SetFilePointerEx(file, distance, newPosition, method);
  }

  win::BOOL ReadFile(win::HANDLE file, void* buffer, win::DWORD toRead,
                     win::DWORD* read) override {
    const win::BOOL done = LinuxServices::ReadFile(file, buffer, toRead, read);
    if (file == image_ && read != nullptr) returnedBytes += *read;
    return done;
  }

  std::uint64_t returnedBytes = 0;

 private:
  // The smallest image whose span is above 0.
  static constexpr std::int64_t ReplayLimit = disktest::ReplayEndReserve + 512;
  win::HANDLE image_ = win::INVALID_HANDLE_VALUE;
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

  CheckingServices services;
  services.imageSize = imageSize;
  const win::ScopedServices scoped(services);
  disktest::RunRecord state;
  disktest::SettingsTexts texts;
  texts.blockSize = blockSize;
  texts.target = ImageName;
  auto events = std::make_shared<disktest::testing::RecordingEvents>();
  auto run = disktest::PrepareTest(state, events, disktest::SettingsFromTexts(texts));
  if (!run) std::abort();
  disktest::TraceReplayWorker(*run);

  if (state.RunState.load() != disktest::ReplayDone) std::abort();
  const auto total = static_cast<std::uint64_t>(state.TotalBytes.load());
  if (total != services.returnedBytes || total > askedTotal) std::abort();
  const auto shown = events->Boxes();
  if (shown.empty() || shown.back().text != "END !" || run->IoBuffer() != nullptr) std::abort();
  for (const auto& box : shown) {
    if (box.text == "Read Error" || box.text == "Open File Error !") std::abort();
  }
  return 0;
}
