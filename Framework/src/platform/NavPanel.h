#pragma once
// The navigator panel: a miniature of the whole page of the master document view (the
// one whose window is main or key), drawn with the same page-item drawing as the
// document window but with draw caches of its own, with the part the window shows
// outlined in red. Clicks and drags scroll the master there; a slider, two buttons and
// a percentage text show and change its zoom. Main thread only.
#include <cairo.h>

#include <functional>
#include <memory>
#include <vector>

#include "CocoaViewBase.h"
#include "Panels.h"

class NavView;

namespace Platform {

class MyDocumentView;

// The page's rectangle in a navigator of W x H: a margin of at least 2 points, centred
// along the other axis. Empty for a page or a view without area.
ViewRect NavPageRectInView(const Vector2& pageSize, double W, double H);
// The slider: log10 z / log10 40 from 100 % up, log10 z / log10 20 below; and back.
float NavSliderValueForZoom(double zoom);
double NavZoomForSliderValue(double value);
// "100%" for 1.
UTF8String NavZoomText(double zoom);

class NavPanelView : public CocoaViewBase {
 public:
  static constexpr double kUnderPageGrey = 0.6;
  static constexpr double kOutlineWidth = 2;

  // window: the panel that shows the view (redisplay is asked only while it is
  // visible); null for a view drawn off-screen, which counts as always visible.
  explicit NavPanelView(const PanelWindow* window = nullptr);
  ~NavPanelView() override;

  void SetFrame(const ViewRect& frame) override;
  void SetupCoordinateSystem() override;

  // The master (not retained) or none: the navigator then shows an empty panel.
  void SetMasterView(MyDocumentView* master);
  MyDocumentView* MasterView() const { return fMaster; }
  void UpdateMasterPosition();
  void UpdateZoomStuff();
  void MakeRedraw();
  void MakeRedrawMasterRect();

  // Events, in view coordinates.
  void MouseDown(const Vector2& viewPoint) { PanTo(viewPoint); }
  void MouseDragged(const Vector2& viewPoint) { PanTo(viewPoint); }
  void ZoomInPress();
  void ZoomOutPress();
  // The slider moved to this value.
  void ZoomSliderMove(float value);

  // One drawing pass over the dirty rectangle (view units).
  void DrawRect(cairo_t* cr, const ViewRect& dirty, bool toScreen);

  float SliderValue() const { return fSliderValue; }
  const UTF8String& ZoomText() const { return fZoomText; }
  const ViewRect& DocRectInView() const { return fDocRectInView; }
  // The master's visible rectangle in document coordinates (NaN without a master).
  const Rect2& MasterRect() const { return fMasterRect; }

 private:
  bool WindowVisible() const;
  void PanTo(const Vector2& viewPoint);

  const PanelWindow* fWindow;
  MyDocumentView* fMaster = nullptr;
  Rect2 fMasterRect;
  ViewRect fDocRectInView;
  float fSliderValue = 0;
  UTF8String fZoomText;
};

class NavPanelController : public PanelControllerBase, public INavigatorPanel {
 public:
  static constexpr double kViewWidth = 200, kViewHeight = 200;

  // The one controller, made on first use; it installs itself as the navigator.
  static NavPanelController& TheController();
  ~NavPanelController() override;

  const char* NibName() const override { return "NavPanel"; }
  // The base's show, then the master chosen meanwhile goes to the view.
  void Show() override;

  void SetMasterView(MyDocumentView* view) override;
  MyDocumentView* MasterView() const override { return fCurrentMaster; }
  void UpdateMasterPosition() override;
  void Invalidate() override;
  // The navigator view, once the window has loaded.
  NavPanelView* View() const { return fView.get(); }

 protected:
  ScreenRect NibFrame() const override { return ScreenRect{1680, 600, 220, 260}; }
  void WindowDidLoad() override;

 private:
  NavPanelController();

  std::unique_ptr<NavPanelView> fView;
  MyDocumentView* fCurrentMaster = nullptr;
};

// Ends the navigator's controller (see ResetPanels).
void ResetNavPanel();

// One use of the navigator's controls: a zoom button, the slider moved to a value
// (from -1, 5 %, to 1, 4000 %), or a press at one point of the miniature dragged to
// another (navigator view coordinates).
struct NavigatorControl {
  enum Kind { kZoomIn, kZoomOut, kSlider, kDrag };
  Kind kind = kZoomIn;
  double value = 0;
  Vector2 from{0, 0}, to{0, 0};
  static constexpr double kSliderMinimum = -1, kSliderMaximum = 1;
};
// Uses the controls in order on a navigator of width x height points whose master is
// the view; after each, after is told the master's zoom factor and the centre of its
// visible area (document points).
void UseNavigatorControls(MyDocumentView& master, const std::vector<NavigatorControl>& controls, unsigned width,
                          unsigned height, const std::function<void(double zoom, const Vector2& centre)>& after);

// The miniature of the view's document, with the outline of its visible area, as a
// picture of width x height points; items draw until nothing asks for another pass.
std::shared_ptr<cairo_surface_t> DrawNavigatorPicture(MyDocumentView& master, unsigned width, unsigned height,
                                                      const std::function<void(double)>& runMainLoopFor);

}  // namespace Platform
