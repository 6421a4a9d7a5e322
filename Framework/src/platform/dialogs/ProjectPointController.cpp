// The project-point dialog: a calculator that shows the projected x and y of a
// latitude and longitude at each OK; only Cancel closes it.
#include <cmath>

#include "Coordinates.h"
#include "CoreUIAlerts.h"
#include "CoreUIFields.h"
#include "DialogFrame.h"
#include "ModalDialogs.h"
#include "DialogControllers.h"
#include "FullProjection.h"

namespace {

constexpr double kRadians = M_PI / 180;

class ProjectPointController : public CoreUI::DialogController {
 public:
  explicit ProjectPointController(const ProjectPointDialogInput* input)
      : DialogController(UTF8String("ProjectPoint")), input(input) {}

 protected:
  void BuildWindow() override {
    SetTitle(UTF8String("Project Point"));
    latitudeField = AddTextField("latitudeField", UTF8String("Latitude"));
    longitudeField = AddTextField("longitudeField", UTF8String("Longitude"));
    xField = AddTextField("xField", UTF8String("x"));
    yField = AddTextField("yField", UTF8String("y"));
    AddOkayCancel();
  }

  // Both angles are set here along with their fields, so pressing OK before any edit projects
  // latitude 0, longitude 0.
  void WindowDidLoad() override {
    SetUIDMSLatitudeValue(latitudeField, 0);
    SetUIDMSLongitudeValue(longitudeField, 0);
    phi = 0;
    lambda = 0;
    validLatitude = validLongitude = true;
  }

  // One field is parsed at a time. Text that does not parse lowers that field's flag and leaves
  // the last good angle in place, while a latitude of 45 stores about 0.785 in phi. An edit of x
  // or y raises set but changes no angle.
  void ControlTextDidChange(void* control) override {
    set = true;
    double degrees = 0;
    if (control == latitudeField) {
      validLatitude = GetUIDMSLatitudeValue(latitudeField, degrees);
      if (validLatitude) phi = degrees * kRadians;
    } else if (control == longitudeField) {
      validLongitude = GetUIDMSLongitudeValue(longitudeField, degrees);
      if (validLongitude) lambda = degrees * kRadians;
    }
  }

  void OkPress() override {
    // When both texts are bad, the latitude field is the one pointed out, because validLatitude
    // decides which control Refuse gets.
    if (set && !(validLatitude && validLongitude)) {
      Refuse(UTF8String("Please provide a valid latitude and longitude or clear the settings."),
             validLatitude ? longitudeField : latitudeField);
      return;
    }
    const Vector2 p = (*input->projection)(SphericalCycle(phi, lambda), true);
    SetUIDoubleValue(xField, p.x, 15);
    SetUIDoubleValue(yField, p.y, 15);
  }

 private:
  // Owned by the caller. It is read again at each OK, so it and its projection must exist for as
  // long as the dialog does.
  const ProjectPointDialogInput* input;
  void *latitudeField = nullptr, *longitudeField = nullptr, *xField = nullptr, *yField = nullptr;
  bool validLatitude = false, validLongitude = false, set = false;
  // NaN until WindowDidLoad stores the starting zeros.
  double phi = std::nan(""), lambda = std::nan("");  // radians
};

}  // namespace

void Platform::InstallProjectPointController() {
  CoreUI::InstallDialogController<ProjectPointController, ProjectPointDialogInput, void>("ProjectPoint");
}
