// Resampling tiled images and applying the 3 x 3 kernel filter in blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "MessageOf.h"
#include "PendingMessages.h"
#include "ThreadStuff.h"
#include "TiledImageFilters.h"
#include "TiledImageFixtures.h"
#include "TiledImageUtils.h"
#include "TestStuff.h"

using namespace TiledImageUtils;
using namespace TiledImageFixtures;

namespace {

// Random premultiplied pixels: each colour sample at most the pixel's alpha.
template <class T>
std::vector<T> RandomPremultiplied(std::size_t pixels, unsigned n, uint32_t seed, bool someTransparent = true) {
  // The fixed seed makes every run see the same samples. Alpha is the last sample of a pixel, and
  // about one pixel in eight is forced to alpha 0 on request. Colour is taken modulo alpha + 1,
  // which gives 0 .. alpha; alpha 0 gives modulus 1 and so colour 0.
  RandomTestData random(seed);
  std::vector<T> samples(pixels * n);
  for (std::size_t p = 0; p < pixels; ++p) {
    T alpha = T(random.RandomUint32());
    if (someTransparent && random.RandomUint32() % 8 == 0) alpha = 0;
    samples[p * n + n - 1] = alpha;
    for (unsigned s = 0; s + 1 < n; ++s) samples[p * n + s] = T(random.RandomUint32() % (uint32_t(alpha) + 1));
  }
  return samples;
}

template <class T>
std::vector<T> Pixels(const std::shared_ptr<ITiledImage>& image) {
  // The buffer is counted in samples of T while GetRect delivers the image's own format, so T must
  // be as wide as the image's samples. The last argument 0 asks for packed rows.
  std::vector<T> samples(std::size_t(image->GetPixelsWide()) * image->GetPixelsHigh() * image->GetSamplesPerPixel());
  GetRect(image, 0, 0, image->GetPixelsWide(), image->GetPixelsHigh(), samples.data(), 0);
  return samples;
}

template <class T>
std::shared_ptr<ITiledImage> MakeImage(Store& store, unsigned n, unsigned width, unsigned height,
                                       const std::vector<T>& samples) {
  // Store::Make takes bytes per sample, hence sizeof(T); MemoryImage takes bits per sample
  // instead.
  auto image = store.Make(sizeof(T), n, width, height);
  PutRect(image, 0, 0, width, height, samples.data(), 0);
  return image;
}

ITiledImage::Factory FactoryOf(Store& store) { return FactoryForSwappedTiledImageInBackingFile(store.file); }

}  // namespace

TEST(ResampleImage, HalvingAveragesSquaresAndTheSameSizeIsExact) {
  Store store;
  const auto samples = RandomPremultiplied<unsigned char>(16, 4, 1, false);
  const auto source = MakeImage(store, 4, 4, 4, samples);
  // Halving makes each output pixel cover exactly one 2 x 2 square of the source, so the expected
  // value needs no knowledge of the weights.
  const auto half = Pixels<unsigned char>(ResampleImage(FactoryOf(store), source, 2, 2, false));
  for (unsigned y = 0; y < 2; ++y)
    for (unsigned x = 0; x < 2; ++x)
      for (unsigned s = 0; s < 4; ++s) {
        const auto at = [&](unsigned xx, unsigned yy) { return unsigned(samples[(yy * 4 + xx) * 4 + s]); };
        // The integer division rounds down, and the result must do the same: samples 1, 2, 3 and 4
        // sum to 10 and give 2.
        const unsigned mean = (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) / 4;
        EXPECT_EQ(half[(y * 2 + x) * 4 + s], mean) << x << ", " << y << " sample " << s;
      }
  // A tall image is made in many bands of rows at once: each row in its place.
  for (unsigned n : {2u, 4u})
    for (unsigned height : {21u, 700u}) {
      // Random samples differ from row to row, so a band written at the wrong height shows up as a
      // mismatch. The sample count n also serves as the seed.
      const auto wide = RandomPremultiplied<unsigned short>(37 * height, n, n);
      const auto image = MakeImage(store, n, 37, height, wide);
      EXPECT_EQ(Pixels<unsigned short>(ResampleImage(FactoryOf(store), image, 37, height, true)), wide) << n;
    }
}

