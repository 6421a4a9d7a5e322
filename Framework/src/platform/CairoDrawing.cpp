/*
 * Draws bitmaps, rectangles, text and spinner frames with cairo and runs cache rebuilds on a
 * worker thread. A bitmap keeps two buffers of equal size: straight-alpha pixels with rows
 * bottom-up, which callers fill, and premultiplied pixels with rows top-down, which its cairo
 * surface shows. Changes to the first become visible only after a publish call has converted them.
 * Drawing calls fetch the current context and do nothing when there is none. Rebuild jobs go
 * through a serial queue that posts their exceptions as error messages, and queues that have
 * started a worker are stopped at process exit.
 */
#include "CairoDrawing.h"

#include <cairo.h>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>

#include "CairoGraphicsPort.h"
#include "ErrorMessages.h"
#include "Formatting.h"
#include "MetalBilinearResizer.h"
#include "RowBands.h"

namespace Platform {
namespace {

constexpr unsigned kSpinnerFrames = 12;
constexpr uint32_t kSpinnerSize = 16;

class CairoBitmap : public CoreUI::Bitmap {
 public:
  // Throws std::length_error for an empty or too large size and std::bad_alloc when memory runs
  // out. With cleared false both buffers hold undefined bytes, so the caller has to fill and
  // publish the whole bitmap before drawing it. A 1000 x 500 bitmap takes 2,000,000 bytes in each
  // buffer.
  static std::shared_ptr<CairoBitmap> Make(uint32_t width, uint32_t height, bool cleared = true) {
    if (width == 0 || height == 0)
      throw std::length_error(Formatting::StringPrintf("Cannot make a bitmap of %u x %u pixels", width, height).Units());
    // Widened before multiplying: in 32 bits 65536 x 65536 x 4 would wrap to 0 and pass the size
    // check.
    const uint64_t bytes = uint64_t(width) * height * 4;
    if (bytes > CoreUI::kMaxBitmapBytes)
      throw std::length_error(
          Formatting::StringPrintf("A bitmap of %u x %u pixels is too large", width, height).Units());
    // Cleared memory comes from calloc: transparent in both layouts, published already.
    unsigned char* data = static_cast<unsigned char*>(cleared ? std::calloc(bytes, 1) : std::malloc(bytes));
    unsigned char* pixels = static_cast<unsigned char*>(cleared ? std::calloc(bytes, 1) : std::malloc(bytes));
    if (!data || !pixels) {
      // Freeing null does nothing, so this covers the failure of either allocation.
      std::free(data);
      std::free(pixels);
      throw std::bad_alloc();
    }
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, int(width), int(height), int(width) * 4);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      // The status is read first because the surface must not be used once destroyed.
      const cairo_status_t status = cairo_surface_status(surface);
      cairo_surface_destroy(surface);
      std::free(data);
      std::free(pixels);
      ThrowOnCairoError(status);
    }
    return std::shared_ptr<CairoBitmap>(new CairoBitmap(width, height, data, pixels, surface, bytes));
  }

  ~CairoBitmap() override {
    // The surface only borrows the pixel buffer, so it is released before that buffer is freed.
    cairo_surface_destroy(fSurface);
    std::free(fPixels);
    std::free(Data());
  }

  void Publish() override { PublishRect(0, 0, Width(), Height()); }

  // The rectangle is half-open, in picture coordinates counted from the top. It is clamped to the
  // bitmap: in a 100 x 100 bitmap, (90, 90, 200, 200) converts columns and rows 90 to 99.
  void PublishRect(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) override {
    x1 = std::min(x1, Width());
    y1 = std::min(y1, Height());
    if (x0 >= x1 || y0 >= y1) return;
    // cairo requires a flush before its pixels are written directly and a dirty mark afterwards;
    // without the mark it may go on drawing from a cached older copy.
    cairo_surface_flush(fSurface);
    // A row reads and writes only its own memory, so the bands do not depend on one another.
    ForRowBands(y0, y1, 64, [&](int64_t b0, int64_t b1) {
      for (int64_t y = b0; y < b1; ++y) PremultiplyRow(uint32_t(y), x0, x1);
    });
    cairo_surface_mark_dirty_rectangle(fSurface, int(x0), int(y0), int(x1 - x0), int(y1 - y0));
  }

