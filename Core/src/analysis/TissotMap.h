#pragma once
// The Tissot indicatrix of a projection at every node of a regular latitude-longitude
// grid over the globe, with iterators along parallels and along meridians.
#include <cstdint>
#include <memory>
#include <vector>

#include "Projection.h"

class TissotElement {
 public:
  TissotElement() : fMajor(vrm::Nan), fMinor(vrm::Nan), fAzimuth(vrm::Nan) {}
  TissotElement(double major, double minor, vrm::Radians azimuth) : fMajor(major), fMinor(minor), fAzimuth(azimuth) {}

  double MajorAxis() const { return fMajor; }
  double MinorAxis() const { return fMinor; }
  vrm::Radians Azimuth() const { return fAzimuth; }
  void SetMajorAxis(double v) { fMajor = v; }
  void SetMinorAxis(double v) { fMinor = v; }
  void SetAzimuth(vrm::Radians v) { fAzimuth = v; }
  void SetElement(double major, double minor, vrm::Radians azimuth) {
    fMajor = major;
    fMinor = minor;
    fAzimuth = azimuth;
  }
  void GetElement(double& major, double& minor, vrm::Radians& azimuth) const {
    major = fMajor;
    minor = fMinor;
    azimuth = fAzimuth;
  }

 private:
  double fMajor, fMinor;
  vrm::Radians fAzimuth;
};

// Call First before anything else.
class ITissotMapIterator {
 public:
  virtual void First() = 0;
  virtual void Next() = 0;
  // Moves to the node of the cell holding p; false (and no move) off the globe.
  virtual bool Set(const Spherical& p) = 0;
  virtual bool IsDone() const = 0;
  // Null when done.
  virtual TissotElement* Item() const = 0;
  virtual ~ITissotMapIterator() = default;
};

class TissotMapIterator : public ITissotMapIterator {
 public:
  TissotMapIterator(std::vector<TissotElement>& elements, double latitudeStep, double longitudeStep)
      : fElements(elements), fLatitudeStep(latitudeStep), fLongitudeStep(longitudeStep) {}
  void First() override;
  bool Set(const Spherical& p) override;
  bool IsDone() const override { return fDone; }
  TissotElement* Item() const override;
  int64_t Index() const { return fIndex; }

 protected:
  bool fDone = true;
  int64_t fIndex = 0;
  std::vector<TissotElement>& fElements;
  double fLatitudeStep, fLongitudeStep;
};

// East along a parallel, then on to the next parallel south.
class LongitudinalIterator : public TissotMapIterator {
 public:
  using TissotMapIterator::TissotMapIterator;
  void Next() override;
};

// South along a meridian, then on to the next meridian east.
class LatitudinalIterator : public TissotMapIterator {
 public:
  LatitudinalIterator(std::vector<TissotElement>& elements, double latitudeStep, double longitudeStep)
      : TissotMapIterator(elements, latitudeStep, longitudeStep),
        fColumns(360 / longitudeStep + 1),
        fRows(180 / latitudeStep + 1) {}
  void Next() override;

 private:
  double fColumns, fRows;
};

class ITissotMap : public Projection {
 public:
  using Projection::Projection;
  virtual std::unique_ptr<ITissotMapIterator> GetLongitudinalIterator() = 0;
  virtual std::unique_ptr<ITissotMapIterator> GetLatitudinalIterator() = 0;
  virtual Vector2 F(const SphericalCycle& p) const = 0;
  virtual void SetBoundaries() = 0;
};

// The forward transformation and boundary setup are left to a further class.
class TissotMap : public ITissotMap {
 public:
  // Steps in degrees; one that does not divide its range evenly becomes 10.
  TissotMap(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
            const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
            ProjectionTraitsSet traits, std::shared_ptr<const IProjection> projection, double latitudeStep,
            double longitudeStep);

  std::unique_ptr<ITissotMapIterator> GetLongitudinalIterator() override;
  std::unique_ptr<ITissotMapIterator> GetLatitudinalIterator() override;
  // (NaN, NaN) everywhere.
  Vector2 F(const SphericalCycle& p) const override;
  // Takes the described projection's outline.
  void SetBoundaries() override;

  double LatitudeStep() const { return fLatitudeStep; }
  double LongitudeStep() const { return fLongitudeStep; }
  const std::vector<TissotElement>& Elements() const { return fElements; }

 private:
  std::vector<TissotElement> fElements;
  std::shared_ptr<const IProjection> fProjection;
  double fLatitudeStep, fLongitudeStep;
};
