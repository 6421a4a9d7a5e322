// Export of the world document that make run writes (build/run/World.vrm3, or the file
// named by VARMOLT_WORLD_DOCUMENT):
//   Export/TIFF/Write: our row conversion and TIFF writer on the composited 300-dpi
//     pixels, against libtiff's TIFFWriteScanline writing the same pixels uncompressed;
//   Export/TIFF/Whole: the whole 300-dpi TIFF export, for information;
//   Export/PDF: our PDF export, against cairo's PDF surface replaying the same parts;
//   Export/TIFF/Memory: the peak resident growth of the 300-dpi export (VmHWM, reset
//     before it) as a multiple of the output's uncompressed size;
//   Export/whole/threads/N: the whole `varmolt export` of the document 8192 pixels wide
//     as its own process (open, render, composite, write) with N worker threads, its
//     speedup over one thread and its peak resident size per output pixel byte.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CairoGraphicsPort.h"
#include "ChildPeak.h"
#include "UIBackend.h"
#include "ExportDocument.h"
#include "File.h"
#include "MapPageItemWait.h"
#include "OptimizingGraphicsPortRecorder.h"
#include "Platform.h"
#include "TiffPixelBytes.h"
#include "TiledImageUtils.h"
#include "VrmDocumentFile.h"

namespace {

// Page sizes are in points, 72 to the inch, so this is about 4.17 pixels a point: a page 595
// points wide becomes about 2479 pixels.
constexpr double kPixelsPerPoint = 300.0 / 72.0;

// The process id keeps two benches running at once from writing the same file, and the suffix
// tells apart the files of one process. With TMPDIR=/var/tmp, process 4321 and ".tif" the result
// is /var/tmp/varmolt-exportbench-4321.tif. An empty TMPDIR counts as unset.
std::string Temporary(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp/") + "/varmolt-exportbench-" + std::to_string(getpid()) + name;
}

std::string DocumentPath() {
  // The default is relative to the current directory, so the bench has to start in the directory
  // that holds build/ unless the variable is set. The child process of BM_WholeExport inherits
  // that directory and resolves the same path.
  const char* named = std::getenv("VARMOLT_WORLD_DOCUMENT");
  return named ? named : "build/run/World.vrm3";
}

// Input shared by the benchmarks, filled once by the constructor. A null model means that there is
// nothing to measure, and Ready() tests just that; the other members are then left empty.
struct World {
  std::shared_ptr<Model> model;
  ExportDocument::RecordedOutput output;
  unsigned width = 0, height = 0;
  // Rows follow each other without padding, four samples a pixel, so pixel (x, y) starts at (y *
  // width + x) * 4. At a width of 2000, pixel (5, 3) starts at 24,020.
  std::vector<uint16_t> composited;  // 16-bit RGBA rows of the 300-dpi export

  World() {
    const UTF8String path(DocumentPath());
    if (!File::Exist(path)) return;
    // With no UI backend present, this thread becomes the main thread and the hooks go in before
    // the document is opened. The wait below then runs the main loop from this same thread.
    if (!CoreUI::HasBackend()) {
      Platform::SetMainThreadToCurrent();
      Platform::InstallHooks();
    }
    model = VrmDocumentUtils::ReconstituteDocumentFromFile(path);
    // Recording starts only after the page items have finished rendering. If the wait gives up,
    // the model is dropped, so the benchmarks are skipped instead of timing half-drawn pictures.
    if (!model || !MapPageItemWait::UntilNoItemRenders(model, &Platform::RunMainLoopFor, 600)) {
      model = nullptr;
      return;
    }
    output = ExportDocument::RecordOutput(model, {});
    // The composited rows, caught by a writer that keeps them.
    class Keeper : public VrmRasterFormat::IImageWriter {
     public:
      explicit Keeper(World& w) : fWorld(w) {}
      const char* GetWriterName() override { return "keeper"; }
      bool SetRequiredAttributes(VrmRasterFormat::ColorSpace, unsigned width, unsigned height, unsigned, unsigned,
                                 bool) override {
        // The size has to arrive before the first row, because SetNextScanLine() and
        // GetScanLineBytes() both compute with the width.
        fWorld.width = width, fWorld.height = height;
        return true;
      }
      bool SetResolution(double, double, VrmRasterFormat::ResolutionUnits) override { return true; }
      bool SetNextScanLine(const void* row) override {
        const uint16_t* p = static_cast<const uint16_t*>(row);
        // The row belongs to the caller and is valid only during the call, so its samples are
        // copied.
        fWorld.composited.insert(fWorld.composited.end(), p, p + std::size_t(fWorld.width) * 4);
        return true;
      }
      // Four samples of two bytes each, which holds only for the 16-bit setting made below.
      unsigned GetScanLineBytes() override { return fWorld.width * 8; }
      World& fWorld;
    } keeper(*this);
    ExportDocument::RasterOptions options = Options(&keeper);
    // Replaces the 8 bits that Options() sets. Keeper reads each row as uint16_t, so with 8-bit
    // rows it would run past their end.
    options.bitsPerSample = 16;
    ExportDocument::ExportAsRaster(options);
  }