  // Reuses both buffers for another shape that fits the size allocated at creation: a 100 x 100
  // bitmap (40,000 bytes) can become 200 x 50 but not 101 x 100. On false the bitmap is unchanged.
  // After a change of shape the old bytes no longer form a picture, so it must be filled and
  // published again.
  bool ReshapeToFill(uint32_t width, uint32_t height) override {
    if (width == Width() && height == Height()) return true;
    if (width == 0 || height == 0 || uint64_t(width) * height * 4 > fBytes) return false;
    // The new surface is made before the old one is given up, so a failure leaves the bitmap
    // usable.
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(fPixels, CAIRO_FORMAT_ARGB32, int(width), int(height), int(width) * 4);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      return false;
    }
    // Whatever still refers to the old surface takes its copy of the pixels now.
    cairo_surface_flush(fSurface);
    cairo_surface_finish(fSurface);
    cairo_surface_destroy(fSurface);
    fSurface = surface;
    SetShape(width, height);
    return true;
  }

  cairo_surface_t* Surface() const { return fSurface; }

 private:
  // Row y (from the top), x0 <= x < x1, into the surface's premultiplied pixels.
  void PremultiplyRow(uint32_t y, uint32_t x0, uint32_t x1) {
    // Picture row 0 is the last row in memory: with height 10, y = 0 reads memory row 9.
    const unsigned char* in = Data() + int64_t(Height() - 1 - y) * RowBytes() + int64_t(x0) * 4;
    uint32_t* out = reinterpret_cast<uint32_t*>(fPixels + int64_t(y) * RowBytes()) + x0;
    const uint32_t n = x1 - x0;
    // An opaque row only swaps red and blue (as little-endian words).
    uint32_t alphas = 0xFF;
    // The AND stays 0xFF only if each alpha in the row is 255.
    for (uint32_t i = 0; i < n; ++i) alphas &= in[4 * i + 3];
    if (alphas == 0xFF) {
      for (uint32_t i = 0; i < n; ++i) {
        uint32_t p;
        std::memcpy(&p, in + 4 * i, 4);
        // Bytes 11 22 33 FF (hex) load as 0xFF332211 and are stored as 0xFF112233.
        out[i] = (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
      }
      return;
    }
    for (uint32_t i = 0; i < n; ++i, in += 4) {
      const uint32_t a = in[3];
      // Adding 127 rounds to the nearest value: c = 200 with a = 128 gives 100. A component of 255
      // gives exactly a, so none exceeds its alpha, as premultiplied pixels require.
      const auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
      out[i] = (a << 24) | (pre(in[0]) << 16) | (pre(in[1]) << 8) | pre(in[2]);
    }
  }

  CairoBitmap(uint32_t width, uint32_t height, unsigned char* data, unsigned char* pixels, cairo_surface_t* surface,
              uint64_t bytes)
      : Bitmap(width, height, data), fPixels(pixels), fSurface(surface), fBytes(bytes) {}

  unsigned char* fPixels;  // premultiplied, as the surface shows them
  cairo_surface_t* fSurface;
  uint64_t fBytes;  // of each buffer
};

cairo_t* Context() { return static_cast<cairo_t*>(CoreUI::CurrentNativeContext()); }

void SetColor(cairo_t* cr, const CoreUI::DrawColor& color) {
  cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
}

class SerialQueue;
void StopAtExit(SerialQueue* queue, bool add);

// One worker thread taking jobs in order, started by the first job. Every queue with a
// worker is stopped by an exit handler registered when the first worker starts, so that
// it stops before the imaging stores made before it are destroyed.
class SerialQueue {
 public:
  // Stop joins the worker first; leaving the exit set then keeps the exit handler from calling a
  // destroyed queue.
  ~SerialQueue() {
    Stop();
    StopAtExit(this, false);
  }

  // Answers false once the queue is stopped, and the job is then not run. The worker is started
  // under the lock, so concurrent first calls cannot start two.
  bool Submit(std::function<void()> job) {
    std::lock_guard<std::mutex> guard(fLock);
    if (fStopped) return false;
    if (!fWorker.joinable()) {
      StopAtExit(this, true);
      fWorker = std::thread([this] { Run(); });
    }
    fJobs.push_back(std::move(job));
    fWake.notify_all();
    return true;
  }

