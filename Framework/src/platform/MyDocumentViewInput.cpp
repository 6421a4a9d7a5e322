// The document view's mouse, keys, tools, cursors and drops.
#include <algorithm>

#include "CenteringClipView.h"
#include "DocumentController.h"
#include "DocumentWindowEvents.h"
#include "File.h"
#include "FileFailures.h"
#include "MouseTools.h"
#include "MyDocumentView.h"
#include "MyWindowController.h"
#include "PanelLinks.h"
#include "Platform.h"
#include "PostedFailures.h"
#include "SpecialSettings.h"
#include "VrmDocumentView.h"
#include "VrmPageItem.h"

namespace Platform {
namespace {

constexpr double kAutoscrollInterval = 0.1;
constexpr unsigned kAnyModifier = kShiftKeyMask | kControlKeyMask | kOptionKeyMask | kCommandKeyMask;

std::shared_ptr<MDVTool> MakeTool(unsigned tool, MyDocumentView* view) {
  switch (tool) {
    case kSelectionTool:
      return std::make_shared<MDVSelectionTool>(view);
    case kHandTool:
      return std::make_shared<MDVHandTool>(view);
    case kZoomTool:
      return std::make_shared<MDVZoomTool>(view);
    case kMeasureTool:
      return std::make_shared<MDVMeasureTool>(view);
    default:
      // An unknown tool gives no handler. The view then has no tool to pass events to, which is
      // why the users of fCurrentToolHandler test it first.
      return nullptr;
  }
}

// The tool letters, either case.
int ToolOfLetter(char c) {
  switch (c) {
    case 'S': case 's': return kSelectionTool;
    case 'H': case 'h': return kHandTool;
    case 'Z': case 'z': return kZoomTool;
    case 'M': case 'm': return kMeasureTool;
    // 0 stands for no tool, so KeyDown can use the result directly as its condition.
    default: return 0;
  }
}

}  // namespace

// Takes off the clip view's place in the window and adds how far it is scrolled. With frame.x 20
// and bounds.x 100, a window x of 50 becomes 50 - 20 + 100 = 130. Without a clip view the point
// comes back unchanged.
Vector2 MyDocumentView::ConvertFromWindow(const Vector2& p) const {
  if (!fClipView) return p;
  // The scroll view fills the content area, so its points are the window's.
  const ViewRect& frame = fClipView->Frame();
  const ViewRect& bounds = fClipView->Bounds();
  return Vector2(p.x - frame.x + bounds.x, p.y - frame.y + bounds.y);
}

// ---------------------------------------------------------------------------
// Tools and cursors

void MyDocumentView::LoadCurrentToolHandler() {
  fCurrentToolHandler.reset();
  fCurrentTool = unsigned(ToolChooser().CurrentTool());
  fCurrentToolHandler = MakeTool(fCurrentTool, this);
  // Set once only. The closure looks up fCurrentToolHandler at each drawing, so it follows later
  // tool changes and the temporary hand without being replaced.
  if (!fToolDrawRect)
    fToolDrawRect = [this](cairo_t* cr, const ViewRect& dirty) {
      if (fCurrentToolHandler && fCurrentToolHandler->AnswersDrawRect()) fCurrentToolHandler->DrawRect(cr, dirty);
    };
  InvalidateToolCursor();
}

void MyDocumentView::ObserveSetCurrentTool() {
  // Must come first. If the temporary hand stayed on record, releasing the space bar later would
  // put the handler saved before the change back over the new tool.
  StopTempHandTool();
  LoadCurrentToolHandler();
}

void MyDocumentView::StartTempHandTool() {
  // The first test matters for key repeat: a second start would save the temporary hand itself as
  // the tool to go back to. A pressed mouse button also blocks the switch, so the tool that got
  // the mouse down keeps the drag.
  if (fTempHandToolHandler || fCurrentTool == unsigned(kHandTool) || fMouseDown) return;
  // Only the handler is swapped; fCurrentTool keeps the chosen tool, so nothing has to be restored
  // in the tool chooser.
  fBeforeTempHandToolHandler = fCurrentToolHandler;
  fTempHandToolHandler = std::make_shared<MDVHandTool>(this);
  fCurrentToolHandler = fTempHandToolHandler;
  InvalidateToolCursor();
}

void MyDocumentView::StopTempHandTool() {
  if (!fTempHandToolHandler) return;
  fTempHandToolHandler.reset();
  fCurrentToolHandler = std::move(fBeforeTempHandToolHandler);
  fBeforeTempHandToolHandler.reset();
  InvalidateToolCursor();
}

// A tool that offers no cursor, or names an empty one, gets the arrow, so the result is never
// empty.
UTF8String MyDocumentView::EffectiveToolCursor() const {
  if (fCurrentToolHandler && fCurrentToolHandler->AnswersCursor()) {
    UTF8String cursor = fCurrentToolHandler->CurrentCursor();
    if (!cursor.empty()) return cursor;
  }
  return UTF8String("arrowCursor");
}

void MyDocumentView::CursorUpdate() { SetCursor(EffectiveToolCursor()); }

void MyDocumentView::InvalidateToolCursor() {
  if (!fController) return;
  const InputEvent& last = CurrentEvent();
  if (last.kind == InputEvent::kNone) return;  // the pointer has not been seen yet
  // The cursor is changed only if the pointer was last seen over the visible part of this view;
  // elsewhere it belongs to something else.
  if (VisibleRect().Contains(ConvertFromWindow(last.location))) CursorUpdate();
}

// ---------------------------------------------------------------------------
// Mouse

void MyDocumentView::MouseDown(const InputEvent& event) {
  // Set before the tool sees the event. While it is true, KeyDown ignores every key and the
  // temporary hand cannot start.
  fMouseDown = true;
  // A mouse down that follows another without a mouse up replaces the timer, so there are never
  // two running.
  StopAutoscrollTimer();
  fAutoscrollTimer = AddTimer(kAutoscrollInterval, true, [this] { AutoscrollTimerFire(); });
  if (fCurrentToolHandler) fCurrentToolHandler->MouseDown(event);
  MousePositionTrack(event);
}

void MyDocumentView::MouseDragged(const InputEvent& event) {
  if (fCurrentToolHandler) fCurrentToolHandler->MouseDragged(event);
  MousePositionTrack(event);
}

void MyDocumentView::MouseUp(const InputEvent& event) {
  // The timer goes and the flag is cleared before the tool handles the release, so the tool's
  // MouseUp already runs in the state after the drag.
  StopAutoscrollTimer();
  fMouseDown = false;
  if (fCurrentToolHandler) fCurrentToolHandler->MouseUp(event);
  MousePositionTrack(event);
}

void MyDocumentView::MouseMoved(const InputEvent& event) { MousePositionTrack(event); }

void MyDocumentView::StopAutoscrollTimer() {
  if (!fAutoscrollTimer) return;
  RemoveTimer(fAutoscrollTimer);
  fAutoscrollTimer = 0;
}

void MyDocumentView::AutoscrollTimerFire() {
  // The tool may go (a tool change) while it scrolls: keep it for the call.
  const std::shared_ptr<MDVTool> tool = fCurrentToolHandler;
  if (tool && tool->AnswersAutoscroll()) tool->AutoscrollTimerFire();
}

void MyDocumentView::MousePositionTrack(const InputEvent& event) {
  ErrorMessages::Pending::PostFailuresOf([&] {
    const Vector2 p = ConvertFromWindow(event.location);
    // In the scroll view's points, which are the window's; the rulers' pixel 0 lies
    // one ruler thickness past the clip view's edge.
    const Vector2 q = event.location;
    const double inset = fHasRulers ? kRulerThickness : 0;
    if (fHRuler) fHRuler->SetTickPosition(q.x - inset);
    if (fVRuler) fVRuler->SetTickPosition(q.y - inset);
    if (fController) fController->InvalidateRulerTickStrips();

    const ViewRect clip = fClipView ? fClipView->Bounds() : Bounds();
    // The ruler ticks above follow the pointer everywhere, but the hit test and the info panel
    // only work inside the clip view. Outside it the panel keeps what it shows.
    if (!clip.Contains(p)) return;
    const CocoaViewBaseCPP& cpp = Cpp();
    if (!cpp.view || !fCpp2.documentView) return;
    const std::shared_ptr<ModelObject> hit =
        cpp.enclosingGroup ? fCpp2.documentView->HitTest(cpp.enclosingGroup, PointToDocument(p)) : nullptr;
    if (event.modifiers & kAnyModifier) return;  // the panel keeps its text
    // No hit, or a hit that is not a page item, sends an empty text and so replaces the previous
    // item's data.
    const auto item = QueryInterface<IVrmPageItem>(hit);
    InfoPanel().SetInfoData(item ? item->GetInfoPanelContentFor(p, cpp.view->GetDocumentToViewMatrix())
                                 : UTF8String(""));
  });
}

// ---------------------------------------------------------------------------
// Keys

void MyDocumentView::KeyDown(const InputEvent& event) {
  if (fMouseDown) return;
  ErrorMessages::Pending::PostFailuresOf([&] {
    // Shift makes the step ten times as large: Shift with the left arrow nudges by (-10, 0), the
    // arrow alone by (-1, 0).
    const int n = event.modifiers & kShiftKeyMask ? 10 : 1;
    const auto nudge = [&](int dx, int dy) {
      if (fCpp2.documentView) fCpp2.documentView->NudgeAction(dx, dy);
    };
    switch (event.keyCode) {
      case kKeySpace:
        StartTempHandTool();
        return;
      case kKeyDelete:
      case kKeyForwardDelete:
        if (fCpp2.documentView && fCpp2.documentView->CanDeleteAction()) fCpp2.documentView->DeleteAction();
        return;
      case kKeyLeftArrow:
        return nudge(-n, 0);
      case kKeyRightArrow:
        return nudge(n, 0);
      case kKeyDownArrow:
        // Positive y is down for a nudge, so the down arrow adds.
        return nudge(0, n);
      case kKeyUpArrow:
        return nudge(0, -n);
      default:
        break;
    }
    const std::string& typed = event.characters.Units();
    // Tool letters are single units. Empty input and characters outside ASCII, which take several
    // units in UTF-8, are passed over.
    if (typed.size() != 1) return;
    // Only tells the chooser; the handler itself is changed in ObserveSetCurrentTool.
    if (const int tool = ToolOfLetter(typed[0])) ToolChooser().SetCurrentTool(tool);
  });
}

void MyDocumentView::KeyUp(const InputEvent& event) {
  if (event.keyCode == kKeySpace) StopTempHandTool();
}

void MyDocumentView::FlagsChanged(const InputEvent& event) {
  // A tool that answers modifier changes takes them all, and the highlighting below is then not
  // touched.
  if (fCurrentToolHandler && fCurrentToolHandler->AnswersFlagsChanged()) {
    fCurrentToolHandler->FlagsChanged(event);
    return;
  }
  if (!Cpp().documentRoot) return;
  const bool shift = event.modifiers & kShiftKeyMask;
  // In this state only the release of Shift counts; changes of other modifiers while it is held
  // are ignored.
  if (ForceUnhighlighted()) {
    if (!shift) InvalidateSelectedObjects(false);
    return;
  }
  // The left Shift key alone starts it: with Option, Command or Control also down nothing happens,
  // so shortcuts do not trigger it.
  if (event.keyCode == kKeyLeftShift && shift &&
      !(event.modifiers & (kOptionKeyMask | kCommandKeyMask | kControlKeyMask)))
    InvalidateSelectedObjects(true);
}

// ---------------------------------------------------------------------------
// Drops

std::vector<UTF8String> MyDocumentView::CollectImageURLs(const std::vector<DocumentURL>& urls) {
  static const char* const kImageExtensions[] = {"jpeg", "jpg", "tiff", "tif", "psb", "psd"};
  std::vector<UTF8String> paths;
  const bool readPDF = SpecialSettings::ReadPDF();
  for (const DocumentURL& url : urls) {
    if (!url.IsFileURL() || url.path.empty()) continue;
    const UTF8String path(url.path);
    bool take = std::any_of(std::begin(kImageExtensions), std::end(kImageExtensions),
                            [&](const char* e) { return File::HasExtension(path, UTF8String(e)); });
    // PDF files count as images only while the special setting is on.
    if (readPDF && File::HasExtension(path, UTF8String("pdf"))) take = true;
    // Keeps the order of the drop and takes a path once: a.psd, b.txt, a.psd gives just a.psd.
    if (take && std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
  }
  return paths;
}

bool MyDocumentView::PrepareForDragOperation(const std::vector<DocumentURL>& urls) const {
  // Uses the same filter as PerformDragOperation, so a drop is accepted exactly when there is
  // something to place.
  return !CollectImageURLs(urls).empty();
}

bool MyDocumentView::PerformDragOperation(const std::vector<DocumentURL>& urls,
                                          const std::function<UTF8String(const UTF8String&)>& named) {
  const std::vector<UTF8String> paths = CollectImageURLs(urls);
  for (const UTF8String& path : paths) {
    // Taken anew for each file, so the message found below belongs to this file and not to an
    // earlier one in the same drop. Each file has its own guard too, so one failure does not stop
    // the rest.
    const unsigned long mark = ErrorMessages::Pending::PostCount();
    ErrorMessages::Pending::PostFailuresOf([&] {
      if (fDocumentController) fDocumentController->DoNewPlacedImage(path);
    });
    const UTF8String text = ErrorMessages::Pending::FirstPostedAfter(mark);
    // Text here means that placing this file posted a failure. It is replaced by a message that
    // names the file, using named for the display name when the caller gave one.
    if (!text.empty())
      ErrorMessages::Pending::ShowInPlaceOf(
          mark, text, UTF8String(FileFailures::CannotOpen((named ? named(path) : path).Units(), text.Units())));
  }
  // True means that the drop held usable files, even if placing them failed.
  return !paths.empty();
}

// ---------------------------------------------------------------------------
// The window's events

void DocumentWindowEvents::SendEvent(const InputEvent& event) {
  MyDocumentView* view = fController.DocumentView();
  RulerOverlayView* overlay = fController.Overlay();
  switch (event.kind) {
    case InputEvent::kMouseDown:
      // The receiver is settled at mouse down and kept until mouse up, so a drag begun in the
      // overlay's corner stays with the overlay after the pointer leaves it, and one begun in the
      // view never jumps to the overlay.
      fCornerTracking = overlay && !overlay->IsHidden() && overlay->HitTest(event.location);
      if (fCornerTracking)
        overlay->MouseDown(event.clickCount);
      else if (view)
        view->MouseDown(event);
      return;
    case InputEvent::kMouseDragged:
      if (fCornerTracking)
        overlay->MouseDragged(event.location);
      else if (view)
        view->MouseDragged(event);
      return;
    case InputEvent::kMouseUp:
      if (fCornerTracking) {
        fCornerTracking = false;
        overlay->MouseUp();
      } else if (view) {
        view->MouseUp(event);
      }
      return;
    case InputEvent::kMouseMoved:
      if (!view) return;
      // The view's cursor tracking area covers its visible part.
      if (view->VisibleRect().Contains(view->ConvertFromWindow(event.location))) view->CursorUpdate();
      view->MouseMoved(event);
      return;
    case InputEvent::kKeyDown:
      if (view) view->KeyDown(event);
      return;
    case InputEvent::kKeyUp:
      if (view) view->KeyUp(event);
      return;
    case InputEvent::kFlagsChanged:
      if (view) view->FlagsChanged(event);
      return;
    case InputEvent::kNone:
      return;
  }
}

}  // namespace Platform
