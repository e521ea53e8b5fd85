// The pattern fill of a block, plain and streaming past the caches, beside memset of the same
// block.
#include <benchmark/benchmark.h>

#include <cstring>

#include "block_sizes.h"
#include "core/aligned_block.h"
#include "workers/block_pattern.h"

namespace disktest {
namespace {

// The block is allocated before the timed loop, so only the fill counts. The value grows with each
// pass, so each pass writes different words than the one before.
void BM_FillPattern(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const AlignedBlock block = AlignedBlock::Allocate(size);
  std::uint32_t value = 0;
  for (auto _ : state) {
    FillPattern(block.Data(), size, ++value);
    // Makes the compiler treat the block's bytes as read here; without it the stores could be
    // dropped as unused.
    benchmark::ClobberMemory();
  }
  SetBlockBytes(state, size);
}

void BM_StreamPattern(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const AlignedBlock block = AlignedBlock::Allocate(size);
  std::uint32_t value = 0;
  for (auto _ : state) {
    StreamPattern(block.Data(), size, ++value);
    benchmark::ClobberMemory();
  }
  SetBlockBytes(state, size);
}

void BM_Memset(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const AlignedBlock block = AlignedBlock::Allocate(size);
  int value = 0;
  for (auto _ : state) {
    // The mask keeps the fill value within one byte: pass 256 writes 0 and the count starts over.
    std::memset(block.Data(), ++value & 0xff, size);
    benchmark::ClobberMemory();
  }
  SetBlockBytes(state, size);
}

BENCHMARK(BM_FillPattern)->Apply(BlockSizes);
BENCHMARK(BM_StreamPattern)->Apply(BlockSizes);
BENCHMARK(BM_Memset)->Apply(BlockSizes);

}  // namespace
}  // namespace disktest
