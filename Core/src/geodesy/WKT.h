/*
 * Models a parsed definition as a tree whose root WKTParser returns through a shared pointer.
 * Kind() on a node tells which subclass it is. Compound and fitted systems point to further
 * coordinate systems, and a fitted system also points to a math transform, which may in turn
 * contain others. Datums, units and similar parts are held by value, while authorities start as
 * null pointers and must be tested before use.
 */
#pragma once
// Reader of OGC Well-Known Text (WKT 1) coordinate-system definitions into a
// tree of plain records holding the text's values as written.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "UTFString.h"

// The code is text, not a number, so leading zeros and letters in it are kept.
struct WKTAuthority {
  UTF8String name;
  UTF8String code;
};
typedef std::shared_ptr<WKTAuthority> WKTAuthorityPtr;

struct WKTSpheroid {
  UTF8String name;
  double a = 0.0;
  // Inverse flattening, about 298.257 for WGS 84. It defaults to 0, so test it before dividing by
  // it.
  double invF = 0.0;
  WKTAuthorityPtr authority;
};

struct WKTToWGS84 {
  WKTToWGS84();
  double x[7];
};

struct WKTDatum {
  UTF8String name;
  WKTSpheroid spheroid;
  WKTToWGS84 toWGS84;
  WKTAuthorityPtr authority;
};

struct WKTPrimeMeridian {
  UTF8String name;
  // No unit is recorded beside the number, so the value alone does not tell which angular unit it
  // is in.
  double longitude = 0.0;
  WKTAuthorityPtr authority;
};

struct WKTUnit {
  UTF8String name;
  // By the WKT 1 definition, metres per unit for a linear unit and radians per unit for an angular
  // one: a degree is about 0.0174533.
  double conversionFactor = 0.0;
  WKTAuthorityPtr authority;
};
// The two unit types add no members; being distinct, they cannot be assigned to one another by
// mistake.
struct WKTAngularUnit : WKTUnit {};
struct WKTLinearUnit : WKTUnit {};

struct WKTProjection {
  UTF8String name;
  WKTAuthorityPtr authority;
};

struct WKTParameter {
  UTF8String name;
  double value = 0.0;
};

struct WKTAxis {
  enum Direction : int32_t { NORTH = 0, SOUTH = 1, EAST = 2, WEST = 3, UP = 4, DOWN = 5, OTHER = 6 };
  UTF8String name;
  Direction direction = OTHER;
};

struct WKTTwinAxes {
  WKTAxis first;
  WKTAxis second;
};

struct WKTVertDatum {
  UTF8String name;
  double datumType = 0.0;
  WKTAuthorityPtr authority;
};

struct WKTLocalDatum {
  UTF8String name;
  double datumType = 0.0;
  WKTAuthorityPtr authority;
};

// Declared ahead because WKTFittedCS holds a shared pointer to it before the class is defined.
class WKTMathTransform;

class WKTCoordinateSystem {
 public:
  // Check the tag before casting to a subclass, for example eVertCS before WKTVertCS.
  enum : int32_t {
    eGeocentricCS = 0,
    eVertCS = 1,
    eCompdCS = 2,
    eFittedCS = 3,
    eLocalCS = 4,
    eGeographicCS = 5,
    eProjectedCS = 6
  };
  virtual int32_t Kind() const = 0;
  virtual ~WKTCoordinateSystem() = default;

  UTF8String name;
  WKTAuthorityPtr authority;
};
typedef std::shared_ptr<WKTCoordinateSystem> WKTCoordinateSystemPtr;

class WKTGeocentricCS : public WKTCoordinateSystem {
 public:
  int32_t Kind() const override { return eGeocentricCS; }
  WKTDatum datum;
  WKTPrimeMeridian primeMeridian;
  WKTLinearUnit unit;
  WKTAxis axis1, axis2, axis3;  // empty names and OTHER when the text has no axes
};

class WKTVertCS : public WKTCoordinateSystem {
 public:
  int32_t Kind() const override { return eVertCS; }
  WKTVertDatum datum;
  WKTLinearUnit unit;
  // Starts as null, so test it before use, unlike the three axes of WKTGeocentricCS, which are
  // plain values.
  std::shared_ptr<WKTAxis> axis;
};

class WKTCompdCS : public WKTCoordinateSystem {
 public:
  int32_t Kind() const override { return eCompdCS; }
  WKTCoordinateSystemPtr head;
  WKTCoordinateSystemPtr tail;
};

class WKTFittedCS : public WKTCoordinateSystem {
 public:
  int32_t Kind() const override { return eFittedCS; }
  std::shared_ptr<WKTMathTransform> toBase;
  WKTCoordinateSystemPtr base;
};

class WKTLocalCS : public WKTCoordinateSystem {
 public:
  int32_t Kind() const override { return eLocalCS; }
  WKTLocalDatum datum;
  WKTLinearUnit unit;
  std::vector<WKTAxis> axes;
};

class WKTGeographicCS : public WKTCoordinateSystem {
 public:
  int32_t Kind() const override { return eGeographicCS; }
  WKTDatum datum;
  WKTPrimeMeridian primeMeridian;
  WKTAngularUnit unit;
  std::shared_ptr<WKTTwinAxes> axes;
};

class WKTProjectedCS : public WKTCoordinateSystem {
 public:
  int32_t Kind() const override { return eProjectedCS; }
  // A copy of the projected system gets its own geographic system, though the authorities inside
  // remain shared.
  WKTGeographicCS geographicCS;
  WKTProjection projection;
  // A list, not a map: finding a parameter by name takes a scan, and the type does not rule out
  // repeated names.
  std::vector<WKTParameter> parameters;
  WKTLinearUnit unit;
  std::shared_ptr<WKTTwinAxes> axes;
};

class WKTMathTransform {
 public:
  enum : int32_t { eParameterMT = 0, eConcatMT = 1, eInvMT = 2, ePassthroughMT = 3 };
  virtual ~WKTMathTransform() = default;
  virtual int32_t Kind() const = 0;
};
typedef std::shared_ptr<WKTMathTransform> WKTMathTransformPtr;

class WKTParameterMT : public WKTMathTransform {
 public:
  int32_t Kind() const override { return eParameterMT; }
  UTF8String className;
  std::vector<WKTParameter> parameters;
};

class WKTConcatMT : public WKTMathTransform {
 public:
  int32_t Kind() const override { return eConcatMT; }
  std::vector<WKTMathTransformPtr> transforms;
};

class WKTInvMT : public WKTMathTransform {
 public:
  int32_t Kind() const override { return eInvMT; }
  WKTMathTransformPtr transform;
};

class WKTPassthroughMT : public WKTMathTransform {
 public:
  int32_t Kind() const override { return ePassthroughMT; }
  // With index 2, ordinates 0 and 1 pass through unchanged and the nested transform starts at the
  // third.
  int32_t index = 0;
  WKTMathTransformPtr transform;
};

class WKTError : public std::exception {
 public:
  enum : int32_t { eNameNotQuoted = 0, eNestedTooDeeply = 1 };
  explicit WKTError(int32_t code) : fCode(code) {}
  const char* what() const noexcept override;
  int32_t Code() const { return fCode; }

 private:
  int32_t fCode;
};

// Compound and fitted systems and math transforms may nest this deep; deeper text throws WKTError.
constexpr int kWKTMaxNesting = 64;

// The coordinate system the text begins with, or an empty pointer when the text
// does not begin with a well-formed one.
WKTCoordinateSystemPtr WKTParser(const std::string& text);
