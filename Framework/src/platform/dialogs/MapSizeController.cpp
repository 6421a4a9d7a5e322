// The map size dialog: width and height in the input's proportions and the
// resolution, each in a unit of its own; preserving the map keeps its pixel size.
#include <cmath>

#include "CoreUIAlerts.h"
#include "CoreUIFields.h"
#include "DialogFrame.h"
#include "ModalDialogs.h"
#include "DialogControllers.h"
#include "Preferences.h"

namespace {

// Keeps one working copy of width, height and resolution in the dialog's output, which starts as
// the input's values. An edit of one field is parsed into that copy, the dependent values are
// derived from the input, and the other fields are rewritten; text that does not parse blanks them
// instead. With the map preserved, width times resolution and height times resolution stay at the
// input's products, apart from rounding. OK closes the dialog only when the three values are
// positive and finite.
const char kPreservesMap[] = "mapSizeDialogPreservesMap";

class MapSizeController : public CoreUI::DialogController {
 public:
  MapSizeController(const MapSizeDialogInput* input, MapSizeDialogOutput* output)
      : DialogController(UTF8String("MapSize")), input(input), output(output) {}

 protected:
  void BuildWindow() override {
    SetTitle(UTF8String("Map Size"));
    width = AddTextField("width", UTF8String("Width"));
    // A new unit rewrites just this field, from the stored width and not from its text, so the
    // size itself and the other fields stay as they are. The other two unit pop-ups work the same
    // way.
    widthUnitOfMeasure = AddPopUp("widthUnitOfMeasure", UTF8String("Width unit"),
                                  [this] { SetUIDistanceValue(width, widthUnitOfMeasure, output->width, 4, nullptr); });
    height = AddTextField("height", UTF8String("Height"));
    heightUnitOfMeasure = AddPopUp("heightUnitOfMeasure", UTF8String("Height unit"), [this] {
      SetUIDistanceValue(height, heightUnitOfMeasure, output->height, 4, nullptr);
    });
    resolution = AddTextField("resolution", UTF8String("Resolution"));
    resolutionUnitOfMeasure = AddPopUp("resolutionUnitOfMeasure", UTF8String("Resolution unit"), [this] {
      SetUIResolutionValue(resolution, resolutionUnitOfMeasure, output->resolution, 6);
    });
    AddRadioButton("preserveOtherValue", UTF8String("Preserve resolution"), 1, [] {});
    AddRadioButton("preserveMap", UTF8String("Preserve map"), 1, [this] { PreserveMapPress(); });
    AddOkayCancel();
  }

  void WindowDidLoad() override {
    *output = *input;
    InitializeUIDistanceUnits(widthUnitOfMeasure, nullptr);
    InitializeUIDistanceUnits(heightUnitOfMeasure, nullptr);
    InitializeUIResolutionUnits(resolutionUnitOfMeasure);
    PopulateAllFieldsExcept(nullptr);
    const bool preservesMap = Preferences::Default()->Get<bool>(kPreservesMap, false);
    SetState("preserveOtherValue", !preservesMap);
    SetState("preserveMap", preservesMap);
  }

  void ControlTextDidChange(void* control) override {
    const bool preserving = State("preserveMap");
    bool parsed = false;
    if (control == width) {
      parsed = GetUIDistanceValue(width, widthUnitOfMeasure, output->width, nullptr);
      if (parsed) {
        // With an input of 10 by 5 at resolution 100, a typed width of 20 gives a height of 5 / 10
        // * 20 = 10. Preserving the map then sets the resolution to 10 / 20 * 100 = 50, so 20 * 50
        // still equals 10 * 100.
        output->height = input->height / input->width * output->width;
        widthFrom = heightFrom = width;
        if (preserving) {
          output->resolution = input->width / output->width * input->resolution;
          resolutionFrom = width;
        }
      }
    } else if (control == height) {
      parsed = GetUIDistanceValue(height, heightUnitOfMeasure, output->height, nullptr);
      if (parsed) {
        output->width = input->width / input->height * output->height;
        widthFrom = heightFrom = height;
        if (preserving) {
          output->resolution = input->width / output->width * input->resolution;
          resolutionFrom = height;
        }
      }
    } else if (control == resolution) {
      parsed = GetUIResolutionValue(resolution, resolutionUnitOfMeasure, output->resolution);
      if (parsed) resolutionFrom = resolution;
      // The size follows the resolution only while the map is preserved: going from 100 to 200
      // turns a width of 10 into 100 / 200 * 10 = 5.
      if (parsed && preserving) {
        output->width = input->resolution / output->resolution * input->width;
        output->height = input->resolution / output->resolution * input->height;
        widthFrom = heightFrom = resolution;
      }
    } else {
      return;
    }
    if (parsed)
      PopulateAllFieldsExcept(control);
    else
      ClearAllFieldsExcept(control);
  }

  void OkPress() override {
    // Infinite values are as unusable as zero ones.
    const auto usable = [](double value) { return value > 0 && std::isfinite(value); };
    if (!usable(output->width) || !usable(output->height) || !usable(output->resolution)) {
      // Names the field that the first unusable value came from, which may not be the one showing
      // it: a width derived from a typed height points to the height field.
      Refuse(UTF8String("Please provide a valid width, height, and resolution."),
             !usable(output->width) ? widthFrom : !usable(output->height) ? heightFrom : resolutionFrom);
      return;
    }
    Preferences::Default()->Set<bool>(kPreservesMap, State("preserveMap"));
    StopModal(1);
  }

 private:
  void PreserveMapPress() {
    // Goes back to the input only if the pixel size has moved: 10 at 100 changed to 20 at 100 is
    // 2000 against 1000, so the edits are dropped.
    if (input->width * input->resolution != output->width * output->resolution ||
        input->height * input->resolution != output->height * output->resolution) {
      *output = *input;
      widthFrom = heightFrom = resolutionFrom = nullptr;
      PopulateAllFieldsExcept(nullptr);
    }
  }

  void PopulateAllFieldsExcept(void* field) {
    // The field being typed in is skipped, so its text is not reformatted under the user.
    if (field != width) {
      if (output->width > 0)
        SetUIDistanceValue(width, widthUnitOfMeasure, output->width, 4, nullptr);
      else
        ClearUIField(width);
    }
    if (field != height) {
      if (output->height > 0)
        SetUIDistanceValue(height, heightUnitOfMeasure, output->height, 4, nullptr);
      else
        ClearUIField(height);
    }
    if (field != resolution) {
      if (output->resolution > 0)
        SetUIResolutionValue(resolution, resolutionUnitOfMeasure, output->resolution, 6);
      else
        ClearUIField(resolution);
    }
  }

  void ClearAllFieldsExcept(void* field) {
    for (void* control : {width, height, resolution})
      if (control != field) ClearUIField(control);
  }

  // Read at every edit, so it has to outlive the controller. Ratios come from here and not from
  // the previous edit, so rounding does not build up.
  const MapSizeDialogInput* input;
  MapSizeDialogOutput* output;
  void *width = nullptr, *height = nullptr, *resolution = nullptr;
  void *widthUnitOfMeasure = nullptr, *heightUnitOfMeasure = nullptr, *resolutionUnitOfMeasure = nullptr;
  // The field each value of the output was last typed into or computed from; null: as
  // it opened.
  void *widthFrom = nullptr, *heightFrom = nullptr, *resolutionFrom = nullptr;
};

}  // namespace

void Platform::InstallMapSizeController() {
  CoreUI::InstallDialogController<MapSizeController, MapSizeDialogInput, MapSizeDialogOutput>("MapSize");
}
