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

// The pieces of a list typed with ';' between them, blanks around them dropped.
std::vector<std::string> ListItems(const std::string& text) {
  std::vector<std::string> items;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    item.erase(0, item.find_first_not_of(' '));
    item.erase(item.find_last_not_of(' ') + 1);
    if (!item.empty()) items.push_back(item);
    start = end + 1;
  }
  return items;
}

}  // namespace

bool RunPasteAttributesDialog(const PasteAttributesDialogInput* input, PasteAttributesDialogOutput* output) {
  return CoreUI::RunInstalledDialog(UTF8String("PasteAttributes"), input, output);
}

bool RunProjectionCenterDialog(const ProjectionCenterDialogInput* input, ProjectionCenterDialogOutput* output) {
  return CoreUI::RunInstalledDialog(UTF8String("ProjectionCenter"), input, output);
}

bool RunDatabasesDialog(const DatabasesDialogInput* input, DatabasesDialogOutput* output) {
  auto dialog = NewDialog("Databases");
  UTF8String shown;
  for (const DatabaseAttr::Class& database : input->databases) {
    if (!shown.Units().empty()) shown = shown + "; ";
    shown = shown + database.fileLink.GetAbsolutePath();
  }
  auto list = std::make_shared<TextControl>(true);
  list->SetTitle(UTF8String("Databases"));
  list->SetText(shown);
  dialog->AddControl(list);
  std::vector<DatabaseAttr::Class> result;
  SetCheck(*dialog, [&]() -> UTF8String {
    if (list->GetText() == shown) {
      result = input->databases;
      return UTF8String();
    }
    std::vector<DatabaseAttr::Class> databases;
    for (const std::string& path : ListItems(list->GetText().Units())) {
      DatabaseAttr::Class record;
      UTF8String message;
      if (!DatabaseAttr::CreateFromFile(UTF8String(path), record, message)) return message;
      databases.push_back(record);
    }
    result = databases;
    return UTF8String();
  });
  if (!DynamicUI::RunDialog(dialog)) return false;
  output->databases = result;
  return true;
}

bool RunGraticuleDialog(const GraticuleDialogInput* input, GraticuleDialogOutput* output) {
  return CoreUI::RunInstalledDialog(UTF8String("Graticule"), input, output);
}

bool RunLineStylesDialog(const LineStylesDialogInput* input, LineStylesDialogOutput* output) {
  return CoreUI::RunInstalledDialog(UTF8String("LineStyles"), input, output);
}
