// The vector and computed layers of the sinusoidal New Map over the default world
// databases, 4000 pixels wide. Stroke: our drawing of the recorded layers into the
// layer images, against cairo stroking the same paths, in the same styles, straight
// into one image surface (the paths taken once from the recorded layers, outside the
// timing). Whole: reading, projecting, cleaning and recording the layers as well, against
// cairo doing the same kind of work in the timing: the same databases read by the same
// reader (no other reads their format), every vertex projected by PROJ's sinusoidal, the
// paths cut where a line jumps across the map, built and stroked in their styles, and the
// graticule's meridians and parallels and the map's edge meridians sampled every quarter
// degree, projected and stroked. Our images are drawn on the pool: the rows measure the
// process's CPU time and run for their wall time.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <proj.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "DisplayListUtils.h"
#include "FullProjection.h"
#include "Graticule.h"
#include "GraticuleLayer.h"
#include "LoggingGraphicsPort.h"
#include "NewMapPreferences.h"
#include "OptimizingGraphicsPortRecorder.h"
#include "ProjectionPasses.h"
#include "TestMap.h"
#include "TiledMipMappedImage.h"
#include "VectorDatabaseReader.h"
#include "VectorLayer.h"
#include "VectorLines.h"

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
  // The whole reference's set-up: PROJ's operation, the affine map from its plane onto the
  // layers' coordinates (fitted on our projection) and the vector databases' files.
  std::string proj;
  double affine[6] = {1, 0, 0, 1, 0, 0};
  std::vector<std::pair<UTF8String, UTF8String>> files;  // path, coverage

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
      if (error.empty()) FitReference();
    } catch (const std::exception& e) {
      error = e.what();
    }
  }

  // PROJ's sinusoidal of the map's datum about its central meridian, mapped onto the layers'
  // coordinates by the affine map through three of our images; checked on a grid.
  void FitReference() {
    const auto datum = map.GetProjectionDatum();
    const double e2 = datum ? datum->ESquared() : 0;
    const double lambda0 = -map.mapFullProjection->ApplyForwardTransforms(SphericalCycle(0, 0)).lambda;
    char text[160];
    std::snprintf(text, sizeof text, "+proj=sinu +lon_0=%.17g %s", lambda0 * vrm::toDegrees,
                  e2 == 0 ? "+R=1" : ("+a=1 +es=" + std::to_string(e2)).c_str());
    proj = text;
    const bench::Proj sinusoidal(proj);
    const Render::Clipper clipper(*map.mapFullProjection, *map.rangeMap, map.pageMatrix);
    const GraphicsMatrix P = Render::PointMatrix(map);
    const auto ours = [&](double phi, double lambda) {
      return P.Apply(clipper(SphericalCycle(phi * vrm::toRadians, lambda * vrm::toRadians)));
    };
    const auto theirs = [&](double phi, double lambda) {
      const PJ_COORD c = proj_trans(sinusoidal.op, PJ_FWD, proj_coord(lambda * vrm::toRadians, phi * vrm::toRadians, 0, 0));
      return Vector2(c.xy.x, c.xy.y);
    };
    // Three points on the map: the central meridian's equator, north and east of it.
    const double l0 = lambda0 * vrm::toDegrees;
    const Vector2 a = theirs(0, l0), b = theirs(40, l0), c = theirs(0, l0 + 60);
    const Vector2 A = ours(0, l0), B = ours(40, l0), C = ours(0, l0 + 60);
    const double det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    // [m0 m1; m2 m3] from the differences, then the offset.
    const double u[4] = {(c.y - a.y) / det, -(c.x - a.x) / det, -(b.y - a.y) / det, (b.x - a.x) / det};
    affine[0] = (B.x - A.x) * u[0] + (C.x - A.x) * u[2];
    affine[1] = (B.x - A.x) * u[1] + (C.x - A.x) * u[3];
    affine[2] = (B.y - A.y) * u[0] + (C.y - A.y) * u[2];
    affine[3] = (B.y - A.y) * u[1] + (C.y - A.y) * u[3];
    affine[4] = A.x - affine[0] * a.x - affine[1] * a.y;
    affine[5] = A.y - affine[2] * a.x - affine[3] * a.y;
    double worst = 0;
    for (double phi = -80; phi <= 80; phi += 10)
      for (double lambda = -170; lambda <= 170; lambda += 10) {
        const Vector2 o = ours(phi, l0 + lambda), t = Apply(theirs(phi, l0 + lambda));
        if (!o.IsNan()) worst = std::max(worst, (o - t).Length());
      }
    if (!(worst < 0.01)) error = "PROJ's sinusoidal misses our map by " + std::to_string(worst);
    for (const auto& database : map.databases) {
      if (!database.active || database.databaseType != DatabaseAttr::kVectorDatabase) continue;
      UTF8String path;
      if (database.fileLink.Resolve(&path)) files.emplace_back(path, database.coveragePath);
    }
  }
  Vector2 Apply(const Vector2& p) const {
    return Vector2(affine[0] * p.x + affine[1] * p.y + affine[4], affine[2] * p.x + affine[3] * p.y + affine[5]);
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

// The surface and its matrix, as our drawing maps the anchor rectangle.
cairo_t* NewCairo(const Scene& in, cairo_surface_t*& surface) {
  const Vector2 a = in.vector->GetOrigin(), b = in.vector->GetOpposite();
  const double sx = in.width / (b.x - a.x), sy = in.height / (b.y - a.y);
  surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(in.width), int(in.height));
  cairo_t* cr = cairo_create(surface);
  cairo_matrix_t m;
  cairo_matrix_init(&m, sx, 0, 0, sy, -a.x * sx, -a.y * sy);
  cairo_set_matrix(cr, &m);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr, static_cast<double>(1.2f));
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  return cr;
}

