#pragma once
// The boundaries and datum dialogs of the document view's map-setting actions, opened
// as the other map dialogs are: a constant input record, an output record filled on OK
// (true), left alone on Cancel (false). The datum dialog is a described dialog of the
// user-interface backend; OK without edits gives back the input's own values. Main
// thread only.
#include <memory>

#include "AuxiliaryLatitudes.h"
#include "EarthGLRegions.h"
#include "Datum.h"
#include "ProjectionSetup.h"
#include "ProjectionClass.h"
#include "ProjectionFactory.h"
#include "RangeState.h"
#include "UserPathSpec.h"

struct BoundariesDialogInput {
  // The inside test on the sphere of the map's current projection.
  std::shared_ptr<EarthGLCore::IInRegion> naturalBoundary;
  std::shared_ptr<const UserPathSpec> userPath;
  ProjectionCenter center;
  BoundaryPolicy policy = 0;
  // What the cropping preview draws with.
  std::shared_ptr<IRangeStateFactory> rangeStateFactory;
  // Empty when the map is not cropped.
  std::shared_ptr<const PostProjectionCropping> cropping;
};
struct BoundariesDialogOutput {
  std::shared_ptr<const UserPathSpec> userPath;
  BoundaryPolicy policy = 0;
  std::shared_ptr<const PostProjectionCropping> cropping;
};

// "Boundaries": the boundary (the whole globe, corners, a small circle or custom XML),
// how it moves with the projection centre, and the post-projection cropping; the
// controller is the platform layer's.
bool RunBoundariesDialog(const BoundariesDialogInput* input, BoundariesDialogOutput* output);

// Which auxiliary latitudes suit the map's projection for a datum the user picks.
class AskIfHandlesDatum {
 public:
  virtual ~AskIfHandlesDatum() = default;
  virtual AuxiliaryLatitudes operator()(const Datum& datum) const = 0;
};

struct DatumDialogInput {
  std::shared_ptr<const Datum> datum;
  AuxiliaryLatitudes auxiliaryLatitudes = AuxiliaryLatitudes::Unspecified;
  std::shared_ptr<const AskIfHandlesDatum> asker;
};
struct DatumDialogOutput {
  std::shared_ptr<const Datum> datum;
  AuxiliaryLatitudes auxiliaryLatitudes = AuxiliaryLatitudes::Unspecified;
};

// "Datum": the ellipsoid, geodetic datum and transformation, by name, EPSG code or
// numbers, and the auxiliary latitude (not offered when the input's code is
// Disabled). The asker answers None when the projection handles a datum itself.
bool RunDatumDialog(const DatumDialogInput* input, DatumDialogOutput* output);
