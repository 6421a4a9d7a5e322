// The projection-centre dialog: the centre as three angles, typed or turned on the
// globe; aspect radios that show the aspect of the angles and jump back to the last
// angles seen in each; and how the boundary follows the centre.
#include <cmath>
#include <memory>

#include "BoundariesDialogCore.h"
#include "CoreUIAlerts.h"
#include "CoreUIFields.h"
#include "DialogFrame.h"
#include "EarthGLRegions.h"
#include "GlobePickerPrefs.h"
#include "DialogControllers.h"
#include "EarthGLView.h"
#include "MapDialogs.h"

namespace {

constexpr double kToRadians = M_PI / 180, kToDegrees = 180 / M_PI;

// These strings are also the names of the radio buttons, and UpdateStuff picks them by index, so
// the order here and the names in BuildWindow must stay in step.
const char* const kAspects[] = {"transverse", "polar", "equatorial", "oblique"};

class ProjectionCenterController : public CoreUI::DialogController, public Platform::EarthGLViewNavRequest {
 public:
  ProjectionCenterController(const ProjectionCenterDialogInput* input, ProjectionCenterDialogOutput* output)
      : DialogController(UTF8String("ProjectionCenter")), input(input), output(output), earthGL(300, 300) {
    // The policy lives in output from the start, because PolicyPress and UpdateStuff work on it
    // there. The centre is different: output receives it in OkPress, once all three fields have
    // passed.
    output->policy = input->policy;
    cpp = std::make_unique<Record>();
    cpp->helper = std::make_unique<CoreProjectionCenterDialogBoundariesHelper>(input->boundary, input->center,
                                                                               input->policy);
    // The input centre is in radians, while the members ending in D hold degrees, the unit of the
    // text fields.
    phiD = input->center.Phi().Value() * kToDegrees;
    lambdaD = input->center.Lambda().Value() * kToDegrees;
    sigmaD = input->center.Spin().Value() * kToDegrees;
  }

  // The globe turned: radians.
  void SetLatitudinal(double latitudinal, double longitudinal, double transversal) override {
    // The new angles go into the fields as well as the members, since OkPress reads the centre
    // back from the text.
    Guarded([&] {
      phiD = latitudinal * kToDegrees;
      lambdaD = longitudinal * kToDegrees;
      sigmaD = transversal * kToDegrees;
      PopulateAllFields();
      UpdateStuff();
    });
  }

 protected:
  void BuildWindow() override {
    SetTitle(UTF8String("Projection Center"));
    latitudinal = AddTextField("latitudinal", UTF8String("Latitudinal"));
    longitudinal = AddTextField("longitudinal", UTF8String("Longitudinal"));
    transversal = AddTextField("transversal", UTF8String("Transversal"));
    // The lambda captures this, so the remembered angle is read when the button is pressed, not
    // when the window is built.
    AddRadioButton("transverse", UTF8String("Transverse"), 1, [this] { AspectPress(0, lastValidTransverse_sigmaD); });
    AddRadioButton("polar", UTF8String("Polar"), 1, [this] { AspectPress(lastValidPolar_phiD, 0); });
    AddRadioButton("equatorial", UTF8String("Equatorial"), 1, [this] { AspectPress(0, 0); });
    AddRadioButton("oblique", UTF8String("Oblique"), 1, [this] { ObliquePress(); });
    AddRadioButton("relativeToGraticule", UTF8String("Relative to graticule"), 2, [this] { PolicyPress(0); });
    AddRadioButton("moveWithProjectionCenter", UTF8String("Move with projection center"), 2,
                   [this] { PolicyPress(1); });
    AddRadioButton("physiographic", UTF8String("Physiographic"), 3, [this] { StylePress(0); });
    AddRadioButton("political", UTF8String("Political"), 3, [this] { StylePress(1); });
    Add(CoreUI::WindowControl(UTF8String("earthGL"), CoreUI::WindowControlKind::kView, UTF8String()), false);
    AddOkayCancel();
  }

  void WindowDidLoad() override {
    // No oblique angles have been seen yet, and the remembered ones are all 0, which is the
    // equatorial aspect. UpdateStuff enables the button at the first oblique centre, which may be
    // the initial one.
    SetEnabled("oblique", false);
    earthGL.SetNavRequester(this);
    PopulateAllFields();
    SetState("relativeToGraticule", output->policy == 0);
    SetState("moveWithProjectionCenter", output->policy == 1);
    UpdateStuff();
    const unsigned style = VrmPrefs::GetEarthGLStyle();
    SetState("physiographic", style == 0);
    SetState("political", style == 1);
    earthGL.SetStyle(static_cast<int>(style));
  }

  void ControlTextDidChange(void*) override {
    double phi = 0, lambda = 0, sigma = 0;
    // All three fields must parse and lie in range before any angle is taken. With a latitude of
    // 95, a good longitude typed next to it has no effect on the globe until the latitude is
    // corrected. The fields are not rewritten here, so the user's typing is left as it is.
    if (!(GetUIDMSLatitudeValue(latitudinal, phi) && std::fabs(phi) <= 90 &&
          GetUIDMSLongitudeValue(longitudinal, lambda) && std::fabs(lambda) <= 180 &&
          GetUIDMSValue(transversal, sigma) && std::fabs(sigma) <= 180))
      return;
    phiD = phi;
    lambdaD = lambda;
    sigmaD = sigma;
    UpdateStuff();
  }

  bool ViewGesture(const UTF8String& view, const UTF8String& gesture) override {
    return view.Units() == "earthGL" && earthGL.ScriptedGesture(gesture.Units());
  }

