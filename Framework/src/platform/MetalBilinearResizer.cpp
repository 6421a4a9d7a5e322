/*
 * Resizes images of 4 bytes a pixel on the CPU while keeping the books of a GPU resizer. Each
 * Resize clears the dispatch list, updates the size records through the Ensure methods, borrows
 * the source pointer, and hands destination areas to RunKernel, which splits their rows into
 * bands. The size records and counters outlive a call, so later calls can reuse them. The borrowed
 * pointer and the dispatch list are shared members, which is why two resizes on one object must
 * not overlap.
 */
#include "MetalBilinearResizer.h"

#include <syslog.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "SpecialDecimation.h"
#include "RowBands.h"

namespace Platform {

namespace {

const char* const kDeviceName = "CPU";

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The kernel's threads: bands of destination rows, each with the parts of the areas in
// it, run on the pool's free workers and the caller. Bands share no pixel and every
// destination pixel depends only on the source: the bytes are those of one pass.
void RunKernel(unsigned char* destination, int64_t destinationRowBytes, uint32_t dw, uint32_t dh,
               const unsigned char* source, int64_t sourceRowBytes, uint32_t sw, uint32_t sh,
               const SpecialDecimation::SubRects& areas) {
  // The rows spanned by the areas that are not empty. Without such an area the range stays
  // inverted, with top greater than bottom.
  int32_t top = INT32_MAX, bottom = INT32_MIN;
  for (const SpecialDecimation::SubRect& a : areas) {
    if (a.left >= a.right || a.top >= a.bottom) continue;
    top = std::min(top, a.top);
    bottom = std::max(bottom, a.bottom);
  }
  ForRowBands(top, bottom, 64, [&](int64_t y0, int64_t y1) {
    SpecialDecimation::SubRects parts;
    for (const SpecialDecimation::SubRect& a : areas) {
      // Cuts the area to the band: rows 10 to 100 in a band from 64 to 128 become 64 to 100. The
      // list of parts is local to the band, so threads share no changing state.
      const int32_t t = int32_t(std::max<int64_t>(a.top, y0)), b = int32_t(std::min<int64_t>(a.bottom, y1));
      if (a.left < a.right && t < b) parts.push_back({a.left, t, a.right, b});
    }
    SpecialDecimation::Bilinear8888ResizeOnlyDestinationSubRects(destination, destinationRowBytes, dw, dh, source,
                                                                 sourceRowBytes, sw, sh, parts);
  });
}

}  // namespace

MetalBilinearResizer& MetalBilinearResizer::Shared() {
  // A function's static is initialized once even when threads race for it. As the object is never
  // destroyed, code running at program exit can still use it.
  static MetalBilinearResizer* shared = new MetalBilinearResizer;  // never released
  return *shared;
}

MetalBilinearResizer::MetalBilinearResizer() {
  fAvailable = true;
  // No sink can be set yet, so this message goes to the system log.
  Log(std::string("MetalBilinearResizer: initialized on ") + kDeviceName);
}

// Handing the returned sink back restores the earlier state; an empty one brings back the system
// log.
MetalBilinearResizer::LogSink MetalBilinearResizer::SetLogSink(LogSink sink) {
  LogSink previous = std::move(fLogSink);
  fLogSink = std::move(sink);
  return previous;
}

void MetalBilinearResizer::Log(const std::string& message) {
  if (fLogSink)
    fLogSink(message);
  else
    syslog(LOG_DEBUG, "%s", message.c_str());
}

void MetalBilinearResizer::EnsureStagingBufferForBytes(uint64_t bytes) {
  // The counter test makes a first request for 0 bytes count as a buffer. After that, 400 then 100
  // bytes keep the 400 record, and 500 makes a new one.
  if (fStagingBuffersMade > 0 && fStagingBufferBytes >= bytes) return;
  fStagingBufferBytes = bytes;
  ++fStagingBuffersMade;
}

void MetalBilinearResizer::EnsureDestBufferForBytes(uint64_t bytes) {
  if (fDestBuffersMade > 0 && fDestBufferBytes >= bytes) return;
  fDestBufferBytes = bytes;
  ++fDestBuffersMade;
}

void MetalBilinearResizer::EnsureSourceTexture(uint32_t width, uint32_t height) {
  // Unlike the buffers, the texture must match exactly: a smaller size, or 200 x 100 after 100 x
  // 200, counts as a new one.
  if (fSourceTexturesMade > 0 && fSourceTextureWidth == width && fSourceTextureHeight == height) return;
  fSourceTextureWidth = width;
  fSourceTextureHeight = height;
  ++fSourceTexturesMade;
}

void MetalBilinearResizer::UploadSource(const unsigned char* source, uint32_t width, uint32_t height) {
  // Widened before multiplying: 40000 x 40000 x 4 is 6.4 billion, beyond 32 bits.
  EnsureStagingBufferForBytes(uint64_t(width) * height * 4);
  EnsureSourceTexture(width, height);
  // Only the pointer is kept, so the caller's pixels must stay valid until the resize ends.
  fSourceTexture = source;
}

MetalBilinearResizer::Rect MetalBilinearResizer::MapSourceRect(const Rect& r, uint32_t sw, uint32_t sh, uint32_t dw,
                                                               uint32_t dh) {
  // Starts round down and ends round up, so partly covered pixels are included: columns 3 to 7 of
  // 100 mapped to 50 go from 1.5 and 3.5 to 1 and 4. The source sizes must not be zero, as they
  // are divisors.
  const double x0 = std::floor(double(r.x0) * dw / sw), y0 = std::floor(double(r.y0) * dh / sh);
  const double x1 = std::min(std::ceil(double(r.x1) * dw / sw), double(dw));
  const double y1 = std::min(std::ceil(double(r.y1) * dh / sh), double(dh));
  // An empty result keeps its origin clamped too, so it converts safely.
  return {uint32_t(std::min(x0, double(dw))), uint32_t(std::min(y0, double(dh))), uint32_t(x1), uint32_t(y1)};
}

void MetalBilinearResizer::Resize(const unsigned char* source, uint32_t sw, uint32_t sh, unsigned char* destination,
                                  uint32_t dw, uint32_t dh) {
  Resize(source, int64_t(sw) * 4, sw, sh, destination, int64_t(dw) * 4, dw, dh);
}

void MetalBilinearResizer::Resize(const unsigned char* source, int64_t sourceRowBytes, uint32_t sw, uint32_t sh,
                                  unsigned char* destination, int64_t destinationRowBytes, uint32_t dw, uint32_t dh) {
  const auto t0 = std::chrono::steady_clock::now();
  fDispatches.clear();
  EnsureDestBufferForBytes(uint64_t(dw) * dh * 4);
  UploadSource(source, sw, sh);
  const auto t1 = std::chrono::steady_clock::now();
  fDispatches.push_back({"bilinearResize", {0, 0, dw, dh}, dw, dh});
  RunKernel(destination, destinationRowBytes, dw, dh, fSourceTexture, sourceRowBytes, sw, sh,
            {{0, 0, int32_t(std::min<uint32_t>(dw, INT32_MAX)), int32_t(std::min<uint32_t>(dh, INT32_MAX))}});
  const auto t2 = std::chrono::steady_clock::now();
  // Dropped once the kernel is done, so that no pointer to the caller's memory is kept between
  // calls.
  fSourceTexture = nullptr;
  const auto t3 = std::chrono::steady_clock::now();  // nothing to copy back
  char text[160];
  std::snprintf(text, sizeof text, "MetalResize: setup=%.1fms  gpu=%.1fms  copyBack=%.1fms  total=%.1fms",
                Milliseconds(t1 - t0), Milliseconds(t2 - t1), Milliseconds(t3 - t2), Milliseconds(t3 - t0));
  Log(text);
}

void MetalBilinearResizer::Resize(const unsigned char* source, uint32_t sw, uint32_t sh, unsigned char* destination,
                                  uint32_t dw, uint32_t dh, const std::vector<Rect>& sourceRects) {
  // Cleared before the test for an empty list, so such a call leaves LastDispatches empty rather
  // than showing the previous resize.
  fDispatches.clear();
  if (sourceRects.empty()) return;
  // The destination's own bytes stay outside the rescaled areas.
  EnsureDestBufferForBytes(uint64_t(dw) * dh * 4);
  UploadSource(source, sw, sh);
  // One dispatch a rectangle; they write disjoint or equal values, so one pass over
  // their rows does the work of all of them.
  SpecialDecimation::SubRects areas;
  for (const Rect& r : sourceRects) {
    const Rect d = MapSourceRect(r, sw, sh, dw, dh);
    // A rectangle lying wholly past the destination's edge has both ends cut to the same value; it
    // is neither recorded nor drawn.
    if (!(d.x0 < d.x1 && d.y0 < d.y1)) continue;
    fDispatches.push_back({"bilinearResizeSubRect", d, d.x1 - d.x0, d.y1 - d.y0});
    areas.push_back({int32_t(d.x0), int32_t(d.y0), int32_t(d.x1), int32_t(d.y1)});
  }
  // Overlapping areas are harmless to the threads: the rows they share belong to one band, which
  // writes them one after the other.
  RunKernel(destination, int64_t(dw) * 4, dw, dh, fSourceTexture, int64_t(sw) * 4, sw, sh, areas);
  fSourceTexture = nullptr;
}

}  // namespace Platform
