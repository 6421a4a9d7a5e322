#pragma once
// The isoperimetric family: the isoperimetric cordiform, a world map built as a
// grid of 1° cells whose sides have their true lengths, and the isoperimetric
// pseudoazimuthal, a polar map of the northern hemisphere. Each projection's
// class and descriptor in registration order; the family's one registration
// table is in Isoperimetric.cpp.
#include <memory>
#include <vector>

#include "Projection.h"
#include "ProjectionDescriptor.h"

// The family's descriptor makers, in registration order.
const ProjectionDescriptorMakers& IsoperimetricMakers();

// ===========================================================================
// Isoperimetric cordiform: the central meridian straight and true to length, the
// pole a point, and every 1° step along a parallel and along a meridian a straight
// segment as long as its arc; laid out for one quarter of the world and mirrored
// into the others. The forward transformation interpolates in that grid (degree
// 4 in each direction). Inverted numerically; beside the equator at |lambda| of
// about 119.5 to 129 degrees and east of about 147 degrees the interpolation folds,
// and there the inverse answers the preimage on the centre's sheet (positive
// Jacobian), found from fixed starts.

class IsoperimetricEquatorial : public Projection {
 public:
  typedef std::vector<Vector2> Grid;

  IsoperimetricEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                          const ProjectionCenter& centerSetting,
                          std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits);
  // Shares the source's grid.
  IsoperimetricEquatorial(const IsoperimetricEquatorial& source);

  // The grid point of latitude index i and longitude index j (degrees, each from 0).
  const Vector2& GridPoint(int i, int j) const { return (*fGrid)[i + fRows * j]; }
  const std::shared_ptr<const Grid>& SharedGrid() const { return fGrid; }

  // Lays the grid out: 91 latitudes by 181 longitudes, point (i, j) at index i + 91 j.
  std::shared_ptr<const Grid> Preinit() const;

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  // The numerical inverse, moved off the folded sheet beside the equator.
  SphericalCycle FImpl(const Vector2& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;

 private:
  // The first partials at a point of the first quadrant (phi and lambda >= 0) whose image is f0,
  // by one-sided differences, and their Jacobian determinant d(x, y) / d(lambda, phi): positive
  // on the centre's sheet.
  struct QuadrantPartials {
    double xPhi, yPhi, xLambda, yLambda;
    double Jacobian() const { return xLambda * yPhi - xPhi * yLambda; }
  };
  QuadrantPartials PartialsAt(double phi, double lambda, const Vector2& f0) const;
  // The preimage of a first-quadrant target on the centre's sheet beside the fold, by a Newton
  // iteration from fixed starts north of the fold that keeps to that sheet; false where none meets it.
  bool CentreSheetPreimage(const Vector2& target, SphericalCycle& out) const;

  static constexpr double fLatitudeStep = 1;   // degrees
  static constexpr double fLongitudeStep = 1;  // degrees
  static constexpr int fRows = 91;             // the latitudes 0, 1, ... 90
  static constexpr int fColumns = 181;         // the longitudes 0, 1, ... 180
  std::shared_ptr<const Grid> fGrid;
};

class IsoperimetricDescriptor : public ProjectionDescriptor {
 public:
  IsoperimetricDescriptor();
};

// ===========================================================================
// Isoperimetric pseudoazimuthal: radius cos phi and polar angle lambda - phi, the
// northern hemisphere only. Inverted numerically, from the exact start of the radius and angle.

class IsoperimetricAzimuthal : public Projection {
  VRM_EXACT_START_INVERSE(IsoperimetricAzimuthal)

 public:
  IsoperimetricAzimuthal(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                         const ProjectionCenter& centerSetting,
                         std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits)
      : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
    SetBoundariesImpl();
  }
  IsoperimetricAzimuthal(const IsoperimetricAzimuthal& source) : Projection(source) { SetBoundariesImpl(); }

 protected:
  using Projection::FImpl;
  // The generic domain north of the equator.
  bool InDomainImpl(const SphericalCycle& p) const override;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;
};

class IsoperimetricAzimuthalDescriptor : public ProjectionDescriptor {
 public:
  IsoperimetricAzimuthalDescriptor();
};
