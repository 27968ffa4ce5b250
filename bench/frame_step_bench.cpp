// What a frame must do at least: copy each of the picture's 128 rows from a
// bank of ready-made rows that stays in the cache. The frame step does that
// and decides which row goes where.
#include <benchmark/benchmark.h>

#include <iterator>

#include "core/drop_run.h"
#include "core/owned_core.h"
#include "support/alloc_count/heap_count.h"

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

void BM_RowCopies(benchmark::State& state) {
  // The bank's ten Ptn rows, with the one row copy the core has.
  OwnedCore bank;
  int first = 0;
  for (auto _ : state) {
    for (int y = 0; y < PictureHeight; ++y)
      CopyRow(*bank.FrameBitmap, y, bank.Ptn[(y + first) % std::size(bank.Ptn)]);
    benchmark::DoNotOptimize(bank.FrameBitmap->ScanLine(0));
    benchmark::ClobberMemory();
    first = (first + 1) % std::size(bank.Ptn);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PictureBytes));
}
BENCHMARK(BM_RowCopies);

}  // namespace

BENCHMARK_MAIN();