  // Waiting jobs are discarded, while a running one finishes before the join returns. The jobs are
  // swapped out and destroyed after the lock is released, because their destructors may call back
  // into this queue and the mutex is not recursive.
  void Stop() {
    std::deque<std::function<void()>> dropped;
    {
      std::lock_guard<std::mutex> guard(fLock);
      fStopped = true;
      dropped.swap(fJobs);
      fWake.notify_all();
    }
    dropped.clear();  // what the waiting jobs hold goes now, on this thread
    // A thread cannot join itself, so a Stop called from inside a job skips the join and the loop
    // ends after that job.
    if (fWorker.joinable() && fWorker.get_id() != std::this_thread::get_id()) fWorker.join();
  }

  // A running job has already left fJobs, hence the second condition. Must not be called from a
  // job of this queue: it would wait for its own end.
  void WaitUntilIdle() {
    std::unique_lock<std::mutex> held(fLock);
    fIdle.wait(held, [this] { return fJobs.empty() && !fRunning; });
  }

 private:
  void Run() {
    // Linux refuses thread names longer than 15 characters, so the label is cut to
    // "com.varmolt.cac".
    pthread_setname_np(pthread_self(), std::string(kCacheRebuildQueueLabel).substr(0, 15).c_str());
    std::unique_lock<std::mutex> held(fLock);
    for (;;) {
      fWake.wait(held, [this] { return fStopped || !fJobs.empty(); });
      if (fJobs.empty()) break;  // stopped
      std::function<void()> job = std::move(fJobs.front());
      fJobs.pop_front();
      // Set before the lock is released, so that a waiter cannot take the emptied queue for an
      // idle one while the job runs.
      fRunning = true;
      held.unlock();
      // An exception leaving the thread's function would terminate the process.
      try {
        job();
      } catch (const std::exception& e) {
        ErrorMessages::Pending::PostException(e);
      } catch (...) {
        ErrorMessages::Pending::PostUnknownException();
      }
      job = nullptr;  // its references go before the queue counts as idle
      held.lock();
      fRunning = false;
      if (fJobs.empty()) fIdle.notify_all();
    }
    fRunning = false;
    fIdle.notify_all();
  }

  std::mutex fLock;
  std::condition_variable fWake, fIdle;
  std::deque<std::function<void()>> fJobs;
  std::thread fWorker;
  bool fRunning = false;
  bool fStopped = false;
};

std::mutex gExitLock;
std::set<SerialQueue*>* gExitQueues = nullptr;  // lives to the process's end

void StopAtExit(SerialQueue* queue, bool add) {
  std::lock_guard<std::mutex> guard(gExitLock);
  if (!gExitQueues) {
    // No worker has been started yet, so there is nothing to remove and no handler to register.
    if (!add) return;
    gExitQueues = new std::set<SerialQueue*>;
    std::atexit([] {
      std::set<SerialQueue*> queues;
      {
        std::lock_guard<std::mutex> held(gExitLock);
        queues.swap(*gExitQueues);
      }
      // Stopped outside gExitLock: Submit takes the queue's lock and then gExitLock, so calling
      // Stop with gExitLock held would take them in reverse and could deadlock.
      for (SerialQueue* q : queues) q->Stop();
    });
  }
  if (add)
    gExitQueues->insert(queue);
  else
    gExitQueues->erase(queue);
}

