#pragma once
// The drawing backend over cairo: a bitmap is an RGBA8 buffer shown through a cairo
// ARGB32 image surface (publishing converts it to cairo's premultiplied pixels);
// drawing goes to the current context (a cairo_t*), source over, resampled with
// cairo's bilinear pattern filter. The GPU resizer is MetalBilinearResizer on the CPU.
// Cache rebuilds run on one worker thread that takes the jobs in order.
#include <memory>

#include "UIDrawing.h"

namespace Platform {

inline constexpr const char* kCacheRebuildQueueLabel = "com.varmolt.cacheRebuild";

std::shared_ptr<CoreUI::DrawingBackend> NewCairoDrawingBackend();

}  // namespace Platform
