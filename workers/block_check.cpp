#include "workers/block_check.h"

#include <cstring>

namespace disktest {
namespace {

// Words per chunk: enough for the compiler to unroll into vector compares, small enough that
// the exact search inside a damaged chunk costs nothing.
constexpr std::size_t chunkWords = 64;

// One branch per chunk instead of one per word: OR of the differences, tested once.
inline bool ChunkDiffers(const std::byte* chunk, std::uint32_t expected) {
  std::uint32_t differences = 0;
  for (std::size_t i = 0; i < chunkWords; ++i) differences |= WordAt(chunk, i) ^ expected;
  return differences != 0;
}

}  // namespace

// The compare is a second pass over a block just read: at the baseline's 16-byte vectors it
// cost a tenth of a cached read of 64 KiB; the widest vectors the processor has cut that.
// A thread-sanitized program would choose the variant at load time, before the sanitizer is
// ready, and crash: it keeps the baseline.
#if defined(__SANITIZE_THREAD__)
#define THREAD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define THREAD_SANITIZED 1
#endif
#endif

#if defined(__x86_64__) && !defined(THREAD_SANITIZED)
#define WIDEST_VECTORS __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define WIDEST_VECTORS
#endif

WIDEST_VECTORS
std::optional<std::size_t> FirstDifferentWord(const std::byte* block, std::size_t blockSize,
                                              std::uint32_t expected) {
  const std::size_t words = blockSize / 4;
  // From the start only: the classification searches what is left of a damaged block again and
  // again, so a pass over the whole range first would make it quadratic.
  std::size_t start = 0;
  while (start + chunkWords <= words && !ChunkDiffers(block + 4 * start, expected)) {
    start += chunkWords;
  }
  // Either the chunk at start differs, or only a tail shorter than a chunk is left.
  for (std::size_t i = start; i < words; ++i) {
    if (WordAt(block, i) != expected) return i;
  }
  return std::nullopt;
}

}  // namespace disktest
