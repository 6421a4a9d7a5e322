// The distortion visualisation dialog: the raster databases or one distortion measure
// of the map's projection, with the colouring's limits, its number of steps and one
// of two colour schemes. Each limit field keeps its own value while the choice
// changes; OK moves the chosen measure's values into the spec.
#include <cmath>
#include <memory>

#include "DistortionVisualizationDialog.h"
#include "CoreUIAlerts.h"
#include "CoreUIFields.h"
#include "DialogFrame.h"
#include "DialogControllers.h"
#include "Formatting.h"

namespace {

// Degrees in a radian, about 57.29578. MinMaxes keeps angles in degrees and Working in radians, so
// values crossing between them are multiplied or divided by this.
constexpr double kDegrees = 180 / M_PI;
const char kGradationsMessage[] = "Gradations must be between 2 and 256.\n";
// SetControlStates replaces ^1 and ^2 with the two names in the scheme's row of kSchemeNames.
const char kTemplate[] = "Areas of little distortion are shown in ^1, areas of much distortion in ^2.";
// The row is the scheme number, which is also the pop-up index, so the rows must stay in the order
// of kSchemeItems.
const char* const kSchemeNames[2][2] = {{"magenta", "green"}, {"ochre", "blue"}};
const char* const kSchemeItems[2] = {"Magenta and green", "Ochre and blue"};

// The values typed in the limit fields, in degrees for the angles.
struct MinMaxes {
  // WindowDidLoad fills this struct by position, so reordering the members would silently move the
  // starting values to other fields.
  double minAngularVal, maxAngularVal;
  double minScaleVal, maxScaleVal;
  double pivotFiniteArealVal, maxFiniteArealVal, pivotInfiniteArealVal;
  double pivotFiniteMixedVal, maxFiniteMixedVal, pivotInfiniteMixedVal;
};

// The working copy of the spec's fields.
struct Working {
  // Also filled by position in WindowDidLoad; keep the order of members and initialisers the same.
  DistortionSpec::Type type;
  DistortionSpec::Transform transform;
  unsigned short gradations, colorScheme;
  double minimumAngle, maximumAngle;  // radians
  // For the scale factor these hold the minimum and maximum; for areal and mixed distortion, the
  // pivot and the upper limit.
  double pivot, limit;
};

// A radio cell, the mode, type and transform it chooses, and its limit fields.
struct Choice {
  const char* outlet;
  const char* title;
  int mode;
  DistortionSpec::Type type;
  DistortionSpec::Transform transform;
  const char* fields[2];
};

// The raster row must stay first: ChoicePress and SetControlStates treat index 0 specially and
// don't use its type or transform. The loops over the table count to 7 and must change with it.
const Choice kChoices[7] = {
    {"drawRaster", "Raster databases", 0, DistortionSpec::angular, DistortionSpec::linear, {nullptr, nullptr}},
    {"showAngular", "Angular distortion", 1, DistortionSpec::angular, DistortionSpec::linear,
     {"minAngular", "maxAngular"}},
    {"showScaleFactor", "Scale factor", 1, DistortionSpec::scalar, DistortionSpec::linear, {"minScale", "maxScale"}},
    {"showArealFinite", "Areal distortion (finite)", 1, DistortionSpec::areal, DistortionSpec::logarithmic,
     {"pivotFiniteAreal", "maxFiniteAreal"}},
    {"showArealInfinite", "Areal distortion (infinite)", 1, DistortionSpec::areal, DistortionSpec::infinite,
     {"pivotInfiniteAreal", nullptr}},
    {"showMixedFinite", "Mixed distortion (finite)", 2, DistortionSpec::mixed, DistortionSpec::logarithmic,
     {"pivotFiniteMixed", "maxFiniteMixed"}},
    {"showMixedInfinite", "Mixed distortion (infinite)", 2, DistortionSpec::mixed, DistortionSpec::infinite,
     {"pivotInfiniteMixed", nullptr}},
};

// Values pass through three stages. Typed limits go to temp, which remembers every measure's
// numbers; CheckLimits moves the chosen measure's pair into work; Publish builds the output's spec
// from work. Choices, colours and gradations go to work and are published at once, while limits
// wait for OK.
class DistortionVisualizationController : public CoreUI::DialogController {
 public:
  DistortionVisualizationController(const DistortionVisualizationDialogInput* input,
                                    DistortionVisualizationDialogOutput* output)
      : DialogController(UTF8String("DistortionVisualization")), input(input), output(output) {}

