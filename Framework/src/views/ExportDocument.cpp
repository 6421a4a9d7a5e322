#include "ExportDocument.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <string>

#include "DisplayListUtils.h"
#include "Formatting.h"
#include "ExportProgress.h"
#include "SwappedTiledImage.h"
#include "TileBackingFile.h"
#include "TileCache.h"
#include "TiledImageFilters.h"
#include "TiledImageUtils.h"
#include "VrmDocument.h"

namespace ExportDocument {

namespace {

// Up to the next whole number; 0 for a size of 0 or below (or NaN).
unsigned PixelCount(double size) {
  if (!(size > 0)) return 0;
  const double up = std::ceil(size);
  return up >= 4294967295.0 ? 4294967295u : static_cast<unsigned>(up);
}

// A value no pixel count or offset can hold (NaN included) is the largest long, which
// no part is drawn at.
long RoundEven(double v) {
  return std::fabs(v) < 0x1p62 ? static_cast<long>(std::nearbyint(v)) : std::numeric_limits<long>::max();
}

// Whether a part's pixels can be made and placed: a tiled image is at most 2^32 - 1
// pixels a side, and the compositor places it at an int offset.
bool Drawable(long x, long y, long width, long height) {
  const auto inInt = [](long v) { return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max(); };
  return width > 0 && height > 0 && width <= 4294967295L && height <= 4294967295L && inInt(x) && inInt(y);
}

UTF8String Decimal(uint64_t n) { return UTF8String(std::to_string(n)); }

// Rounded up to hundredths, so that a size over the limit never reads as the limit.
UTF8String Gigabytes(double g) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", std::ceil(g * 100) / 100);
  return UTF8String(text);
}

void CheckLimits(FileType type, unsigned width, unsigned height, uint32_t bits, uint32_t samples) {
  if (type == kPSB) return;
  if (width > kMaxTIFFJPEGPixels)
    throw Formatting::Exception(
        UTF8String("The result image would be ^1 pixels wide, which exceeds the TIFF/JPEG supported maximum of "
                   "30,000 pixels.  Try Photoshop PSB export, which does not have this limit."),
        Decimal(width));
  if (height > kMaxTIFFJPEGPixels)
    throw Formatting::Exception(
        UTF8String("The result image would be ^1 pixels high, which exceeds the TIFF/JPEG supported maximum of "
                   "30,000 pixels.  Try Photoshop PSB export, which does not have this limit."),
        Decimal(height));
  if (type != kTIFF) return;
  const uint64_t bytes = uint64_t(width) * bits * height * samples / 8;
  const double gigabytes = static_cast<double>(bytes) / 1073741824.0;
  if (gigabytes > kMaxTIFFGigabytes)
    throw Formatting::Exception(
        UTF8String("The result image would be ^1 gigabytes, which exceeds the currently supported TIFF maximum of "
                   "1.99 gigabytes.  Try Photoshop PSB export, which does not have this limit."),
        Gigabytes(gigabytes));
}

// The tiles of the export's own layers held in memory at once: 64 MiB, or more where
// every worker and the calling thread may each pin two rows of tiles across the image
// (an 8-bit RGBA tile row holds 128 bytes a pixel of width).
uint64_t LayerCacheBytes(unsigned width) {
  const uint64_t pinned = uint64_t(get_default_thread_pool().number_of_threads() + 1) * 2 * 128 * width;
  return std::max(uint64_t(64) << 20, pinned);
}

class RasterExporter {
 public:
  explicit RasterExporter(const RasterOptions& options) : fOptions(options) {}
  void run(std::pair<unsigned, unsigned>* reportedSize);

