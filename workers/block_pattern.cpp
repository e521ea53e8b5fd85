#include "workers/block_pattern.h"

#include <bit>
#include <cwchar>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace disktest {
static_assert(sizeof(wchar_t) == sizeof(std::uint32_t), "wmemset fills 32-bit words");
static_assert(std::endian::native == std::endian::little,
              "the check file's words are little-endian, as the machine's");

void FillPattern(std::byte* block, std::size_t blockSize, std::uint32_t value) {
  // wmemset is the C library's memset for 32-bit words, picked at run time for the CPU (AVX2
  // where there is one), which a build for plain x86-64 cannot do.
  const std::size_t words = blockSize / 4;
  std::wmemset(reinterpret_cast<wchar_t*>(block), static_cast<wchar_t>(value), words);
}

void StreamPattern(std::byte* block, std::size_t blockSize, std::uint32_t value) {
#if defined(__SSE2__)
  const std::size_t words = blockSize / 4;
  std::uint32_t* out = reinterpret_cast<std::uint32_t*>(block);
  std::size_t i = 0;
  // Plain stores up to the first 16-byte boundary, streaming stores of 16 bytes from there.
  while (i < words && reinterpret_cast<std::uintptr_t>(out + i) % 16 != 0) out[i++] = value;
  const __m128i lanes = _mm_set1_epi32(static_cast<int>(value));
  for (; i + 4 <= words; i += 4) _mm_stream_si128(reinterpret_cast<__m128i*>(out + i), lanes);
  for (; i < words; ++i) out[i] = value;
  // Streaming stores are weakly ordered: all of them reach memory before the transfer starts.
  _mm_sfence();
#else
  FillPattern(block, blockSize, value);
#endif
}

}  // namespace disktest
