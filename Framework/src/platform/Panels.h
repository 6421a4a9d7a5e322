#pragma once
// The floating panels: windows that float above the document windows only while the
// application is active, never take the keyboard and fade when the pointer is
// elsewhere; a controller base that keeps each panel's frame and visibility in the
// default preferences under its nib name; the tool panel (the mouse tool of every
// document view) and the info panel (a text about the page item under the pointer,
// which can be copied). Headless: a panel window records its frame, level, alpha and
// visibility. Main thread only.
#include <string>

#include "Coordinates.h"
#include "PanelLinks.h"
#include "ScreenGeometry.h"
#include "UTFString.h"

namespace Platform {

// Whether the application is active; a change tells every panel window. False until
// set (the application runs under "varmolt app").
bool IsApplicationActive();
void SetApplicationActive(bool active);

// The general pasteboard's plain text, as last put there.
UTF8String PasteboardString();
void SetPasteboardString(const UTF8String& text);

class PanelControllerBase;

class PanelWindow {
 public:
  static constexpr int kNormalWindowLevel = 0;
  static constexpr int kFloatingWindowLevel = 3;
  static constexpr unsigned long kCommandKeyMask = 0x100000;
  static constexpr double kFadeInterval = 0.025;
  static constexpr double kFadeStep = 0.1;

  PanelWindow(const ScreenRect& contentRect, PanelControllerBase* delegate);
  ~PanelWindow();
  PanelWindow(const PanelWindow&) = delete;
  PanelWindow& operator=(const PanelWindow&) = delete;

  const ScreenRect& Frame() const { return fFrame; }
  // Tells the delegate of a move and of a resize.
  void SetFrame(const ScreenRect& frame, bool display);
  bool IsVisible() const { return fVisible; }
  void OrderFront() { fVisible = true; }
  // The user closes the panel: the delegate hears first; the window stays.
  void PerformClose();

  int Level() const { return fLevel; }
  double Alpha() const { return fAlpha; }
  double TargetAlpha() const { return fTargetAlpha; }
  double OverAlpha() const { return fOverAlpha; }
  double NotOverAlpha() const { return fNotOverAlpha; }
  bool Fading() const { return fAlphaTimer != 0; }
  bool CanBecomeKeyWindow() const { return false; }
  bool BecomesKeyOnlyIfNeeded() const { return fBecomesKeyOnlyIfNeeded; }
  bool HidesOnDeactivate() const { return fHidesOnDeactivate; }

  // Called again after the nib has loaded: its settings must not override these.
  void ConfigurePanelBehavior();
  void ApplicationDidBecomeActive() { fLevel = kFloatingWindowLevel; }
  void ApplicationDidResignActive() { fLevel = kNormalWindowLevel; }
  // A click on the background: Command-double-click toggles the alpha shown while the
  // pointer is elsewhere between 1 and 0.5.
  void MouseDown(unsigned clickCount, unsigned long modifierFlags);
  // The pointer moved to this screen point: fades towards the alpha for it.
  void MouseMovedUpdate(const Vector2& screenPoint);
  // Sent to every panel window, in creation order.
  static void MouseMovedUpdateAll(const Vector2& screenPoint);
  void AlphaTimerFire();

 private:
  void StopTimer();

  ScreenRect fFrame;
  PanelControllerBase* fDelegate;
  bool fVisible = false;
  int fLevel = kNormalWindowLevel;
  bool fBecomesKeyOnlyIfNeeded = false, fHidesOnDeactivate = true;
  double fAlpha = 1, fTargetAlpha = 1, fOverAlpha = 1, fNotOverAlpha = 1;
  int fAlphaTimer = 0;
};

class PanelControllerBase {
 public:
  PanelControllerBase() = default;
  virtual ~PanelControllerBase();
  PanelControllerBase(const PanelControllerBase&) = delete;
  PanelControllerBase& operator=(const PanelControllerBase&) = delete;