TEST(ResampleImage, OnePixelWideOrHighSourcesTakeTheNearestPixel) {
  Store store;
  const std::vector<unsigned char> column = {10, 20, 30, 40, 50, 60};  // 1 x 3 gray and alpha
  const auto narrow = Pixels<unsigned char>(ResampleImage(FactoryOf(store), MakeImage(store, 2, 1, 3, column), 4, 2, false));
  // Rows trunc(0 x 3 / 2) = 0 and trunc(1 x 3 / 2) = 1, every column from column 0.
  EXPECT_EQ(narrow, (std::vector<unsigned char>{10, 20, 10, 20, 10, 20, 10, 20, 30, 40, 30, 40, 30, 40, 30, 40}));
  const std::vector<unsigned char> row = {1, 2, 3, 4, 5, 6};  // 3 x 1
  // Columns trunc(0 x 3 / 2) = 0 and trunc(1 x 3 / 2) = 1 are taken, so the third pixel, 5 and 6,
  // does not appear.
  EXPECT_EQ(Pixels<unsigned char>(ResampleImage(FactoryOf(store), MakeImage(store, 2, 3, 1, row), 2, 1, false)),
            (std::vector<unsigned char>{1, 2, 3, 4}));
}

TEST(ResampleImage, EnlargingKeepsSamplesWithinRangeAndColourWithinAlpha) {
  Store store;
  // Opaque, then transparent: extrapolation leaves 0 .. 65535 at both ends.
  const std::vector<unsigned short> source = {60000, 65535, 0, 0, 60000, 65535, 0, 0};  // 2 x 2
  // The weights follow from pixel centres. Output column 0 has its centre at 0.5 x 2 / 4 - 0.5 =
  // -0.25 in source columns, so the first pixel weighs 1.25 (320 / 256) and the second -0.25.
  // Column 3 mirrors this at 1.25, where the first pixel weighs -0.25.
  const auto big = Pixels<unsigned short>(ResampleImage(FactoryOf(store), MakeImage(store, 2, 2, 2, source), 4, 2, false));
  // Columns weigh 320, 192, 64 and -64 (in 1/256) on the first pixel.
  EXPECT_EQ(big[1], 65535);  // 81918 brought down
  EXPECT_EQ(big[0], 65535);  // 75000 brought down to its alpha
  // Column 1 needs no limiting: 65535 x 192 / 256 = 49151.25 is cut to 49151, and the colour 60000
  // x 192 / 256 is exactly 45000.
  EXPECT_EQ(big[3], 49151);
  EXPECT_EQ(big[2], 45000);
  EXPECT_EQ(big[7], 0);  // below 0 brought up
  EXPECT_EQ(big[6], 0);
  // Both source rows are equal, so the two output rows, 4 pixels x 2 samples = 8 values each, must
  // be equal too, whatever the vertical weights are.
  EXPECT_EQ(std::vector<unsigned short>(big.begin(), big.begin() + 8), std::vector<unsigned short>(big.begin() + 8, big.end()));
  const auto samples = RandomPremultiplied<unsigned char>(5 * 4, 4, 9);
  // Neither 13 / 5 nor 11 / 4 is a whole ratio, so the weights vary from pixel to pixel. Colour
  // and alpha are limited separately, and the order of the two must still hold at the end.
  const auto enlarged = Pixels<unsigned char>(ResampleImage(FactoryOf(store), MakeImage(store, 4, 5, 4, samples), 13, 11, false));
  for (std::size_t p = 0; p < enlarged.size(); p += 4)
    for (unsigned s = 0; s < 3; ++s) EXPECT_LE(enlarged[p + s], enlarged[p + 3]) << p / 4;
  // A tall ramp enlarged over several bands and tile rows: each output row reads the
  // pair of source rows it lies between, so every column climbs without a step back.
  std::vector<unsigned char> ramp;
  // Gray climbs by 6 a row up to 6 x 39 = 234, which fits a byte, and alpha is 255 throughout, so
  // limiting colour to alpha cannot hide a wrong row.
  for (unsigned y = 0; y < 40; ++y) ramp.insert(ramp.end(), {uint8_t(6 * y), 255, uint8_t(6 * y), 255});
  const auto tall = Pixels<unsigned char>(ResampleImage(FactoryOf(store), MakeImage(store, 2, 2, 40, ramp), 3, 301, false));
  for (unsigned y = 0; y < 301; ++y)
    for (unsigned x = 0; x < 3; ++x) {
      // Both source columns are equal, so each output column must match column 0; a row has 3
      // pixels x 2 samples = 6 values.
      ASSERT_EQ(tall[(y * 3 + x) * 2], tall[y * 6]) << y;
      if (y > 0) ASSERT_GE(tall[y * 6], tall[(y - 1) * 6]) << y;
    }
  // The ends must come from the ends of the ramp: source rows 0 and 1 hold 0 and 6, and 6 x 38 =
  // 228 is the last row but one.
  EXPECT_LE(tall[0], 6);
  EXPECT_GE(tall[300 * 6], 6 * 38);
}

