// The boundaries dialog: the boundary typed as corners or a circle, picked on the
// globe or written as XML; how it follows the projection centre; and the cropping
// drawn on the preview.
#include "BoundariesController.h"

#include <cmath>
#include <memory>

#include "BoundariesDialogCore.h"
#include "CoreUIAlerts.h"
#include "CoreUIFields.h"
#include "DialogFrame.h"
#include "GlobePickerPrefs.h"
#include "CustomBoundariesController.h"
#include "DialogControllers.h"
#include "EarthGLView.h"
#include "MapSettingDialogs.h"
#include "RangeStateView.h"
#include "SphericalTransform.h"
#include "ThreadStuff.h"

namespace {

typedef CoreBoundariesDialogHelper Helper;

// The longest wait at OK is 5 seconds: 101 checks have 100 sleeps between them, and 100 times 50
// ms is 5000 ms.
constexpr unsigned kWaitChecks = 101, kWaitMilliseconds = 50;

// The one sleep shared by the whole program, made on first use. It is returned by reference so
// that SetBoundariesWaitSleep can replace it in place.
Platform::BoundariesWaitSleep& WaitSleep() {
  static Platform::BoundariesWaitSleep sleep = [](unsigned ms) { sleep_milliseconds(ms); };
  return sleep;
}

// Entry i is the radio of mode i + 1, since WindowDidLoad indexes it with m - 1. The order here
// must follow the helper's mode values.
const char* const kModeRadios[] = {"unconstrainedBoundary", "cornersBoundary", "smallCircleBoundary",
                                   "customBoundary"};
// Indexed by the cropping mode, 0 to 2, the same number each of these radios hands to ClipPress.
const char* const kClipRadios[] = {"noClip", "arbitraryClip", "constrainedClip"};

class BoundariesController : public CoreUI::DialogController,
                             public Platform::EarthGLViewSelectionRequest,
                             public Platform::RangeStateViewCallbacks {
 public:
  BoundariesController(const BoundariesDialogInput* input, BoundariesDialogOutput* output)
      : DialogController(UTF8String("Boundaries")),
        input(input),
        output(output),
        earthGL(400, 200),
        rangeState(Platform::kCroppingPreviewPixels, Platform::kCroppingPreviewPixels) {
    // The helper gets two rotations over the same pair of centres, the zero centre and the map's
    // own, with the arguments swapped in the second, so that it can convert in both directions.
    const ProjectionCenter origin(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0));
    cpp = std::make_unique<Record>();
    cpp->helper = std::make_unique<Helper>(input->naturalBoundary, input->userPath,
                                           std::make_shared<CoordinateRotation>(origin, input->center),
                                           std::make_shared<CoordinateRotation>(input->center, origin), input->policy);
  }
  // OK and Cancel make this call too, so after either of them it comes a second time; here it
  // covers a dialog destroyed without them.
  ~BoundariesController() override { rangeState.GoodbyeTimer(); }

  // The globe's selection callbacks, radians.
  void InitialSelection(double latitude, double longitude) override {
    Guarded([&] {
      // A selection begun in unconstrained mode has no shape to edit, so the dialog first changes
      // to corners. This must come before InitialMouseDown, so that the helper receives the point
      // in its new mode. In the other modes the mode stays as it is.
      if (H().mode == Helper::kUnconstrained)
        TurnOnAndPress("cornersBoundary", [this] { ModePress(Helper::kCorners); });
      H().InitialMouseDown(Spherical(latitude, longitude, 0));
      PopulateAllFields();
      UpdateEarth();
    });
  }
  void CurrentSelection(double latitude, double longitude) override {
    // Continues the selection that InitialSelection began, so the mode is not looked at again.
    Guarded([&] {
      H().MouseMove(Spherical(latitude, longitude, 0));
      PopulateAllFields();
      UpdateEarth();
    });
  }
  // Nothing is left to do here, because each CurrentSelection has already updated the fields and
  // both pictures.
  void EndSelection() override {}

