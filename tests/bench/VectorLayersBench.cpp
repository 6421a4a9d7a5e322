// The vector and computed layers of the sinusoidal New Map over the default world
// databases, 4000 pixels wide. Stroke: our drawing of the recorded layers into the
// layer images; Whole: reading, projecting, cleaning and recording the layers as
// well. Both against cairo stroking the same paths, in the same styles, straight
// into one image surface (the paths taken once from the recorded layers, outside the
// timing). Our images are drawn on the pool: the rows measure the process's CPU time
// and run for their wall time.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "DisplayListUtils.h"
#include "GraticuleLayer.h"
#include "LoggingGraphicsPort.h"
#include "NewMapPreferences.h"
#include "OptimizingGraphicsPortRecorder.h"
#include "TestMap.h"
#include "TiledMipMappedImage.h"
#include "VectorLayer.h"

namespace {

constexpr double kWidth = 4000;

// The drawing calls of a recorded layer, in order.
struct Call {
  enum Kind { kMove, kLine, kCurve, kStroke, kFill, kColour, kWidth, kDash, kBegin, kEnd } kind;
  double v[6];
  std::vector<double> dash;
};

class CallRecorder : public LoggingGraphicsPort {
 public:
  CallRecorder() : LoggingGraphicsPort([](const UTF8String&) {}) {}
  void set_source_rgba(float r, float g, float b, float a) override { Add(Call::kColour, {r, g, b, a}); }
  void set_line_width(float w) override { Add(Call::kWidth, {w}); }
  void move_to(double x, double y) override { Add(Call::kMove, {x, y}); }
  void line_to(double x, double y) override { Add(Call::kLine, {x, y}); }
  void curve_to(double x1, double y1, double x2, double y2, double x3, double y3) override {
    Add(Call::kCurve, {x1, y1, x2, y2, x3, y3});
  }
  void stroke() override { Add(Call::kStroke, {}); }
  void fill() override { Add(Call::kFill, {}); }
  void begin_transparency_group(float alpha) override { Add(Call::kBegin, {alpha}); }
  void end_transparency_group() override { Add(Call::kEnd, {}); }
  void set_dash(const std::vector<float>& dashes, float offset) override {
    Add(Call::kDash, {offset});
    calls.back().dash.assign(dashes.begin(), dashes.end());
  }

  std::vector<Call> calls;

 private:
  void Add(Call::Kind kind, std::initializer_list<double> v) {
    Call c{kind, {}, {}};
    std::copy(v.begin(), v.end(), c.v);
    calls.push_back(std::move(c));
  }
};

struct Scene {
  MapPageItemChurnDescriptor::Class map;
  std::shared_ptr<AnchoredDisplayList> vector, computed;
  std::vector<Call> calls;
  unsigned width = 0, height = 0;
  std::string error;

  Scene() {
    try {
      MapPageItemChurnDescriptor::Map record;
      TestMap(MapPageItemChurnDescriptor::kRasterReprojection, UTF8String("sinusoidal"), 0, record);
      record.pixelsPerPoint = 1;
      // Scaled to the width from a first refresh.
      map = MapPageItemChurnDescriptor::Class(record);
      if (map.innerWidth == 0) throw std::runtime_error("the map has no width");
      record.pixelsPerDegree *= kWidth / map.innerWidth;
      map = MapPageItemChurnDescriptor::Class(record);
      if (map.databases.empty()) error = "the default world databases were not found";
      width = map.rangeWidth;
      height = map.rangeHeight;
      Render::Warnings warnings;
      vector = Render::Coastlines(warnings, 1, map);
      computed = Render::Graticule(warnings, 0, map);
      for (const auto& layer : {vector, computed}) {
        auto recorder = std::make_shared<CallRecorder>();
        OptimizingGraphicsPortRecorder::SafeReplayWithTranslation(layer->GetList(), recorder, Vector2(0, 0));
        calls.insert(calls.end(), recorder->calls.begin(), recorder->calls.end());
      }
    } catch (const std::exception& e) {
      error = e.what();
    }
  }