// Flushes and frees what NewCairo made; false, the row skipped with cairo's error, when the
// drawing failed.
bool Finish(cairo_t* cr, cairo_surface_t* surface, benchmark::State& state) {
  cairo_surface_flush(surface);
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  if (status == CAIRO_STATUS_SUCCESS) return true;
  state.SkipWithError(cairo_status_to_string(status));
  return false;
}

void Cairo(benchmark::State& state) {
  if (!Usable(state)) return;
  Scene& in = In();
  for (auto _ : state) {
    cairo_surface_t* surface;
    cairo_t* cr = NewCairo(in, surface);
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
    if (!Finish(cr, surface, state)) break;
  }
}

// A style's colour and width on cairo; false where it draws nothing.
bool SetStyle(cairo_t* cr, const LineStyle& style) {
  if (!style.Draw() || !(style.Alpha() > 0) || !(style.Width() > 0)) return false;
  cairo_set_source_rgba(cr, style.Red(), style.Green(), style.Blue(), style.Alpha());
  cairo_set_line_width(cr, style.Width());
  if (style.Dash().empty()) {
    cairo_set_dash(cr, nullptr, 0, 0);
  } else {
    const std::vector<double> dash(style.Dash().begin(), style.Dash().end());
    cairo_set_dash(cr, dash.data(), int(dash.size()), 0);
  }
  return true;
}

// Longitudes and latitudes (radians) projected by PROJ in place, onto the layers' coordinates,
// built into one stroked path; a jump across the map starts a new piece.
void StrokeProjected(const Scene& in, PJ* op, cairo_t* cr, std::vector<double>& x, std::vector<double>& y) {
  const size_t n = x.size();
  if (n < 2) return;
  proj_trans_generic(op, PJ_FWD, x.data(), sizeof(double), n, y.data(), sizeof(double), n, nullptr, 0, 0, nullptr,
                     0, 0);
  bool open = false;
  double lastX = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!(std::isfinite(x[i]) && std::isfinite(y[i]))) {
      open = false;
      continue;
    }
    const Vector2 p = in.Apply(Vector2(x[i], y[i]));
    if (open && std::fabs(x[i] - lastX) < vrm::piHalf)
      cairo_line_to(cr, p.x, p.y);
    else
      cairo_move_to(cr, p.x, p.y);
    open = true;
    lastX = x[i];
  }
  cairo_stroke(cr);
}