// Draws the spokes on a scratch surface, then converts them to the straight-alpha layout of a
// bitmap and publishes it, so the frame is ready to draw.
std::shared_ptr<CoreUI::Bitmap> DrawSpinnerFrame(unsigned n) {
  auto bitmap = CairoBitmap::Make(kSpinnerSize, kSpinnerSize);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSpinnerSize, kSpinnerSize);
  cairo_t* cr = cairo_create(surface);
  const double c = kSpinnerSize / 2.0;
  cairo_set_line_width(cr, 1.6);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (unsigned k = 0; k < kSpinnerFrames; ++k) {
    // The bright spoke is at the top in frame 12 and moves clockwise as n falls.
    const unsigned age = (k + n) % kSpinnerFrames;
    const double angle = 2 * M_PI * k / kSpinnerFrames;
    // y grows downwards, so the minus sign puts spoke 0 at the top; spoke 3 points right.
    const double sx = std::sin(angle), cy = -std::cos(angle);
    // Opacity falls with age from 1.0 at age 0 to about 0.27 at age 11. In frame 12 spoke 0 has
    // age 0; in frame 11 it is spoke 1.
    cairo_set_source_rgba(cr, 0.25, 0.25, 0.25, 1.0 - 0.8 * age / kSpinnerFrames);
    cairo_move_to(cr, c + sx * 3.5, c + cy * 3.5);
    cairo_line_to(cr, c + sx * 7, c + cy * 7);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  // Back to straight alpha, rows bottom-up.
  const unsigned char* src = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (uint32_t y = 0; y < kSpinnerSize; ++y) {
    const uint32_t* in = reinterpret_cast<const uint32_t*>(src + int64_t(y) * stride);
    unsigned char* out = bitmap->PictureRow(y);
    for (uint32_t x = 0; x < kSpinnerSize; ++x, out += 4) {
      const uint32_t p = in[x], a = p >> 24;
      // Undoes the premultiplication with rounding and gives 0 for a transparent pixel instead of
      // dividing by zero. Precision is lost at partial alpha: 100 at alpha 128 comes back as 199,
      // though 200 also premultiplies to 100.
      const auto un = [a](uint32_t v) { return a ? (v * 255 + a / 2) / a : 0; };
      out[0] = un((p >> 16) & 255), out[1] = un((p >> 8) & 255), out[2] = un(p & 255), out[3] = a;
    }
  }
  cairo_surface_destroy(surface);
  bitmap->Publish();
  return bitmap;
}

class CairoDrawingBackend : public CoreUI::DrawingBackend {
 public:
  std::shared_ptr<CoreUI::Bitmap> NewBitmap(uint32_t width, uint32_t height) override {
    return CairoBitmap::Make(width, height);
  }
  // The contents start undefined; see Make.
  std::shared_ptr<CoreUI::Bitmap> NewBitmapToFill(uint32_t width, uint32_t height) override {
    return CairoBitmap::Make(width, height, false);
  }

  void DrawBitmap(const CoreUI::Bitmap& bitmap, const Rect2& r) override { Draw(bitmap, r, nullptr); }
  void DrawBitmapClipped(const CoreUI::Bitmap& bitmap, const Rect2& r, const Rect2& clip) override {
    Draw(bitmap, r, &clip);
  }