  // Only shows the mode on the radios and does not call the cropping helper, so ClipPress can use
  // it after setting the mode there. A mode outside 0 to 2 turns all three radios off.
  void CropModeChanged(int mode) override {
    for (int i = 0; i < 3; ++i) SetState(kClipRadios[i], i == mode);
  }

 protected:
  void BuildWindow() override {
    SetTitle(UTF8String("Boundaries"));
    // The number after each title is the radio group, 1 to 5. TurnOnAndPress relies on it to find
    // which radios to turn off.
    AddRadioButton("physiographic", UTF8String("Physiographic"), 1, [this] { StylePress(0); });
    AddRadioButton("political", UTF8String("Political"), 1, [this] { StylePress(1); });
    AddRadioButton("twoD", UTF8String("2D"), 2, [this] { DisplayPress(false); });
    AddRadioButton("threeD", UTF8String("3D"), 2, [this] { DisplayPress(true); });
    AddRadioButton("relativeToGraticule", UTF8String("Relative to graticule"), 3, [this] { PolicyPress(0); });
    AddRadioButton("moveWithProjectionCenter", UTF8String("Move with projection center"), 3,
                   [this] { PolicyPress(1); });
    AddRadioButton("unconstrainedBoundary", UTF8String("Unconstrained"), 4,
                   [this] { ModePress(Helper::kUnconstrained); });
    AddRadioButton("cornersBoundary", UTF8String("Corners"), 4, [this] { ModePress(Helper::kCorners); });
    AddRadioButton("smallCircleBoundary", UTF8String("Small circle"), 4, [this] { ModePress(Helper::kCircle); });
    AddRadioButton("customBoundary", UTF8String("Custom"), 4, [this] { CustomBoundaryPress(); });
    AddButton("antipodal", UTF8String("Antipodal"), [this] { AntipodalPress(); });
    northCorner = AddTextField("northCorner", UTF8String("North"));
    southCorner = AddTextField("southCorner", UTF8String("South"));
    westCorner = AddTextField("westCorner", UTF8String("West"));
    eastCorner = AddTextField("eastCorner", UTF8String("East"));
    smallCircleLatitude = AddTextField("smallCircleLatitude", UTF8String("Latitude"));
    smallCircleLongitude = AddTextField("smallCircleLongitude", UTF8String("Longitude"));
    smallCircleRadius = AddTextField("smallCircleRadius", UTF8String("Radius"));
    AddRadioButton("noClip", UTF8String("No cropping"), 5, [this] { ClipPress(0); });
    AddRadioButton("arbitraryClip", UTF8String("Arbitrary"), 5, [this] { ClipPress(1); });
    AddRadioButton("constrainedClip", UTF8String("Constrained"), 5, [this] { ClipPress(2); });
    constrainedWidth = AddTextField("constrainedWidth", UTF8String("Width"));
    constrainedHeight = AddTextField("constrainedHeight", UTF8String("Height"));
    AddCheckBox("zoomToCropRect", UTF8String("Zoom to crop rectangle"),
                [this] { rangeState.Helper().SetZoomToCropRect(State("zoomToCropRect")); });
    // These two controls only reserve a name in the window. The members earthGL and rangeState do
    // the work, and ViewGesture, ViewState and ViewPicture find them by the same names, so a
    // renamed control must be renamed there too.
    Add(CoreUI::WindowControl(UTF8String("earthGL"), CoreUI::WindowControlKind::kView, UTF8String()), false);
    Add(CoreUI::WindowControl(UTF8String("rangeState"), CoreUI::WindowControlKind::kView, UTF8String()), false);
    AddOkayCancel();
  }

