/*
 * Sets the contract by which points are carried between sphere and plane and by which a projection
 * answers questions about itself. Each direction is an interface with a single operator, so code
 * that needs one direction can ask for just that one; IProjectionBase joins them, and the argument
 * type of a call picks the direction. IProjection adds the queries as non-virtual methods, which
 * forward to protected pure virtuals whose names end in Impl, so implementers override those and
 * callers use the public side. ProjectionError carries a numeric code that what() turns into text.
 */
#pragma once
// The transformation interfaces (sphere to plane, plane to sphere), the
// projection interface that every map projection implements, its version type,
// its traits set and the exception of projection calculations.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "Coordinates.h"
#include "ProjectionClass.h"
#include "Set.h"

// Forward declarations are enough here because these types appear in this header through
// shared_ptr alone.
class Datum;
class ProjectionParameterArray;
class IProjectionAnalyzer;
namespace IPlanePath {
class IReadable;
}

class ForwardTransformation {
 public:
  virtual ~ForwardTransformation() = default;
  virtual Vector2 operator()(const SphericalCycle& p) const = 0;
};

class InverseTransformation {
 public:
  virtual ~InverseTransformation() = default;
  virtual SphericalCycle operator()(const Vector2& p) const = 0;
};

// Both bases call their function operator(), so without the two using-declarations a call through
// this class would be ambiguous instead of being resolved by argument type.
class IProjectionBase : public ForwardTransformation, public InverseTransformation {
 public:
  using ForwardTransformation::operator();
  using InverseTransformation::operator();
};

enum class ProjectionTraits : unsigned {
  HasInverse = 0,
  HasPartials = 1,
  IsConformal = 2,
  IsAuthalic = 3,
  IsEquidistant = 4,
};
// The five trait flags in one byte, bit n for member n.
typedef Set<ProjectionTraits, unsigned char, 5> ProjectionTraitsSet;

// A projection's outline: a shared constant list of finished plane paths.
typedef std::vector<std::shared_ptr<IPlanePath::IReadable>> PlanePathList;
typedef std::shared_ptr<const PlanePathList> PlanePathListPtr;

class IProjection : public IProjectionBase {
 public:
  // The 16-bit version of a projection's behaviour. Addition wraps at 16 bits.
  class Version {
   public:
    constexpr Version(uint16_t value = 0) : fValue(value) {}
    constexpr operator uint16_t() const { return fValue; }
    constexpr uint16_t Value() const { return fValue; }
    // The sum is formed in unsigned arithmetic, which is well defined for negative n as well, and
    // then cut to 16 bits: 65535 + 1 gives 0, and 0 + -1 gives 65535.
    friend constexpr Version operator+(Version v, int n) {
      return Version(static_cast<uint16_t>(static_cast<unsigned>(v.fValue) + static_cast<unsigned>(n)));
    }

   private:
    uint16_t fValue;
  };
  // The base version of this major version.
  static constexpr uint16_t kBaseVersion = 768;

  ~IProjection() override = default;

  using IProjectionBase::operator();
  Version GetVersion() const { return GetVersionImpl(); }
  std::shared_ptr<IProjection> Clone() const { return CloneImpl(); }
  bool HasInverse() const { return HasInverseImpl(); }
  bool HasPartials() const { return HasPartialsImpl(); }
  bool IsConformal() const { return IsConformalImpl(); }
  bool IsAuthalic() const { return IsAuthalicImpl(); }
  bool IsEquidistant() const { return IsEquidistantImpl(); }
  std::shared_ptr<const Datum> GetDatum() const { return GetDatumImpl(); }
  const ProjectionCenter& GetCenterSetting() const { return GetCenterSettingImpl(); }
  const ProjectionCenter& GetAspectCenter() const { return GetAspectCenterImpl(); }
  std::shared_ptr<const ProjectionParameterArray> GetParameters() const { return GetParametersImpl(); }
  PlanePathListPtr GetBounds() const { return GetBoundsImpl(); }
  int32_t CycleCount() const { return CycleCountImpl(); }
  bool InRange(const Vector2& p) const { return InRangeImpl(p); }
  bool InDomain(const SphericalCycle& p) const { return InDomainImpl(p); }
  std::shared_ptr<const IProjectionAnalyzer> GetAnalyzer() const { return GetAnalyzerImpl(); }

 protected:
  virtual Version GetVersionImpl() const = 0;
  // shared_ptr return types are not covariant, so an override must return shared_ptr<IProjection>
  // itself, not a pointer to its own class.
  virtual std::shared_ptr<IProjection> CloneImpl() const = 0;
  virtual bool HasInverseImpl() const = 0;
  virtual bool HasPartialsImpl() const = 0;
  virtual bool IsConformalImpl() const = 0;
  virtual bool IsAuthalicImpl() const = 0;
  virtual bool IsEquidistantImpl() const = 0;
  virtual std::shared_ptr<const Datum> GetDatumImpl() const = 0;
  // The result is a reference, so an override must return a centre that outlives the call, such as
  // a member, and not a temporary.
  virtual const ProjectionCenter& GetCenterSettingImpl() const = 0;
  virtual const ProjectionCenter& GetAspectCenterImpl() const = 0;
  virtual std::shared_ptr<const ProjectionParameterArray> GetParametersImpl() const = 0;
  virtual PlanePathListPtr GetBoundsImpl() const = 0;
  virtual int32_t CycleCountImpl() const = 0;
  virtual bool InRangeImpl(const Vector2& p) const = 0;
  virtual bool InDomainImpl(const SphericalCycle& p) const = 0;
  virtual std::shared_ptr<const IProjectionAnalyzer> GetAnalyzerImpl() const = 0;
};

// Lets a Version be a key of unordered containers. Their equality test goes through the implicit
// conversion to uint16_t, the same value that is hashed here, so equal keys hash alike.
template <>
struct std::hash<IProjection::Version> {
  std::size_t operator()(IProjection::Version v) const noexcept { return std::hash<uint16_t>()(v.Value()); }
};

class ProjectionError : public std::exception {
 public:
  enum : uint32_t {
    eBadParameterCount = 0,
    eMissingDependentProjection = 1,
    eIncompatibleParameters = 2,
    eCalculationFailed = 3,
    eUndistortedLocationOffMap = 4,
  };
  explicit ProjectionError(uint32_t code) noexcept : fCode(code) {}
  ~ProjectionError() override = default;
  uint32_t Code() const noexcept { return fCode; }
  const char* what() const noexcept override;

 private:
  uint32_t fCode;
};