TEST(ResampleImage, UnsupportedImagesAndFactoryResultsAreRefused) {
  Store store;
  const auto source = store.Make(1, 4, 8, 8);
  // The three factories break the request in one way each: no image, one column too many, and
  // 2-byte samples where the source has 1-byte ones.
  const ITiledImage::Factory none = [](unsigned, unsigned, unsigned, unsigned) { return std::shared_ptr<ITiledImage>(); };
  const ITiledImage::Factory wrongSize = [&store](unsigned b, unsigned s, unsigned w, unsigned h) {
    return store.Make(b, s, w + 1, h);
  };
  const ITiledImage::Factory wrongFormat = [&store](unsigned, unsigned s, unsigned w, unsigned h) {
    return store.Make(2, s, w, h);
  };
  // The loop over a braced list needs one common element type, which is why the three are declared
  // as ITiledImage::Factory and not with auto.
  for (const auto& factory : {none, wrongSize, wrongFormat})
    EXPECT_EQ(MessageOf([&] { ResampleImage(factory, source, 4, 4, false); }), "Unsupported image attributes");
  // Here the factory is a good one and the source is at fault, with 32 bits per sample.
  EXPECT_EQ(MessageOf([&] { ResampleImage(FactoryOf(store), std::make_shared<MemoryImage>(32, 4, 8, 8), 4, 4, false); }),
            "Unsupported image attributes");
  // Cancelled before the first row.
  volatile bool flag = true;
  // The flag is declared before the object that installs its address, so it is destroyed after it.
  // The source and factory are usable, which leaves the flag as the cause of the exception.
  scoped_thread_cancel_flag install(&flag);
  EXPECT_THROW(ResampleImage(FactoryOf(store), source, 4, 4, false), cancel_exception);
}