void CairoWhole(benchmark::State& state) {
  if (!Usable(state)) return;
  Scene& in = In();
  for (auto _ : state) {
    const bench::Proj sinusoidal(in.proj);
    PJ* op = sinusoidal.op;
    cairo_surface_t* surface;
    cairo_t* cr = NewCairo(in, surface);
    std::vector<double> x, y;
    std::vector<DBSegment> record;
    // The vector databases, record by record, in the styles of their paths.
    for (const auto& [path, coverage] : in.files) {
      VectorDatabaseReader reader(path);
      if (reader.GetDatabaseType() == VectorDatabaseReader::kUnrecognized) continue;
      NextSegment* segments = reader.Segment(coverage);
      if (!segments) continue;
      for (;;) {
        StyleHierarchy::Path stylePath = StockStylePath::kCoverageUnspecified;
        unsigned count = 0;
        const uint32_t status = segments->Next(record, &count, stylePath);
        const bool line = status == NextSegment::kStatusSegment && record.size() >= 2;
        const bool point = record.size() == 1 || (status == NextSegment::kStatusPoint && !record.empty());
        if ((line || point) && SetStyle(cr, in.map.lineStyles->StyleForPath(stylePath))) {
          x.clear(), y.clear();
          for (const DBSegment& s : line ? record : std::vector<DBSegment>{record.front()}) {
            const Spherical p = s.point;
            x.push_back(p.lambda), y.push_back(p.phi);
          }
          if (line) {
            StrokeProjected(in, op, cr, x, y);
          } else {
            proj_trans_generic(op, PJ_FWD, x.data(), sizeof(double), 1, y.data(), sizeof(double), 1, nullptr, 0, 0,
                               nullptr, 0, 0);
            const Vector2 p = in.Apply(Vector2(x[0], y[0]));
            cairo_arc(cr, p.x, p.y, 0.5 * in.map.lineStyles->StyleForPath(stylePath).Width(), 0, vrm::twoPi);
            cairo_fill(cr);
          }
        }
        if (status == NextSegment::kStatusNoMore) break;
      }
    }
    // The graticule and the map's edges, every quarter degree.
    const auto sampled = [&](double phi0, double lambda0, double phi1, double lambda1) {
      const int n = int(std::ceil(std::max(std::fabs(phi1 - phi0), std::fabs(lambda1 - lambda0)) * 4)) + 1;
      x.clear(), y.clear();
      for (int i = 0; i < n; ++i) {
        const double t = n == 1 ? 0 : double(i) / (n - 1);
        x.push_back((lambda0 + t * (lambda1 - lambda0)) * vrm::toRadians);
        y.push_back((phi0 + t * (phi1 - phi0)) * vrm::toRadians);
      }
      StrokeProjected(in, op, cr, x, y);
    };
    const double l0 = in.map.mapFullProjection->ApplyForwardTransforms(SphericalCycle(0, 0)).lambda * -vrm::toDegrees;
    if (in.map.graticule && SetStyle(cr, in.map.lineStyles->StyleForPath(StockStylePath::kGraticule))) {
      const Graticule::Package package = in.map.graticule->PackageUp();
      if (package.meridians)
        for (const auto& m : *package.meridians) sampled(m.south, m.longitude, m.north, m.longitude);
      if (package.parallels)
        for (const auto& p : *package.parallels) sampled(p.latitude, l0 - 179.999, p.latitude, l0 + 179.999);
    }
    if (SetStyle(cr, in.map.lineStyles->StyleForPath(StockStylePath::kMapBoundary)))
      for (const double edge : {-179.999, 179.999}) sampled(-90, l0 + edge, 90, l0 + edge);
    if (!Finish(cr, surface, state)) break;
  }
}

const bool sRegistered = [] {
  // Each row against its cairo drawing.
  for (const auto& [name, f] : {std::pair{"MapRender/VectorLayers/Stroke/ours", &Stroke},
                                std::pair{"MapRender/VectorLayers/Stroke/cairo", &Cairo},
                                std::pair{"MapRender/VectorLayers/Whole/ours", &Whole},
                                std::pair{"MapRender/VectorLayers/Whole/cairo", &CairoWhole}})
    bench::RegisterWallClock(name, f, &Prepare);
  return true;
}();

}  // namespace
