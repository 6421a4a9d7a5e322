/*
 * Opens modal dialogs for map settings. Four functions only pass their records to a dialog
 * installed under a name, while the line style dialog is built here from controls and a check that
 * turns their state into a new set of styles.
 */
#include "MapDialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "CoreUI/DialogBuilders.h"
#include "CoreUI/DialogFrame.h"
#include "CoreUI/DynamicUI.h"
#include "Coordinates.h"
#include "Formatting.h"
#include "Preferences.h"

namespace {

using DynamicUI::AddPopUp;
using DynamicUI::Dialog;
using DynamicUI::NewDialog;
using DynamicUI::NumberField;
using DynamicUI::NumberText;
using DynamicUI::ParseNumber;
using DynamicUI::SetCheck;
using DynamicUI::PopUpControl;
using DynamicUI::TextControl;

}  // namespace

// The name selects the installed dialog, so it has to match the one used at installation; the same
// holds for the three functions below.
bool RunPasteAttributesDialog(const PasteAttributesDialogInput* input, PasteAttributesDialogOutput* output) {
  return CoreUI::RunInstalledDialog(UTF8String("PasteAttributes"), input, output);
}

bool RunProjectionCenterDialog(const ProjectionCenterDialogInput* input, ProjectionCenterDialogOutput* output) {
  return CoreUI::RunInstalledDialog(UTF8String("ProjectionCenter"), input, output);
}

bool RunDatabasesDialog(const DatabasesDialogInput* input, DatabasesDialogOutput* output) {
  return CoreUI::RunInstalledDialog(UTF8String("Databases"), input, output);
}

bool RunGraticuleDialog(const GraticuleDialogInput* input, GraticuleDialogOutput* output) {
  return CoreUI::RunInstalledDialog(UTF8String("Graticule"), input, output);
}

// Edits one style in a clone of the input's styles, so the input stays as it was and Cancel drops
// the work.
bool RunLineStylesDialog(const LineStylesDialogInput* input, LineStylesDialogOutput* output) {
  auto dialog = NewDialog("Line Styles");
  auto style = std::make_shared<PopUpControl>();
  style->SetTitle(UTF8String("Style"));
  // The set is copied to a vector so that a pop-up index leads back to its path.
  std::vector<StyleHierarchy::Path> paths(input->pathsToShow.begin(), input->pathsToShow.end());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    style->AddChoice(paths[i].GetString());
    if (paths[i] == StockStylePath::kGraticule) style->SetCurrentSelection(i);
  }
  dialog->AddControl(style);
  auto draw = AddPopUp(*dialog, "Draw", {"Unchanged", "Off", "On"}, 0);
  NumberField width(*dialog, "Width (points)", std::nan(""));
  auto color = std::make_shared<TextControl>(true);
  color->SetTitle(UTF8String("Color (red green blue, 0 to 1)"));
  dialog->AddControl(color);
  std::shared_ptr<LineStyles> result;
  // The check captures these locals by reference, which works because the dialog is run before the
  // function returns.
  SetCheck(*dialog, [&]() -> UTF8String {
    if (paths.empty()) return UTF8String("There is no line style to edit.");
    // The empty case has to be answered first, as size() - 1 would wrap around at zero. With three
    // paths the index is held to 2 at most.
    const StyleHierarchy::Path& path = paths[std::min(style->GetCurrentSelection(), paths.size() - 1)];
    LineStyle edited;
    input->lineStyles->FindDefinition(path, edited);
    // Choice 0 keeps the style's own setting, 1 turns drawing off and 2 turns it on.
    if (draw->GetCurrentSelection() > 0) edited.SetDraw(draw->GetCurrentSelection() == 2);
    double w = 0;
    if (!width.IsEmpty()) {
      // Written as !(w >= 0) so that NaN is refused too; a width of zero is accepted.
      if (!width.Get(w) || !(w >= 0)) return UTF8String("Please provide a valid line width.");
      edited.SetWidth(static_cast<float>(w));
    }
    if (!color->GetText().Units().empty()) {
      float r = 0, g = 0, b = 0;
      char rest = 0;
      // The trailing %c catches extra text: "1 0 0" converts three items and passes, "1 0 0 x"
      // converts four and "1 0" two, and both are refused.
      if (std::sscanf(color->GetText().c_str(), "%f %f %f %c", &r, &g, &b, &rest) != 3 || !(r >= 0 && r <= 1) ||
          !(g >= 0 && g <= 1) || !(b >= 0 && b <= 1))
        return UTF8String("Please provide a colour as three numbers from 0 to 1.");
      edited.SetColor(r, g, b);
    }
    // With nothing edited the result is a plain clone, and no definition is added for the chosen
    // path.
    result = input->lineStyles->Clone();
    if (draw->GetCurrentSelection() > 0 || !width.IsEmpty() || !color->GetText().Units().empty())
      result->AddDefinition(path, edited);
    return UTF8String();
  });
  if (!DynamicUI::RunDialog(dialog)) return false;
  output->lineStyles = result;
  return true;
}