 private:
  RasterOptions fOptions;
};

void RasterExporter::run(std::pair<unsigned, unsigned>* reportedSize) {
  const RasterOptions& o = fOptions;
  const RecordedOutput output = RecordOutput(o.model, o.objects);
  const double ppp = o.pixelsPerPoint;
  const unsigned width = PixelCount(output.size.x * ppp), height = PixelCount(output.size.y * ppp);
  if (reportedSize) *reportedSize = {width, height};
  CheckLimits(o.fileType, width, height, o.bitsPerSample, o.samplesPerPixel);

  VrmRasterFormat::IImageWriter* writer = o.writer;
  const double perCentimetre = ppp * 72 / 2.54;
  if (!writer || !writer->SetResolution(perCentimetre, perCentimetre, VrmRasterFormat::kPixelsPerCentimeter))
    throw Formatting::Exception("The image writer does not support the selected resolution");
  const VrmRasterFormat::ColorSpace space =
      o.samplesPerPixel >= 3 ? VrmRasterFormat::kRGBSpace : VrmRasterFormat::kGrayscaleSpace;
  if (!writer->SetRequiredAttributes(space, width, height, o.bitsPerSample, o.samplesPerPixel, o.alpha))
    throw Formatting::Exception("The image writer does not support the selected combination of attributes");

  // The parts brought to their final size are the export's alone: their tiles go
  // through a cache of their own, so that they fill their backing files rather than the
  // process-wide cache. It outlives every layer (declared before the compositor).
  TileCache layerTiles(LayerCacheBytes(width));
  const uint16_t background = !o.alpha || o.opaqueBackground ? 65535 : 0;
  RGBA16Compositor compositor(width, height, o.bitsPerSample, o.samplesPerPixel, writer, background, background,
                              background, background);

  struct Target {
    long x, y, width, height;
  };
  std::vector<Target> targets;
  unsigned workCount = 0;
  for (const DocumentOutput::RecordedPart& part : output.parts) {
    const Rect2& r = part.rectangle;
    Target t{RoundEven(ppp * (r.x0 - output.origin.x)), RoundEven(ppp * (r.y0 - output.origin.y)),
             RoundEven(ppp * (r.x1 - r.x0)), RoundEven(ppp * (r.y1 - r.y0))};
    targets.push_back(t);
    if (!part.image || long(part.image->GetPixelsWide()) != t.width || long(part.image->GetPixelsHigh()) != t.height)
      ++workCount;
  }

  OptionalContext exporting(o.showProgress, 0, 2, ExportingLabel(o.progressName));
  exporting.Set(0, 1);
  {
    OptionalContext partsContext(o.showProgress, 0, workCount);
    unsigned worked = 0;
    for (std::size_t i = 0; i < output.parts.size(); ++i) {
      const DocumentOutput::RecordedPart& part = output.parts[i];
      const Target& t = targets[i];
      std::shared_ptr<const ITiledImage> layer;
      if (!Drawable(t.x, t.y, t.width, t.height)) continue;  // nothing to draw at this resolution
      if (part.image && long(part.image->GetPixelsWide()) == t.width &&
          long(part.image->GetPixelsHigh()) == t.height) {
        layer = part.image;
      } else if (part.vector || part.image) {
        partsContext.Set(worked, workCount);
        ++worked;
        const auto file = std::make_shared<TileBackingFile>(0, &layerTiles);
        const ITiledImage::Factory factory = FactoryForSwappedTiledImageInBackingFile(file);
        if (part.vector) {
          OptionalContext step(o.showProgress, 0, 1, UTF8String("Rasterizing vectors for export"));
          const std::shared_ptr<ITiledImage> image = factory(1, 4, unsigned(t.width), unsigned(t.height));
          if (!image) throw Formatting::Exception("Unsupported image attributes");
          DisplayListUtils::DrawIntoTiledImage(part.vector, image, 1);
          layer = image;
        } else {
          OptionalContext step(o.showProgress, 0, 1, UTF8String("Resampling image for export"));
          layer = TiledImageUtils::ResampleImage(factory, part.image, unsigned(t.width), unsigned(t.height),
                                                 o.showProgress);
        }
      }
      if (layer) compositor.AddNextImageInDrawOrder(int(t.x), int(t.y), layer);
    }
  }
  exporting.Set(1, 2);
  compositor.Composite(o.showProgress);
}

}  // namespace

RecordedOutput RecordOutput(const std::shared_ptr<Model>& model,
                            const std::vector<std::shared_ptr<ModelObject>>& objects) {
  RecordedOutput out;
  DocumentOutput::Driver driver;
  driver.model = model;
  driver.selectedOnly = !objects.empty();
  driver.objects = objects;
  DocumentOutput::RecordingReceiver receiver(&out.parts);
  driver.Output(&receiver);
  out.statistics.Tally(out.parts);
  if (objects.empty()) {
    const auto document = QueryInterface<IVrmDocument>(model->GetRootObject());
    if (!document) throw Formatting::Exception("The document has no page.");
    out.origin = Vector2(0, 0);
    out.size = document->GetSize();
  } else if (out.statistics.boundsKnown) {
    const Rect2& b = out.statistics.bounds;
    out.origin = b.Corner0();
    out.size = Vector2(b.x1 - b.x0, b.y1 - b.y0);
  } else {
    out.origin = out.size = Vector2(0, 0);
  }
  return out;
}

