#pragma once
// The document view's mouse tools: selection (click, toggle, move, rubber band), hand
// (scroll by dragging), zoom (click, Option-click, rectangle) and measure (a crosshair).
// A tool decides the gesture; every change goes through the portable view or the
// view's zoom operations. Main thread only.
#include <cairo.h>

#include "CocoaViewBase.h"
#include "HeadlessUI.h"
#include "UTFString.h"

namespace Platform {

class CenteringClipView;
class MyDocumentView;
struct MyDocumentViewCPP;

// Scrolls the clip view by as far as the view point lies outside its bounds; whether
// the origin moved.
bool AutoscrollClipView(CenteringClipView& clip, const Vector2& viewPoint);

class MDVTool {
 public:
  explicit MDVTool(MyDocumentView* view);
  virtual ~MDVTool() = default;
  MDVTool(const MDVTool&) = delete;
  MDVTool& operator=(const MDVTool&) = delete;

  // The optional messages: the view sends one only when the tool answers it.
  virtual bool AnswersCursor() const { return true; }
  virtual bool AnswersDrawRect() const { return false; }
  virtual bool AnswersAutoscroll() const { return false; }
  virtual bool AnswersFlagsChanged() const { return false; }

  // A cursor name; empty for none.
  virtual UTF8String CurrentCursor() const { return UTF8String(); }
  virtual void MouseDown(const InputEvent&) {}
  virtual void MouseDragged(const InputEvent&) {}
  virtual void MouseUp(const InputEvent&) {}
  virtual void DrawRect(cairo_t*, const ViewRect&) {}
  virtual void AutoscrollTimerFire() {}
  virtual void FlagsChanged(const InputEvent&) {}

 protected:
  Vector2 ViewPoint(const InputEvent& event) const;
  // Tells the scroll view its clip view scrolled.
  void ReflectScrolledClipView() const;
  // The autoscroll of the selection and zoom tools: while the button is down and the
  // current event is a drag, scrolls toward it and drags again when the origin moved.
  void AutoscrollWhileDown(bool mouseIsDown);

  MyDocumentView* view;
  MyDocumentViewCPP* cpp;
  CenteringClipView* cv;
};

class MDVHandTool : public MDVTool {
 public:
  using MDVTool::MDVTool;
  UTF8String CurrentCursor() const override;
  void MouseDown(const InputEvent& event) override;
  void MouseDragged(const InputEvent& event) override;
  void MouseUp(const InputEvent& event) override;

 private:
  Vector2 clickPoint = Vector2(0, 0);
  Vector2 originalOrigin = Vector2(0, 0);
  bool mouseIsDown = false;
};

class MDVMeasureTool : public MDVTool {
 public:
  using MDVTool::MDVTool;
  UTF8String CurrentCursor() const override { return UTF8String("crosshairCursor"); }
};

class MDVSelectionTool : public MDVTool {
 public:
  using MDVTool::MDVTool;
  ~MDVSelectionTool() override;
  bool AnswersDrawRect() const override { return true; }
  bool AnswersAutoscroll() const override { return true; }
  void MouseDown(const InputEvent& event) override;
  void MouseDragged(const InputEvent& event) override;
  void MouseUp(const InputEvent& event) override;
  void DrawRect(cairo_t* cr, const ViewRect& dirty) override;
  void AutoscrollTimerFire() override { AutoscrollWhileDown(mouseIsDown); }
  void InvalSelectionDragRect() const;

  bool SelectionDragRectVisible() const { return selectionDragRectVisible; }
  const ViewRect& SelectionDragRect() const { return selectionDragRect; }

 private:
  bool dragAlreadyIssuedTransaction = false;
  bool draggingPageItem = false;
  bool draggingSelectionRect = false;
  bool mouseIsDown = false;
  Vector2 mouseDownPoint = Vector2(0, 0), mouseDragPoint = Vector2(0, 0);
  ViewRect selectionDragRect;
  bool selectionDragRectVisible = false;
};

class MDVZoomTool : public MDVTool {
 public:
  // The cursors of the bundle images, hot spot (7, 7).
  static constexpr const char* kZoomInCursor = "ZoomInCursor.png";
  static constexpr const char* kZoomOutCursor = "ZoomOutCursor.png";
  static constexpr const char* kZoomCannotCursor = "ZoomCannotCursor.png";

  using MDVTool::MDVTool;
  bool AnswersDrawRect() const override { return true; }
  bool AnswersAutoscroll() const override { return true; }
  bool AnswersFlagsChanged() const override { return true; }
  UTF8String CurrentCursor() const override;
  void MouseDown(const InputEvent& event) override;
  void MouseDragged(const InputEvent& event) override;
  void MouseUp(const InputEvent& event) override;
  void DrawRect(cairo_t* cr, const ViewRect& dirty) override;
  void AutoscrollTimerFire() override { AutoscrollWhileDown(mouseIsDown); }
  void FlagsChanged(const InputEvent& event) override;
  void InvalZoomDragRect() const;

  bool ZoomDragRectVisible() const { return zoomDragRectVisible; }

 private:
  bool modifierDown = false;
  bool draggingZoomRect = false, mouseIsDown = false;
  Vector2 mouseDownPoint = Vector2(0, 0), mouseDragPoint = Vector2(0, 0);
  ViewRect zoomDragRect;
  bool zoomDragRectVisible = false;
};

}  // namespace Platform
