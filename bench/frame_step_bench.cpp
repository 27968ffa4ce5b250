// The frame step writes every byte of the picture once, so its floor is one
// plain copy of the whole bitmap.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/drop_run.h"
#include "core/owned_core.h"
#include "heap_count.h"

namespace {

using namespace tumbrix;

constexpr std::size_t PictureBytes = RowBytes * PictureHeight;

void BM_FrameStep(benchmark::State& state) {
  OwnedCore bank;
  int i = 0;
  long allocations = 0;
  {
    const HeapCount heap;
    for (auto _ : state) {
      FrameStep(i, bank.RowMap, bank.Ptn, bank.TumbrixPtn, *bank.FrameBitmap);
      benchmark::DoNotOptimize(bank.FrameBitmap->ScanLine(0));
      benchmark::ClobberMemory();
      i = (i + 1) % FramesPerRun;
    }
    allocations = heap.Allocations();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PictureBytes));
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FrameStep);

void BM_Memcpy(benchmark::State& state) {
  std::vector<std::uint8_t> from(PictureBytes, DarkLampByte);
  std::vector<std::uint8_t> to(PictureBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), PictureBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PictureBytes));
}
BENCHMARK(BM_Memcpy);

}  // namespace

BENCHMARK_MAIN();