  void Draw(const CoreUI::Bitmap& bitmap, const Rect2& r, const Rect2* clip) {
    cairo_t* cr = Context();
    const double w = r.x1 - r.x0, h = r.y1 - r.y0;
    // A zero scale would make the matrix singular and put the context into a lasting error state,
    // so empty and non-finite rectangles are turned away first.
    if (!cr || !(w != 0) || !(h != 0) || !std::isfinite(w) || !std::isfinite(h)) return;
    // The cast is unchecked: the bitmap must come from this backend.
    const auto& b = static_cast<const CairoBitmap&>(bitmap);
    cairo_save(cr);
    if (clip) {
      // Clipped before the translation and scaling below, so the clip is in the caller's
      // coordinates, like r.
      cairo_rectangle(cr, clip->x0, clip->y0, clip->x1 - clip->x0, clip->y1 - clip->y0);
      cairo_clip(cr);
    }
    cairo_translate(cr, r.x0, r.y0);
    // From here one unit is one bitmap pixel: 200 x 100 pixels shown in a 100 x 50 rectangle scale
    // by 0.5.
    cairo_scale(cr, w / b.Width(), h / b.Height());
    cairo_set_source_surface(cr, b.Surface(), 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    // 1:1 on whole device pixels there is nothing to resample.
    cairo_matrix_t device;
    cairo_get_matrix(cr, &device);
    const bool identity = device.xx == 1 && device.yy == 1 && device.xy == 0 && device.yx == 0 &&
                          device.x0 == std::floor(device.x0) && device.y0 == std::floor(device.y0);
    cairo_pattern_set_filter(pattern, identity ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    // Without padding, bilinear samples at the border would mix in transparent pixels and fade the
    // edges.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_rectangle(cr, 0, 0, b.Width(), b.Height());
    cairo_fill(cr);
    cairo_restore(cr);
  }

  void FillRect(const Rect2& r, const CoreUI::DrawColor& color) override {
    cairo_t* cr = Context();
    if (!cr) return;
    cairo_save(cr);
    SetColor(cr, color);
    cairo_rectangle(cr, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
    cairo_fill(cr);
    cairo_restore(cr);
  }

  void StrokeRect(const Rect2& r, const CoreUI::DrawColor& color, bool antialias) override {
    cairo_t* cr = Context();
    if (!cr) return;
    cairo_save(cr);
    cairo_set_antialias(cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    SetColor(cr, color);
    // The line is centred on the rectangle's edges, half a unit to either side, so whole
    // coordinates in an unscaled context straddle two pixel rows.
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
    cairo_stroke(cr);
    cairo_restore(cr);
  }

  void DrawText(const Vector2& at, const UTF8String& text) override {
    cairo_t* cr = Context();
    if (!cr || text.empty()) return;
    cairo_save(cr);
    CairoSelectFontByPSName(cr, UTF8String("Helvetica"));
    cairo_set_font_size(cr, 12);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    // cairo places text by its baseline; adding the ascent makes the given point the top of the
    // line.
    cairo_move_to(cr, at.x, at.y + font.ascent);
    cairo_show_text(cr, text.c_str());
    cairo_restore(cr);
  }

  void SaveGraphicsState() override {
    if (cairo_t* cr = Context()) cairo_save(cr);
  }
  void RestoreGraphicsState() override {
    if (cairo_t* cr = Context()) cairo_restore(cr);
  }

  // Frames are numbered 1 to 12; other numbers give null. A frame is drawn on first request under
  // the lock and then shared by later callers, who must not alter it.
  std::shared_ptr<CoreUI::Bitmap> SpinnerFrame(unsigned n) override {
    if (n < 1 || n > kSpinnerFrames) return nullptr;
    std::lock_guard<std::mutex> guard(fSpinnerLock);
    if (!fSpinner[n - 1]) fSpinner[n - 1] = DrawSpinnerFrame(n);
    return fSpinner[n - 1];
  }

  bool GPUResizerAvailable() override { return MetalBilinearResizer::Shared().IsAvailable(); }
  // The bitmaps' memory rows run bottom-up and the resizer's top-down: both are handed
  // over as their last rows with negative row bytes, so the result equals the CPU
  // resize's exactly.
  void GPUResize(const unsigned char* source, uint32_t sw, uint32_t sh, unsigned char* destination, uint32_t dw,
                 uint32_t dh) override {
    const int64_t sourceRow = int64_t(sw) * 4, destinationRow = int64_t(dw) * 4;
    // With 50 x 100 pixels a row is 200 bytes, so the source starts at byte 19,800 and steps back
    // 200 per row. Heights must not be zero.
    MetalBilinearResizer::Shared().Resize(source + (int64_t(sh) - 1) * sourceRow, -sourceRow, sw, sh,
                                          destination + (int64_t(dh) - 1) * destinationRow, -destinationRow, dw, dh);
  }

  bool SubmitCacheRebuild(std::function<void()> job) override { return fQueue.Submit(std::move(job)); }
  void StopCacheRebuildQueue() override { fQueue.Stop(); }
  void WaitForCacheRebuilds() override { fQueue.WaitUntilIdle(); }

 private:
  std::mutex fSpinnerLock;
  std::shared_ptr<CoreUI::Bitmap> fSpinner[kSpinnerFrames];
  // Declared last and so destroyed first: its worker has ended before the other members go.
  SerialQueue fQueue;
};

}  // namespace

// Each call makes a separate backend with its own spinner frames and rebuild queue.
std::shared_ptr<CoreUI::DrawingBackend> NewCairoDrawingBackend() { return std::make_shared<CairoDrawingBackend>(); }

}  // namespace Platform
