#pragma once
// The portable state of the boundaries dialog: the texts of its fields, the mode they
// belong to, the boundary specification they describe and the regions the globe
// shows; and the smaller state of the projection-centre dialog, which shows the same
// region while the centre is edited. The controller writes the texts, calls the
// change operation of the mode, and passes the specification and regions on whenever
// changed is set, then clears it. Main thread only.
#include <memory>

#include "Coordinates.h"
#include "EarthGLRegions.h"
#include "ProjectionClass.h"
#include "ProjectionFactory.h"
#include "UTFString.h"

class SphericalTransform;
class UserPathSpec;

class CoreBoundariesDialogHelper {
 public:
  enum Mode : int { kNoMode = 0, kUnconstrained = 1, kCorners = 2, kCircle = 3, kCustom = 4 };

  // The transforms carry points from the map's projection centre to (0, 0, 0) and
  // back; either may be null for the identity.
  CoreBoundariesDialogHelper(std::shared_ptr<EarthGLCore::IInRegion> natural,
                             std::shared_ptr<const UserPathSpec> initial,
                             std::shared_ptr<const SphericalTransform> boundaryTransform,
                             std::shared_ptr<const SphericalTransform> inverseTransform, BoundaryPolicy policy);

  void SetMode(Mode m);
  // Each rebuilds the specification and the user region from its mode's texts; all
  // but UnconstrainedChange do nothing outside their own mode. Invalid texts drop the
  // specification and leave refusal saying why.
  void UnconstrainedChange();
  void CornersChange();
  void CircleChange();
  void CustomChange();
  void SetUserPathInterpretation(BoundaryPolicy p);
  // The rest of the sphere outside the circle: the antipodal centre, radius 180° − r.
  void Antipodal();
  // Globe dragging, in radians: corners mode draws a box running east from the
  // first point, circle mode a circle about it.
  void InitialMouseDown(const Spherical& p);
  void MouseMove(const Spherical& p);

  // The custom text offered when the initial boundary is not custom.
  static const char* DefaultCustomBoundary();

  int changed = 1;
  Mode mode = kNoMode;
  UTF8String northCornerText, southCornerText, westCornerText, eastCornerText;
  UTF8String smallCircleLatitudeText, smallCircleLongitudeText, smallCircleRadiusText;
  UTF8String customBoundaryText;
  std::shared_ptr<const UserPathSpec> userPathSpec;
  std::shared_ptr<const SphericalTransform> boundaryTransform;
  std::shared_ptr<const SphericalTransform> inverseTransform;
  BoundaryPolicy policy = 0;
  std::shared_ptr<EarthGLCore::IInRegion> userRegion;
  std::shared_ptr<EarthGLCore::IInRegion> naturalRegion;
  Spherical anchor, lastPoint;
  // Why the texts of the current mode were last refused; empty while they are valid.
  UTF8String refusal;
  // The text the refusal is about, when it is one text's; else null.
  const UTF8String* refusedText = nullptr;

 private:
  // Makes spec the specification and builds its region; false after an exception.
  bool Adopt(std::shared_ptr<const UserPathSpec> spec);
  void Refuse(const char* why, const UTF8String* text = nullptr);
  void RunChange();
  // The globe point in the frame the texts are written in.
  Spherical TextFrame(const Spherical& p) const;
  bool ParseCircle(double& latitude, double& longitude, double& radius);
};

class CoreProjectionCenterDialogBoundariesHelper {
 public:
  CoreProjectionCenterDialogBoundariesHelper(std::shared_ptr<const UserPathSpec> spec, const ProjectionCenter& center,
                                             BoundaryPolicy policy);
  // Under policy 0 the region does not depend on the centre: it is only stored.
  void SetProjectionCenter(const ProjectionCenter& c);
  void SetUserPathInterpretation(BoundaryPolicy p);

  int changed = 1;
  std::shared_ptr<const UserPathSpec> userPathSpec;
  ProjectionCenter center;
  BoundaryPolicy policy;
  std::shared_ptr<EarthGLCore::IInRegion> userRegion;

 private:
  void Rebuild();
};
