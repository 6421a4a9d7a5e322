/*
 * Builds a document window over a fresh model for each test and turns pointer and key actions into
 * InputEvent values for DeliverEvent. SetUp makes the model, wraps it for the controller, loads
 * the window at 800 by 600, makes it key and then adds the test item. At turns document
 * coordinates into the window coordinates that Mouse, Drag and Click take. A table case receives
 * the fixture itself through WindowCase::run, so the helpers and fields it needs are public.
 */
#pragma once
// A document window that is the key window, on a 600 by 400 point page with one test
// item, and the events a person makes in it, at window points or at document points.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CenteringClipView.h"
#include "DocumentController.h"
#include "DocumentWindowEvents.h"
#include "HeadlessFixture.h"
#include "Framework/ModelFixtures.h"
#include "Framework/platform/ShownModelFixture.h"
#include "MyDocumentView.h"
#include "MyWindowController.h"
#include "PanelLinks.h"
#include "VrmDocument.h"
#include "VrmDocumentView.h"

namespace WindowInputFixtures {

using namespace Platform;

// A ruler that keeps the pointer ticks it is given.
class TickRecorder : public IRulerView {
 public:
  void SetFrame(const ViewRect& frame) override { fFrame = frame; }
  void Draw(cairo_t*, const ViewRect&) override {}
  void SetCenteringBiasPixels(double) override {}
  void RemoveCenteringBias() override {}
  void SetScale(double, double) override {}
  void SetTickPosition(double pixel) override { ticks.push_back(pixel); }
  std::vector<double> ticks;
};

// An item that names itself in the info panel.
class NamedItem : public TestItem {
 public:
  UTF8String GetInfoPanelContentFor(const Vector2&, const GraphicsMatrix&) const override { return name; }
  UTF8String name = UTF8String("item");
};

class WindowInput : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    ToolChooser().SetCurrentTool(kSelectionTool);
    fModel = VrmDocumentUtils::MakeNewDocument(Vector2(600, 400));
    ASSERT_TRUE(DocumentController(fModel).DoDocumentSize(Vector2(600, 400)));
    // Paper and page area are equal and the origin is zero, so this page has no margins.
    fDocument = std::make_unique<WindowTestFixtures::ShownModel>(fModel, UTF8String("Input"), Vector2(600, 400),
                                                                Vector2(600, 400), Vector2(0, 0));
    // Each recorder is kept by its direction, so a test can read the ticks the window sends to
    // that ruler.
    fController = std::make_unique<MyWindowController>(fDocument.get(), [this](bool horizontal) {
      auto ruler = std::make_shared<TickRecorder>();
      (horizontal ? fHRuler : fVRuler) = ruler;
      return ruler;
    });
    fController->WindowDidLoad(Vector2(800, 600));
    fKey = std::make_unique<KeyWindowScope>(*fController);
    fItem = AddItem(Rect2(100, 100, 200, 200));
  }
  void TearDown() override {
    // The key scope was made from the controller, so it has to go first.
    fKey.reset();
    fController.reset();
    ToolChooser().SetCurrentTool(kSelectionTool);
    HeadlessUI::TearDown();
  }

 public:
  std::shared_ptr<NamedItem> AddItem(const Rect2& rect) {
    auto item = MakeObject<NamedItem>(fModel);
    item->fRect = rect;
    InTransaction(fModel, [&] { item->MoveObjectInto(VrmDocumentUtils::GetEnclosingGroupOf(fModel), 0); });
    // Without this the insertion would stay in the history, and a test's first undo could take the
    // item away.
    fModel->GetTransactionManager()->ClearUndoRedoHistory();
    return item;
  }

  MyDocumentView& View() { return *fController->DocumentView(); }
  VrmDocumentView& Portable() { return *View().Cpp2().documentView; }
  CenteringClipView& Clip() { return fController->ScrollView()->ContentView(); }
  // The window point that shows the document point.
  Vector2 At(double x, double y) {
    // Subtracting the bounds origin removes the scroll and adding the frame origin places the clip
    // view in the window: v.x 150, bounds.x 40 and frame.x 20 give 130. The result holds until the
    // view scrolls or zooms.
    const Vector2 v = View().PointToView(Vector2(x, y));
    const ViewRect &frame = Clip().Frame(), &bounds = Clip().Bounds();
    return Vector2(v.x - bounds.x + frame.x, v.y - bounds.y + frame.y);
  }

  static void Mouse(InputEvent::Kind kind, const Vector2& at, unsigned modifiers = 0) {
    InputEvent e;
    e.kind = kind;
    e.location = at;
    e.modifiers = modifiers;
    e.clickCount = 1;
    DeliverEvent(e);
  }
  static void Key(InputEvent::Kind kind, unsigned short code, const char* characters = "", unsigned modifiers = 0) {
    InputEvent e;
    e.kind = kind;
    e.keyCode = code;
    e.characters = UTF8String(characters);
    e.modifiers = modifiers;
    // A key carries no point of its own, so it reuses that of the current event.
    e.location = CurrentEvent().location;
    DeliverEvent(e);
  }
  static void Press(unsigned short code, const char* characters = "", unsigned modifiers = 0) {
    Key(InputEvent::kKeyDown, code, characters, modifiers);
    Key(InputEvent::kKeyUp, code, characters, modifiers);
  }
  // A press, drags through the points, a release at the last.
  static void Drag(const std::vector<Vector2>& points, unsigned modifiers = 0) {
    // The list must not be empty, as front and back are read unchecked. A single point gives a
    // press and a release without a drag, which is what Click relies on.
    Mouse(InputEvent::kMouseDown, points.front(), modifiers);
    for (std::size_t i = 1; i < points.size(); ++i) Mouse(InputEvent::kMouseDragged, points[i], modifiers);
    Mouse(InputEvent::kMouseUp, points.back(), modifiers);
  }
  static void Click(const Vector2& at, unsigned modifiers = 0) { Drag({at}, modifiers); }

  std::shared_ptr<Model> fModel;
  std::unique_ptr<WindowTestFixtures::ShownModel> fDocument;
  std::shared_ptr<TickRecorder> fHRuler, fVRuler;
  std::unique_ptr<MyWindowController> fController;
  // Declared after fController, so it is also destroyed before it if TearDown does not run.
  std::unique_ptr<KeyWindowScope> fKey;
  std::shared_ptr<NamedItem> fItem;
};

// One named case of a table run in a fresh window.
struct WindowCase {
  const char* name;
  std::function<void(WindowInput&)> run;
};
// gtest wants these names unique within a table and made of letters, digits and underscores.
inline std::string CaseName(const ::testing::TestParamInfo<WindowCase>& info) { return info.param.name; }

}  // namespace WindowInputFixtures
