// The block sizes every block benchmark runs at, and its bytes per second.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>

namespace disktest {

// 4 KiB, 64 KiB and 8 MiB: a page, the default block and the largest common block.
inline void BlockSizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(4 << 10)->Arg(64 << 10)->Arg(8 << 20);
}

// Reports the block's bytes per iteration as bytes per second.
inline void SetBlockBytes(benchmark::State& state, std::size_t blockSize) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(blockSize));
}

}  // namespace disktest