  void WindowDidLoad() override {
    PostProjectionCroppingHelper& crop = rangeState.Helper();
    // The input's cropping is handed over before any value is read from crop below, because the
    // radios, the two sizes and the check box are filled from it.
    rangeState.SetFactory(input->rangeStateFactory, input->cropping, this);
    SetState("relativeToGraticule", H().policy == 0);
    SetState("moveWithProjectionCenter", H().policy == 1);
    for (int m = Helper::kUnconstrained; m <= Helper::kCustom; ++m) SetState(kModeRadios[m - 1], H().mode == m);
    CropModeChanged(crop.GetCroppingMode());
    SetUIDoubleValue(constrainedWidth, crop.GetConstrainedWidth(), 4);
    SetUIDoubleValue(constrainedHeight, crop.GetConstrainedHeight(), 4);
    SetState("zoomToCropRect", crop.GetZoomToCropRect());
    PopulateAllFields();
    UpdateEarth();
    const unsigned style = VrmPrefs::GetEarthGLStyle();
    SetState("physiographic", style == 0);
    SetState("political", style == 1);
    earthGL.SetStyle(static_cast<int>(style));
    const bool threeD = VrmPrefs::GetBoundaries3D();
    SetState("twoD", !threeD);
    SetState("threeD", threeD);
    // Display mode 1 is the 3D globe and 2 the flat map, here and in DisplayPress.
    earthGL.SetDisplayMode(threeD ? 1 : 2);
    earthGL.SetLatitudinal(0, 0, 0);
    earthGL.SetSelectionRequester(this);
    earthGL.SetNavRequester(nullptr);  // the picker stays turned to 0, 0, 0
  }

  void ControlTextDidChange(void* control) override {
    // A corner or circle field: its text, the change of its mode, then its radio.
    const struct {
      void* control;
      UTF8String Helper::*text;
      void (Helper::*change)();
      const char* radio;
      Helper::Mode mode;
    } fields[] = {
        {northCorner, &Helper::northCornerText, &Helper::CornersChange, "cornersBoundary", Helper::kCorners},
        {southCorner, &Helper::southCornerText, &Helper::CornersChange, "cornersBoundary", Helper::kCorners},
        {westCorner, &Helper::westCornerText, &Helper::CornersChange, "cornersBoundary", Helper::kCorners},
        {eastCorner, &Helper::eastCornerText, &Helper::CornersChange, "cornersBoundary", Helper::kCorners},
        {smallCircleLatitude, &Helper::smallCircleLatitudeText, &Helper::CircleChange, "smallCircleBoundary",
         Helper::kCircle},
        {smallCircleLongitude, &Helper::smallCircleLongitudeText, &Helper::CircleChange, "smallCircleBoundary",
         Helper::kCircle},
        {smallCircleRadius, &Helper::smallCircleRadiusText, &Helper::CircleChange, "smallCircleBoundary",
         Helper::kCircle},
    };
    for (const auto& f : fields)
      if (f.control == control) {
        // The text is stored first because the change function takes no argument and can only work
        // from the helper's own texts.
        H().*f.text = GetUIStringValue(control);
        (H().*f.change)();
        // The helper names the text it refused by address. Comparing it with the text just stored
        // marks this field only when its own text is at fault, not when a neighbour's is.
        if (H().refusedText == &(H().*f.text)) RefuseUIFieldText(control);
        const Helper::Mode mode = f.mode;
        // Typing in a field selects its mode. When the radio is off, ModePress runs and ends in
        // UpdateEarth; when it is already on, only UpdateEarth is needed, so the mode is not set
        // again at every keystroke.
        if (!State(f.radio))
          TurnOnAndPress(f.radio, [this, mode] { ModePress(mode); });
        else
          UpdateEarth();
        return;
      }
    if (control == constrainedWidth || control == constrainedHeight) {
      double value = 0;
      // Text that does not read as a number is passed on as NaN, so the helper does not go on
      // using the size typed before.
      if (!GetUIDoubleValue(control, value)) value = std::nan("");
      if (control == constrainedWidth)
        rangeState.Helper().SetConstrainedWidth(value);
      else
        rangeState.Helper().SetConstrainedHeight(value);
      // Comes after the new size is set, so that constrained cropping is switched on with the size
      // just typed.
      TurnOnAndPress("constrainedClip", [this] { ClipPress(2); });
    }
  }

