// The map page item.
#include "MapPageItem.h"

#include "FullProjection.h"
#include "IRangeMap.h"
#include "MapPageItemSanity.h"
#include "ScopedDomainRestriction.h"

// The string is the class name stored with the item, so it has to stay the same for stored maps to
// be read, even if the C++ class is renamed.
VRM_REGISTER_MODEL_OBJECT_CLASS(MapPageItem, "MapPageItem");

namespace {

// Undo state that shares the edition instead of copying it, so restoring brings back the same
// edition object. This relies on Set and Redraw changing a copy of the descriptor and never the
// edition's own.
class MapPageItemSnapshot : public IModelObjectContentSnapshot {
 public:
  MapPageItemSnapshot(std::shared_ptr<MapPageItemChurn> edition, const Vector2& origin, double width, double height)
      : fEdition(std::move(edition)), fOrigin(origin), fWidth(width), fHeight(height) {}
  // A map's content always counts as changed.
  bool IsSameAs(const std::shared_ptr<IModelObjectContentSnapshot>&) const override { return false; }

  // Null when the item had no edition at the time of the snapshot.
  std::shared_ptr<MapPageItemChurn> fEdition;
  Vector2 fOrigin;
  double fWidth, fHeight;
};

// The sphere that the content projection of an edition's map covers.
class InNaturalBoundary : public EarthGLCore::IInRegion {
 public:
  explicit InNaturalBoundary(std::shared_ptr<MapPageItemChurn> edition) : fEdition(std::move(edition)) {}
  // An item without an edition or a projection contains no point. Otherwise the answer comes from
  // the projection's domain with the restriction switched off, on cycle 0.
  bool Contains(const Spherical& p) override {
    const std::shared_ptr<IFullProjection> projection =
        fEdition ? fEdition->GetDescriptor()->mapFullProjection : nullptr;
    if (!projection) return false;
    ScopedDomainRestriction unrestricted(*projection, false);
    return projection->InDomain(SphericalCycle(p.phi, p.lambda, p.height, 0));
  }

 private:
  // Shared ownership keeps the edition alive, so the region goes on answering for the map it was
  // made from after the item has moved on to another edition.
  std::shared_ptr<MapPageItemChurn> fEdition;
};

}  // namespace

MapPageItem::MapPageItem() = default;

MapPageItem::~MapPageItem() = default;

// ---------------------------------------------------------------------------
// Persistence and undo

void MapPageItem::PersistTo(PersistOStream& os) const {
  // InitializeFrom reads these values in the same order; a change to the sequence has to be made
  // in both and needs a new version number.
  os << PersistObjectVersion(kVersion) << fOrigin << fWidth << fHeight;
  const std::shared_ptr<MapPageItemChurn> edition = Churn();
  os << char(edition ? 1 : 0);
  if (edition) edition->PersistTo(os);
}

// Everything is read into locals and checked before a member is assigned, so an error from the
// stream or the checks leaves the item as it was.
void MapPageItem::InitializeFrom(PersistIStream& is) {
  ReadAndCheckVersion(is, kVersion);
  Vector2 origin;
  double width = 0, height = 0;
  char hasEdition = 0;
  is >> origin >> width >> height >> hasEdition;
  std::shared_ptr<MapPageItemChurn> edition;
  if (hasEdition) edition = ReadEdition(is);
  // Runs for an item without an edition too, and then gets a null pointer together with the
  // geometry.
  CheckStoredLayers(edition.get(), origin, width, height);
  fOrigin = origin;
  fWidth = width;
  fHeight = height;
  if (edition) SetCurrentChurn(edition);
}

std::shared_ptr<IModelObjectContentSnapshot> MapPageItem::GetContentSnapshot() const {
  return std::make_shared<MapPageItemSnapshot>(Churn(), fOrigin, fWidth, fHeight);
}

void MapPageItem::RestoreContentSnapshot(std::shared_ptr<IModelObjectContentSnapshot> snapshot) {
  // A null snapshot and one of another class both give a null pointer here, and the throw comes
  // before any member has changed.
  const auto* s = dynamic_cast<const MapPageItemSnapshot*>(snapshot.get());
  if (!s) throw std::logic_error("MapPageItem::RestoreContentSnapshot: not a map's snapshot");
  fOrigin = s->fOrigin;
  fWidth = s->fWidth;
  fHeight = s->fHeight;
  SetCurrentChurn(s->fEdition);
}

// ---------------------------------------------------------------------------
// Editions

std::shared_ptr<MapPageItemChurn> MapPageItem::Churn() const {
  return std::dynamic_pointer_cast<MapPageItemChurn>(GetCurrentChurn());
}

std::shared_ptr<MapPageItemChurnDescriptor::Class> MapPageItem::GetChurnDescriptorPtr() const {
  const std::shared_ptr<MapPageItemChurn> edition = Churn();
  return edition ? edition->GetDescriptor() : nullptr;
}

std::shared_ptr<MapPageItemChurn> MapPageItem::NewEdition(
    const std::shared_ptr<const MapPageItemChurnDescriptor::Class>& descriptor,
    const std::shared_ptr<MapPageItemChurn>& previous) {
  // The editions are handed the item's progress value. A null previous edition means that no
  // finished layers are taken over.
  return std::make_shared<MapPageItemChurn>(fProgressFraction, descriptor, previous);
}

std::shared_ptr<MapPageItemChurn> MapPageItem::ReadEdition(PersistIStream& is) {
  return std::make_shared<MapPageItemChurn>(fProgressFraction, is);
}

// The descriptor is dereferenced, so it must not be null.
void MapPageItem::CheckDescriptorSanity(
    const std::shared_ptr<const MapPageItemChurnDescriptor::Class>& descriptor) const {
  MapPageItemSanity::CheckDescriptorSanity(*descriptor);
}

