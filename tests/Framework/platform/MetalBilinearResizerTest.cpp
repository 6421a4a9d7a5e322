/*
 * Checks an image resizer against two references: the CPU resize, whose bytes it must match
 * exactly, and ImageMagick, which it must match within a tolerance. Picture makes the input and
 * Cpu the expected output, both with four bytes a pixel and no padding between rows. A resizer
 * keeps its buffers and the list of its last dispatches from call to call, so the tests that count
 * them depend on the order and sizes of the calls. Areas to rescale are given in source pixels and
 * mapped to destination pixels, and the CPU reference takes them already mapped.
 */
#include "MetalBilinearResizer.h"

#include "CairoDrawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ShellCommand.h"
#include "SpecialDecimation.h"

namespace {

typedef Platform::MetalBilinearResizer Resizer;

// A smooth picture (at most about 3 levels a pixel in every channel): enlarging, the CPU
// resize weighs by overlap, which equals nearest-pixel sampling at 2x, so only smooth
// pictures agree with true bilinear interpolation within 2 levels.
std::vector<unsigned char> Picture(uint32_t w, uint32_t h, unsigned seed = 0) {
  std::vector<unsigned char> p(size_t(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      unsigned char* q = &p[(size_t(y) * w + x) * 4];
      // The divisor is at least 1, so a picture one pixel wide or high does not divide by zero.
      // Otherwise the ramp runs from 0 in the first column to 255 in the last.
      q[0] = (unsigned char)(255.0 * x / std::max(w - 1, 1u));
      q[1] = (unsigned char)(255.0 * y / std::max(h - 1, 1u));
      // The waves stay within a byte: 127.5 plus or minus 127.5 gives 0 to 255, and 200 plus or
      // minus 55 gives 145 to 255. The seed shifts these two channels and leaves the ramps alone.
      q[2] = (unsigned char)(127.5 + 127.5 * std::sin(0.014 * (x + seed) + 0.011 * y));
      q[3] = (unsigned char)(200 + 55 * std::cos(0.02 * x - 0.015 * (y + seed)));
    }
  return p;
}

// The expected bytes, resized in one call with the rows top-down. The destination comes first in
// the argument list, and both strides are in bytes, four for a pixel.
std::vector<unsigned char> Cpu(const std::vector<unsigned char>& src, uint32_t sw, uint32_t sh, uint32_t dw,
                               uint32_t dh) {
  std::vector<unsigned char> out(size_t(dw) * dh * 4);
  SpecialDecimation::Bilinear8888Resize(out.data(), int64_t(dw) * 4, dw, dh, src.data(), int64_t(sw) * 4, sw, sh);
  return out;
}

TEST(MetalBilinearResizer, EqualsTheCpuResizeByteForByte) {
  Resizer resizer;
  // The list mixes shrinking, enlarging, an unchanged size, a single-pixel result and pairs where
  // one axis grows while the other shrinks, such as 128x96 to 96x128.
  const uint32_t sizes[20][4] = {{2, 2, 1, 1},       {2, 2, 5, 7},      {3, 9, 2, 4},     {16, 16, 16, 16},
                                 {17, 13, 40, 29},   {100, 50, 40, 20}, {40, 20, 100, 50}, {63, 65, 31, 33},
                                 {64, 64, 128, 128}, {255, 3, 17, 9},   {7, 255, 3, 100}, {128, 96, 96, 128},
                                 {33, 33, 65, 65},   {101, 77, 51, 39}, {200, 100, 80, 40}, {300, 100, 150, 50},
                                 {5, 5, 250, 250},   {250, 250, 5, 5},  {99, 1001, 50, 500}, {640, 480, 1024, 768}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(testing::Message() << s[0] << "x" << s[1] << " -> " << s[2] << "x" << s[3]);
    const auto src = Picture(s[0], s[1]);
    // Filled with 1, so a byte that is never written differs wherever the CPU result is not 1.
    std::vector<unsigned char> gpu(size_t(s[2]) * s[3] * 4, 1);
    resizer.Resize(src.data(), s[0], s[1], gpu.data(), s[2], s[3]);
    EXPECT_EQ(gpu, Cpu(src, s[0], s[1], s[2], s[3]));
    // A whole-image resize is one dispatch with one thread for each destination pixel, so the
    // thread counts equal the destination size.
    ASSERT_EQ(resizer.LastDispatches().size(), 1u);
    EXPECT_EQ(resizer.LastDispatches()[0].kernel, "bilinearResize");
    EXPECT_EQ(resizer.LastDispatches()[0].threadsWide, s[2]);
    EXPECT_EQ(resizer.LastDispatches()[0].threadsHigh, s[3]);
  }
}

// The drawing backend hands over bitmaps whose memory rows run bottom-up; its result
// must be the CPU resize of the pictures, as the layers' CPU path computes it.
TEST(MetalBilinearResizer, BackendResizeOfBottomUpBitmapsEqualsTheCpuPath) {
  auto drawing = Platform::NewCairoDrawingBackend();
  ASSERT_TRUE(drawing->GPUResizerAvailable());
  const uint32_t sw = 37, sh = 23, dw = 16, dh = 41;
  const auto src = Picture(sw, sh, 5);
  std::vector<unsigned char> gpu(size_t(dw) * dh * 4), cpu(gpu.size());
  drawing->GPUResize(src.data(), sw, sh, gpu.data(), dw, dh);
  // Starting at the last row in memory with a negative stride makes the CPU resize take that row
  // as the top of the picture. For the destination this is byte 40 * 16 * 4 = 2560. The backend
  // gets the plain start of each buffer and has to account for the row order itself.
  SpecialDecimation::Bilinear8888Resize(cpu.data() + size_t(dh - 1) * dw * 4, -int64_t(dw) * 4, dw, dh,
                                        src.data() + size_t(sh - 1) * sw * 4, -int64_t(sw) * 4, sw, sh);
  EXPECT_EQ(gpu, cpu);
}

TEST(MetalBilinearResizer, BuffersGrowToExactlyWhatIsAskedAndAreReused) {
  Resizer resizer;
  std::vector<std::string> log;
  resizer.SetLogSink([&](const std::string& m) { log.push_back(m); });
  std::vector<unsigned char> dst(80 * 40 * 4);
  resizer.Resize(Picture(200, 100).data(), 200, 100, dst.data(), 80, 40);
  // Four bytes a pixel: 200 * 100 * 4 = 80000 for the source and 80 * 40 * 4 = 12800 for the
  // destination.
  EXPECT_EQ(resizer.StagingBufferBytes(), 80000u);
  EXPECT_EQ(resizer.DestBufferBytes(), 12800u);
  // This picture needs 20000 and 3200 bytes, which fit in the buffers already there, so neither is
  // made again or shrunk. The source texture has to match the picture's size and is made anew.
  resizer.Resize(Picture(100, 50).data(), 100, 50, dst.data(), 40, 20);
  EXPECT_EQ(resizer.StagingBufferBytes(), 80000u);
  EXPECT_EQ(resizer.DestBufferBytes(), 12800u);
  EXPECT_EQ(resizer.StagingBuffersMade(), 1u);
  EXPECT_EQ(resizer.DestBuffersMade(), 1u);
  EXPECT_EQ(resizer.SourceTexturesMade(), 2u);
  EXPECT_EQ(resizer.SourceTextureWidth(), 100u);
  EXPECT_EQ(resizer.SourceTextureHeight(), 50u);
  // 300 * 100 * 4 = 120000 bytes exceed the 80000 at hand, so the staging buffer is replaced by
  // one of exactly the new size.
  resizer.Resize(Picture(300, 100).data(), 300, 100, dst.data(), 40, 20);
  EXPECT_EQ(resizer.StagingBufferBytes(), 120000u);
  EXPECT_EQ(resizer.StagingBuffersMade(), 2u);
  // One timing line per whole-image resize.
  ASSERT_EQ(log.size(), 3u);
  // rfind from position 0 can match only at the start, so this tests the line's prefix.
  EXPECT_EQ(log[0].rfind("MetalResize: setup=", 0), 0u);
  EXPECT_NE(log[0].find("ms  gpu="), std::string::npos);
  EXPECT_NE(log[0].find("ms  total="), std::string::npos);
}

// Both axes scale by 0.4 here, so {10, 5, 21, 8} becomes 4, 2, 8.4 and 3.2, and rounding outwards
// gives {4, 2, 9, 4}. That way a destination pixel the area touches only in part is still redrawn.
// The ends are exclusive, so an area with x0 equal to x1 is empty.
TEST(MetalBilinearResizer, SourceRectanglesMapToDestinationRectangles) {
  struct Case {
    Resizer::Rect source, expected;
  } cases[] = {
      {{10, 5, 21, 8}, {4, 2, 9, 4}},      // floor of the origin, ceiling of the end
      {{0, 0, 100, 50}, {0, 0, 40, 20}},   // the whole image
      {{95, 45, 130, 70}, {38, 18, 40, 20}},  // cut at the destination's edges
      {{100, 0, 120, 10}, {40, 0, 40, 4}},    // at the right edge: empty
      {{150, 0, 160, 10}, {40, 0, 40, 4}},    // beyond it: empty
  };
  for (const Case& c : cases)
    EXPECT_EQ(Resizer::MapSourceRect(c.source, 100, 50, 40, 20), c.expected)
        << c.source.x0 << "," << c.source.y0 << "," << c.source.x1 << "," << c.source.y1;
}

TEST(MetalBilinearResizer, SubRectanglesRescaleOnlyTheirAreas) {
  Resizer resizer;
  std::vector<std::string> log;
  resizer.SetLogSink([&](const std::string& m) { log.push_back(m); });
  const auto src = Picture(100, 50);
  // The fill of 7 marks the pixels outside the areas, which must come back unchanged.
  const std::vector<unsigned char> before(40 * 20 * 4, 7);
  std::vector<unsigned char> dst = before;
  resizer.Resize(src.data(), 100, 50, dst.data(), 40, 20, {{10, 5, 21, 8}, {100, 0, 120, 10}, {95, 45, 130, 70}});
  ASSERT_EQ(resizer.LastDispatches().size(), 2u);  // the empty one is skipped
  EXPECT_EQ(resizer.LastDispatches()[0].kernel, "bilinearResizeSubRect");
  EXPECT_EQ(resizer.LastDispatches()[0].rect, (Resizer::Rect{4, 2, 9, 4}));
  // The threads cover just the mapped area: 9 - 4 = 5 wide and 4 - 2 = 2 high.
  EXPECT_EQ(resizer.LastDispatches()[0].threadsWide, 5u);
  EXPECT_EQ(resizer.LastDispatches()[0].threadsHigh, 2u);
  std::vector<unsigned char> expected = before;
  // The reference starts from the same fill and takes the two non-empty areas in destination
  // pixels. The strides are 40 * 4 = 160 and 100 * 4 = 400 bytes.
  SpecialDecimation::Bilinear8888ResizeOnlyDestinationSubRects(expected.data(), 160, 40, 20, src.data(), 400, 100, 50,
                                                               {{4, 2, 9, 4}, {38, 18, 40, 20}});
  EXPECT_EQ(dst, expected);
  // The timing line belongs to whole-image resizes; rescaling areas logs nothing.
  EXPECT_TRUE(log.empty());

  // An empty list does no work at all and leaves the destination and buffers alone.
  Resizer idle;
  idle.SetLogSink([&](const std::string& m) { log.push_back(m); });
  dst = before;
  // An empty list means that nothing changed. It is not the same as leaving the argument out,
  // which resizes the whole image.
  idle.Resize(src.data(), 100, 50, dst.data(), 40, 20, {});
  EXPECT_EQ(dst, before);
  EXPECT_TRUE(idle.LastDispatches().empty());
  EXPECT_EQ(idle.StagingBuffersMade() + idle.DestBuffersMade() + idle.SourceTexturesMade(), 0u);
  EXPECT_TRUE(log.empty());
}

// Tall destinations run in bands of rows on the pool: the bytes are those of one pass,
// for bottom-up rows and for areas that overlap and cross the bands' edges.
TEST(MetalBilinearResizer, BandsOfRowsGiveTheBytesOfOnePass) {
  Resizer resizer;
  // 907 is prime, so the rows cannot be split into several bands of equal height.
  const uint32_t sw = 333, sh = 517, dw = 701, dh = 907;
  const auto src = Picture(sw, sh, 3);
  std::vector<unsigned char> ours(size_t(dw) * dh * 4, 9), one(ours.size(), 9);
  const int64_t sr = int64_t(sw) * 4, dr = int64_t(dw) * 4;
  // Both pictures are handed over bottom-up: the pointer is at the last row in memory and the
  // stride is negative.
  resizer.Resize(src.data() + (sh - 1) * sr, -sr, sw, sh, ours.data() + (dh - 1) * dr, -dr, dw, dh);
  SpecialDecimation::Bilinear8888Resize(one.data() + (dh - 1) * dr, -dr, dw, dh, src.data() + (sh - 1) * sr, -sr, sw,
                                        sh);
  EXPECT_EQ(ours, one);

  // The first two areas overlap in x 150 to 200 and y 100 to 300, so pixels there are written
  // twice and must get the same bytes both times. The third one ends at the picture's last row.
  const std::vector<Resizer::Rect> rects = {{0, 3, 200, 400}, {150, 100, 333, 300}, {10, 450, 20, 517}};
  std::vector<unsigned char> part(ours.size(), 9), expected(ours.size(), 9);
  resizer.Resize(src.data(), sw, sh, part.data(), dw, dh, rects);
  SpecialDecimation::SubRects areas;
  for (const Resizer::Rect& r : rects) {
    // The expected areas come from the resizer's own mapping, so this compares the pixels and
    // leaves the rounding to the test of MapSourceRect.
    const Resizer::Rect d = Resizer::MapSourceRect(r, sw, sh, dw, dh);
    areas.push_back({int32_t(d.x0), int32_t(d.y0), int32_t(d.x1), int32_t(d.y1)});
  }
  SpecialDecimation::Bilinear8888ResizeOnlyDestinationSubRects(expected.data(), dr, dw, dh, src.data(), sr, sw, sh,
                                                               areas);
  EXPECT_EQ(part, expected);
}

// An unset or empty TMPDIR falls back to /tmp. The process id keeps test runs going on at the same
// time from sharing a file.
std::string ScratchPath(const char* name) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + std::to_string(getpid());
}

TEST(MetalBilinearResizer, AgreesWithImageMagickUpAndDown) {
  if (RunCommand("convert -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is not installed";
  const std::string in = ScratchPath("resize-in.rgba"), out = ScratchPath("resize-out.rgba");
  const uint32_t sw = 120, sh = 90;
  const auto src = Picture(sw, sh, 11);
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before convert reads it.
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(src.data()), std::streamsize(src.size()));
  const uint32_t targets[][2] = {{60, 45}, {80, 70}, {200, 150}, {240, 180}, {150, 100}};
  Resizer resizer;
  for (const auto& t : targets) {
    SCOPED_TRACE(testing::Message() << t[0] << "x" << t[1]);
    // Raw rgba data has no header, so the size and depth must come before the input name. The
    // exclamation mark forces the exact size; without it 80x70 would be fitted to the 4:3 shape of
    // the source.
    const std::string command = "convert -size " + std::to_string(sw) + "x" + std::to_string(sh) + " -depth 8 rgba:" +
                                in + " -interpolate bilinear -interpolative-resize " + std::to_string(t[0]) + "x" +
                                std::to_string(t[1]) + "! -depth 8 rgba:" + out;
    ASSERT_EQ(RunCommand(command), 0) << command;
    std::ifstream file(out, std::ios::binary);
    const std::vector<unsigned char> reference((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<unsigned char> ours(size_t(t[0]) * t[1] * 4);
    // The comparison below indexes both arrays by the same offset, so a short output file has to
    // stop the test here.
    ASSERT_EQ(reference.size(), ours.size());
    resizer.Resize(src.data(), sw, sh, ours.data(), t[0], t[1]);
    size_t close = 0;
    for (size_t p = 0; p < ours.size(); p += 4) {
      bool ok = true;
      // A pixel counts as close only if all four of its channels are within 2 levels.
      for (int k = 0; k < 4; ++k) ok = ok && std::abs(int(ours[p + k]) - int(reference[p + k])) <= 2;
      close += ok;
    }
    // The share is taken over pixels, not bytes: of the 60 * 45 = 2700 pixels of the first target,
    // at most 13 may be off.
    EXPECT_GE(double(close) / double(ours.size() / 4), 0.995);
  }
  std::remove(in.c_str());
  std::remove(out.c_str());
}

}  // namespace
