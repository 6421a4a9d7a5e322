#pragma once
// What the portable drawing code asks of the window system: bitmaps that can be shown,
// drawing into the current graphics context, the spinner frames, the GPU resizer and
// the serial queue of background cache rebuilds. The platform layer implements it and
// installs it at start-up, beside the user-interface backend (UIBackend.h).
//
// Drawing goes to the current graphics context, which whoever draws (a view's drawing
// pass) sets for the pass with CurrentGraphicsPortScope. Coordinates are view units.
#include <cstdint>
#include <functional>
#include <memory>

#include "Coordinates.h"
#include "UTFString.h"

class IGraphicsPort;

namespace CoreUI {

// An 8-bit RGBA bitmap (straight alpha), width x 4 bytes a row. Rows are kept
// bottom-up: memory row 0 is the bottom row of the picture, so a pixel rectangle is
// copied in upright with the address of the last row and negative row bytes. New
// pixels show only once the bitmap is published.
class Bitmap {
 public:
  virtual ~Bitmap() = default;
  uint32_t Width() const { return fWidth; }
  uint32_t Height() const { return fHeight; }
  int64_t RowBytes() const { return int64_t(fWidth) * 4; }
  unsigned char* Data() { return fData; }
  const unsigned char* Data() const { return fData; }
  // The address of memory row (Height - 1 - y): the start of picture row y counted
  // from the top, for writing with negative row bytes.
  unsigned char* PictureRow(uint32_t y) { return fData + int64_t(fHeight - 1 - y) * RowBytes(); }
  // Makes what is drawn of the bitmap show its current pixels.
  virtual void Publish() = 0;
  // The same for the picture rectangle x0 <= x < x1, y0 <= y < y1 (rows counted from
  // the top) only.
  virtual void PublishRect(uint32_t, uint32_t, uint32_t, uint32_t) { Publish(); }
  // Makes this bitmap width x height in the memory it has, when that holds as many
  // pixels: true then, and its pixels are undefined until published. Its owner calls it
  // only while no one else holds the bitmap. False leaves the bitmap as it was.
  virtual bool ReshapeToFill(uint32_t, uint32_t) { return false; }

 protected:
  Bitmap(uint32_t width, uint32_t height, unsigned char* data) : fWidth(width), fHeight(height), fData(data) {}
  void SetShape(uint32_t width, uint32_t height) {
    fWidth = width;
    fHeight = height;
  }

 private:
  uint32_t fWidth, fHeight;
  unsigned char* fData;
};

struct DrawColor {
  double r = 0, g = 0, b = 0, a = 1;
};

// The area of a view that a drawing marks for redrawing.
class IInvalidatableView {
 public:
  virtual ~IInvalidatableView() = default;
  virtual void SetNeedsDisplayInRect(const Rect2& viewRect) = 0;
};

class DrawingBackend {
 public:
  virtual ~DrawingBackend() = default;

  // A new bitmap of that size, all pixels transparent, published. A size of 0, or
  // one whose bytes (width x height x 4) exceed kMaxBitmapBytes, raises
  // std::length_error before anything is allocated; an exhausted memory raises
  // std::bad_alloc.
  virtual std::shared_ptr<Bitmap> NewBitmap(uint32_t width, uint32_t height) = 0;
  // The same for a bitmap its caller fills: its pixels, and what is drawn of them until
  // they are published, are undefined.
  virtual std::shared_ptr<Bitmap> NewBitmapToFill(uint32_t width, uint32_t height) { return NewBitmap(width, height); }

  // Draws the whole bitmap, as last published, into the view rectangle of the current
  // context: source over at full opacity, resampled bilinearly when the sizes differ.
  virtual void DrawBitmap(const Bitmap& bitmap, const Rect2& viewRect) = 0;
  // The same, drawing only what falls inside the clip rectangle (view units).
  virtual void DrawBitmapClipped(const Bitmap& bitmap, const Rect2& viewRect, const Rect2& clip) = 0;
  virtual void FillRect(const Rect2& viewRect, const DrawColor& color) = 0;
  // The rectangle's outline at the default line width (1).
  virtual void StrokeRect(const Rect2& viewRect, const DrawColor& color, bool antialias) = 0;
  // Text in the default attributes (black, the default face at 12 points), the top
  // left of its line at the point.
  virtual void DrawText(const Vector2& at, const UTF8String& text) = 0;
  virtual void SaveGraphicsState() = 0;
  virtual void RestoreGraphicsState() = 0;

  // The spinner frame n (1 to 12), or empty when there is none. Frame n shows the
  // spinner's bright spoke n steps back from the top.
  virtual std::shared_ptr<Bitmap> SpinnerFrame(unsigned n) = 0;

  // The GPU resizer: whether it can be used, and a bilinear resize of a top-down
  // RGBA8 buffer into another.
  virtual bool GPUResizerAvailable() = 0;
  virtual void GPUResize(const unsigned char* source, uint32_t sourceWidth, uint32_t sourceHeight,
                         unsigned char* destination, uint32_t destinationWidth, uint32_t destinationHeight) = 0;

  // The serial queue of background cache rebuilds: jobs run one at a time, in the order
  // submitted, off the main thread. Once stopped, waiting jobs are dropped and new ones
  // refused (false).
  virtual bool SubmitCacheRebuild(std::function<void()> job) = 0;
  // Drops the waiting jobs and waits for the running one. Called at exit, before the
  // imaging stores go; the queue takes no jobs afterwards.
  virtual void StopCacheRebuildQueue() = 0;
  // Waits until every job submitted so far has run (for tests).
  virtual void WaitForCacheRebuilds() = 0;
};

// The largest bitmap: 1 GiB of pixels.
inline constexpr uint64_t kMaxBitmapBytes = uint64_t(1) << 30;

// Installs the drawing backend (at start-up, before other threads start; tests may put
// one in front for a while) and answers the one it replaced.
std::shared_ptr<DrawingBackend> InstallDrawingBackend(std::shared_ptr<DrawingBackend> backend);
// The installed one; a logic error when none is installed.
DrawingBackend& GetDrawingBackend();
bool HasDrawingBackend();

// The current graphics context of the main thread: a graphics port for items that draw
// themselves, and the platform's own context (a cairo_t* here) for DrawingBackend.
IGraphicsPort* CurrentGraphicsPort();
void* CurrentNativeContext();
// Sets both for its lifetime and puts the previous ones back after.
class CurrentGraphicsPortScope {
 public:
  CurrentGraphicsPortScope(IGraphicsPort* port, void* nativeContext);
  ~CurrentGraphicsPortScope();
  CurrentGraphicsPortScope(const CurrentGraphicsPortScope&) = delete;
  CurrentGraphicsPortScope& operator=(const CurrentGraphicsPortScope&) = delete;

 private:
  IGraphicsPort* fPreviousPort;
  void* fPreviousContext;
};

}  // namespace CoreUI

// The process's GPU resizer, as the drawing backend provides it.
class MetalBilinearResizer {
 public:
  static MetalBilinearResizer& Shared();
  bool IsAvailable() const;
  // Both buffers top-down, rows of width x 4 bytes.
  void Resize(const unsigned char* source, uint32_t sourceWidth, uint32_t sourceHeight, unsigned char* destination,
              uint32_t destinationWidth, uint32_t destinationHeight) const;
};
