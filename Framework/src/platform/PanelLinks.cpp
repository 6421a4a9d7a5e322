#include "PanelLinks.h"

#include "NotificationManager.h"

namespace Platform {
namespace {

class PlainToolChooser : public IToolChooser {
 public:
  int CurrentTool() const override { return fTool; }
  void SetCurrentTool(int tool) override {
    // Choosing the same tool again posts nothing, so observers hear only of real changes.
    if (tool == fTool) return;
    fTool = tool;
    NotificationManager::Global().Notify("setCurrentTool");
  }

 private:
  int fTool = kSelectionTool;
};

class PlainInfoPanel : public IInfoPanel {
 public:
  void SetInfoData(const UTF8String& text) override { fText = text; }
  const UTF8String& InfoData() const override { return fText; }

 private:
  UTF8String fText;
};

class NoNavigator : public INavigatorPanel {
 public:
  void SetMasterView(MyDocumentView* view) override { fMaster = view; }
  MyDocumentView* MasterView() const override { return fMaster; }
  void UpdateMasterPosition() override {}
  void Invalidate() override {}

 private:
  MyDocumentView* fMaster = nullptr;
};

PlainToolChooser gPlainChooser;
PlainInfoPanel gPlainInfo;
NoNavigator gNoNavigator;
IToolChooser* gChooser = nullptr;
IInfoPanel* gInfo = nullptr;
INavigatorPanel* gNavigator = nullptr;

}  // namespace

IToolChooser& ToolChooser() { return gChooser ? *gChooser : gPlainChooser; }
IInfoPanel& InfoPanel() { return gInfo ? *gInfo : gPlainInfo; }
INavigatorPanel& Navigator() { return gNavigator ? *gNavigator : gNoNavigator; }

void SetToolChooser(IToolChooser* chooser) { gChooser = chooser; }
void SetInfoPanel(IInfoPanel* panel) { gInfo = panel; }
void SetNavigator(INavigatorPanel* panel) { gNavigator = panel; }

void NavigatorForgetView(MyDocumentView* view) {
  // The comparison leaves the navigator alone when another view has become its master in the
  // meantime.
  if (Navigator().MasterView() == view) Navigator().SetMasterView(nullptr);
}

}  // namespace Platform
