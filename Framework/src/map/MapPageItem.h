#pragma once
// The page item that shows one map. Its picture comes from its current rendering
// edition, which holds the map's descriptor; the item itself owns only its place on
// the page. Every change of the map's description replaces the edition: a new
// descriptor or a redraw starts one that reuses nothing, a change of settings one that
// takes over the unaffected finished layers. New descriptors are checked first
// (MapPageItemSanity), before the item records anything for undo.
//
// Stored (class "MapPageItem") as version 0x03000002, the origin, width and height, a
// char telling whether an edition follows, and the edition.
//
// Main thread only; the editions' renderer threads write only the progress value and
// their own layers.
#include <memory>

#include "EarthGLRegions.h"
#include "MapPageItemChurn.h"
#include "MapSettings.h"
#include "ThreadRenderedImageItem.h"

class MapPageItem : public ThreadRenderedImageItem, public MapSettings::Class {
 public:
  static constexpr uint32_t kVersion = 0x03000002;

  // At (10, 10), 60 x 60 points, without an edition.
  MapPageItem();
  ~MapPageItem() override;

  void PersistTo(PersistOStream& os) const override;
  // The unexpected-version error for any version but 0x03000002.
  void InitializeFrom(PersistIStream& is) override;
  // The current edition and the geometry; never the same as another snapshot.
  std::shared_ptr<IModelObjectContentSnapshot> GetContentSnapshot() const override;
  void RestoreContentSnapshot(std::shared_ptr<IModelObjectContentSnapshot> snapshot) override;

  // Renders the map again from a refreshed copy of its descriptor, reusing nothing.
  void Redraw() override;

  Rect2 GetDrawRect() const override;
  Rect2 GetSelectionRect() const override;
  // The map's projection and, under the mouse, the place and the distortion there.
  UTF8String GetInfoPanelContentFor(const Vector2& point, const GraphicsMatrix& documentToView) const override;
  void Translate(Vector2 delta) override;
  // Moves the origin by the matrix; the size stays.
  void Transform(const GraphicsMatrix& matrix);

  bool Have(const MapSettings::Key& key) const override;
  boost::any Get(const MapSettings::Key& key) const override;
  MapSettings::Settings GetAll() const override;
  void Set(const MapSettings::Settings& settings) override;

  // Whether the point lies on the map; where on the page goes to out (NaN pixel
  // coordinates when it does not).
  bool MappedLocation(const SphericalCycle& point, Vector2& out);
  // The part of the sphere the map's projection covers.
  std::shared_ptr<EarthGLCore::IInRegion> GetNaturalBoundary() const;

  // The current edition, empty when it is not a map edition.
  std::shared_ptr<MapPageItemChurn> Churn() const;
  // Its descriptor, shared with the edition; callers only read it.
  std::shared_ptr<MapPageItemChurnDescriptor::Class> GetChurnDescriptorPtr() const;

  // A new description and a fresh rendering at (10, 10). Nothing happens for a
  // descriptor that was never refreshed; the check's errors pass before anything changed.
  void SetDataAndStartRendering(const std::shared_ptr<MapPageItemChurnDescriptor::Class>& descriptor);
  void CheckDescriptorSanity(const std::shared_ptr<const MapPageItemChurnDescriptor::Class>& descriptor) const;

  const Vector2& GetOrigin() const { return fOrigin; }
  double GetWidth() const { return fWidth; }
  double GetHeight() const { return fHeight; }

 protected:
  // The editions the item makes, from a descriptor or from a stream.
  virtual std::shared_ptr<MapPageItemChurn> NewEdition(
      const std::shared_ptr<const MapPageItemChurnDescriptor::Class>& descriptor,
      const std::shared_ptr<MapPageItemChurn>& previous);
  virtual std::shared_ptr<MapPageItemChurn> ReadEdition(PersistIStream& is);

 private:
  // Checks, records for undo, takes the size of descriptor and makes the new edition current.
  void StartEdition(const std::shared_ptr<MapPageItemChurnDescriptor::Class>& descriptor,
                    const std::shared_ptr<MapPageItemChurn>& previous, bool toOrigin);

  Vector2 fOrigin{10, 10};
  double fWidth = 60;
  double fHeight = 60;
};
