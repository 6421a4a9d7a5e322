#pragma once
// A document window without a screen: it shows one view of a document at a zoom (a pure scale
// by zoom times the working screen pixels per point, no scrolling) and turns mouse, arrow
// key and zoom events into the view's operations in the order a selection tool makes
// them. Each event handler posts what it catches, as the window system's handlers do.
// It opens at the zoom and centre the document remembers for its view and stores them
// again when it closes. Main thread only.
#include <memory>
#include <vector>

#include "Coordinates.h"
#include "PlatformView.h"

class Model;
class VrmDocumentView;

class HeadlessDocumentWindow : public IPlatformView {
 public:
  explicit HeadlessDocumentWindow(std::shared_ptr<Model> model);
  ~HeadlessDocumentWindow() override;
  HeadlessDocumentWindow(const HeadlessDocumentWindow&) = delete;
  HeadlessDocumentWindow& operator=(const HeadlessDocumentWindow&) = delete;

  VrmDocumentView& View() const { return *fView; }
  double Zoom() const { return fZoom; }
  // The document point shown in the middle of the window.
  Vector2 Centre() const { return fCentre; }

  // Mouse events at view points. Down on an item selects it (with the modifier held, adds
  // or removes it) and starts an item drag; down on nothing clears the selection (unless
  // the modifier is held) and starts a rubber band. The document's change count hears of
  // one change per press.
  void MouseDown(Vector2 viewPoint, bool modifier = false);
  void MouseDragged(Vector2 viewPoint);
  void MouseUp();
  // One view unit a press, ten with Shift.
  enum Arrow { kLeft, kRight, kUp, kDown };
  void ArrowKey(Arrow key, bool shift = false);
  void ZoomIn();
  void ZoomOut();
  // Actual Pixels: enabled when the selected items agree on a resolution; zooms to it
  // about the last one's centre.
  bool CanActualPixels() const;
  void ActualPixels();

  // IPlatformView
  void InvalDocumentRect(Rect2 documentRect) override { fInvalidated.push_back(documentRect); }
  void SetupCoordinateSystem() override;
  bool IsDocumentWindowView() const override { return true; }
  const std::vector<Rect2>& Invalidated() const { return fInvalidated; }

 private:
  enum Tracking { kNone, kItems, kBand };
  void SetZoom(double zoom);
  Vector2 DocumentPoint(Vector2 viewPoint) const;

  std::unique_ptr<VrmDocumentView> fView;
  double fZoom = 1;
  Vector2 fCentre;
  Tracking fTracking = kNone;
  Vector2 fDown;
  unsigned fDragEvents = 0;
  bool fDragsItems = true;
  std::vector<Rect2> fInvalidated;
};

