// The verify of a cached check file whose second half is damaged, beside the clean one and a
// plain read of the same file: the verdict classifies only the blocks the block check found
// damaged, one pass each, so a damaged file should verify at no less than 0.8x the clean one,
// and the clean one within 5 % of the plain read. Bytes per second count the whole file; the
// events are dropped, so only the worker's own work is timed. The file lies in memory
// (/dev/shm where there is one): a verify through the cache drops the file's pages first, which
// a file system in memory cannot, so the loop is timed at memory speed, not the disk's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "core/aligned_block.h"
#include "core/run_control.h"
#include "core/settings_texts.h"
#include "platform/host/machine_host.h"
#include "workers/block_pattern.h"
#include "workers/verify_worker.h"

namespace disktest {
namespace {

constexpr std::size_t blockBytes = 64 << 10;
constexpr std::uint64_t fileBlocks = 1024;  // 64 MiB: cached, and long enough to time
constexpr std::uint64_t half = fileBlocks / 2;

enum class Medium { Clean, SecondHalfZeroed, SecondHalfOverwritten, SecondHalfFlipped };

// The block's value as the medium gives it back.
std::uint32_t ValueOf(Medium medium, std::uint64_t k) {
  if (k <= half || medium == Medium::Clean || medium == Medium::SecondHalfFlipped) {
    return static_cast<std::uint32_t>(k);
  }
  return medium == Medium::SecondHalfZeroed ? 0 : static_cast<std::uint32_t>(k - half);
}

class DiscardingEvents : public RunEvents {
 public:
  void Starting() override {}
  void SizeMeasured(std::int64_t) override {}
  void ProgressMade(const ProgressReport&) override {}
  void BlockDamaged(const DamagedBlock&) override {}
  void Failed(const RunFailure&) override {}
  void ShowBox(const RunBox&) override {}
  void Finished(RunStateCode) override {}
};

// A folder of its own holding the check file, made the current directory while it lives.
class CheckFileFolder {
 public:
  explicit CheckFileFolder(Medium medium) : previous_(std::filesystem::current_path()) {
    const std::filesystem::path memory = "/dev/shm";
    const std::filesystem::path base =
        std::filesystem::is_directory(memory) ? memory : std::filesystem::temp_directory_path();
    std::string pattern = (base / "disktest-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    std::filesystem::current_path(path_);
    std::ofstream out(CheckFileName, std::ios::binary);
    std::vector<std::uint32_t> words(blockBytes / 4);
    for (std::uint64_t k = 1; k <= fileBlocks; ++k) {
      std::fill(words.begin(), words.end(), ValueOf(medium, k));
      if (medium == Medium::SecondHalfFlipped && k > half) words[k % words.size()] ^= 1;
      out.write(reinterpret_cast<const char*>(words.data()), blockBytes);
    }
  }
  ~CheckFileFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

void BM_CachedVerify(benchmark::State& state, Medium medium) {
  const CheckFileFolder folder(medium);
  RunRecord record;
  auto events = std::make_shared<DiscardingEvents>();
  SettingsTexts texts;
  texts.blockSize = "64K";
  texts.valueIncrement = "1";
  RunSettings verifySettings = SettingsFromTexts(texts);
  verifySettings.Host = platform::MachineHost();
  for (auto _ : state) {
    std::unique_ptr<RunContext> run = PrepareTest(record, events, verifySettings);
    VerifyWorker(*run);
    benchmark::DoNotOptimize(run->Outcome().damage->LostBytes());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(blockBytes * fileBlocks));
}

// The same file read block by block into one data block and nothing else: what a verify of a
// clean file is measured against.
void BM_CachedPlainRead(benchmark::State& state) {
  const CheckFileFolder folder(Medium::Clean);
  const AlignedBlock block = AlignedBlock::Allocate(blockBytes);
  for (auto _ : state) {
    const int fd = ::open(CheckFileName, O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open the check file");
    for (std::uint64_t k = 0; k < fileBlocks; ++k) {
      if (::pread(fd, block.Data(), blockBytes, static_cast<off_t>(k * blockBytes)) < 0) break;
    }
    ::close(fd);
    benchmark::DoNotOptimize(block.Data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(blockBytes * fileBlocks));
}

BENCHMARK(BM_CachedPlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CachedVerify, Clean, Medium::Clean)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CachedVerify, SecondHalfZeroed, Medium::SecondHalfZeroed)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CachedVerify, SecondHalfOverwritten, Medium::SecondHalfOverwritten)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CachedVerify, SecondHalfFlipped, Medium::SecondHalfFlipped)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace disktest
