#pragma once
// What a view of a document asks of the window-system view that shows it: the document
// window's view, the navigation panel's or an off-screen stand-in. Main thread only.
#include <memory>

#include "Coordinates.h"

class ModelObject;

class IPlatformView {
 public:
  virtual ~IPlatformView() = default;
  // The rectangle, in document coordinates, is to be drawn again.
  virtual void InvalDocumentRect(Rect2 documentRect) = 0;
  // Recomputes the view's matrices (zoom, screen scale) and draws everything again.
  virtual void SetupCoordinateSystem() = 0;
  // True only for a document window's view, the one that hears of every invalidated
  // object.
  virtual bool IsDocumentWindowView() const { return false; }
  virtual void PlatformSpecificInvalidateObject(const std::shared_ptr<ModelObject>& object) { (void)object; }
};
