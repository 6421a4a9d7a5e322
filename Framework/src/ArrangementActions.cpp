// The document view's arrangement and drawing actions: size to content, align,
// centre and scale within a rectangle, cancel drawing and redraw.
#include "ArrangementActions.h"

#include <algorithm>
#include <memory>

#include "CoreUI/DynamicUI.h"
#include "MapSettings.h"
#include "Preferences.h"
#include "ThreadRenderedObjectManager.h"
#include "VrmDocument.h"
#include "VrmDocumentView.h"

namespace VrmPrefs {

namespace {
const char* const kMarginKey = "sizeDocumentToContentMargin";
}

// The default applies until a margin has been stored under the key.
double GetSizeDocumentToContentMargin() { return Preferences::Default()->Get<double>(UTF8String(kMarginKey), kDefaultSizeDocumentToContentMargin); }

void SetSizeDocumentToContentMargin(double points) {
  Preferences::Default()->Set<double>(UTF8String(kMarginKey), points);
}

}  // namespace VrmPrefs

// Without an enclosing group, or with an empty one, there is no content to fit the document to.
bool VrmDocumentView::CanSizeDocumentToContentAction() const {
  const std::shared_ptr<ModelObject> group = fController->GetEnclosingGroup();
  return group && group->Children() > 0;
}

// Asks for the margin, starting from the remembered one, then passes it to the overload that does
// the resize. Cancel returns before the preference is written, so the old margin stays. A negative
// entry never gets this far, because RunDialog refuses it while the dialog is open.
void VrmDocumentView::SizeDocumentToContentAction() {
  auto dialog = std::make_shared<DynamicUI::Dialog>();
  dialog->SetTitle(UTF8String("Size Document to Content"));
  auto margin = std::make_shared<DynamicUI::UnitizedValueControl>(DynamicUI::UnitizedValueControl::kDistance);
  margin->SetTitle(UTF8String("Margin"));
  margin->SetValue(VrmPrefs::GetSizeDocumentToContentMargin());
  dialog->AddControl(margin);
  if (!DynamicUI::RunDialog(dialog)) return;
  // Kept even when the resize fails.
  VrmPrefs::SetSizeDocumentToContentMargin(margin->GetValue());
  SizeDocumentToContentAction(margin->GetValue());
}

bool VrmDocumentView::SizeDocumentToContentAction(double margin) {
  return fController->DoSizeDocumentToContent(margin);
}

// Alignment needs a second object to align with, so a single selected object does not enable it.
bool VrmDocumentView::CanAlignMultipleAction() const { return NumberOfSelectedObjects() >= 2; }

void VrmDocumentView::AlignMultipleAction() {
  Objects selection;
  GetSelectedObjects(selection);
  fController->DoAlignMultiple(selection);
}

bool VrmDocumentView::CanCenterWithinRectAction() const { return NumberOfSelectedObjects() > 0; }

// Works on its own list of the selected objects, filled just before the controller call.
void VrmDocumentView::CenterWithinRectAction(const Rect2& rect) {
  Objects selection;
  GetSelectedObjects(selection);
  fController->DoCenterWithinRect(selection, rect);
}

// Stricter than the centring test: a selection without a map has nothing to scale, and only the
// selected maps are passed on.
bool VrmDocumentView::CanScaleMapsWithinRectAction() const { return AtLeastOneMapSelected(); }

void VrmDocumentView::ScaleMapsWithinRectAction(const Rect2& rect) {
  fController->DoScaleMapsWithinRect(SelectedMaps(), rect);
}

// One object still rendering is enough. Objects that lack the rendering interface give a null
// pointer and are passed over.
bool VrmDocumentView::CanCancelDrawingAction() const {
  const Objects& selection = GetSelection();
  return std::any_of(selection.begin(), selection.end(), [](const std::shared_ptr<ModelObject>& object) {
    const auto rendered = QueryInterface<IThreadRenderedObject>(object);
    return rendered && rendered->IsStillRendering();
  });
}

// Tests each object again, because the enabling check guarantees only one that renders. With a
// plain object, a finished map and a map still drawing selected, only the last is cancelled.
void VrmDocumentView::CancelDrawingAction() {
  Objects selection;
  GetSelectedObjects(selection);
  for (const std::shared_ptr<ModelObject>& object : selection)
    if (const auto rendered = QueryInterface<IThreadRenderedObject>(object))
      if (rendered->IsStillRendering()) rendered->CancelRendering();
}

bool VrmDocumentView::CanRedrawAction() const { return NumberOfSelectedObjects() > 0; }

void VrmDocumentView::RedrawAction() {
  Objects selection;
  GetSelectedObjects(selection);
  fController->DoRedraw(selection);
}
