// The assign-coverage dialog that the databases dialog opens for vector databases
// drawn with one coverage path.
#include "AssignCoverageController.h"

#include <memory>
#include <set>

#include "DialogFrame.h"
#include "DialogControllers.h"
#include "LineStyles.h"
#include "StyleHierarchyViewManager.h"

namespace {

using StyleHierarchy::CoverageDefinition;
using StyleHierarchy::Path;

// The caller's path is both the initial choice and the result. It must outlive the dialog, and is
// handed over for writing only at OK.
class AssignCoverageController : public CoreUI::DialogController {
 public:
  explicit AssignCoverageController(Path* resultPath)
      : DialogController(UTF8String("AssignCoverage")), resultPath(resultPath) {}

 protected:
  void BuildWindow() override {
    SetTitle(UTF8String("Assign Coverage"));
    tree = AddOutline("tree", UTF8String("Coverages"));
    AddOkayCancel();
  }

  void WindowDidLoad() override {
    // A copy, because the user's paths are merged into it; the set drops those both definitions
    // declare.
    std::set<Path> show = CoverageDefinition::GetSystemDefinitions().coveragePaths;
    const std::set<Path>& user = CoverageDefinition::GetUserDefinitions().coveragePaths;
    show.insert(user.begin(), user.end());
    // Keeps the caller's path in the outline even when neither definition lists it.
    show.insert(*resultPath);
    manager = std::make_unique<Platform::StyleHierarchyViewManager>(*this, tree, show,
                                                                    std::set<Path>{StockStylePath::kCoverage},
                                                                    *resultPath);
  }

  void ListSelectionDidChange(void* list) override {
    // The manager is still null until its constructor has returned, so selection changes reported
    // while the outline is being filled are ignored.
    if (manager && list == tree) manager->SelectionDidChange();
  }
  void ListDoubleClicked(void* list) override {
    if (manager && list == tree) manager->UserDoubleClicked();
  }
  // "select PATH" on the outline selects that path's row.
  bool ViewGesture(const UTF8String& view, const UTF8String& gesture) override {
    return view.Units() == "tree" && manager && manager->Gesture(gesture);
  }

  void OkPress() override {
    // If the window never loaded there is no manager, and OK leaves the path as it was.
    if (manager) manager->GetSelectedPath(resultPath);
    StopModal(1);
  }

 private:
  Path* resultPath;
  void* tree = nullptr;
  std::unique_ptr<Platform::StyleHierarchyViewManager> manager;
};

}  // namespace

bool Platform::RunAssignCoverageDialog(StyleHierarchy::Path* resultPath) {
  // The same pointer goes in as input and output; the factory below uses only the output, so the
  // two must stay the same path.
  return CoreUI::RunInstalledDialog(UTF8String("AssignCoverage"), resultPath, resultPath);
}

void Platform::InstallAssignCoverageController() {
  CoreUI::InstallDialog(UTF8String("AssignCoverage"),
                        [](const void*, void* output) -> std::unique_ptr<CoreUI::DialogController> {
                          return std::make_unique<AssignCoverageController>(static_cast<Path*>(output));
                        });
}
