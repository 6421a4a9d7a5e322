#pragma once
// The map dialogs that run on the modal dialog frame: one function per dialog with a
// constant input record and an output record, both the caller's. The dialog writes
// into the output while the user edits, so the caller reads it only after a true
// result (OK). The platform layer installs each dialog's controller under the nib
// name given here. Main thread only.
#include <cstdint>

#include "VrmBase.h"

class IFullProjection;

// "GlobalMapScale": the nominal scale in five equivalent forms, and whether the
// resolution or the map's size in pixels stays ("globalMapScaleDialogPreservesMap").
struct GlobalMapScaleDialogInput {
  double scale;          // nominal scale, a fraction 1/n
  double scaleToRadius;  // the scale times it gives the globe radius in metres
  double resolution;     // pixels per point
};
struct GlobalMapScaleDialogOutput {
  double scale;
  double resolution;
};
bool RunGlobalMapScaleDialog(const GlobalMapScaleDialogInput* input, GlobalMapScaleDialogOutput* output);

// "MapSize": width and height in points (each follows the other in the input's
// proportions), resolution in pixels per point; preserving the map
// ("mapSizeDialogPreservesMap") keeps the size in pixels.
struct MapSizeDialogInput {
  double width, height, resolution;
};
typedef MapSizeDialogInput MapSizeDialogOutput;
bool RunMapSizeDialog(const MapSizeDialogInput* input, MapSizeDialogOutput* output);

// "StretchFactor": the linear part {a, b, c, d} of the map's affine transformation,
// as multipliers and a rotation or as the four numbers; constraint 0 unconstrained,
// 1 equal-area, 2 conformal.
struct StretchFactorDialogInput {
  double a, b, c, d;
  uint32_t constraint;
};
typedef StretchFactorDialogInput StretchFactorDialogOutput;
bool RunStretchFactorDialog(const StretchFactorDialogInput* input, StretchFactorDialogOutput* output);

// "ProjectPoint": each OK projects the latitude and longitude and shows x and y; only
// Cancel closes it. Nothing is written back.
struct ProjectPointDialogInput {
  const IFullProjection* projection;
};
bool RunProjectPointDialog(const ProjectPointDialogInput* input);

// "UndistortedLocation": a latitude and a longitude in degrees, or none (isSet false).
struct UndistortedLocationDialogInput {
  vrm::DegreesLatitude latitude;
  vrm::DegreesLongitude longitude;
  bool isSet;
};
typedef UndistortedLocationDialogInput UndistortedLocationDialogOutput;
bool RunUndistortedLocationDialog(const UndistortedLocationDialogInput* input, UndistortedLocationDialogOutput* output);