namespace {

const double kOnes[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
const double kIdentity[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
// The weights sum to 5 - 4 = 1, so an even opaque area keeps its level, while at edges the
// negative weights can push colour below 0 or above alpha.
const double kSharpen[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};

// The filter of one pixel whose 3 x 3 neighbourhood (RGBA8, row-major) is given.
std::vector<unsigned char> FilterOne(const double* kernel, const std::vector<unsigned char>& neighbourhood) {
  // The filler 0xEE makes a sample that the filter leaves unwritten stand out in the comparison.
  std::vector<unsigned char> out(4, 0xEE);
  // The input of Apply carries a margin of one pixel on each side, so a 1 x 1 output reads 3 x 3
  // pixels. The last two arguments are bytes per sample and samples per pixel.
  Kernel3x3Filter(kernel).Apply(neighbourhood.data(), out.data(), 1, 1, 1, 4);
  return out;
}

// The filter over the whole image at once, outside pixels transparent.
template <class T>
std::vector<T> FilteredAtOnce(const double* kernel, const std::vector<T>& samples, unsigned n, unsigned width,
                              unsigned height) {
  // Zeros stand for the transparent pixels outside the image; the margin adds two columns and two
  // rows.
  std::vector<T> padded(std::size_t(width + 2) * (height + 2) * n, 0), out(samples.size());
  // Row y goes to padded row y + 1, starting at column 1. For width 30 the first pixel lands at
  // index 1 x 32 + 1 = 33.
  for (unsigned y = 0; y < height; ++y)
    std::memcpy(&padded[(std::size_t(y + 1) * (width + 2) + 1) * n], &samples[std::size_t(y) * width * n],
                width * n * sizeof(T));
  Kernel3x3Filter(kernel).Apply(padded.data(), out.data(), width, height, sizeof(T), n);
  return out;
}

}  // namespace

TEST(Kernel3x3Filter, WeighsColourByAlphaAndKeepsItWithinAlpha) {
  const std::vector<unsigned char> opaque = {100, 50, 200, 255};
  std::vector<unsigned char> uniform;
  for (int i = 0; i < 9; ++i) uniform.insert(uniform.end(), opaque.begin(), opaque.end());
  // Nine equal weights return the even area unchanged, so the sum is scaled back and not stored as
  // it is.
  EXPECT_EQ(FilterOne(kOnes, uniform), opaque);
  std::vector<unsigned char> lonely(36, 0);
  const std::vector<unsigned char> centre = {30, 60, 90, 120};
  // Byte 16 is the start of pixel 4, the centre of the nine.
  std::copy(centre.begin(), centre.end(), lonely.begin() + 16);
  // The eight transparent neighbours must not darken the centre: dividing by a fixed 9 would turn
  // 30 into 3. Alpha stays the centre's own 120.
  EXPECT_EQ(FilterOne(kOnes, lonely), centre);
  std::vector<unsigned char> clearCentre = uniform;
  // Byte 19 is the centre's alpha. With it at 0 the whole pixel comes out as 0, although its
  // colour samples and all eight neighbours are not.
  clearCentre[19] = 0;
  EXPECT_EQ(FilterOne(kOnes, clearCentre), std::vector<unsigned char>(4, 0));
  // Colour above alpha is brought down to it by the identity kernel.
  std::vector<unsigned char> bright(36, 0);
  const std::vector<unsigned char> over = {200, 10, 90, 100};
  std::copy(over.begin(), over.end(), bright.begin() + 16);
  EXPECT_EQ(FilterOne(kIdentity, bright), (std::vector<unsigned char>{100, 10, 90, 100}));
  // Other layouts write nothing.
  std::vector<unsigned char> out(4, 0xEE);
  // The first call has 3 samples per pixel, the second 4-byte samples. The second layout would
  // need 9 x 16 = 144 input bytes where there are 36, so it has to be turned down before the input
  // is read.
  Kernel3x3Filter(kOnes).Apply(uniform.data(), out.data(), 1, 1, 1, 3);
  Kernel3x3Filter(kOnes).Apply(uniform.data(), out.data(), 1, 1, 4, 4);
  EXPECT_EQ(out, std::vector<unsigned char>(4, 0xEE));
}

TEST(Kernel3x3Filter, IdentityAndSharpeningStayWithinAlphaInEveryLayout) {
  for (unsigned n : {2u, 4u}) {
    const auto narrow = RandomPremultiplied<unsigned char>(30 * 20, n, n);
    EXPECT_EQ(FilteredAtOnce(kIdentity, narrow, n, 30, 20), narrow);
    const auto wide = RandomPremultiplied<unsigned short>(30 * 20, n, n + 1);
    EXPECT_EQ(FilteredAtOnce(kIdentity, wide, n, 30, 20), wide);
    const auto sharpened = FilteredAtOnce(kSharpen, wide, n, 30, 20);
    // Without this the limits below would also hold for a filter that merely copied its input.
    bool changed = false;
    for (std::size_t p = 0; p < sharpened.size(); p += n) {
      // Sharpening works on colour alone: alpha must come through unchanged, as it is the limit
      // for the colour.
      EXPECT_EQ(sharpened[p + n - 1], wide[p + n - 1]);
      for (unsigned s = 0; s + 1 < n; ++s) {
        EXPECT_LE(sharpened[p + s], sharpened[p + n - 1]);
        changed = changed || sharpened[p + s] != wide[p + s];
      }
    }
    EXPECT_TRUE(changed);
  }
}

TEST(ApplyImageFilter, BlocksInPlaceOrIntoAnotherImageGiveTheWholeImageFilter) {
  Store store(512);
  const unsigned width = 70, height = 45;
  const auto samples = RandomPremultiplied<unsigned char>(width * height, 4, 12);
  // The reference comes from a single call over the whole padded image, so it has no block borders
  // at all.
  const auto expected = FilteredAtOnce(kSharpen, samples, 4, width, height);
  const Kernel3x3Filter sharpen(kSharpen);
  struct Blocks {
    unsigned width, height;
  };
  // 1 x 1 makes every pixel a block border, 7 x 5 falls across the 32 x 32 tiles, 16 x 16 leaves
  // cut-off blocks at the right and bottom (70 = 4 x 16 + 6), and 256 x 64 holds the whole image
  // in one block.
  for (const Blocks& b : {Blocks{1, 1}, Blocks{7, 5}, Blocks{16, 16}, Blocks{32, 64}, Blocks{256, 64}}) {
    // A fresh image for each size, as filtering in place overwrites the source. Blocks must still
    // see the unfiltered pixels of their neighbours, or the borders would differ from the
    // reference.
    const auto inPlace = MakeImage(store, 4, width, height, samples);
    ParallelFilterApplier(inPlace, inPlace, sharpen, b.width, b.height).Apply(8);
    EXPECT_EQ(Pixels<unsigned char>(inPlace), expected) << "in place, blocks " << b.width << " x " << b.height;
    const auto source = MakeImage(store, 4, width, height, samples);
    const auto separate = store.Make(1, 4, width, height);
    ParallelFilterApplier(source, separate, sharpen, b.width, b.height).Apply(8);
    EXPECT_EQ(Pixels<unsigned char>(separate), expected) << "separate, blocks " << b.width << " x " << b.height;
  }
  // The whole call, into a larger destination, in place, and of 16-bit gray and alpha.
  const auto source = MakeImage(store, 4, width, height, samples);
  // A destination may exceed the source; the result belongs at its top left corner, and that part
  // is compared below.
  const auto larger = store.Make(1, 4, width + 10, height + 3);
  ApplyImageFilter(source, larger, sharpen);
  std::vector<unsigned char> part(expected.size());
  GetRect(larger, 0, 0, width, height, part.data(), 0);
  EXPECT_EQ(part, expected);
  const auto gray = RandomPremultiplied<unsigned short>(300 * 140, 2, 4);
  const auto grayImage = MakeImage(store, 2, 300, 140, gray);
  ApplyImageFilter(grayImage, grayImage, sharpen);
  EXPECT_EQ(Pixels<unsigned short>(grayImage), FilteredAtOnce(kSharpen, gray, 2, 300, 140));
}

TEST(ApplyImageFilter, RefusesDestinationsItCannotFillAndLeavesThemAloneForEmptySources) {
  Store store;
  const Kernel3x3Filter ones(kOnes);
  const auto source = store.Make(1, 4, 20, 20);
  // Each destination misses in one attribute: a column short, a row short, wider samples, fewer
  // samples.
  for (const auto& destination : {store.Make(1, 4, 19, 20), store.Make(1, 4, 20, 19), store.Make(2, 4, 20, 20),
                                  store.Make(1, 2, 20, 20)})
    EXPECT_EQ(MessageOf([&] { ApplyImageFilter(source, destination, ones); }), "Unsupported image attributes");
  const std::vector<unsigned char> filled(10 * 10 * 4, 0x42);
  const auto destination = MakeImage(store, 4, 10, 10, filled);
  // The destination would be accepted for this source, so its unchanged 0x42 bytes show that a
  // width of 0 ends the call before anything is written.
  ApplyImageFilter(store.Make(1, 4, 0, 10), destination, ones);
  EXPECT_EQ(Pixels<unsigned char>(destination), filled);
}

namespace {

// Fails, or cancels, on the third block it filters.
class FailingFilter : public IImageFilter {
 public:
  explicit FailingFilter(bool cancel) : fCancel(cancel) {}
  unsigned MarginPixels() const override { return 1; }
  void Apply(const void*, void*, uint32_t, uint32_t, uint32_t, uint32_t) const override {
    // The increment returns the new count, so exactly one call sees 3 and throws. The count runs
    // over the object's whole life, so each ApplyImageFilter call below gets a new filter. The
    // image must be split into at least three blocks for this to happen.
    if (++fCalls == 3) {
      if (fCancel) throw cancel_exception();
      throw std::runtime_error("filter failed");
    }
  }

 private:
  bool fCancel;
  // Apply is const and may run on several threads at once, so the counter is both mutable and
  // atomic.
  mutable std::atomic<int> fCalls{0};
};

}  // namespace

TEST(ApplyImageFilter, AFailingBlockIsRethrownAndACancelledOneCancels) {
  Store store(512);
  for (bool inPlace : {false, true}) {
    const auto image = store.Make(1, 4, 600, 300);
    const auto destination = inPlace ? image : store.Make(1, 4, 600, 300);
    // Messages left from earlier work are taken out first, so that the check below speaks for this
    // call: the failure reaches the caller as an exception and is not posted as well.
    TakePosted();
    EXPECT_EQ(MessageOf([&] { ApplyImageFilter(image, destination, FailingFilter(false)); }), "filter failed");
    EXPECT_TRUE(TakePosted().empty());
    EXPECT_THROW(ApplyImageFilter(image, destination, FailingFilter(true)), cancel_exception);
  }
}