  std::shared_ptr<ITiledImage> NewImage() const {
    return TiledMipMappedImageFactory(1, 4, width, height)->GetMutablePart0();
  }
  void Stroke() const {
    DisplayListUtils::DrawIntoTiledImage(vector, NewImage(), 0);
    DisplayListUtils::DrawIntoTiledImage(computed, NewImage(), 0);
  }
};

Scene& In() {
  static Scene scene;
  return scene;
}

// The scene, and the first drawing's pool and chunk buffer.
void Prepare(const benchmark::State&) {
  static const bool once = (In().error.empty() ? In().Stroke() : void(), true);
  (void)once;
}

bool Usable(benchmark::State& state) {
  if (In().error.empty()) return true;
  state.SkipWithError(In().error.c_str());
  return false;
}

void Stroke(benchmark::State& state) {
  if (!Usable(state)) return;
  for (auto _ : state) In().Stroke();
}


void Whole(benchmark::State& state) {
  if (!Usable(state)) return;
  Scene& in = In();
  for (auto _ : state) {
    Render::Warnings warnings;
    auto d = in.map;
    DisplayListUtils::DrawIntoTiledImage(Render::Coastlines(warnings, 1, d), in.NewImage(), 0);
    DisplayListUtils::DrawIntoTiledImage(Render::Graticule(warnings, 0, d), in.NewImage(), 0);
  }
}

void Cairo(benchmark::State& state) {
  if (!Usable(state)) return;
  Scene& in = In();
  // The anchor rectangle onto the surface, as our drawing maps it.
  const Vector2 a = in.vector->GetOrigin(), b = in.vector->GetOpposite();
  const double sx = in.width / (b.x - a.x), sy = in.height / (b.y - a.y);
  for (auto _ : state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(in.width), int(in.height));
    cairo_t* cr = cairo_create(surface);
    cairo_matrix_t m;
    cairo_matrix_init(&m, sx, 0, 0, sy, -a.x * sx, -a.y * sy);
    cairo_set_matrix(cr, &m);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, static_cast<double>(1.2f));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    std::vector<double> groups;
    for (const Call& c : in.calls) {
      switch (c.kind) {
        case Call::kMove: cairo_move_to(cr, c.v[0], c.v[1]); break;
        case Call::kLine: cairo_line_to(cr, c.v[0], c.v[1]); break;
        case Call::kCurve: cairo_curve_to(cr, c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5]); break;
        case Call::kStroke: cairo_stroke(cr); break;
        case Call::kFill: cairo_fill(cr); break;
        case Call::kColour: cairo_set_source_rgba(cr, c.v[0], c.v[1], c.v[2], c.v[3]); break;
        case Call::kWidth: cairo_set_line_width(cr, c.v[0]); break;
        case Call::kDash: cairo_set_dash(cr, c.dash.data(), int(c.dash.size()), c.v[0]); break;
        case Call::kBegin:
          cairo_save(cr);
          if (!(c.v[0] == 1)) cairo_push_group_with_content(cr, CAIRO_CONTENT_COLOR_ALPHA);
          groups.push_back(c.v[0]);
          break;
        case Call::kEnd:
          if (groups.empty()) break;
          if (!(groups.back() == 1)) {
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, groups.back());
          }
          cairo_restore(cr);
          groups.pop_back();
          break;
      }
    }
    cairo_surface_flush(surface);
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
      state.SkipWithError(cairo_status_to_string(status));
      break;
    }
  }
}

const bool sRegistered = [] {
  // Each row against the same cairo drawing.
  for (const auto& [name, f] : {std::pair{"MapRender/VectorLayers/Stroke/ours", &Stroke},
                                std::pair{"MapRender/VectorLayers/Stroke/cairo", &Cairo},
                                std::pair{"MapRender/VectorLayers/Whole/ours", &Whole},
                                std::pair{"MapRender/VectorLayers/Whole/cairo", &Cairo}})
    bench::RegisterWallClock(name, f, &Prepare);
  return true;
}();

}  // namespace