  // A false answer means that the name is neither of the two views or that the view did not take
  // the gesture.
  bool ViewGesture(const UTF8String& view, const UTF8String& gesture) override {
    if (view.Units() == "earthGL") return earthGL.ScriptedGesture(gesture.Units());
    if (view.Units() == "rangeState") return rangeState.ScriptedGesture(gesture.Units());
    return false;
  }

  UTF8String ViewState(const UTF8String& view) const override {
    if (view.Units() == "earthGL") return UTF8String(earthGL.Describe());
    if (view.Units() == "rangeState") return UTF8String(rangeState.Describe());
    return UTF8String();
  }

  std::shared_ptr<cairo_surface_t> ViewPicture(const UTF8String& view) const override {
    if (view.Units() != "rangeState" || !rangeState.Picture()) return nullptr;
    // The caller gets a reference of its own: one is added here and the deleter drops it, so the
    // picture stays valid even if the preview lets go of its surface. Without the added reference
    // the surface would be released once too often.
    return std::shared_ptr<cairo_surface_t>(cairo_surface_reference(rangeState.Picture()), cairo_surface_destroy);
  }

  void OkPress() override {
    // Each failing check returns before StopModal and before the output is written, so the dialog
    // stays open and the caller's record is untouched.
    if (!H().userPathSpec) {
      CoreUI::Fail(UTF8String("Please select a valid boundary."));
      return;
    }
    PostProjectionCroppingHelper& crop = rangeState.Helper();
    bool busy = true;
    // The preview's area may still be in the making, so it is polled. If it is ready during the
    // third sleep, the fourth check sees it after about 150 ms. No sleep follows the last check,
    // since nothing would look at its outcome.
    for (unsigned check = 1; check <= kWaitChecks; ++check) {
      busy = crop.Busy();
      if (!busy) break;
      if (check < kWaitChecks) WaitSleep()(kWaitMilliseconds);
    }
    if (busy) {
      CoreUI::Fail(UTF8String("Can't determine post-projection area.  Select a different boundary."));
      return;
    }
    // Asked only once the preview is no longer busy, as the answer depends on the finished area.
    if (!crop.IsCroppingValid()) {
      CoreUI::Fail(UTF8String("Your post-projection cropping area doesn't intersect the map."));
      return;
    }
    output->userPath = H().userPathSpec;
    output->policy = H().policy;
    output->cropping = crop.GetCropping();
    StopModal(1);
    rangeState.GoodbyeTimer();
  }

  void CancelPress() override {
    StopModal(0);
    rangeState.GoodbyeTimer();
  }

 private:
  struct Record {
    std::unique_ptr<Helper> helper;
  };
  // Usable from the end of the constructor on; the helper is created there and not replaced later.
  Helper& H() { return *cpp->helper; }

  // Turns the radio on (its group's others off) and runs its action.
  void TurnOnAndPress(const char* radio, const std::function<void()>& action) {
    // The radio must name a control that BuildWindow added. Turning on cornersBoundary, for
    // example, clears the four radios of group 4 and leaves the cropping radios of group 5 alone.
    // The state is set before the action runs, so the action already sees the new choice.
    const CoreUI::WindowControl* control = Find(UTF8String(radio));
    for (const CoreUI::WindowControl& other : Controls())
      if (other.kind == CoreUI::WindowControlKind::kRadioButton && other.group == control->group)
        SetState(other.outlet.c_str(), false);
    SetState(radio, true);
    action();
  }

