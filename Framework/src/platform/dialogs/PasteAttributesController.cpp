// The paste attributes dialog: a table of attribute groups where every click toggles
// its row, All and None, and the last choice remembered ("lastPasteAttributesKeys").
#include <algorithm>
#include <vector>

#include "DialogFrame.h"
#include "UIBackend.h"
#include "DialogControllers.h"
#include "MapDialogs.h"
#include "Preferences.h"

namespace {

// Fills a table with the input's names, one row per name, and uses the row number as the index
// into the input's keys. The selection lives in the backend's table and is read back when OK is
// pressed. The keys of the selected rows then go both to the preferences, for the next opening,
// and to the output.
const char kLastKeys[] = "lastPasteAttributesKeys";

class PasteAttributesController : public CoreUI::DialogController {
 public:
  PasteAttributesController(const PasteAttributesDialogInput* input, PasteAttributesDialogOutput* output)
      : DialogController(UTF8String("PasteAttributes")), input(input), output(output) {}

 protected:
  void BuildWindow() override {
    SetTitle(UTF8String("Paste Attributes"));
    attributes = AddTable("attributes", UTF8String("Attributes"), true);
    AddButton("allButton", UTF8String("All"), [this] { SelectAll(true); });
    AddButton("noneButton", UTF8String("None"), [this] { SelectAll(false); });
    AddOkayCancel();
  }

  void WindowDidLoad() override {
    CoreUI::Backend& backend = CoreUI::GetBackend();
    for (std::size_t row = 0; row < input->names.size(); ++row)
      backend.ListAppend(attributes, nullptr, RowItem(row), input->names[row]);
    Guarded([this] { RestoreLastSelectionKeys(); });
  }

  void OkPress() override {
    // Saved before the test for an empty selection, so choosing nothing is remembered too. In that
    // case the dialog ends with 0 and the output's keys are left untouched.
    SaveSelectionKeys();
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return StopModal(0);  // nothing to paste
    output->keys.clear();
    for (int row : rows) output->keys.push_back(input->keys[row]);
    StopModal(1);
  }

 private:
  // Rows are named by the address of their index slot.
  void* RowItem(std::size_t row) { return &rowIds[std::min(row, rowIds.size() - 1)]; }

  // The selected rows that have an id and a name, ascending.
  std::vector<int> SelectedRows() {
    std::vector<int> rows;
    const std::size_t bound = std::min(input->names.size(), input->keys.size());
    for (int row : CoreUI::GetBackend().ListSelectedRows(attributes))
      if (row >= 0 && static_cast<std::size_t>(row) < bound) rows.push_back(row);
    return rows;
  }

  void RestoreLastSelectionKeys() {
    const std::vector<unsigned> saved = Preferences::Default()->Get<std::vector<unsigned>>(kLastKeys, {});
    std::vector<int> rows;
    const std::size_t bound = std::min(input->names.size(), input->keys.size());
    for (unsigned key : saved) {
      // Preferences hold keys, not row numbers, because the rows can differ between openings. With
      // input keys 3, 7, 9 and saved keys 3, 4, 9, rows 0 and 2 are selected; 4 is not offered and
      // is skipped.
      const auto at = std::find(input->keys.begin(), input->keys.begin() + bound, key);
      if (at != input->keys.begin() + bound) rows.push_back(static_cast<int>(at - input->keys.begin()));
    }
    SelectRows(attributes, rows, false);
  }

  void SaveSelectionKeys() {
    std::vector<unsigned> keys;
    for (int row : SelectedRows()) keys.push_back(input->keys[row]);
    Preferences::Default()->Set<std::vector<unsigned>>(kLastKeys, keys);
  }

  void SelectAll(bool all) {
    std::vector<int> rows;
    // For None the loop does not run, and the empty list clears the selection.
    for (std::size_t row = 0; all && row < input->names.size(); ++row) rows.push_back(static_cast<int>(row));
    SelectRows(attributes, rows, false);
  }

  const PasteAttributesDialogInput* input;
  PasteAttributesDialogOutput* output;
  void* attributes = nullptr;
  // One byte per row, used for its address only. It must not be resized once rows are appended, as
  // that could move the addresses. The minimum of one slot keeps size() - 1 in RowItem from
  // wrapping round. It is initialised from input, which therefore has to be declared before it.
  std::vector<char> rowIds = std::vector<char>(std::max<std::size_t>(input->names.size(), 1));
};

}  // namespace

void Platform::InstallPasteAttributesController() {
  CoreUI::InstallDialogController<PasteAttributesController, PasteAttributesDialogInput,
                                  PasteAttributesDialogOutput>("PasteAttributes");
}