  UTF8String ViewState(const UTF8String& view) const override {
    return view.Units() == "earthGL" ? UTF8String(earthGL.Describe()) : UTF8String();
  }

  void OkPress() override {
    // The fields are parsed afresh because phiD, lambdaD and sigmaD keep the last good angles
    // while a text is bad; using them would accept a centre that differs from what is shown.
    double phi = 0, lambda = 0, sigma = 0;
    // The comparison is negated so that a NaN, which fails every comparison, is refused along with
    // values out of range.
    if (!GetUIDMSLatitudeValue(latitudinal, phi) || !(std::fabs(phi) <= 90)) {
      Refuse(UTF8String("Latitudinal must be between -90 and 90 inclusive"), latitudinal);
      return;
    }
    if (!GetUIDMSLongitudeValue(longitudinal, lambda) || !(std::fabs(lambda) <= 180)) {
      Refuse(UTF8String("Longitudinal must be between -180 and 180 inclusive"), longitudinal);
      return;
    }
    if (!GetUIDMSValue(transversal, sigma) || !(std::fabs(sigma) <= 180)) {
      Refuse(UTF8String("Transversal must be between -180 and 180 inclusive"), transversal);
      return;
    }
    output->center.Set(vrm::DegreesLatitude(phi), vrm::DegreesLongitude(lambda), vrm::Degrees(sigma));
    StopModal(1);
  }

 private:
  struct Record {
    std::unique_ptr<CoreProjectionCenterDialogBoundariesHelper> helper;
  };

  void PopulateAllFields() {
    SetUIDMSLatitudeValue(latitudinal, phiD);
    SetUIDMSLongitudeValue(longitudinal, lambdaD);
    SetUIDMSValue(transversal, sigmaD);
  }

  void EnableOnly(const char* aspect) {
    // This compares addresses, not text, so the argument has to be an element of kAspects itself.
    for (const char* other : kAspects) SetState(other, other == aspect);
  }

  // Each change of angle or policy ends here. It passes the current values to the globe and the
  // boundary helper, then works out the aspect, so the members must be set before the call.
  void UpdateStuff() {
    earthGL.SetLatitudinal(phiD * kToRadians, lambdaD * kToRadians, sigmaD * kToRadians);
    CoreProjectionCenterDialogBoundariesHelper& helper = *cpp->helper;
    helper.SetProjectionCenter(
        ProjectionCenter(vrm::DegreesLatitude(phiD), vrm::DegreesLongitude(lambdaD), vrm::Degrees(sigmaD)));
    helper.SetUserPathInterpretation(output->policy);
    // The region is handed to the globe when the helper reports a change. Clearing the flag
    // afterwards keeps the next call from sending the same region again.
    if (helper.changed) {
      earthGL.SetSelectionToUser(helper.userRegion, std::make_shared<EarthGLCore::InEverything>());
      helper.changed = 0;
    }
    // The longitude plays no part in the aspect, and the comparisons are exact. Latitude 0 with
    // spin 90 or -90 is transverse, latitude 90 or -90 is polar at whatever spin, and 0 with 0 is
    // equatorial. The rest is oblique, such as latitude 0 with spin 45, or latitude 30 with spin
    // 0.
    if (phiD == 0 && std::fabs(sigmaD) == 90) {
      EnableOnly(kAspects[0]);
      lastValidTransverse_sigmaD = sigmaD;
    } else if (std::fabs(phiD) == 90) {
      EnableOnly(kAspects[1]);
      lastValidPolar_phiD = phiD;
    } else if (phiD == 0 && sigmaD == 0) {
      EnableOnly(kAspects[2]);
    } else {
      EnableOnly(kAspects[3]);
      SetEnabled("oblique", true);
      lastValidOblique_phiD = phiD;
      lastValidOblique_lambdaD = lambdaD;
      lastValidOblique_sigmaD = sigmaD;
    }
  }

  // The longitude is kept, so changing the aspect through these buttons stays on the current
  // meridian; ObliquePress restores all three angles.
  void AspectPress(double phi, double sigma) {
    phiD = phi;
    sigmaD = sigma;
    PopulateAllFields();
    UpdateStuff();
  }

  void ObliquePress() {
    phiD = lastValidOblique_phiD;
    lambdaD = lastValidOblique_lambdaD;
    sigmaD = lastValidOblique_sigmaD;
    PopulateAllFields();
    UpdateStuff();
  }

  void PolicyPress(BoundaryPolicy policy) {
    output->policy = policy;
    UpdateStuff();
  }

  // The style is stored in the preferences at the press itself, so cancelling the dialog does not
  // bring the former one back.
  void StylePress(unsigned style) {
    earthGL.SetStyle(static_cast<int>(style));
    VrmPrefs::SetEarthGLStyle(style);
  }

  const ProjectionCenterDialogInput* input;
  ProjectionCenterDialogOutput* output;
  std::unique_ptr<Record> cpp;
  Platform::EarthGLView earthGL;
  void *latitudinal = nullptr, *longitudinal = nullptr, *transversal = nullptr;
  double phiD = 0, lambdaD = 0, sigmaD = 0;
  double lastValidOblique_phiD = 0, lastValidOblique_lambdaD = 0, lastValidOblique_sigmaD = 0;
  // These start at 90 so that the polar and transverse buttons have a valid target before such a
  // centre was seen. Once a centre at latitude -90 has been shown, the polar button returns to
  // -90.
  double lastValidPolar_phiD = 90, lastValidTransverse_sigmaD = 90;
};

}  // namespace

void Platform::InstallProjectionCenterController() {
  CoreUI::InstallDialogController<ProjectionCenterController, ProjectionCenterDialogInput,
                                  ProjectionCenterDialogOutput>("ProjectionCenter");
}