  // Writes the corner and circle texts whatever the mode. Needed after the helper has changed the
  // texts itself, as in a drag on the globe. ControlTextDidChange does not call it, so the text
  // being typed is not rewritten under the user.
  void PopulateAllFields() {
    SetUIStringValue(northCorner, H().northCornerText);
    SetUIStringValue(southCorner, H().southCornerText);
    SetUIStringValue(westCorner, H().westCornerText);
    SetUIStringValue(eastCorner, H().eastCornerText);
    SetUIStringValue(smallCircleLatitude, H().smallCircleLatitudeText);
    SetUIStringValue(smallCircleLongitude, H().smallCircleLongitudeText);
    SetUIStringValue(smallCircleRadius, H().smallCircleRadiusText);
  }

  void UpdateEarth() {
    // The helper's flag makes repeated calls cheap: several paths reach this twice, and the second
    // call does nothing unless something changed in between. It is cleared last, so an exception
    // from either view leaves it set and the next call tries again.
    if (!H().changed) return;
    rangeState.UpdateWithPath(H().userPathSpec, H().policy);
    earthGL.SetSelectionToUser(H().userRegion, H().naturalRegion);
    H().changed = 0;
  }

  void PolicyPress(BoundaryPolicy policy) {
    H().SetUserPathInterpretation(policy);
    UpdateEarth();
  }

  void ModePress(Helper::Mode mode) {
    H().SetMode(mode);
    UpdateEarth();
  }

  void CustomBoundaryPress() {
    // The mode is set before the dialog opens, so a cancelled dialog still leaves the custom mode
    // on, with the earlier text. That is also why UpdateEarth runs in both cases.
    H().SetMode(Helper::kCustom);
    // A copy is edited; the helper's text changes only after OK.
    UTF8String xml = H().customBoundaryText;
    if (Platform::RunCustomBoundariesDialog(&xml)) {
      H().customBoundaryText = xml;
      H().CustomChange();
    }
    UpdateEarth();
  }

  void AntipodalPress() {
    H().Antipodal();
    PopulateAllFields();
    UpdateEarth();
  }

  void StylePress(unsigned style) {
    earthGL.SetStyle(static_cast<int>(style));
    // Stored at once and not at OK, so the choice outlives a cancelled dialog. DisplayPress does
    // the same.
    VrmPrefs::SetEarthGLStyle(style);
  }

  void DisplayPress(bool threeD) {
    earthGL.SetDisplayMode(threeD ? 1 : 2);
    // Turns the globe back to 0, 0, 0 after the change of display, the position WindowDidLoad gave
    // it.
    earthGL.SetLatitudinal(0, 0, 0);
    VrmPrefs::SetBoundaries3D(threeD);
  }

  void ClipPress(int mode) {
    rangeState.Helper().SetCroppingMode(static_cast<PostProjectionCroppingHelper::CroppingMode>(mode));
    CropModeChanged(mode);
  }

  // Both records are the caller's and must outlive the dialog.
  const BoundariesDialogInput* input;
  BoundariesDialogOutput* output;
  std::unique_ptr<Record> cpp;
  Platform::EarthGLView earthGL;
  Platform::RangeStateView rangeState;
  // Handles of the text fields, null until BuildWindow has run. ControlTextDidChange compares them
  // to tell which field was typed in.
  void *northCorner = nullptr, *southCorner = nullptr, *westCorner = nullptr, *eastCorner = nullptr;
  void *smallCircleLatitude = nullptr, *smallCircleLongitude = nullptr, *smallCircleRadius = nullptr;
  void *constrainedWidth = nullptr, *constrainedHeight = nullptr;
};

}  // namespace

Platform::BoundariesWaitSleep Platform::SetBoundariesWaitSleep(BoundariesWaitSleep sleep) {
  // A copy, taken before the shared one is overwritten, so that the caller can hand it back later
  // to restore the earlier sleep.
  BoundariesWaitSleep old = WaitSleep();
  WaitSleep() = std::move(sleep);
  return old;
}

void Platform::InstallBoundariesController() {
  // The constructor's two parameters must match the two record types given here.
  CoreUI::InstallDialogController<BoundariesController, BoundariesDialogInput, BoundariesDialogOutput>("Boundaries");
}
