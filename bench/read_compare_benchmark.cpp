// The block compare's share of a verify from the page cache: pread of a cached file's blocks
// alone, the same reads each followed by the compare of the whole block, and reads in pieces
// with each piece compared right after its read, while it still sits in the processor's cache.
// Bytes per second count the block; the overhead of a variant is its time over the read alone
// of the same block size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "block_sizes.h"
#include "core/aligned_block.h"
#include "workers/block_check.h"
#include "workers/block_pattern.h"

namespace disktest {
namespace {

constexpr std::uint32_t expected = 0x01020304;
// Larger than the processor's caches, so every read copies from memory as a verify does.
constexpr std::size_t fileBytes = 256 << 20;
constexpr std::size_t writeBytes = 1 << 20;

// A file of the pattern in memory (/dev/shm where there is one), open for reading while the
// object lives and removed with its folder at the end.
class CachedPatternFile {
 public:
  CachedPatternFile() {
    const std::filesystem::path memory = "/dev/shm";
    const std::filesystem::path base =
        std::filesystem::is_directory(memory) ? memory : std::filesystem::temp_directory_path();
    std::string pattern = (base / "disktest-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    const std::string path = (folder_ / "pattern.dat").string();
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ < 0) throw std::runtime_error("cannot make the pattern file");
    const AlignedBlock block = AlignedBlock::Allocate(writeBytes);
    FillPattern(block.Data(), writeBytes, expected);
    for (std::size_t offset = 0; offset < fileBytes; offset += writeBytes) {
      if (::pwrite(fd_, block.Data(), writeBytes, static_cast<off_t>(offset)) !=
          static_cast<ssize_t>(writeBytes)) {
        throw std::runtime_error("cannot write the pattern file");
      }
    }
  }
  CachedPatternFile(const CachedPatternFile&) = delete;
  CachedPatternFile& operator=(const CachedPatternFile&) = delete;
  ~CachedPatternFile() {
    ::close(fd_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Reads size bytes at offset into destination; false when the read is short or fails.
  bool Read(std::byte* destination, std::size_t size, std::size_t offset) const {
    return ::pread(fd_, destination, size, static_cast<off_t>(offset)) ==
           static_cast<ssize_t>(size);
  }

 private:
  std::filesystem::path folder_;
  int fd_ = -1;
};

// Each iteration reads (and checks) the file's next block, wrapping at its end.
template <typename BlockWork>
void ReadBlocks(benchmark::State& state, std::size_t blockSize, BlockWork work) {
  const CachedPatternFile file;
  const AlignedBlock block = AlignedBlock::Allocate(blockSize);
  std::size_t offset = 0;
  for (auto _ : state) {
    if (!work(file, block.Data(), offset)) {
      state.SkipWithError("a read was short or a block differed");
      break;
    }
    offset = (offset + blockSize) % fileBytes;
  }
  SetBlockBytes(state, blockSize);
}

bool Clean(const std::byte* data, std::size_t size) {
  const auto found = FirstDifferentWord(data, size, expected);
  benchmark::DoNotOptimize(found);
  return !found;
}

void BM_CachedRead(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  ReadBlocks(state, size, [size](const CachedPatternFile& file, std::byte* data,
                                 std::size_t offset) {
    const bool read = file.Read(data, size, offset);
    benchmark::ClobberMemory();
    return read;
  });
}

void BM_CachedReadCompare(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  ReadBlocks(state, size, [size](const CachedPatternFile& file, std::byte* data,
                                 std::size_t offset) {
    return file.Read(data, size, offset) && Clean(data, size);
  });
}

// The block read in pieces of range(1) bytes and nothing else: what the smaller reads cost.
void BM_CachedReadPieces(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const auto piece = static_cast<std::size_t>(state.range(1));
  ReadBlocks(state, size, [size, piece](const CachedPatternFile& file, std::byte* data,
                                        std::size_t offset) {
    for (std::size_t done = 0; done < size; done += piece) {
      if (!file.Read(data + done, piece, offset + done)) return false;
    }
    benchmark::ClobberMemory();
    return true;
  });
}

// The block read in pieces of range(1) bytes, each compared right after its read.
void BM_CachedReadComparePieces(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const auto piece = static_cast<std::size_t>(state.range(1));
  ReadBlocks(state, size, [size, piece](const CachedPatternFile& file, std::byte* data,
                                        std::size_t offset) {
    for (std::size_t done = 0; done < size; done += piece) {
      if (!file.Read(data + done, piece, offset + done) || !Clean(data + done, piece)) {
        return false;
      }
    }
    return true;
  });
}

// The default block and the block of sequential benchmarks elsewhere.
void WholeBlocks(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(64 << 10)->Arg(1 << 20);
}

// Every piece from 16 KiB up to the block itself (the whole block is the plain compare).
void PiecesOfBlocks(benchmark::internal::Benchmark* benchmark) {
  for (const std::int64_t block : {64 << 10, 1 << 20}) {
    for (std::int64_t piece = 16 << 10; piece < block && piece <= (256 << 10); piece *= 2) {
      benchmark->Args({block, piece});
    }
  }
}

BENCHMARK(BM_CachedRead)->Apply(WholeBlocks);
BENCHMARK(BM_CachedReadCompare)->Apply(WholeBlocks);
BENCHMARK(BM_CachedReadPieces)->Apply(PiecesOfBlocks);
BENCHMARK(BM_CachedReadComparePieces)->Apply(PiecesOfBlocks);

}  // namespace
}  // namespace disktest
