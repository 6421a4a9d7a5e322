// 100,000 filled and stroked random polygons drawn from a display list into a
// 4000 x 4000 RGBA8 swapped image, against cairo drawing the same calls into one
// 4000 x 4000 image surface. The list draws on the pool: both rows measure the
// process's CPU time, and run for their wall time. Then the same list read from its
// stored form as a document reader reads it, its operations checked, against the bytes
// copied alone; and the same for every display list stored in the world document that
// make run writes (build/run/World.vrm3, or the file named by VARMOLT_WORLD_DOCUMENT),
// found in its decompressed body by their header, beside opening the whole document.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "CompressedStream.h"
#include "DisplayList.h"
#include "File.h"
#include "Platform.h"
#include "UIBackend.h"
#include "DisplayListUtils.h"
#include "OptimizingGraphicsPortRecorder.h"
#include "SwappedTiledImage.h"
#include "VrmDocumentFile.h"

namespace {

constexpr unsigned kSide = 4000;
constexpr int kPolygons = 100000;
constexpr int kCorners = 6;

struct Polygon {
  float fill[4], stroke[4];
  float lineWidth;
  double x[kCorners], y[kCorners];  // pixels, y down
};

std::vector<Polygon> RandomPolygons() {
  uint64_t state = 38;
  std::vector<Polygon> polygons(kPolygons);
  for (Polygon& p : polygons) {
    for (int c = 0; c < 4; ++c) {
      p.fill[c] = float(bench::Uniform(state, c == 3 ? 0.3 : 0, 1));
      p.stroke[c] = float(bench::Uniform(state, c == 3 ? 0.3 : 0, 1));
    }
    p.lineWidth = float(bench::Uniform(state, 0.5, 3));
    const double cx = bench::Uniform(state, 0, kSide), cy = bench::Uniform(state, 0, kSide);
    // Simple star-shaped rings: one corner in each sixth of a turn, 5 to 30 pixels out.
    for (int k = 0; k < kCorners; ++k) {
      const double angle = (k + bench::Uniform(state, 0, 1)) * (2 * M_PI / kCorners);
      const double radius = bench::Uniform(state, 5, 30);
      p.x[k] = cx + radius * std::cos(angle);
      p.y[k] = cy + radius * std::sin(angle);
    }
  }
  return polygons;
}

// The program's drawing: a list recorded with y up, anchored so that the
// anchor rectangle is the image, and an image whose tiles all stay cached.
struct Scene {
  std::vector<Polygon> polygons = RandomPolygons();
  TileCache cache{uint64_t(kSide) * kSide * 4 + (uint64_t(16) << 20)};
  std::shared_ptr<TileBackingFile> file = std::make_shared<TileBackingFile>(0, &cache);
  std::shared_ptr<ITiledImage> image = SwappedTiledImageFactory(file, 1, 4, kSide, kSide);
  std::shared_ptr<const AnchoredDisplayList> list;
  bench::Buffer surface = bench::RandomBuffer(std::size_t(kSide) * kSide * 4, 39);

  Scene() {
    auto recorded = std::make_shared<DisplayList>();
    {
      OptimizingGraphicsPortRecorder recorder(recorded);
      recorder.setup_default_gstate();
      for (const Polygon& p : polygons) {
        recorder.set_source_rgba(p.fill[0], p.fill[1], p.fill[2], p.fill[3]);
        Path(recorder, p);
        recorder.fill();
        recorder.set_source_rgba(p.stroke[0], p.stroke[1], p.stroke[2], p.stroke[3]);
        recorder.set_line_width(p.lineWidth);
        Path(recorder, p);
        recorder.stroke();
      }
    }
    list = std::make_shared<AnchoredDisplayList>(recorded, Vector2(0, 0),
                                                                   Vector2(kSide, -double(kSide)));
  }

  static void Path(IGraphicsPort& port, const Polygon& p) {
    port.move_to(p.x[0], -p.y[0]);
    for (int k = 1; k < kCorners; ++k) port.line_to(p.x[k], -p.y[k]);
    port.line_to(p.x[0], -p.y[0]);
  }
};

Scene& In() {
  static Scene scene;
  return scene;
}
// The scene, and the first drawing's pool and chunk buffer.
void Prepare(const benchmark::State&) {
  static const bool once = (DisplayListUtils::DrawIntoTiledImage(In().list, In().image, 1), true);
  (void)once;
}

void Ours(benchmark::State& state) {
  Scene& in = In();
  for (auto _ : state) DisplayListUtils::DrawIntoTiledImage(in.list, in.image, 1);
  state.SetItemsProcessed(int64_t(state.iterations()) * kPolygons);
}

void CairoPath(cairo_t* cr, const Polygon& p) {
  cairo_move_to(cr, p.x[0], p.y[0]);
  for (int k = 1; k < kCorners; ++k) cairo_line_to(cr, p.x[k], p.y[k]);
  cairo_line_to(cr, p.x[0], p.y[0]);
}

void Cairo(benchmark::State& state) {
  Scene& in = In();
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(in.surface.get(), CAIRO_FORMAT_ARGB32, kSide, kSide, int(kSide * 4));
  for (auto _ : state) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, static_cast<double>(1.2f));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    for (const Polygon& p : in.polygons) {
      cairo_set_source_rgba(cr, p.fill[0], p.fill[1], p.fill[2], p.fill[3]);
      CairoPath(cr, p);
      cairo_fill(cr);
      cairo_set_source_rgba(cr, p.stroke[0], p.stroke[1], p.stroke[2], p.stroke[3]);
      cairo_set_line_width(cr, p.lineWidth);
      CairoPath(cr, p);
      cairo_stroke(cr);
    }
    cairo_surface_flush(surface);
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status != CAIRO_STATUS_SUCCESS) {
      state.SkipWithError(cairo_status_to_string(status));
      break;
    }
  }
  cairo_surface_destroy(surface);
  state.SetItemsProcessed(int64_t(state.iterations()) * kPolygons);
}