  virtual const char* NibName() const = 0;
  virtual bool VisibleByDefault() const { return false; }

  // The panel's window, loaded from its nib on first use.
  PanelWindow* Window();
  bool IsWindowLoaded() const { return fWindow != nullptr; }

  // Shows the panel when its stored visibility (else its default) says so.
  void Startup();
  // Restores the saved frame, shows the panel and records it as visible.
  virtual void Show();
  void LoadPersistedWindowPosition();
  void PersistWindowPosition();
  void InhibitPersistPositionDelta(int delta) { fInhibitPersistPosition += delta; }
  int InhibitPersistPosition() const { return fInhibitPersistPosition; }

  // The panel window's delegate.
  void WindowWillClose();
  void WindowDidResize() { PersistWindowPosition(); }
  void WindowDidMove() { PersistWindowPosition(); }

  UTF8String FrameKey() const { return UTF8String(std::string(NibName()) + ".frame"); }
  UTF8String VisibleKey() const { return UTF8String(std::string(NibName()) + ".visible"); }

 protected:
  // The nib's window frame.
  virtual ScreenRect NibFrame() const = 0;
  virtual void WindowDidLoad() {}

 private:
  int fInhibitPersistPosition = 0;
  PanelWindow* fWindow = nullptr;  // owned
};

class ToolPanelController : public PanelControllerBase, public IToolChooser {
 public:
  static constexpr double kWidth = 34, kHeight = 131;

  // The one controller, made on first use; it installs itself as the tool choice.
  static ToolPanelController& TheController();
  ~ToolPanelController() override;

  const char* NibName() const override { return "ToolPanel"; }
  bool VisibleByDefault() const override { return true; }

  int CurrentTool() const override { return int(fCurrentTool); }
  // The same tool: its button on, nothing posted. Another: the buttons follow,
  // "setCurrentTool" is posted, and the measure tool opens the info panel.
  void SetCurrentTool(int tool) override;
  // The four buttons' states, in tool order.
  bool ButtonState(int tool) const { return tool >= 1 && tool <= 4 && fButtons[tool - 1]; }

  void SelectionPress() { SetCurrentTool(kSelectionTool); }
  void HandPress() { SetCurrentTool(kHandTool); }
  void ZoomPress() { SetCurrentTool(kZoomTool); }
  void MeasurePress() { SetCurrentTool(kMeasureTool); }

 protected:
  ScreenRect NibFrame() const override { return ScreenRect{20, 700, 40, 140}; }
  void WindowDidLoad() override;

 private:
  ToolPanelController();
  // The current tool's button, or null outside 1 to 4.
  bool* TargetOfTool(unsigned tool);

  unsigned fCurrentTool = 0;
  bool fButtons[4] = {false, false, false, false};
};

class InfoPanelController : public PanelControllerBase, public IInfoPanel {
 public:
  static InfoPanelController& TheController();
  ~InfoPanelController() override;

  const char* NibName() const override { return "InfoPanel"; }

  // The label's text; under "varmolt app" each change prints "Info: TEXT".
  void SetInfoData(const UTF8String& text) override;
  const UTF8String& InfoData() const override { return fLabel; }
  // Puts the label's text on the general pasteboard (and, with a display, on the X
  // clipboard through xclip when it is installed).
  void CopyInfoPanel();
  // Whether the label exists (it replaces the nib's text view when the window loads).
  bool HasLabel() const { return fHasLabel; }

  static void SetPrintsChanges(bool prints);

 protected:
  ScreenRect NibFrame() const override { return ScreenRect{80, 80, 300, 90}; }
  void WindowDidLoad() override;

 private:
  InfoPanelController();

  UTF8String fLabel;
  bool fHasLabel = false;
};

// Start-up of the panels once the main nib has loaded: the tool panel's startup and
// show, then the navigator's and the info panel's startup.
void StartPanels();
// Ends the three controllers and their windows (the links fall back to their
// stand-ins); the next TheController makes new ones.
void ResetPanels();

}  // namespace Platform
