#pragma once
// Numbers, angles, lengths and resolutions moved between the model and text controls
// or pop-up buttons, given as the backend's opaque handles (never owned; the caller
// keeps them alive for the call). Lengths are points internally and resolutions
// pixels per point; a companion pop-up chooses the unit shown. Getters return true
// when the whole text was accepted, else false with the output unchanged (the list
// getters keep what they appended before the piece that failed). Main thread only.
#include <atomic>
#include <vector>

#include "UTFString.h"

// An extra length unit offered after mm, cm, inches and points.
struct CustomUnit {
  UTF8String displayName;
  double pointsPerUnit;
};

// Text and pop-up primitives.
void SetUIStringValue(void* control, const UTF8String& text);
UTF8String GetUIStringValue(void* control);
bool GetUIStringValue(void* control, UTF8String& text);
int GetUIPopUpNumberOfItems(void* popUp);
int GetUIPopUpIndexOfSelectedItem(void* popUp);
void SetUIPopUpIndexOfSelectedItem(void* popUp, int index);
void AddUIPopUpItem(void* popUp, const UTF8String& title);

// Tells the backend that the field's text was read and not used: the getters below do
// it for a text they cannot parse, a dialog for a parsed value it cannot take.
void RefuseUIFieldText(void* control);

// Typed text fields.
void ClearUIField(void* control);
void SetUIUnsignedValue(void* control, unsigned int value);
bool GetUIUnsignedValue(void* control, unsigned int& value);
void SetUIDoubleValue(void* control, double value, unsigned int digits);
bool GetUIDoubleValue(void* control, double& value);
// "infinity" and "-infinity" for the infinities.
void SetUIDoubleOrInfinityValue(void* control, double value, unsigned int digits);
bool GetUIDoubleOrInfinityValue(void* control, double& value);
void SetUIDMSValue(void* control, double degrees);
void SetUIDMSLatitudeValue(void* control, double degrees);
void SetUIDMSLongitudeValue(void* control, double degrees);
bool GetUIDMSValue(void* control, double& degrees);
bool GetUIDMSLatitudeValue(void* control, double& degrees);
bool GetUIDMSLongitudeValue(void* control, double& degrees);
// Lists joined by "; "; the getters append to the vector.
void SetUIDMSValues(void* control, const std::vector<double>& degrees);
void SetUIDMSLatitudeValues(void* control, const std::vector<double>& degrees);
void SetUIDMSLongitudeValues(void* control, const std::vector<double>& degrees);
bool GetUIDMSValues(void* control, std::vector<double>& degrees);
bool GetUIDMSLatitudeValues(void* control, std::vector<double>& degrees);
bool GetUIDMSLongitudeValues(void* control, std::vector<double>& degrees);

// Units. An empty pop-up gets the unit names; either way the preferred unit of
// measure is selected.
void InitializeUIDistanceUnits(void* popUp, const std::vector<CustomUnit>* customUnits);
void SetUIDistanceValue(void* field, void* popUp, double points, unsigned int digits,
                        const std::vector<CustomUnit>* customUnits);
bool GetUIDistanceValue(void* field, void* popUp, double& points, const std::vector<CustomUnit>* customUnits);
void InitializeUIResolutionUnits(void* popUp);
void SetUIResolutionValue(void* field, void* popUp, double pixelsPerPoint, unsigned int digits);
bool GetUIResolutionValue(void* field, void* popUp, double& pixelsPerPoint);
// Points per unit of the pop-up's selected index: the four units, then the custom
// units; no selection means millimetres, an index past the custom units 1.
double UIDistanceUnitFactor(int selectedIndex, const std::vector<CustomUnit>* customUnits);

// The main screen's backing scale factor; a change from the last one seen posts
// "screenResolutionChanged" (the first call posts nothing). Safe on any thread.
double PrimaryMonitorDPIScaling();
// Device pixels per point of the main display; the scale factor itself when the
// display does not report a usable physical size.
double PrimaryMonitorPixelsPerPoint();

namespace CoreUI {

// Remembers the last scale factor and announces changes of it.
class ScreenScaleWatch {
 public:
  // Takes the new factor and returns it; posts the notification when it differs from
  // the previous one and a previous one was seen.
  double Update(double scale);

 private:
  std::atomic<double> fLast{0};
};

}  // namespace CoreUI