void ExportAsRaster(const RasterOptions& options, std::pair<unsigned, unsigned>* size) {
  RasterExporter(options).run(size);
}

namespace {

// A band of output rows: enough to be worth a task, its 16-bit working rows (and each
// layer's rows read for it) within kBandBytes. A wave of bands is made while the one
// before it is written, so at most twice kWaveBytes of output rows are held at once.
constexpr std::size_t kBandBytes = std::size_t(1) << 20;
constexpr std::size_t kWaveBytes = std::size_t(8) << 20;
constexpr unsigned kMaxBandRows = 64;

}  // namespace

// Rows [first, end) made by one job, a task a band; the job goes first, so that its
// tasks are cancelled and waited for before the bytes go.
struct RGBA16Compositor::Wave {
  unsigned first = 0, end = 0;
  std::vector<unsigned char> bytes;
  mutex lock;
  std::exception_ptr failure;
  std::unique_ptr<parallel_job> job;
};

RGBA16Compositor::RGBA16Compositor(unsigned width, unsigned height, uint32_t bitsPerSample, uint32_t samplesPerPixel,
                                   VrmRasterFormat::IImageWriter* writer, uint16_t red, uint16_t green,
                                   uint16_t blue, uint16_t alpha)
    : fWidth(width),
      fHeight(height),
      fBitsPerSample(bitsPerSample),
      fSamplesPerPixel(samplesPerPixel),
      fWriter(writer),
      fBackground(std::size_t(width) * 4) {
  for (std::size_t i = 0; i < fBackground.size(); i += 4) {
    fBackground[i] = red;
    fBackground[i + 1] = green;
    fBackground[i + 2] = blue;
    fBackground[i + 3] = alpha;
  }
}

void RGBA16Compositor::AddNextImageInDrawOrder(int x, int y, std::shared_ptr<const ITiledImage> image) {
  fLayers.push_back(Layer{x, y, std::move(image)});
}

void RGBA16Compositor::MakeRows(unsigned first, unsigned count, std::size_t rowBytes, unsigned char* out) const {
  // The band's working rows; each layer's rows in the band are read in one transfer, so
  // that a tile is fetched once a band rather than once a row.
  const std::size_t samples = fBackground.size();
  std::vector<uint16_t> working(samples * count), conversion;
  for (unsigned k = 0; k < count; ++k) std::copy(fBackground.begin(), fBackground.end(), &working[samples * k]);
  for (const Layer& layer : fLayers) {
    const int64_t top = std::max<int64_t>(first, layer.y);
    const int64_t bottom = std::min<int64_t>(int64_t(first) + count, int64_t(layer.y) + layer.image->GetPixelsHigh());
    const int64_t from = std::max<int64_t>(layer.x, 0);
    const int64_t to = std::min<int64_t>(fWidth, int64_t(layer.x) + layer.image->GetPixelsWide());
    if (top >= bottom || from >= to) continue;
    check_current_thread_cancel_flag();
    const unsigned n = unsigned(to - from), rows = unsigned(bottom - top);
    conversion.resize(std::size_t(n) * 4 * rows);
    TiledImageUtils::GetRectRGBA16(layer.image, unsigned(from - layer.x), unsigned(top - layer.y), n, rows,
                                   conversion.data(), int32_t(n * 8));
    for (unsigned k = 0; k < rows; ++k)
      PixelFormatTransform::CompositePixels<uint16_t, 4>(&working[samples * (top - first + k) + 4 * from],
                                                         &conversion[std::size_t(n) * 4 * k], n);
  }
  for (unsigned k = 0; k < count; ++k, out += rowBytes) {
    check_current_thread_cancel_flag();
    ConvertRGBA16Row(&working[samples * k], fWidth, fBitsPerSample, fSamplesPerPixel, out);
  }
}

