// The block compare beside memcmp of the same block against a clean one: a clean block, and
// blocks whose first differing word is at the start, in the middle and at the end. Bytes per
// second count the whole block, the work of checking it.
#include <benchmark/benchmark.h>

#include <cstring>

#include "block_sizes.h"
#include "core/aligned_block.h"
#include "workers/block_check.h"
#include "workers/block_pattern.h"

namespace disktest {
namespace {

constexpr std::uint32_t expected = 0x01020304;

enum class Damage { None, Start, Middle, End };

// A block of the pattern with, unless Damage::None, one word changed.
AlignedBlock PatternBlock(std::size_t size, Damage damage) {
  AlignedBlock block = AlignedBlock::Allocate(size);
  FillPattern(block.Data(), size, expected);
  const std::size_t words = size / 4;
  const std::size_t index = damage == Damage::Start ? 0 : damage == Damage::Middle ? words / 2
                                                                                   : words - 1;
  if (damage != Damage::None) {
    const std::uint32_t wrong = ~expected;
    std::memcpy(block.Data() + 4 * index, &wrong, sizeof wrong);
  }
  return block;
}

void BM_FirstDifferentWord(benchmark::State& state, Damage damage) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const AlignedBlock block = PatternBlock(size, damage);
  for (auto _ : state) {
    benchmark::DoNotOptimize(block.Data());
    auto found = FirstDifferentWord(block.Data(), size, expected);
    benchmark::DoNotOptimize(found);
  }
  SetBlockBytes(state, size);
}

// memcmp of the same block against a clean one, which also stops at the first difference.
void BM_Memcmp(benchmark::State& state, Damage damage) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const AlignedBlock block = PatternBlock(size, damage);
  const AlignedBlock clean = PatternBlock(size, Damage::None);
  for (auto _ : state) {
    benchmark::DoNotOptimize(block.Data());
    int order = std::memcmp(block.Data(), clean.Data(), size);
    benchmark::DoNotOptimize(order);
  }
  SetBlockBytes(state, size);
}

BENCHMARK_CAPTURE(BM_FirstDifferentWord, Clean, Damage::None)->Apply(BlockSizes);
BENCHMARK_CAPTURE(BM_FirstDifferentWord, AtStart, Damage::Start)->Apply(BlockSizes);
BENCHMARK_CAPTURE(BM_FirstDifferentWord, InMiddle, Damage::Middle)->Apply(BlockSizes);
BENCHMARK_CAPTURE(BM_FirstDifferentWord, AtEnd, Damage::End)->Apply(BlockSizes);
BENCHMARK_CAPTURE(BM_Memcmp, Clean, Damage::None)->Apply(BlockSizes);
BENCHMARK_CAPTURE(BM_Memcmp, AtStart, Damage::Start)->Apply(BlockSizes);
BENCHMARK_CAPTURE(BM_Memcmp, InMiddle, Damage::Middle)->Apply(BlockSizes);
BENCHMARK_CAPTURE(BM_Memcmp, AtEnd, Damage::End)->Apply(BlockSizes);

}  // namespace
}  // namespace disktest
