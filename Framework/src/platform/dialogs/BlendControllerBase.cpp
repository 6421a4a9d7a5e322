// What the blend and export-animation-frames dialogs share: the two map previews, the
// two lists of differences, OK and Cancel.
#include <string>

#include "BlendControllers.h"

namespace Platform {

// Joins the runs as they stand, without their flags; line breaks are already inside the runs.
UTF8String DifferenceView::Text() const {
  std::string text;
  for (const TextRun& run : fRuns) text += run.text.Units();
  return UTF8String(text);
}

namespace {

// Breaks go between lines only, so the result has no trailing newline and an empty list gives an
// empty string.
std::string Joined(const std::vector<UTF8String>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i].Units();
  return out;
}

}  // namespace

// Builds the whole run list afresh, problems first with the flag set. Problems {A} and differences
// {B, C} give "A\n" flagged and "B\nC" plain. An empty list adds no run.
void UpdateDiffText(DifferenceView& view, const std::vector<UTF8String>& problems,
                    const std::vector<UTF8String>& differences) {
  std::vector<TextRun> runs;
  std::string red = Joined(problems);
  if (!red.empty()) runs.push_back({UTF8String(red + "\n"), true});
  const std::string plain = Joined(differences);
  if (!plain.empty()) runs.push_back({UTF8String(plain), false});
  view.SetRuns(std::move(runs));
}

BlendControllerBase::BlendControllerBase(const char* nibName, const std::shared_ptr<MapPageItem>& firstMap,
                                         const std::shared_ptr<MapPageItem>& secondMap)
    : DialogController(UTF8String(nibName)), firstMap(firstMap), secondMap(secondMap) {}

// Derived classes call this from BuildWindow after adding their own fields, so OK and Cancel come
// last.
void BlendControllerBase::BuildBaseWindow() {
  for (const char* view : {"leftPreview", "rightPreview", "leftDifferences", "rightDifferences"})
    Add(CoreUI::WindowControl(UTF8String(view), CoreUI::WindowControlKind::kView, UTF8String()), false);
  AddOkayCancel();
}

// Fills the previews only; the difference lists depend on the weight, so the derived class calls
// UpdateDifferences once it knows it.
void BlendControllerBase::WindowDidLoad() {
  leftPreview.SetPageItem(PageItemOfMap(firstMap));
  rightPreview.SetPageItem(PageItemOfMap(secondMap));
}

void BlendControllerBase::UpdateDifferences(double p) {
  const BlendDifferenceLists lists = ListBlendDifferences(firstMap, secondMap, p);
  UpdateDiffText(leftDifferences, lists.firstProblems, lists.firstOthers);
  UpdateDiffText(rightDifferences, lists.secondProblems, lists.secondOthers);
}

}  // namespace Platform
