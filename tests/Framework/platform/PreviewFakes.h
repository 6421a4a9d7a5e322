#pragma once
// A range-state factory for the cropping preview's tests: pixel (x, y) stands for the
// plane point (x, y), its code comes from a function, and each computation can be held
// until it is released or cancelled.
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "RangeState.h"
#include "ThreadStuff.h"

struct PreviewScript {
  std::function<unsigned char(unsigned x, unsigned y)> code = [](unsigned, unsigned) { return 2; };
  std::atomic<bool> hold{false};
};

class PreviewGrid : public IRangeState {
 public:
  PreviewGrid(const PreviewScript& s, unsigned n) : fScript(s), fN(n) {}
  void GetPixels(std::vector<unsigned char>& v) const override {
    v.resize(std::size_t(fN) * fN);
    for (unsigned y = 0; y < fN; ++y)
      for (unsigned x = 0; x < fN; ++x) v[std::size_t(y) * fN + x] = fScript.code(x, y);
  }
  IRangeMap::PixelIndex WtoP(const Vector2& p) const override {
    return {uint32_t(std::lround(p.x)), uint32_t(std::lround(p.y))};
  }
  Vector2 PtoW(unsigned x, unsigned y) const override { return Vector2(x, y); }
  unsigned PixelsWide() const override { return fN; }

 private:
  const PreviewScript& fScript;
  unsigned fN;
};

class PreviewFactory : public IRangeStateFactory {
 public:
  explicit PreviewFactory(const PreviewScript& s) : fScript(s) {}
  std::shared_ptr<IRangeState> NewRangeState(unsigned pixels, std::shared_ptr<const UserPathSpec>, BoundaryPolicy,
                                             const Rect2&) const override {
    while (fScript.hold) {
      check_current_thread_cancel_flag();
      sleep_milliseconds(1);
    }
    return std::make_shared<PreviewGrid>(fScript, pixels);
  }

 private:
  const PreviewScript& fScript;
};