  // Settings common to the 16-bit capture and the two 8-bit TIFF exports. The writer is a borrowed
  // pointer and must outlive the export that uses these options.
  ExportDocument::RasterOptions Options(VrmRasterFormat::IImageWriter* writer) const {
    ExportDocument::RasterOptions options;
    options.model = model;
    options.writer = writer;
    options.pixelsPerPoint = kPixelsPerPoint;
    options.bitsPerSample = 8;
    options.samplesPerPixel = 4;
    options.alpha = true;
    return options;
  }
};

World& TheWorld() {
  // Loaded on first use. The benchmarks reach it through Ready() before their timed loops, so
  // loading and rendering the document are not timed.
  static World world;
  return world;
}

bool Ready(benchmark::State& state) {
  if (TheWorld().model) return true;
  state.SkipWithError("no world document: run make run first (or set VARMOLT_WORLD_DOCUMENT)");
  return false;
}

// Our TIFF writer over a file, as the export command makes it.
struct OurTIFF {
  // The writer works on the raw pointer of io, so io has to be declared first: members are built
  // in that order and destroyed in reverse, and the writer is gone before its file adapter.
  explicit OurTIFF(const std::string& path)
      : io(std::make_shared<VrmRasterFormatIOAdapter>(File::Open(UTF8String(path), File::kCreateReadWrite))),
        writer(VrmRasterFormat::TIFFWriterFactory(io.get())) {}
  std::shared_ptr<VrmRasterFormatIOAdapter> io;
  VrmRasterFormat::scoped_image_readerwriter_ptr<VrmRasterFormat::ITIFFWriter> writer;
};

void BM_TIFFWriteOurs(benchmark::State& state) {
  if (!Ready(state)) return;
  const World& w = TheWorld();
  const std::string path = Temporary(".tif");
  std::vector<unsigned char> row(std::size_t(w.width) * 4);
  for (auto _ : state) {
    // Created inside the loop, so opening the file and the work of the destructors are timed, as
    // TIFFOpen and TIFFClose are in the libtiff row.
    OurTIFF tiff(path);
    // Pixels per point times 72 is 300 per inch; divided by 2.54 that is about 118.11 per
    // centimetre.
    tiff.writer->SetResolution(kPixelsPerPoint * 72 / 2.54, kPixelsPerPoint * 72 / 2.54,
                               VrmRasterFormat::kPixelsPerCentimeter);
    tiff.writer->SetRequiredAttributes(VrmRasterFormat::kRGBSpace, w.width, w.height, 8, 4, true);
    for (unsigned y = 0; y < w.height; ++y) {
      // The step from 16 to 8 bits is part of the time measured here, one row at a time into a
      // reused buffer.
      ExportDocument::ConvertRGBA16Row(&w.composited[std::size_t(y) * w.width * 4], w.width, 8, 4, row.data());
      if (!tiff.writer->SetNextScanLine(row.data())) state.SkipWithError("our TIFF writer failed");
    }
  }
  std::remove(path.c_str());
}

void BM_TIFFWriteLibtiff(benchmark::State& state) {
  if (!Ready(state)) return;
  const World& w = TheWorld();
  const std::string path = Temporary("-ref.tif");
  std::vector<unsigned char> rows(std::size_t(w.width) * w.height * 4);
  // The high byte is kept, so 0x80C0 becomes 0x80 and 0xFFFF becomes 0xFF. This happens before the
  // loop, and libtiff is timed for writing alone.
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<unsigned char>(w.composited[i] >> 8);
  for (auto _ : state) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    // Declares the fourth sample as alpha already multiplied into the colours; RGB photometric by
    // itself gives meaning to three samples only.
    const uint16_t extra = EXTRASAMPLE_ASSOCALPHA;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, w.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    // libtiff derives the default strip height from the size of a scanline, so the width, the
    // sample layout and the compression have to be set first.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, float(kPixelsPerPoint * 72 / 2.54));
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float(kPixelsPerPoint * 72 / 2.54));
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
    for (unsigned y = 0; y < w.height; ++y)
      if (TIFFWriteScanline(tiff, &rows[std::size_t(y) * w.width * 4], y, 0) < 0)
        state.SkipWithError("libtiff failed");
    // Closing writes out the remaining data and the directory, so it belongs in the timed loop.
    TIFFClose(tiff);
  }
  std::remove(path.c_str());
}

