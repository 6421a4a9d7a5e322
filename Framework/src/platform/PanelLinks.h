#pragma once
// The floating panels as the document views see them: the tool choice, the info panel
// and the navigator. Each panel installs itself when it exists; until then the tool
// choice is a plain holder that posts "setCurrentTool" (NotificationManager) when it
// changes, the info panel keeps the last text and the navigator only the master.
// Main thread only.
#include "UTFString.h"

namespace Platform {

class MyDocumentView;

enum ToolNumber { kSelectionTool = 1, kHandTool = 2, kZoomTool = 3, kMeasureTool = 4 };

class IToolChooser {
 public:
  virtual ~IToolChooser() = default;
  virtual int CurrentTool() const = 0;
  virtual void SetCurrentTool(int tool) = 0;
};

class IInfoPanel {
 public:
  virtual ~IInfoPanel() = default;
  // What lies under the pointer (UTF-8); empty for nothing.
  virtual void SetInfoData(const UTF8String& text) = 0;
  virtual const UTF8String& InfoData() const = 0;
};

class INavigatorPanel {
 public:
  virtual ~INavigatorPanel() = default;
  // The document view whose window is main or key, or none; not retained.
  virtual void SetMasterView(MyDocumentView* view) = 0;
  virtual MyDocumentView* MasterView() const = 0;
  // The master's visible area or zoom changed.
  virtual void UpdateMasterPosition() = 0;
  // Redraw the whole miniature.
  virtual void Invalidate() = 0;
};

IToolChooser& ToolChooser();
IInfoPanel& InfoPanel();
INavigatorPanel& Navigator();
// Null brings back the stand-in.
void SetToolChooser(IToolChooser* chooser);
void SetInfoPanel(IInfoPanel* panel);
void SetNavigator(INavigatorPanel* panel);
// A document view going away stops being the navigator's master.
void NavigatorForgetView(MyDocumentView* view);

}  // namespace Platform