// The scene's list in its stored form.
const PersistMemIOBuffer& StoredList() {
  static const PersistMemIOBuffer stored = [] {
    PersistMemIOBuffer bytes;
    PersistMemOStream out(bytes);
    In().list->GetList()->PersistTo(out);
    return bytes;
  }();
  return stored;
}

void PrepareStored(const benchmark::State&) { StoredList(); }

std::string WorldDocumentPath() {
  const char* named = std::getenv("VARMOLT_WORLD_DOCUMENT");
  return named ? named : "build/run/World.vrm3";
}

void Read(benchmark::State& state, DisplayList::Contents contents) {
  const PersistMemIOBuffer& stored = StoredList();
  DisplayList list;
  for (auto _ : state) {
    PersistMemIStream in(stored);
    list.InitializeFrom(in, contents);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stored.GetByteCount()));
}
void ReadChecked(benchmark::State& state) { Read(state, DisplayList::kOperations); }
void ReadCopied(benchmark::State& state) { Read(state, DisplayList::kAnyBytes); }

// The stored lists of the world document, each as it is persisted; empty without one.
const std::vector<PersistMemIOBuffer>& WorldLists() {
  static const std::vector<PersistMemIOBuffer> lists = [] {
    std::vector<PersistMemIOBuffer> found;
    const UTF8String path(WorldDocumentPath());
    if (!File::Exist(path)) return found;
    std::vector<unsigned char> body;
    {
      PersistFileIStream is(File::Open(path, File::kReadOnly), true, 1 << 16);
      unsigned char identifier[16];
      is.Read(identifier, sizeof identifier);
      PersistObjectVersion version;
      UTF8String banner;
      char compressed = 0;
      is >> version >> banner >> compressed;
      CompressedIStream container(is);
      unsigned char byte = 0;
      while (!container.AtEnd()) {
        container.Read(&byte, 1);
        body.push_back(byte);
      }
    }
    const unsigned char header[] = {0x1a, 0x00, 0x11, 0x00, 0x00, 0x00, 0x00, 0x03, 0x0c, 0x00};
    for (std::size_t at = 0; at + sizeof header + 8 <= body.size(); ++at) {
      if (std::memcmp(body.data() + at, header, sizeof header) != 0) continue;
      uint64_t n = 0;
      std::memcpy(&n, body.data() + at + sizeof header, 8);
      const std::size_t end = at + sizeof header + 8 + std::size_t(n);
      if (n > body.size() || end > body.size()) continue;
      PersistMemIOBuffer list;
      list.fBuffer.assign(body.begin() + long(at), body.begin() + long(end));
      list.UpdateBufferVariables();
      found.push_back(std::move(list));
      at = end - 1;
    }
    return found;
  }();
  return lists;
}

void PrepareWorld(const benchmark::State&) {
  if (!CoreUI::HasBackend()) {
    Platform::SetMainThreadToCurrent();
    Platform::InstallHooks();
  }
  WorldLists();
}

void ReadWorldLists(benchmark::State& state, DisplayList::Contents contents) {
  const std::vector<PersistMemIOBuffer>& lists = WorldLists();
  if (lists.empty()) {
    state.SkipWithError("no world document");
    return;
  }
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const PersistMemIOBuffer& stored : lists) {
      PersistMemIStream in(stored);
      DisplayList list;
      list.InitializeFrom(in, contents);
      bytes += int64_t(stored.GetByteCount());
    }
  }
  state.SetBytesProcessed(bytes);
  state.counters["lists"] = double(lists.size());
}
void ReadWorldListsChecked(benchmark::State& state) { ReadWorldLists(state, DisplayList::kOperations); }
void ReadWorldListsCopied(benchmark::State& state) { ReadWorldLists(state, DisplayList::kAnyBytes); }

void OpenWorld(benchmark::State& state) {
  const UTF8String path(WorldDocumentPath());
  if (!File::Exist(path)) {
    state.SkipWithError("no world document");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(VrmDocumentUtils::ReconstituteDocumentFromFile(path));
}

const bool sRegistered = [] {
  bench::RegisterWallClock("DrawIntoTiledImage/ours", &Ours, &Prepare);
  bench::RegisterWallClock("DrawIntoTiledImage/cairo", &Cairo, &Prepare);
  bench::RegisterWallClock("ReadStoredDisplayList/checked", &ReadChecked, &PrepareStored);
  bench::RegisterWallClock("ReadStoredDisplayList/copied", &ReadCopied, &PrepareStored);
  bench::RegisterWallClock("WorldDocumentLists/checked", &ReadWorldListsChecked, &PrepareWorld);
  bench::RegisterWallClock("WorldDocumentLists/copied", &ReadWorldListsCopied, &PrepareWorld);
  bench::RegisterWallClock("WorldDocumentOpen", &OpenWorld, &PrepareWorld);
  return true;
}();

}  // namespace
