#pragma once
// Aspects: the kind of centre a projection factory serves (polar, equatorial,
// transverse, oblique, one fixed centre, or one computed from the parameters)
// with the kind of datum its formulas accept. Immutable once built and shared.
#include <cstdint>
#include <memory>

#include "ProjectionClass.h"

class Datum;
class ProjectionParameterArray;

enum class DatumModels : int32_t { Spherical = 0, Ellipsoidal = 1, Custom = 2 };

// The kind of datum an aspect's formulas model.
class AspectDatum {
 public:
  explicit AspectDatum(DatumModels kind) : fKind(kind) {}
  AspectDatum(const AspectDatum&) = default;
  AspectDatum& operator=(const AspectDatum&) = delete;

  // A separately owned copy.
  virtual std::unique_ptr<AspectDatum> Clone() const;
  // The datum the aspect uses when asked for this one: the request when the
  // model fits it or the aspect is spherical, "WGS 84" for a spherical request
  // of an ellipsoidal aspect. A plain aspect datum of kind Custom raises std::bad_cast.
  virtual std::shared_ptr<const Datum> Does(const Datum& requested) const;
  // Whether the datum is of the kind the formulas model.
  virtual bool Models(const Datum& datum) const;
  virtual DatumModels Kind() const { return fKind; }
  virtual bool operator==(const AspectDatum& other) const { return fKind == other.Kind(); }
  virtual bool operator!=(const AspectDatum& other) const { return !operator==(other); }
  virtual ~AspectDatum() = default;

 private:
  DatumModels fKind;
};

// One particular datum, shared with whoever built it.
class CustomAspectDatum : public AspectDatum {
 public:
  explicit CustomAspectDatum(std::shared_ptr<const Datum> datum);
  CustomAspectDatum(const CustomAspectDatum&) = default;

  std::unique_ptr<AspectDatum> Clone() const override;
  // A copy of its own datum, whatever is asked for.
  std::shared_ptr<const Datum> Does(const Datum& requested) const override;
  bool Models(const Datum& datum) const override;
  // The same kind and an equal datum.
  bool operator==(const AspectDatum& other) const override;
  ~CustomAspectDatum() override = default;
  virtual std::shared_ptr<const Datum> GetDatum() const { return fDatum; }

 private:
  std::shared_ptr<const Datum> fDatum;
};

// A projection's centre computed from its parameters.
class ParametricCenter {
 public:
  virtual ~ParametricCenter() = default;
  virtual ProjectionCenter operator()(const ProjectionParameterArray& parameters) const = 0;
};

class Aspect {
 public:
  enum class ProjectionAspects : int32_t {
    Polar = 0,
    Equatorial = 1,
    Transverse = 2,
    Oblique = 3,
    ObliqueWithSpin = 4,
    Custom = 5,
    Parametric = 6,
  };

  // Keeps a private clone of the aspect datum.
  Aspect(ProjectionAspects kind, const AspectDatum& datum);
  Aspect(const Aspect& other);
  Aspect& operator=(const Aspect&) = delete;

  virtual ~Aspect() = default;
  // The centre this aspect uses for the requested one: polar (90, 0, 0),
  // equatorial (0, 0, 0), transverse (0, 0, 90), oblique the request with spin
  // 0, oblique with spin the request; all NaN for any other kind.
  virtual ProjectionCenter Does(const ProjectionCenter& requested, const ProjectionParameterArray& parameters) const;
  virtual std::shared_ptr<const Datum> Does(const Datum& requested) const { return fDatum->Does(requested); }
  virtual ProjectionAspects GetProjectionAspect() const { return fKind; }
  virtual std::shared_ptr<const AspectDatum> GetAspectDatum() const { return fDatum; }
  // Equal kinds and aspect datums equal by value.
  virtual bool operator==(const Aspect& other) const;
  virtual bool operator!=(const Aspect& other) const { return !operator==(other); }
  virtual std::shared_ptr<Aspect> Clone() const;

 private:
  ProjectionAspects fKind;
  std::shared_ptr<const AspectDatum> fDatum;
};

// One fixed centre, whatever is requested.
class CustomAspect : public Aspect {
 public:
  CustomAspect(const ProjectionCenter& centre, const AspectDatum& datum);
  CustomAspect(const CustomAspect&) = default;
  ~CustomAspect() override = default;

  using Aspect::Does;
  ProjectionCenter Does(const ProjectionCenter& requested, const ProjectionParameterArray& parameters) const override;
  // Also a custom aspect, and the centres are equal.
  bool operator==(const Aspect& other) const override;
  std::shared_ptr<Aspect> Clone() const override;

 private:
  ProjectionCenter fCentre;
};

// The centre that the centre function computes from the given parameters.
class ParametricAspect : public Aspect {
 public:
  ParametricAspect(std::shared_ptr<const ParametricCenter> centre,
                   std::shared_ptr<const ProjectionParameterArray> parameters, const AspectDatum& datum);
  ParametricAspect(const ParametricAspect&) = default;
  ~ParametricAspect() override = default;

  using Aspect::Does;
  ProjectionCenter Does(const ProjectionCenter& requested, const ProjectionParameterArray& parameters) const override;
  // Also a parametric aspect with equal parameter arrays; neither aspect datums
  // nor centre functions are compared.
  bool operator==(const Aspect& other) const override;
  std::shared_ptr<Aspect> Clone() const override;

 private:
  std::shared_ptr<const ProjectionParameterArray> fParameters;
  std::shared_ptr<const ParametricCenter> fCentre;
};