 protected:
  void BuildWindow() override {
    SetTitle(UTF8String("Distortion Visualization"));
    // i is captured by value so that each button keeps its own index after the loop has ended.
    for (int i = 0; i < 7; ++i)
      AddRadioButton(kChoices[i].outlet, UTF8String(kChoices[i].title), 1, [this, i] { ChoicePress(i); });
    chooseColorScheme = AddPopUp("chooseColorScheme", UTF8String("Colors"), [this] { ColorSchemePress(); });
    for (const char* item : kSchemeItems) AddUIPopUpItem(chooseColorScheme, UTF8String(item));
    // The slot is a pointer to member that ties a text field to its number in temp, so reading and
    // writing the fields needs no case for each one.
    struct {
      const char* outlet;
      const char* label;
      double MinMaxes::*slot;
      bool angle;
    } const fields[] = {
        {"minAngular", "Minimum angle", &MinMaxes::minAngularVal, true},
        {"maxAngular", "Maximum angle", &MinMaxes::maxAngularVal, true},
        {"minScale", "Minimum scale factor", &MinMaxes::minScaleVal, false},
        {"maxScale", "Maximum scale factor", &MinMaxes::maxScaleVal, false},
        {"pivotFiniteAreal", "Areal pivot", &MinMaxes::pivotFiniteArealVal, false},
        {"maxFiniteAreal", "Areal limit", &MinMaxes::maxFiniteArealVal, false},
        {"pivotInfiniteAreal", "Areal pivot (infinite)", &MinMaxes::pivotInfiniteArealVal, false},
        {"pivotFiniteMixed", "Mixed pivot", &MinMaxes::pivotFiniteMixedVal, false},
        {"maxFiniteMixed", "Mixed limit", &MinMaxes::maxFiniteMixedVal, false},
        {"pivotInfiniteMixed", "Mixed pivot (infinite)", &MinMaxes::pivotInfiniteMixedVal, false},
    };
    for (const auto& f : fields) limitFields.push_back({AddTextField(f.outlet, UTF8String(f.label)), f.slot, f.angle});
    gradations = AddTextField("gradations", UTF8String("Gradations"));
    description = AddStaticText("description", UTF8String(kTemplate));
    AddOkayCancel();
  }

  void WindowDidLoad() override {
    // A missing spec is replaced by a default one, and the dialog works on a copy in either case.
    const DistortionSpec spec = input->spec ? *input->spec : DistortionSpec();
    output->mode = input->mode;
    work = {spec.GetType(),
            spec.GetTransform(),
            spec.GetGradations(),
            spec.GetColorScheme(),
            spec.GetMinimumAngular().Value(),
            spec.GetMaximumAngular().Value(),
            spec.GetMinimumArea(),
            spec.GetMaximumArea()};
    // Gives the output a spec before the user has touched anything.
    Publish();
    // By position: the spec's angles in degrees, scale factors 1 to 10, then pivot 1 and limit 100
    // for the finite areal and mixed measures and pivot 1 for the infinite ones. The branches
    // below overwrite the numbers of the measure the spec uses.
    temp = {work.minimumAngle * kDegrees, work.maximumAngle * kDegrees, 1, 10, 1, 100, 1, 1, 100, 1};
    const bool finite = work.transform == DistortionSpec::logarithmic;
    const bool infinite = work.transform == DistortionSpec::infinite;
    if (work.type == DistortionSpec::scalar && work.transform == DistortionSpec::linear) {
      temp.minScaleVal = work.pivot;
      temp.maxScaleVal = work.limit;
    } else if (work.type == DistortionSpec::areal && finite) {
      temp.pivotFiniteArealVal = work.pivot;
      temp.maxFiniteArealVal = work.limit;
    } else if (work.type == DistortionSpec::areal && infinite) {
      temp.pivotInfiniteArealVal = work.pivot;
    } else if (work.type == DistortionSpec::mixed && finite) {
      temp.pivotFiniteMixedVal = work.pivot;
      temp.maxFiniteMixedVal = work.limit;
    } else if (work.type == DistortionSpec::mixed && infinite) {
      temp.pivotInfiniteMixedVal = work.pivot;
    }
    // The template is read back before SetControlStates replaces it with finished text; afterwards
    // the ^1 and ^2 marks would be gone and a change of colours could not be shown.
    descriptionText = GetUIStringValue(description);
    SetUIPopUpIndexOfSelectedItem(chooseColorScheme, work.colorScheme != 0 ? 1 : 0);
    PopulateAllFields();
    SetControlStates();
  }