// The order is essential. A failed check leaves before anything is recorded or changed, and
// PreDirty comes before the first assignment so that undo records the old place, size and edition.
void MapPageItem::StartEdition(const std::shared_ptr<MapPageItemChurnDescriptor::Class>& descriptor,
                               const std::shared_ptr<MapPageItemChurn>& previous, bool toOrigin) {
  CheckDescriptorSanity(descriptor);
  PreDirty();
  if (toOrigin) fOrigin = Vector2(10, 10);
  // The size in points follows from the pixel size: 1200 pixels at 2 pixels per point make a width
  // of 600.
  fWidth = descriptor->rangeWidth / descriptor->pixelsPerPoint;
  fHeight = descriptor->rangeHeight / descriptor->pixelsPerPoint;
  SetCurrentChurn(NewEdition(descriptor, previous));
}

void MapPageItem::SetDataAndStartRendering(const std::shared_ptr<MapPageItemChurnDescriptor::Class>& descriptor) {
  if (!descriptor || !descriptor->rangeMap) return;
  StartEdition(descriptor, nullptr, true);
}

void MapPageItem::Redraw() {
  const std::shared_ptr<MapPageItemChurn> edition = Churn();
  if (!edition) return;
  // Edits go to a copy because undo snapshots share the current edition, and with it the
  // descriptor.
  auto copy = std::make_shared<MapPageItemChurnDescriptor::Class>(*edition->GetDescriptor());
  // Has to come before StartEdition, which checks the copy and takes the item's size from it.
  copy->Refresh();
  StartEdition(copy, nullptr, false);
}

// ---------------------------------------------------------------------------
// Geometry

Rect2 MapPageItem::GetDrawRect() const {
  return Rect2(fOrigin, Vector2(fOrigin.x + fWidth, fOrigin.y + fHeight));
}

Rect2 MapPageItem::GetSelectionRect() const { return GetDrawRect(); }

// Goes through Transform, which does the recording for undo, so PreDirty is not called here as
// well.
void MapPageItem::Translate(Vector2 delta) {
  GraphicsMatrix m;
  m.SetTranslation(delta);
  Transform(m);
}

// Only the origin point is mapped: doubling moves an origin of (10, 10) to (20, 20), while a 60 x
// 60 map stays 60 x 60.
void MapPageItem::Transform(const GraphicsMatrix& matrix) {
  PreDirty();
  fOrigin = matrix.Apply(fOrigin);
}

// Runs the point through the projection to pixels and then scales the pixel area onto the draw
// rectangle. When the projection gives NaN, the function returns false and the NaN coordinates
// stay in out.
bool MapPageItem::MappedLocation(const SphericalCycle& point, Vector2& out) {
  const std::shared_ptr<MapPageItemChurnDescriptor::Class> d = GetChurnDescriptorPtr();
  if (!d || !d->mapFullProjection || !d->rangeMap) {
    out = Vector2(vrm::Nan, vrm::Nan);
    return false;
  }
  IFullProjection& projection = *d->mapFullProjection;
  ScopedDomainRestriction restricted(projection, true);
  const GraphicsMatrix toPixels = d->rangeMap->GetMatrix(IRangeMap::MatrixKind::PlaneToDevice, false);
  out = toPixels.Apply(projection(point));
  if (std::isnan(out.x) || std::isnan(out.y)) return false;
  // The pixel edges lie half a pixel outside the first and last centres. For a map 100 pixels wide
  // drawn from x = 10 to 70, pixel 49.5 is the middle and lands at 40.
  const Rect2 pixels(-0.5, -0.5, d->rangeMap->Width() - 0.5, d->rangeMap->Height() - 0.5);
  out = GraphicsMatrix(pixels, GetDrawRect()).Apply(out);
  return true;
}

std::shared_ptr<EarthGLCore::IInRegion> MapPageItem::GetNaturalBoundary() const {
  return std::make_shared<InNaturalBoundary>(Churn());
}

// ---------------------------------------------------------------------------
// Settings

bool MapPageItem::Have(const MapSettings::Key& key) const {
  // Presence is tested by fetching the value, so any exception from Get, including the one for a
  // missing edition, counts as not having the setting.
  try {
    Get(key);
    return true;
  } catch (...) {
    return false;
  }
}

boost::any MapPageItem::Get(const MapSettings::Key& key) const {
  const std::shared_ptr<MapPageItemChurnDescriptor::Class> d = GetChurnDescriptorPtr();
  if (!d) throw std::logic_error("MapPageItem::Get: the map has no edition");
  return MapSettings::GetFromDescriptor(*d, key);
}

MapSettings::Settings MapPageItem::GetAll() const {
  MapSettings::Settings all;
  // Keys are taken as the unbroken run from 1 to kLastKey. An exception from Get for one key ends
  // the whole call, so no partial set is returned.
  for (uint32_t id = 1; id <= MapSettings::kLastKey; ++id) {
    const auto key = static_cast<MapSettings::Key>(id);
    all[key] = Get(key);
  }
  return all;
}

void MapPageItem::Set(const MapSettings::Settings& settings) {
  const std::shared_ptr<MapPageItemChurn> edition = Churn();
  if (!edition) throw std::logic_error("MapPageItem::Set: the map has no edition");
  auto copy = std::make_shared<MapPageItemChurnDescriptor::Class>(*edition->GetDescriptor());
  // When nothing was applied, the copy is dropped and there is no undo record and no new
  // rendering. An exception here also leaves the current edition untouched.
  if (!MapSettings::ApplyToDescriptor(*copy, settings)) return;
  copy->Refresh();
  // Passing the current edition lets the new one take over finished layers, where Redraw passes
  // null; false keeps the item at its place on the page.
  StartEdition(copy, edition, false);
}