void RGBA16Compositor::Composite(bool showProgress) {
  if (fHeight == 0) return;
  if ((fBitsPerSample != 8 && fBitsPerSample != 16) || fSamplesPerPixel < 1 || fSamplesPerPixel > 4)
    throw Formatting::Exception("Unsupported image attributes");
  OptionalContext rows(showProgress, 0, fHeight);
  const std::size_t rowBytes = std::size_t(fWidth) * fSamplesPerPixel * (fBitsPerSample / 8);
  const std::size_t workingRowBytes = std::max<std::size_t>(fWidth, 1) * 8;
  const unsigned bandRows = unsigned(std::clamp<std::size_t>(kBandBytes / workingRowBytes, 1, kMaxBandRows));
  thread_pool& pool = get_default_thread_pool();
  const std::size_t bandBytes = std::max<std::size_t>(bandRows * rowBytes, 1);
  const uint64_t bands = std::clamp<uint64_t>(kWaveBytes / bandBytes, 1, 2 * std::max(1u, pool.number_of_threads()));
  const uint64_t waveRows = bands * bandRows;
  auto start = [&](unsigned first) {
    auto wave = std::make_unique<Wave>();
    Wave* w = wave.get();
    w->first = first;
    w->end = unsigned(std::min<uint64_t>(fHeight, first + waveRows));
    w->bytes.resize(std::size_t(w->end - first) * rowBytes);
    w->job = std::make_unique<parallel_job>(pool);
    for (unsigned y = first; y < w->end; y += bandRows) {
      const unsigned count = std::min(bandRows, w->end - y);
      w->job->add(task_from_function([this, w, y, count, rowBytes] {
        try {
          MakeRows(y, count, rowBytes, w->bytes.data() + std::size_t(y - w->first) * rowBytes);
        } catch (const cancel_exception&) {
          throw;
        } catch (...) {
          mutex::scoped_lock lock(w->lock);
          if (!w->failure) w->failure = std::current_exception();
        }
      }));
    }
    w->job->release();
    return wave;
  };
  // Each wave is written while the next one is made.
  for (std::unique_ptr<Wave> wave = start(0); wave;) {
    wave->job->acquire();
    if (wave->failure) std::rethrow_exception(wave->failure);
    if (wave->job->get_state() != thread_base::kFinished) throw cancel_exception();
    std::unique_ptr<Wave> next = wave->end < fHeight ? start(wave->end) : nullptr;
    for (unsigned i = wave->first; i < wave->end; ++i) {
      check_current_thread_cancel_flag();
      rows.Set(i, i + 1);
      Write(wave->bytes.data() + std::size_t(i - wave->first) * rowBytes);
    }
    wave = std::move(next);
  }
}

void ConvertRGBA16Row(const uint16_t* rgba, unsigned width, uint32_t bitsPerSample, uint32_t samplesPerPixel,
                      void* row) {
  if ((bitsPerSample != 8 && bitsPerSample != 16) || samplesPerPixel < 1 || samplesPerPixel > 4)
    throw Formatting::Exception("Unsupported image attributes");
  auto convert = [&](auto* out, auto sample) {
    for (std::size_t p = 0; p < width; ++p) {
      const uint16_t* s = rgba + 4 * p;
      const uint32_t r = sample(s[0]), g = sample(s[1]), b = sample(s[2]), a = sample(s[3]);
      switch (samplesPerPixel) {
        case 1:
          *out++ = (77 * r + 151 * g + 28 * b) >> 8;
          break;
        case 2:
          *out++ = (77 * r + 151 * g + 28 * b) >> 8;
          *out++ = a;
          break;
        case 3:
          *out++ = r, *out++ = g, *out++ = b;
          break;
        default:
          *out++ = r, *out++ = g, *out++ = b, *out++ = a;
      }
    }
  };
  if (bitsPerSample == 8)
    convert(static_cast<unsigned char*>(row), [](uint16_t v) { return uint32_t(v >> 8); });
  else
    convert(static_cast<uint16_t*>(row), [](uint16_t v) { return uint32_t(v); });
}

void RGBA16Compositor::Write(const void* row) {
  if (fWriter && fWriter->SetNextScanLine(row)) return;
  check_current_thread_cancel_flag();  // a writer stopped by a cancellation
  throw Formatting::Exception("Error writing image");
}

}  // namespace ExportDocument