  void ControlTextDidChange(void* control) override {
    if (control == gradations) {
      unsigned v = 0;
      // Unreadable or too large a number becomes 0, which OkPress does not accept. Without the
      // bound, 65538 would be cut to 2 by the cast and pass.
      work.gradations = GetUIUnsignedValue(gradations, v) && v < 65536 ? static_cast<unsigned short>(v) : 0;
      Publish();
      return;
    }
    for (const LimitField& f : limitFields)
      if (f.handle == control) {
        // Remembered so that CheckLimits can point at the latest edit when two limits are each in
        // range but in the wrong order.
        lastLimit = control;
        double v = 0;
        const bool read = f.angle ? GetUIDMSValue(control, v) : GetUIDoubleValue(control, v);
        // NaN fails every comparison in CheckLimits, so a text that can't be read is refused there
        // and its field is the one named.
        temp.*f.slot = read ? v : std::nan("");
      }
  }

  void OkPress() override {
    // In raster mode the limits and gradations don't matter, so bad ones do not keep the dialog
    // from closing.
    if (output->mode != 0 && !CheckLimits()) return;
    if (output->mode != 0 && !(work.gradations >= 2 && work.gradations <= 255)) {
      if (work.type != DistortionSpec::mixed) return Refuse(UTF8String(kGradationsMessage), gradations);
      work.gradations = 17;  // the mixed choices' field is disabled
    }
    // Must follow CheckLimits, which has just put the limits into work; specs published earlier
    // lack them.
    Publish();
    StopModal(1);
  }

 private:
  struct LimitField {
    void* handle;
    double MinMaxes::*slot;
    bool angle;
  };

  // Checks the chosen measure's values and moves them into the working spec.
  bool CheckLimits() {
    // Only the chosen measure is examined. Bad numbers left in another measure's fields neither
    // block OK nor reach the spec.
    const MinMaxes& t = temp;
    const bool finite = work.transform == DistortionSpec::logarithmic;
    // Refuses a measure's limits, naming the field at fault: the low one out of its
    // bound, else the high one out of its, else (the two out of order) the one typed last.
    const auto fail = [this](const char* message, const char* low, bool lowFits, const char* high, bool highFits) {
      // With 50 typed as the minimum angle and then 20 as the maximum, both fit their bounds and
      // the maximum was typed last, so the maximum is named. A measure without a high field passes
      // null and gets the low one.
      const bool lowAtFault = !lowFits || !high || (highFits && lastLimit == Outlet(low));
      Refuse(UTF8String(message), Outlet(lowAtFault ? low : high));
      return false;
    };
    switch (work.type) {
      case DistortionSpec::angular:
        // The conditions are negated as a whole so that NaN in either value leads to the refusal.
        // Equal limits are refused too.
        if (!(t.minAngularVal >= 0 && t.maxAngularVal <= 180 && t.minAngularVal < t.maxAngularVal))
          return fail("Please provide angular limits such that:\n0\u00b0 \u2264 min < max \u2264 180\u00b0",
                      "minAngular", t.minAngularVal >= 0, "maxAngular", t.maxAngularVal <= 180);
        // Back to radians for the spec: 40 degrees becomes about 0.698132.
        work.minimumAngle = t.minAngularVal / kDegrees;
        work.maximumAngle = t.maxAngularVal / kDegrees;
        return true;
      case DistortionSpec::scalar:
        // The scale fields belong to the linear transform alone; with another one the pivot and
        // limit from the spec stay as they are.
        if (work.transform != DistortionSpec::linear) return true;
        if (!(t.minScaleVal >= 0.001 && t.maxScaleVal <= 1000 && t.minScaleVal < t.maxScaleVal))
          return fail("Please provide scale factor limits such that:\n0.001 < min < max < 1000.0", "minScale",
                      t.minScaleVal >= 0.001, "maxScale", t.maxScaleVal <= 1000);
        work.pivot = t.minScaleVal;
        work.limit = t.maxScaleVal;
        return true;
      case DistortionSpec::areal:
      case DistortionSpec::mixed: {
        const bool areal = work.type == DistortionSpec::areal;
        const double pivot = finite ? (areal ? t.pivotFiniteArealVal : t.pivotFiniteMixedVal)
                                    : (areal ? t.pivotInfiniteArealVal : t.pivotInfiniteMixedVal);
        // Any transform but logarithmic takes the infinite path: it reads the pivot from the
        // infinite field and has no upper limit to check.
        const double limit = finite ? (areal ? t.maxFiniteArealVal : t.maxFiniteMixedVal) : vrm::Infinity;
        if (finite && !(pivot >= 0.000001 && limit <= 1000000 && pivot < limit))
          return fail(areal ? "Please provide areal limits such that:\n0.000001 < pivot < limit < 1000000"
                            : "Please provide mixed limits such that:\n0.000001 < pivot < limit < 1000000",
                      areal ? "pivotFiniteAreal" : "pivotFiniteMixed", pivot >= 0.000001,
                      areal ? "maxFiniteAreal" : "maxFiniteMixed", limit <= 1000000);
        // There is no high field here, so null is passed and the pivot field is the one refused.
        if (!finite && !(pivot >= 0.000001))
          return fail(areal ? "Please provide an areal pivot > 0.000001" : "Please provide a mixed pivot > 0.000001",
                      areal ? "pivotInfiniteAreal" : "pivotInfiniteMixed", false, nullptr, true);
        work.pivot = pivot;
        work.limit = limit;
        return true;
      }
    }
    return true;
  }

