// The Arrange menu's commands of the document view: stacking order, groups, align,
// centre and scale within a rectangle, and size to content.
#include "ArrangementActions.h"

#include <memory>

#include "DynamicUI.h"
#include "DocumentViewActionGroups.h"
#include "MapSettings.h"
#include "Model.h"
#include "Preferences.h"
#include "VrmDocument.h"
#include "VrmDocumentView.h"

namespace VrmPrefs {

namespace {
const char* const kMarginKey = "sizeDocumentToContentMargin";
}

// Reads the stored value at each call, so a margin confirmed in the dialog shows at the next
// opening without any cached copy to refresh.
double GetSizeDocumentToContentMargin() { return Preferences::Default()->Get<double>(UTF8String(kMarginKey), kDefaultSizeDocumentToContentMargin); }

void SetSizeDocumentToContentMargin(double points) {
  Preferences::Default()->Set<double>(UTF8String(kMarginKey), points);
}

}  // namespace VrmPrefs

namespace {

typedef VrmDocumentView::Objects Objects;

bool AnySelected(const VrmDocumentView& view) { return view.NumberOfSelectedObjects() > 0; }
bool SeveralSelected(const VrmDocumentView& view) { return view.NumberOfSelectedObjects() >= 2; }

// A change of stacking order redraws the selection when it moved anything.
template <bool (DocumentController::*change)(const Objects&)>
void Restack(VrmDocumentView& view) {
  // The controller method is a template argument, so each instantiation is a plain function taking
  // only the view and fits the action table below. The selection is copied once and the same list
  // serves for the change and for the redraw.
  Objects selection;
  view.GetSelectedObjects(selection);
  if ((view.GetController().*change)(selection)) view.InvalidateObjects(selection);
}

// The selection is copied before DeselectAll, since afterwards the view could no longer supply it.
// When the controller refuses, the copy is selected again, so a failed command leaves the user's
// selection as it was.
void Group(VrmDocumentView& view) {
  Objects selection;
  view.GetSelectedObjects(selection);
  view.DeselectAll();
  std::shared_ptr<ModelObject> group;
  if (view.GetController().DoGroup(selection, group))
    view.Select(group);
  else
    view.Select(selection);
}

// An empty selection is refused explicitly, because the loop below would pass it. One object that
// is not a group disables the command for the whole selection.
bool CanUngroup(const VrmDocumentView& view) {
  if (view.NumberOfSelectedObjects() == 0) return false;
  for (const std::shared_ptr<ModelObject>& object : view.GetSelection())
    if (object->GetClassID() != ClassID("Group")) return false;
  return true;
}

void Ungroup(VrmDocumentView& view) {
  Objects selection, members;
  view.GetSelectedObjects(selection);
  view.DeselectAll();
  // DoUngroup runs as the condition, so members is filled before it is chosen. After success the
  // freed members are selected, otherwise the former groups.
  view.Select(view.GetController().DoUngroup(selection, members) ? members : selection);
}

void AlignMultiple(VrmDocumentView& view) {
  Objects selection;
  view.GetSelectedObjects(selection);
  view.GetController().DoAlignMultiple(selection);
}

// Depends on the document's content and not on the selection. A missing enclosing group counts as
// nothing to size to.
bool CanSizeDocumentToContent(const VrmDocumentView& view) {
  const std::shared_ptr<ModelObject> group = view.GetController().GetEnclosingGroup();
  return group && group->Children() > 0;
}

// The dialog opens with the remembered margin. Cancelling returns before either the stored margin
// or the document is touched.
void SizeDocumentToContent(VrmDocumentView& view) {
  auto dialog = std::make_shared<DynamicUI::Dialog>();
  dialog->SetTitle(UTF8String("Size Document to Content"));
  auto margin = std::make_shared<DynamicUI::UnitizedValueControl>(DynamicUI::UnitizedValueControl::kDistance);
  margin->SetTitle(UTF8String("Margin"));
  margin->SetValue(VrmPrefs::GetSizeDocumentToContentMargin());
  dialog->AddControl(margin);
  if (!DynamicUI::RunDialog(dialog)) return;
  // Kept even when the resize fails.
  VrmPrefs::SetSizeDocumentToContentMargin(margin->GetValue());
  view.SizeDocumentToContentAction(margin->GetValue());
}

// Each row holds a command string, the test that enables it and the function that carries it out.
// The strings appear again in the forwarding lines below, so a renamed command has to change in
// both places. Restacking needs one selected object, grouping and multiple alignment need two.
const ViewActions::Action kActions[] = {
    {"bringToFront:", &AnySelected, &Restack<&DocumentController::DoBringToFront>},
    {"sendToBack:", &AnySelected, &Restack<&DocumentController::DoSendToBack>},
    {"bringForward:", &AnySelected, &Restack<&DocumentController::DoBringForward>},
    {"sendBackward:", &AnySelected, &Restack<&DocumentController::DoSendBackward>},
    {"group:", &SeveralSelected, &Group},
    {"ungroup:", &CanUngroup, &Ungroup},
    {"alignMultiple:", &SeveralSelected, &AlignMultiple},
    {"sizeDocumentToContent:", &CanSizeDocumentToContent, &SizeDocumentToContent},
};

}  // namespace

// The span refers to the constant array above, which has static storage, so callers may keep it
// for as long as the program runs.
std::span<const ViewActions::Action> ViewActions::ArrangeActions() { return kActions; }

VRM_VIEW_ACTION_FORWARDS(BringToFront, ViewActions::ArrangeActions, "bringToFront:")
VRM_VIEW_ACTION_FORWARDS(SendToBack, ViewActions::ArrangeActions, "sendToBack:")
VRM_VIEW_ACTION_FORWARDS(BringForward, ViewActions::ArrangeActions, "bringForward:")
VRM_VIEW_ACTION_FORWARDS(SendBackward, ViewActions::ArrangeActions, "sendBackward:")
VRM_VIEW_ACTION_FORWARDS(Group, ViewActions::ArrangeActions, "group:")
VRM_VIEW_ACTION_FORWARDS(Ungroup, ViewActions::ArrangeActions, "ungroup:")
VRM_VIEW_ACTION_FORWARDS(AlignMultiple, ViewActions::ArrangeActions, "alignMultiple:")
VRM_VIEW_ACTION_FORWARDS(SizeDocumentToContent, ViewActions::ArrangeActions, "sizeDocumentToContent:")

bool VrmDocumentView::SizeDocumentToContentAction(double margin) {
  return GetController().DoSizeDocumentToContent(margin);
}

// This command and the scaling one take a rectangle from their caller, which the table's functions
// cannot receive, so they are methods outside the table.
bool VrmDocumentView::CanCenterWithinRectAction() const { return NumberOfSelectedObjects() > 0; }

void VrmDocumentView::CenterWithinRectAction(const Rect2& rect) {
  Objects selection;
  GetSelectedObjects(selection);
  fController->DoCenterWithinRect(selection, rect);
}

bool VrmDocumentView::CanScaleMapsWithinRectAction() const { return AtLeastOneMapSelected(); }

// Passes on only the selected maps, so other objects in a mixed selection are not handed to the
// controller. Centring, by contrast, gets the whole selection.
void VrmDocumentView::ScaleMapsWithinRectAction(const Rect2& rect) {
  fController->DoScaleMapsWithinRect(SelectedMaps(), rect);
}
