#pragma once
// The modal dialogs of the document view's map actions and of the new-map defaults,
// each opened by one function with a constant input record and an output record: true
// means OK, the output then filled; false (Cancel) leaves the output alone. They are
// described dialogs of the user-interface backend: one row per control, numbers as
// text (a field left as shown keeps its exact value). Main thread only.
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "DatabaseAttr.h"
#include "Datum.h"
#include "Graticule.h"
#include "LineStyles.h"
#include "ProjectionClass.h"
#include "ProjectionFactory.h"
#include "StyleHierarchy.h"
#include "UTFString.h"
#include "UserPathSpec.h"
#include "VrmBase.h"

class IFullProjection;

struct GlobalMapScaleDialogInput {
  double scale;          // nominal scale, a fraction 1/n
  double scaleToRadius;  // the scale times it gives the globe radius in metres
  double resolution;     // pixels per point
};
struct GlobalMapScaleDialogOutput {
  double scale;
  double resolution;
};

// Width and height in points, resolution in pixels per point.
struct MapSizeDialogInput {
  double width, height, resolution;
};
typedef MapSizeDialogInput MapSizeDialogOutput;

// The linear part of the map's affine transformation; constraint 0 unconstrained, 1
// equal-area, 2 conformal.
struct StretchFactorDialogInput {
  double a, b, c, d;
  uint32_t constraint;
};
typedef StretchFactorDialogInput StretchFactorDialogOutput;

struct ProjectPointDialogInput {
  const IFullProjection* projection;
};

struct UndistortedLocationDialogInput {
  vrm::DegreesLatitude latitude;
  vrm::DegreesLongitude longitude;
  bool isSet;
};
typedef UndistortedLocationDialogInput UndistortedLocationDialogOutput;

struct ProjectionCenterDialogInput {
  std::shared_ptr<const UserPathSpec> boundary;
  ProjectionCenter center;
  BoundaryPolicy policy;
};
struct ProjectionCenterDialogOutput {
  ProjectionCenter center;
  BoundaryPolicy policy;
};

struct DatabasesDialogInput {
  std::vector<DatabaseAttr::Class> databases;
  std::shared_ptr<const Datum> datum;
};
struct DatabasesDialogOutput {
  std::vector<DatabaseAttr::Class> databases;
};

struct GraticuleDialogInput {
  std::shared_ptr<const Graticule::Class> graticule;
};
struct GraticuleDialogOutput {
  std::shared_ptr<Graticule::Class> graticule;
};

struct LineStylesDialogInput {
  std::shared_ptr<const LineStyles> lineStyles;
  std::set<StyleHierarchy::Path> pathsToShow;
  std::set<StyleHierarchy::Path> pathsToExpand;
};
struct LineStylesDialogOutput {
  std::shared_ptr<LineStyles> lineStyles;
};

// The attribute groups, ids and names at the same index, in display order.
struct PasteAttributesDialogInput {
  std::vector<unsigned> keys;
  std::vector<UTF8String> names;
};
struct PasteAttributesDialogOutput {
  std::vector<unsigned> keys;  // the chosen ids, in display order
};

// "Paste Attributes": the chosen groups' names as one list, "; " between names,
// starting from the last choice ("lastPasteAttributesKeys"), which OK stores.
bool RunPasteAttributesDialog(const PasteAttributesDialogInput* input, PasteAttributesDialogOutput* output);

// "Nominal Scale": the scale as "Scale 1 :" n, and whether a change keeps the
// resolution or the map ("globalMapScaleDialogPreservesMap"). "Invalid scale." for a
// scale or resolution that is not positive.
bool RunGlobalMapScaleDialog(const GlobalMapScaleDialogInput* input, GlobalMapScaleDialogOutput* output);
// "Map Size": width and height (a changed one scales the other with it) and the
// resolution; with the map preserved ("mapSizeDialogPreservesMap") a changed resolution
// keeps the size in pixels.
bool RunMapSizeDialog(const MapSizeDialogInput* input, MapSizeDialogOutput* output);
bool RunStretchFactorDialog(const StretchFactorDialogInput* input, StretchFactorDialogOutput* output);
// Each OK projects the latitude and longitude and shows x and y; closed with Cancel.
bool RunProjectPointDialog(const ProjectPointDialogInput* input);
// Empty latitude and longitude clear the location.
bool RunUndistortedLocationDialog(const UndistortedLocationDialogInput* input, UndistortedLocationDialogOutput* output);
bool RunProjectionCenterDialog(const ProjectionCenterDialogInput* input, ProjectionCenterDialogOutput* output);
// The database files as one list, "; " between paths; each must be a usable database.
bool RunDatabasesDialog(const DatabasesDialogInput* input, DatabasesDialogOutput* output);
// Spacings in degrees, tropics and polar circles.
bool RunGraticuleDialog(const GraticuleDialogInput* input, GraticuleDialogOutput* output);
// One style path chosen from those shown (kGraticule at first), with its drawing,
// width and colour.
bool RunLineStylesDialog(const LineStylesDialogInput* input, LineStylesDialogOutput* output);