  // Builds a new constant spec each time instead of changing the last one, so anyone holding the
  // earlier pointer keeps an unchanged spec. The angles in work are already in radians.
  void Publish() {
    output->spec = std::make_shared<const DistortionSpec>(work.type, work.transform, work.gradations,
                                                          work.colorScheme, vrm::Radians(work.minimumAngle),
                                                          vrm::Radians(work.maximumAngle), work.pivot, work.limit);
  }

  void PopulateAllFields() {
    for (const LimitField& f : limitFields) {
      const double v = temp.*f.slot;
      if (f.angle) {
        SetUIDMSValue(f.handle, v);
      } else {
        const bool scale = f.slot == &MinMaxes::minScaleVal || f.slot == &MinMaxes::maxScaleVal;
        const bool areal = f.slot == &MinMaxes::pivotFiniteArealVal || f.slot == &MinMaxes::maxFiniteArealVal ||
                           f.slot == &MinMaxes::pivotInfiniteArealVal;
        // Areal values are shown with five decimals, the others with six.
        SetUIDoubleValue(f.handle, v, scale ? 6 : areal ? 5 : 6);
      }
    }
    SetUIUnsignedValue(gradations, work.gradations);
  }

  // Derives every button, enabled state and the description from output->mode and work, so call it
  // after either has changed.
  void SetControlStates() {
    const bool shown = output->mode != 0;
    for (int i = 0; i < 7; ++i) {
      const Choice& c = kChoices[i];
      // The transform is ignored for angular distortion, so an angular spec lights its button
      // whatever transform it carries. A pair that matches no row, such as scalar with
      // logarithmic, leaves all the buttons off and the limit fields disabled.
      const bool on = i == 0 ? !shown
                             : shown && work.type == c.type &&
                                   (c.type == DistortionSpec::angular || work.transform == c.transform);
      SetState(c.outlet, on);
      for (const char* field : c.fields)
        if (field) SetEnabled(field, on);
    }
    // Open in mode 1 only: raster mode has no use for it, and for the mixed choices (mode 2)
    // OkPress supplies a number if the present one is out of range.
    SetEnabled("gradations", output->mode == 1);
    const int scheme = work.colorScheme != 0 ? 1 : 0;
    // Starts from the saved template each time, never from the text on display, so the colour
    // names can be replaced again and again.
    SetUIStringValue(description, Formatting::Substitute(descriptionText, UTF8String(kSchemeNames[scheme][0]),
                                                         UTF8String(kSchemeNames[scheme][1])));
    SetUIPopUpIndexOfSelectedItem(chooseColorScheme, scheme);
  }

  void ChoicePress(int i) {
    const Choice& c = kChoices[i];
    output->mode = c.mode;
    // Choosing the raster databases changes the mode alone. The last measure stays in work and in
    // the published spec.
    if (i != 0) {
      work.type = c.type;
      work.transform = c.transform;
      Publish();
    }
    SetControlStates();
  }

  void ColorSchemePress() {
    // Anything but the second item counts as scheme 0, including no selection, so kSchemeNames is
    // indexed with 0 or 1.
    work.colorScheme = static_cast<unsigned short>(GetUIPopUpIndexOfSelectedItem(chooseColorScheme) == 1 ? 1 : 0);
    Publish();
    SetControlStates();
  }

  // Owned by the caller and used until the dialog ends; the controller does not delete them.
  const DistortionVisualizationDialogInput* input;
  DistortionVisualizationDialogOutput* output;
  void *chooseColorScheme = nullptr, *gradations = nullptr, *description = nullptr;
  void* lastLimit = nullptr;  // the limit field typed last
  std::vector<LimitField> limitFields;
  UTF8String descriptionText;
  // Zeros until WindowDidLoad fills it, so the field values mean nothing before then.
  MinMaxes temp{};
  Working work{};
};

}  // namespace

// The name is the same one the constructor hands to DialogController; keep the two alike.
void Platform::InstallDistortionVisualizationController() {
  CoreUI::InstallDialogController<DistortionVisualizationController, DistortionVisualizationDialogInput,
                                  DistortionVisualizationDialogOutput>("DistortionVisualization");
}
