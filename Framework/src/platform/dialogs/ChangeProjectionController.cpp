// The change projection dialog: one projection chosen from the catalogue outline,
// its information page beside it, and the five parts of the maps to keep.
#include <memory>

#include "CoreUIAlerts.h"
#include "DialogFrame.h"
#include "DialogControllers.h"
#include "ProjectionActionDialogs.h"
#include "ProjectionHierarchy.h"
#include "ProjectionsOutlineViewManager.h"

namespace {

// Ties a check box to the output field it stands for. The member pointer lets loading, OK and the
// All and None buttons run over one table.
struct Retain {
  const char* outlet;
  const char* title;
  bool ChangeProjectionDialogOutput::*field;
};

// A further part to keep needs only a row here, along with the array's size and a bool in the
// output record.
const Retain kRetains[5] = {
    {"retainBoundaries", "Retain boundaries", &ChangeProjectionDialogOutput::retainBoundaries},
    {"retainDatum", "Retain datum", &ChangeProjectionDialogOutput::retainDatum},
    {"retainInterruptions", "Retain interruptions", &ChangeProjectionDialogOutput::retainInterruptions},
    {"retainProjectionCenter", "Retain projection center", &ChangeProjectionDialogOutput::retainProjectionCenter},
    {"retainParameters", "Retain parameters", &ChangeProjectionDialogOutput::retainParameters},
};

class ChangeProjectionController : public CoreUI::DialogController {
 public:
  // The output is written here already, so it differs from what the caller passed in even when the
  // dialog is cancelled.
  ChangeProjectionController(const ChangeProjectionDialogInput* input, ChangeProjectionDialogOutput* output)
      : DialogController(UTF8String("ChangeProjection")), input(input), output(output) {
    *output = *input;  // from here on the dialog's working state
  }

 protected:
  void BuildWindow() override {
    SetTitle(UTF8String("Change Projection"));
    projections = AddOutline("projections", UTF8String("Projections"));
    webView = AddWebView("webView");
    for (const Retain& r : kRetains) AddCheckBox(r.outlet, UTF8String(r.title), nullptr);
    AddButton("allButton", UTF8String("All"), [this] { SetAll(true); });
    AddButton("noneButton", UTF8String("None"), [this] { SetAll(false); });
    AddOkayCancel();
  }

  void WindowDidLoad() override {
    for (const Retain& r : kRetains) SetState(r.outlet, output->*r.field);
    // Made here because it needs the outline and the web view that BuildWindow created. It works
    // on the output's projection name directly, the same string that OkPress looks up.
    manager = std::make_unique<Platform::ProjectionsOutlineViewManager>(*this, projections, webView,
                                                                         &output->projectionName);
  }

  bool ListShouldSelectRow(void* list, int row) override {
    // Until the manager exists no row can be selected; the other list callbacks do nothing in that
    // time.
    return manager && list == projections && manager->ShouldSelectItem(manager->ItemAtRow(row));
  }
  void ListSelectionDidChange(void* list) override {
    if (manager && list == projections) manager->SelectionDidChange();
  }
  void ListItemDidExpand(void* list, void* item) override {
    (void)item;
    if (manager && list == projections) manager->ItemDidExpand();
  }
  void ListDoubleClicked(void* list) override {
    if (manager && list == projections) manager->UserDoubleClicked();
  }

  void OkPress() override {
    // The name is looked up in a freshly built catalogue. A name that is not found keeps the
    // dialog open, and the check boxes are copied to the output only after this test.
    const auto catalogue = ProjectionHierarchy::ConstructCurrent();
    if (!ProjectionHierarchy::FindByFullName(catalogue, output->projectionName, nullptr, nullptr))
      return CoreUI::Fail(UTF8String("Please select a projection"));
    for (const Retain& r : kRetains) output->*r.field = State(r.outlet);
    StopModal(1);
  }

 private:
  // Changes only the check boxes; the output's fields follow at OK.
  void SetAll(bool on) {
    for (const Retain& r : kRetains) SetState(r.outlet, on);
  }

  const ChangeProjectionDialogInput* input;
  ChangeProjectionDialogOutput* output;
  void *projections = nullptr, *webView = nullptr;
  // Null between construction and WindowDidLoad, which is why each list callback tests it.
  std::unique_ptr<Platform::ProjectionsOutlineViewManager> manager;
};

}  // namespace

void Platform::InstallChangeProjectionController() {
  CoreUI::InstallDialogController<ChangeProjectionController, ChangeProjectionDialogInput,
                                  ChangeProjectionDialogOutput>("ChangeProjection");
}
