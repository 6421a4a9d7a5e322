#pragma once
// Rows cut into bands for the default thread pool: the stand-ins' work that a GPU or a
// graphics library would spread over its own threads.
#include <algorithm>
#include <cstdint>

#include "ThreadStuff.h"

namespace Platform {

// work(y0, y1) for bands covering top <= y < bottom, two a thread and none under
// minRows, on the default pool's free workers and the caller; returns when all have
// run. The bands share no row.
template <class F>
void ForRowBands(int64_t top, int64_t bottom, int64_t minRows, F&& work) {
  if (top >= bottom) return;
  thread_pool& pool = get_default_thread_pool();
  const int64_t rows = bottom - top, bands = 2 * (int64_t(pool.number_of_threads()) + 1);
  const int64_t bandRows = std::max<int64_t>(minRows, (rows + bands - 1) / bands);
  if (bandRows >= rows) {
    work(top, bottom);
    return;
  }
  run_shared(pool, std::size_t((rows + bandRows - 1) / bandRows), [&](std::size_t i) {
    const int64_t y0 = top + int64_t(i) * bandRows;
    work(y0, std::min(bottom, y0 + bandRows));
  });
}

}  // namespace Platform