void BM_TIFFWhole(benchmark::State& state) {
  if (!Ready(state)) return;
  const std::string path = Temporary("-whole.tif");
  for (auto _ : state) {
    OurTIFF tiff(path);
    ExportDocument::ExportAsRaster(TheWorld().Options(tiff.writer.get()));
  }
  std::remove(path.c_str());
}

void BM_PDFOurs(benchmark::State& state) {
  if (!Ready(state)) return;
  const std::string path = Temporary(".pdf");
  // This call starts from the model, while BM_PDFCairo starts from the parts that World has
  // already recorded.
  for (auto _ : state) ExportDocument::ExportAsPDF({TheWorld().model, {}, UTF8String(path), false, UTF8String()});
  std::remove(path.c_str());
}

// The same parts through cairo's PDF surface: vectors replayed through the cairo port,
// images painted from their pixels.
void BM_PDFCairo(benchmark::State& state) {
  if (!Ready(state)) return;
  const ExportDocument::RecordedOutput& out = TheWorld().output;
  const std::string path = Temporary("-ref.pdf");
  for (auto _ : state) {
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), out.size.x, out.size.y);
    cairo_t* cr = cairo_create(surface);
    for (const DocumentOutput::RecordedPart& part : out.parts) {
      const Rect2& r = part.rectangle;
      cairo_save(cr);
      // Part rectangles are in document coordinates, the surface starts at zero. With the origin
      // at (10, 20), a part at (110, 70) lands at (100, 50).
      cairo_translate(cr, r.x0 - out.origin.x, r.y0 - out.origin.y);
      if (part.vector) {
        // The extent of the recording, which is stretched to the part's rectangle: a recording 200
        // wide in a rectangle 100 wide is scaled by 0.5. The replay shifts by minus the
        // recording's origin, so its corner meets the translated corner.
        const Vector2 anchor = part.vector->GetOpposite() - part.vector->GetOrigin();
        cairo_scale(cr, r.Width() / anchor.x, r.Height() / anchor.y);
        auto port = std::make_shared<CairoGraphicsPort>(cr, false);
        OptimizingGraphicsPortRecorder::SafeReplayWithTranslation(part.vector->GetList(), port,
                                                                  -part.vector->GetOrigin());
      } else if (part.image) {
        const unsigned w = part.image->GetPixelsWide(), h = part.image->GetPixelsHigh();
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w), int(h));
        TiledImageUtils::GetRectForCairo(part.image, 0, 0, w, h, cairo_image_surface_get_data(image),
                                         cairo_image_surface_get_stride(image));
        // The pixels were written straight into the surface's memory, and cairo has to be told
        // before it reads them.
        cairo_surface_mark_dirty(image);
        // One image pixel becomes one unit of user space, so 800 pixels across 200 points are
        // scaled by 0.25.
        cairo_scale(cr, r.Width() / w, r.Height() / h);
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_paint(cr);
        cairo_surface_destroy(image);
      }
      // Drops this part's translation and scale, which would otherwise add up from part to part.
      cairo_restore(cr);
    }
    cairo_destroy(cr);
    // Finishing completes the PDF file, so it is timed along with the drawing.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
  }
  std::remove(path.c_str());
}

// kB of a /proc/self/status line.
void BM_TIFFMemory(benchmark::State& state) {
  if (!Ready(state)) return;
  const World& w = TheWorld();
  const std::string path = Temporary("-memory.tif");
  double growth = 0;
  for (auto _ : state) {
    { std::ofstream("/proc/self/clear_refs") << "5"; }  // resets VmHWM to the current resident size
    // The stream above is closed at the end of its block, so the reset has reached the kernel
    // before this baseline is read.
    const long before = StatusKilobytes("self", "VmRSS:");
    {
      OurTIFF tiff(path);
      ExportDocument::ExportAsRaster(w.Options(tiff.writer.get()));
    }
    // Read after the inner block has destroyed the writer. Only the rise above the baseline
    // counts, which leaves out the pixels World already holds: 400,000 kB before and a peak of
    // 450,000 kB give 51,200,000 bytes.
    growth = double(StatusKilobytes("self", "VmHWM:") - before) * 1024;
  }
  const double uncompressed = double(w.width) * w.height * 4;
  state.counters["growth_MiB"] = growth / (1 << 20);
  state.counters["output_MiB"] = uncompressed / (1 << 20);
  state.counters["growth_per_output"] = growth / uncompressed;
  state.counters["parts"] = double(w.output.parts.size());
  std::remove(path.c_str());
}

