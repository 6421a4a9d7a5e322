// The undistorted-location dialog: a latitude and a longitude, or none after Clear.
#include <cmath>

#include "CoreUIAlerts.h"
#include "CoreUIFields.h"
#include "DialogFrame.h"
#include "ModalDialogs.h"
#include "DialogControllers.h"

namespace {

// Edits are written to output as they are typed, not gathered on OK. Three flags decide what OK
// does: set says whether a location is wanted at all, and the two valid flags say whether each
// field's last text could be read.
class UndistortedLocationController : public CoreUI::DialogController {
 public:
  // Both structures are borrowed, so they must outlive the dialog.
  UndistortedLocationController(const UndistortedLocationDialogInput* input, UndistortedLocationDialogOutput* output)
      : DialogController(UTF8String("UndistortedLocation")), input(input), output(output) {}

 protected:
  void BuildWindow() override {
    SetTitle(UTF8String("Undistorted Location"));
    latitude = AddTextField("latitude", UTF8String("Latitude"));
    longitude = AddTextField("longitude", UTF8String("Longitude"));
    AddButton("clearButton", UTF8String("Clear"), [this] { ClearPress(); });
    AddOkayCancel();
  }

  void WindowDidLoad() override {
    set = input->isSet;
    if (set) {
      *output = *input;
      SetUIDMSLatitudeValue(latitude, input->latitude.Value());
      SetUIDMSLongitudeValue(longitude, input->longitude.Value());
      validLatitude = validLongitude = true;
    } else {
      // NaN marks coordinates not yet entered, so an untouched field cannot pass for 0 degrees.
      output->latitude = vrm::DegreesLatitude(std::nan(""));
      output->longitude = vrm::DegreesLongitude(std::nan(""));
      ClearUIField(latitude);
      ClearUIField(longitude);
      validLatitude = validLongitude = false;
    }
  }

  void ControlTextDidChange(void* control) override {
    // Any edit asks for a location. In a dialog opened without one, typing only a latitude leaves
    // validLongitude false, and OkPress refuses.
    set = true;
    double degrees = 0;
    if (control == latitude) {
      validLatitude = GetUIDMSLatitudeValue(latitude, degrees);
      // Text that cannot be read leaves the last good value in output; the cleared flag is what
      // keeps OkPress from accepting it.
      if (validLatitude) output->latitude = vrm::DegreesLatitude(degrees);
    } else if (control == longitude) {
      validLongitude = GetUIDMSLongitudeValue(longitude, degrees);
      if (validLongitude) output->longitude = vrm::DegreesLongitude(degrees);
    }
  }

  void ClearPress() {
    ClearUIField(latitude);
    ClearUIField(longitude);
    // With set false, OkPress skips the validity test and reports that there is no location.
    set = false;
  }

  void OkPress() override {
    // The field handed to Refuse is the longitude only when the latitude is good; when both are
    // bad it is the latitude.
    if (set && !(validLatitude && validLongitude)) {
      Refuse(UTF8String("Please provide a valid latitude and longitude or clear the settings."),
             validLatitude ? longitude : latitude);
      return;
    }
    output->isSet = set;
    StopModal(1);
  }

 private:
  const UndistortedLocationDialogInput* input;
  UndistortedLocationDialogOutput* output;
  void* latitude = nullptr;
  void* longitude = nullptr;
  bool validLatitude = false, validLongitude = false, set = false;
};

}  // namespace

void Platform::InstallUndistortedLocationController() {
  CoreUI::InstallDialogController<UndistortedLocationController, UndistortedLocationDialogInput,
                                  UndistortedLocationDialogOutput>("UndistortedLocation");
}
