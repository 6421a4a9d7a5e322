#pragma once
// Maps for the rendering tests: a small refreshed world map, layer drawers that record
// what they draw and can be held back, and an edition that renders with them.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Datum.h"
#include "Graticule.h"
#include "MapPageItemChurn.h"
#include "ProjectionParameters.h"
#include "UserPathSpec.h"

// A map of the whole sphere in the named projection's default aspect, not refreshed. A
// boundary, when given, takes the place of the whole sphere.
inline MapPageItemChurnDescriptor::Class WorldMapRecordOf(const char* projection, double pixelsPerDegree = 1,
                                                          std::shared_ptr<const UserPathSpec> boundary = nullptr) {
  const ProjectionFactoryPtr f = GetProjectionByName(UTF8String(projection))->DefaultAspect();
  MapPageItemChurnDescriptor::Class d;
  d.name = UTF8String(projection);
  d.parameters = f->GetDefaultParameters();
  d.datum = std::make_shared<Datum>(DefaultSphericalDatum());
  d.center = f->DefaultCenter();
  d.interruption = f->DefaultInterruption();
  d.boundarySpec = boundary ? boundary : std::make_shared<GlobalUserPathSpec>();
  d.boundaryPolicy = 0;
  d.pixelsPerDegree = pixelsPerDegree;
  d.kind = MapPageItemChurnDescriptor::kRasterReprojection;
  d.pixelsPerPoint = 1;
  d.graticule = Graticule::New(15, 15);
  d.lineStyles = std::make_shared<LineStyles>();
  d.distortionSpec = std::make_shared<DistortionSpec>();
  d.quality = 1;
  return d;
}

// The same in the sinusoidal.
inline MapPageItemChurnDescriptor::Class WorldMapRecord(double pixelsPerDegree = 1,
                                                        std::shared_ptr<const UserPathSpec> boundary = nullptr) {
  return WorldMapRecordOf("sinusoidal", pixelsPerDegree, std::move(boundary));
}

// The same, refreshed (about 360 x 180 pixels at 1 pixel a degree).
inline MapPageItemChurnDescriptor::Class WorldMap(double pixelsPerDegree = 1,
                                                  std::shared_ptr<const UserPathSpec> boundary = nullptr) {
  MapPageItemChurnDescriptor::Class d = WorldMapRecord(pixelsPerDegree, std::move(boundary));
  d.Refresh();
  return d;
}

inline std::shared_ptr<const MapPageItemChurnDescriptor::Class> Shared(const MapPageItemChurnDescriptor::Class& d) {
  return std::make_shared<const MapPageItemChurnDescriptor::Class>(d);
}

// Drawers that draw what the standard ones draw, log the layers drawn ("raster",
// "vector", "computed") and may add warnings, fail, or wait before the layer holdAt
// while hold is set (polling the cancel flag).
struct RecordingDrawers {
  std::string holdAt;
  std::atomic<bool> hold{true};
  std::atomic<bool> waiting{false};
  std::atomic<int> drawn{0};
  std::vector<std::string> log;  // written by the renderer, read after it ended
  std::string failOn;            // a layer whose drawer throws after drawing
  bool warn = false;
  unsigned rasterWidth = 0, rasterHeight = 0;  // else the map's size

  void Step(const char* layer, Render::Warnings& warnings) {
    while (holdAt == layer && hold.load()) {
      waiting.store(true);
      check_current_thread_cancel_flag();
      sleep_milliseconds(1);
    }
    log.push_back(layer);
    ++drawn;
    if (warn) warnings.emplace_back(UTF8String(std::string("Warning from ") + layer), UTF8String("details"));
  }
  void MaybeFail(const char* layer) {
    if (failOn == layer) throw std::runtime_error(std::string("drawing ") + layer + " failed");
  }

  Render::LayerDrawers Drawers() {
    Render::LayerDrawers d;
    d.reprojection = d.distortion = [this](Render::Warnings& w, uint32_t i, MapPageItemChurnDescriptor::Class& m,
                                           const Render::SetRasterImageFunctor& s) {
      Step("raster", w);
      if (rasterWidth)
        s(i, TiledMipMappedImageFactory(1, 4, rasterWidth, rasterHeight)->GetMutablePart0());
      else
        Render::Reprojection(w, i, m, s);
      MaybeFail("raster");
    };
    d.coastlines = [this](Render::Warnings& w, unsigned long i, MapPageItemChurnDescriptor::Class& m) {
      Step("vector", w);
      MaybeFail("vector");
      return Render::Coastlines(w, i, m);
    };
    d.graticule = [this](Render::Warnings& w, unsigned long i, MapPageItemChurnDescriptor::Class& m) {
      Step("computed", w);
      MaybeFail("computed");
      return Render::Graticule(w, i, m);
    };
    return d;
  }
};

// An edition whose renderer draws with the given drawers.
class RecordingChurn : public MapPageItemChurn {
 public:
  RecordingChurn(Render::LayerDrawers drawers, std::atomic<float>& progress,
                 const std::shared_ptr<const MapPageItemChurnDescriptor::Class>& descriptor,
                 std::shared_ptr<MapPageItemChurn> previous)
      : MapPageItemChurn(progress, descriptor, std::move(previous)), fDrawers(std::move(drawers)) {}
  RecordingChurn(RecordingDrawers& drawers, std::atomic<float>& progress,
                 const MapPageItemChurnDescriptor::Class& descriptor, std::shared_ptr<MapPageItemChurn> previous)
      : RecordingChurn(drawers.Drawers(), progress, Shared(descriptor), std::move(previous)) {}
  RecordingChurn(RecordingDrawers& drawers, std::atomic<float>& progress, PersistIStream& is)
      : MapPageItemChurn(progress, is), fDrawers(drawers.Drawers()) {}

 protected:
  std::shared_ptr<MapPageItemRenderer> NewMapPageItemRenderer(MapPageItemChurnDescriptor::Class& d) override {
    return MapPageItemChurn::NewMapPageItemRenderer(d, fDrawers);
  }

 private:
  Render::LayerDrawers fDrawers;
};

// Polls the edition until its renderer has ended (at most 20 s); whether it did.
inline bool WaitUntilRendered(Churn& churn) {
  for (int i = 0; i < 4000; ++i) {
    if (!churn.IsStillRendering()) return true;
    sleep_milliseconds(5);
  }
  return false;
}

// Waits until the renderer waits at the held layer (at most 20 s).
inline bool WaitUntilHeld(const RecordingDrawers& drawers) {
  for (int i = 0; i < 4000 && !drawers.waiting.load(); ++i) sleep_milliseconds(5);
  return drawers.waiting.load();
}