// Carried from the one-thread run to the later ones. If a filter leaves that run out, this stays 0
// and no speedup is reported.
double sOneThreadSeconds = 0;
constexpr double kWholeExportWidth = 8192;

void BM_WholeExport(benchmark::State& state) {
  // Looks for the program in the directory of the running bench, whatever the current directory
  // is.
  const std::string program =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "varmolt").string();
  const std::string document = DocumentPath();
  if (!std::filesystem::exists(document))
    return state.SkipWithError("no world document: run make run first (or set VARMOLT_WORLD_DOCUMENT)");
  if (!std::filesystem::exists(program)) return state.SkipWithError("no varmolt beside the bench");
  const unsigned threads = unsigned(state.range(0));
  // The worker count is the special setting of the child's own preferences folder.
  const std::string config = Temporary(("-config-" + std::to_string(threads)).c_str());
  const std::filesystem::path folder = std::filesystem::path(config) / "Preferences/Orvelstrande/Varmolt/Version 3";
  std::filesystem::create_directories(folder);
  // The temporary stream is destroyed at the end of the statement, so the file is complete before
  // the child starts.
  std::ofstream(folder / "specialsettings.xml")
      << "<specialsettings><threading number_of_cores=\"" << threads << "\" /></specialsettings>";
  const std::string out = Temporary("-whole-process.tif");
  if (!Ready(state)) return;
  char resolution[32];
  // Pixels per page unit that give the wanted width: a page 1024 wide yields "8". Seventeen
  // significant digits carry a double through text unchanged.
  std::snprintf(resolution, sizeof resolution, "%.17g", kWholeExportWidth / TheWorld().output.size.x);
  double seconds = 0;
  long peakKilobytes = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
      // From here to _exit() only the child runs, so the environment and the redirected output of
      // the bench itself stay as they were.
      setenv("XDG_CONFIG_HOME", config.c_str(), 1);
      setenv("CI", "1", 1);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1), dup2(null, 2);
      execl(program.c_str(), "varmolt", "export", document.c_str(), out.c_str(), "--resolution", resolution,
            static_cast<char*>(nullptr));
      // Reached only if execl() fails. _exit() skips the exit handlers and stdio buffers copied
      // from the parent, and the nonzero code makes the parent report a failure.
      _exit(127);
    }
    // Waits for the child and tracks its peak memory meanwhile; a failed fork is folded into the
    // same -1.
    const int status = child < 0 ? -1 : WaitWatchingPeak(child, &peakKilobytes);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return state.SkipWithError("varmolt export failed");
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The row is registered with UseManualTime(), so each iteration has to report its own time:
    // here the whole life of the child, from before the fork until it has been waited for.
    state.SetIterationTime(seconds);
  }
  if (threads == 1) sOneThreadSeconds = seconds;
  // With 12 s on one thread and 3 s on eight, the last row shows 4; the one-thread row shows 1.
  if (sOneThreadSeconds > 0 && seconds > 0) state.counters["speedup"] = sOneThreadSeconds / seconds;
  // A result of zero skips the counters, which also keeps it out of the division.
  if (const double pixelBytes = TiffPixelBytes(out)) {
    state.counters["output_MiB"] = pixelBytes / (1 << 20);
    state.counters["peak_MiB"] = double(peakKilobytes) / 1024;
    state.counters["peak_per_output"] = double(peakKilobytes) * 1024 / pixelBytes;
  }
  std::remove(out.c_str());
  std::filesystem::remove_all(config);
}

}  // namespace

// The argument 1 comes first because the later rows divide its time by their own. One iteration is
// a complete export in a new process.
BENCHMARK(BM_WholeExport)
    ->Name("Export/whole/threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();
// Wall-clock time, so waiting for the disk and work done on other threads count too.
BENCHMARK(BM_TIFFWriteOurs)->Name("Export/TIFF/Write/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TIFFWriteLibtiff)->Name("Export/TIFF/Write/libtiff")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TIFFWhole)->Name("Export/TIFF/Whole/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PDFOurs)->Name("Export/PDF/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PDFCairo)->Name("Export/PDF/cairo")->Unit(benchmark::kMillisecond)->UseRealTime();
// A single iteration, since memory that a first pass leaves resident would raise the baseline of a
// second and make its growth look smaller.
BENCHMARK(BM_TIFFMemory)->Name("Export/TIFF/Memory")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
