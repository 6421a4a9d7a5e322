/*
 * Checks the cairo drawing backend against real image surfaces and real threads. The drawing test
 * writes straight-alpha rows into a bitmap, publishes it, draws it through the current graphics
 * port and reads the result back with PixelOf, which undoes cairo's premultiplication. The queue
 * tests share flags and containers with jobs on another thread, so they wait for those jobs, or
 * stop them, before reading plain data or letting it go out of scope.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "CairoDrawing.h"

namespace {

// Straight-alpha RGBA of a pixel of an ARGB32 surface.
std::vector<int> PixelOf(cairo_surface_t* surface, int x, int y) {
  // Cairo may hold drawing back, so the pixels can be read directly only after a flush.
  cairo_surface_flush(surface);
  const uint32_t p = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                                       y * cairo_image_surface_get_stride(surface))[x];
  const int a = int(p >> 24);
  // ARGB32 stores colour multiplied by alpha. Divide it out again, adding half of alpha to round:
  // stored red 128 at alpha 128 gives (32640 + 64) / 128 = 255. Alpha 0 has no colour to recover
  // and would divide by zero, so it gives 0.
  const auto un = [a](int v) { return a ? (v * 255 + a / 2) / a : 0; };
  return {un(int(p >> 16) & 255), un(int(p >> 8) & 255), un(int(p) & 255), a};
}

}  // namespace

TEST(CairoDrawing, BitmapSizesAreCheckedBeforeAllocation) {
  auto drawing = Platform::NewCairoDrawingBackend();
  EXPECT_THROW(drawing->NewBitmap(0, 10), std::length_error);
  EXPECT_THROW(drawing->NewBitmap(10, 0), std::length_error);
  EXPECT_THROW(drawing->NewBitmap(70000, 70000), std::length_error);  // 19.6 GB, above 32 bits too
  EXPECT_THROW(drawing->NewBitmap(0xFFFFFFFFu, 2), std::length_error);
  const auto bitmap = drawing->NewBitmap(3, 2);
  EXPECT_EQ(bitmap->RowBytes(), 12);
  // Rows lie bottom up in memory: the upper of the two picture rows starts one row, 12 bytes, into
  // the data.
  EXPECT_EQ(bitmap->PictureRow(0), bitmap->Data() + 12);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(bitmap->Data()[i], 0);
}

TEST(CairoDrawing, PublishedBitmapsDrawUprightAndBlendOver) {
  auto drawing = Platform::NewCairoDrawingBackend();
  const auto bitmap = drawing->NewBitmap(2, 2);
  const unsigned char top[8] = {255, 0, 0, 255, 255, 0, 0, 128};  // opaque red, half red
  const unsigned char bottom[8] = {0, 0, 255, 255, 0, 0, 255, 0};  // opaque blue, clear
  std::memcpy(bitmap->PictureRow(0), top, 8);
  std::memcpy(bitmap->PictureRow(1), bottom, 8);

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  {
    CoreUI::CurrentGraphicsPortScope current(nullptr, cr);
    drawing->DrawBitmap(*bitmap, Rect2(1, 1, 3, 3));  // not yet published: transparent
    EXPECT_EQ(PixelOf(surface, 1, 1), (std::vector<int>{255, 255, 255, 255}));
    bitmap->Publish();
    drawing->DrawBitmap(*bitmap, Rect2(1, 1, 3, 3));
  }
  EXPECT_EQ(CoreUI::CurrentNativeContext(), nullptr);
  EXPECT_EQ(PixelOf(surface, 1, 1), (std::vector<int>{255, 0, 0, 255}));
  const auto half = PixelOf(surface, 2, 1);
  EXPECT_EQ(half[0], 255);
  // Half red over white keeps 1 - 128/255 of the white's green, about 127, give or take rounding.
  EXPECT_NEAR(half[1], 127, 1);
  EXPECT_EQ(PixelOf(surface, 1, 2), (std::vector<int>{0, 0, 255, 255}));
  EXPECT_EQ(PixelOf(surface, 2, 2), (std::vector<int>{255, 255, 255, 255}));
  EXPECT_EQ(PixelOf(surface, 0, 0), (std::vector<int>{255, 255, 255, 255}));
  cairo_destroy(cr);
  cairo_surface_destroy(surface);

  // Twelve spinner frames, one image each; none beyond.
  EXPECT_TRUE(drawing->SpinnerFrame(1));
  EXPECT_EQ(drawing->SpinnerFrame(12), drawing->SpinnerFrame(12));
  EXPECT_NE(drawing->SpinnerFrame(12), drawing->SpinnerFrame(11));
  EXPECT_FALSE(drawing->SpinnerFrame(0));
  EXPECT_FALSE(drawing->SpinnerFrame(13));
  EXPECT_TRUE(drawing->GPUResizerAvailable());
}

TEST(CairoDrawing, RebuildQueueRunsJobsInOrderOffTheCallingThread) {
  auto drawing = Platform::NewCairoDrawingBackend();
  std::vector<int> order;
  // Written by the jobs and read here, hence atomic; order can be a plain vector because it is
  // read only after the wait.
  std::atomic<bool> sameThread{false};
  const auto caller = std::this_thread::get_id();
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(drawing->SubmitCacheRebuild([&, i] {
      order.push_back(i);
      if (std::this_thread::get_id() == caller) sameThread = true;
    }));
  drawing->WaitForCacheRebuilds();
  std::vector<int> expected(20);
  for (int i = 0; i < 20; ++i) expected[i] = i;
  EXPECT_EQ(order, expected);
  EXPECT_FALSE(sameThread);
}

TEST(CairoDrawing, StoppingTheQueueDropsWaitingJobsAndWaitsForTheRunningOne) {
  auto drawing = Platform::NewCairoDrawingBackend();
  std::atomic<bool> started{false}, release{false}, finished{false}, waitingRan{false};
  ASSERT_TRUE(drawing->SubmitCacheRebuild([&] {
    started = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    finished = true;
  }));
  while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  auto held = std::make_shared<int>(0);  // what a waiting job holds (an item, an image)
  ASSERT_TRUE(drawing->SubmitCacheRebuild([&waitingRan, held] { waitingRan = true; }));
  std::weak_ptr<int> heldByJob = held;
  // The copy in the queued job is now the last owner, so the weak pointer expires when the queue
  // destroys that job.
  held.reset();

  // Stopping blocks until the running job ends, and that job waits for release, so the stop needs
  // a thread of its own.
  std::thread stopper([&] { drawing->StopCacheRebuildQueue(); });
  // Bounded, so that a queue that keeps its waiting jobs fails the test instead of hanging it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!heldByJob.expired() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(heldByJob.expired());  // dropped while the running job still runs
  EXPECT_FALSE(finished);
  release = true;
  stopper.join();
  EXPECT_TRUE(finished);
  EXPECT_FALSE(waitingRan);
  EXPECT_FALSE(drawing->SubmitCacheRebuild([] {}));
  drawing->WaitForCacheRebuilds();  // returns at once
}
