#pragma once
// Positions: points on the sphere in radians and degrees, their Cartesian form,
// plane points and plane rectangles.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "IntRange.h"
#include "UTFString.h"
#include "VrmBase.h"

class ParserString;

struct Vector2 {
  double x, y;

  Vector2() : x(vrm::Nan), y(vrm::Nan) {}
  Vector2(double ix, double iy) : x(ix), y(iy) {}

  Vector2& operator+=(const Vector2& v) {
    x += v.x;
    y += v.y;
    return *this;
  }
  Vector2& operator-=(const Vector2& v) {
    x -= v.x;
    y -= v.y;
    return *this;
  }
  Vector2& operator*=(double k) {
    x *= k;
    y *= k;
    return *this;
  }
  Vector2& operator/=(double k) {
    x /= k;
    y /= k;
    return *this;
  }
  Vector2 operator+(const Vector2& v) const { return Vector2(x + v.x, y + v.y); }
  Vector2 operator-(const Vector2& v) const { return Vector2(x - v.x, y - v.y); }
  Vector2 operator-() const { return Vector2(-x, -y); }
  Vector2 operator*(double k) const { return Vector2(x * k, y * k); }
  Vector2 operator/(double k) const { return Vector2(x / k, y / k); }
  bool operator==(const Vector2& v) const { return x == v.x && y == v.y; }
  bool operator!=(const Vector2& v) const { return !(*this == v); }

  double Dot(const Vector2& v) const { return x * v.x + y * v.y; }
  // z of the cross product (this, v).
  double Cross(const Vector2& v) const { return x * v.y - y * v.x; }
  double LengthSquared() const { return x * x + y * y; }
  double Length() const { return std::sqrt(x * x + y * y); }
  bool IsNan() const { return std::isnan(x) || std::isnan(y); }
};
inline Vector2 operator*(double k, const Vector2& v) { return Vector2(k * v.x, k * v.y); }

// v with its coordinates kept in registers of their own. A point comes back from a call in two
// registers; where the compiler pairs them into one it does so through memory, and the pair's load
// waits on both stores.
inline Vector2 Unpaired(const Vector2& v) {
  double x = v.x, y = v.y;
  asm("" : "+x"(x), "+x"(y));
  return Vector2(x, y);
}

struct Spherical;

struct Vector3 {
  double x, y, z;

  Vector3() : x(vrm::Nan), y(vrm::Nan), z(vrm::Nan) {}
  Vector3(double ix, double iy, double iz) : x(ix), y(iy), z(iz) {}
  // On the unit sphere; height in units of the radius.
  explicit Vector3(const Spherical& s);
  // On the ellipsoid of semi-major axis 1 and first eccentricity e.
  Vector3(const Spherical& s, UnitInterval e);

  Vector3& operator+=(const Vector3& v) {
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
  }
  Vector3& operator-=(const Vector3& v) {
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
  }
  Vector3& operator*=(double k) {
    x *= k;
    y *= k;
    z *= k;
    return *this;
  }
  Vector3& operator/=(double k) {
    x /= k;
    y /= k;
    z /= k;
    return *this;
  }
  Vector3 operator+(const Vector3& v) const { return Vector3(x + v.x, y + v.y, z + v.z); }
  Vector3 operator-(const Vector3& v) const { return Vector3(x - v.x, y - v.y, z - v.z); }
  Vector3 operator-() const { return Vector3(-x, -y, -z); }
  Vector3 operator*(double k) const { return Vector3(x * k, y * k, z * k); }
  Vector3 operator/(double k) const { return Vector3(x / k, y / k, z / k); }
  bool operator==(const Vector3& v) const { return x == v.x && y == v.y && z == v.z; }
  bool operator!=(const Vector3& v) const { return !(*this == v); }

  double Dot(const Vector3& v) const { return x * v.x + y * v.y + z * v.z; }
  Vector3 Cross(const Vector3& v) const {
    return Vector3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
  }
  double LengthSquared() const { return x * x + y * y + z * z; }
  double Length() const { return std::sqrt(x * x + y * y + z * z); }
  bool IsNan() const { return std::isnan(x) || std::isnan(y) || std::isnan(z); }
};
inline Vector3 operator*(double k, const Vector3& v) { return Vector3(k * v.x, k * v.y, k * v.z); }

// A plane rectangle given by two corners; each axis keeps its direction.
struct Rect2 {
  double x0, y0, x1, y1;

  Rect2() : x0(vrm::Nan), y0(vrm::Nan), x1(vrm::Nan), y1(vrm::Nan) {}
  Rect2(double ix0, double iy0, double ix1, double iy1) : x0(ix0), y0(iy0), x1(ix1), y1(iy1) {}
  Rect2(const Vector2& corner0, const Vector2& corner1)
      : x0(corner0.x), y0(corner0.y), x1(corner1.x), y1(corner1.y) {}

  Vector2 Corner0() const { return Vector2(x0, y0); }
  Vector2 Corner1() const { return Vector2(x1, y1); }
  double Width() const { return x1 - x0; }
  double Height() const { return y1 - y0; }

  bool Intersects(const Rect2& r) const;
  void GrowToInclude(const Vector2& p);
  void GrowToInclude(const Rect2& r);
  void IntersectWith(const Rect2& r);

  bool operator==(const Rect2& r) const { return x0 == r.x0 && y0 == r.y0 && x1 == r.x1 && y1 == r.y1; }
  bool operator!=(const Rect2& r) const { return !(*this == r); }
};

// Latitude, longitude (radians) and height above the surface in units of the
// radius (or the semi-major axis).
struct Spherical {
  double phi, lambda, height;

  Spherical() : phi(vrm::Nan), lambda(vrm::Nan), height(0) {}
  Spherical(double iphi, double ilambda, double iheight = 0) : phi(iphi), lambda(ilambda), height(iheight) {}
  // From a point of the unit sphere's space.
  explicit Spherical(const Vector3& v);
  // From a point of the space of the ellipsoid with semi-major axis 1 and eccentricity e.
  Spherical(const Vector3& v, UnitInterval e);

  vrm::Latitude Latitude() const { return vrm::Latitude(phi); }
  vrm::Longitude Longitude() const { return vrm::Longitude(lambda); }

  // Clamps the latitude and wraps a longitude outside [-pi, pi].
  void Normalize();
  bool IsNan() const { return std::isnan(phi) || std::isnan(lambda) || std::isnan(height); }

  bool operator==(const Spherical& s) const;
  bool operator!=(const Spherical& s) const { return !(*this == s); }
};

// A spherical point with the count of whole turns by which a map repeats.
struct SphericalCycle : Spherical {
  int32_t cycle;

  SphericalCycle() : Spherical(), cycle(0) {}
  SphericalCycle(double iphi, double ilambda, double iheight = 0, int32_t icycle = 0)
      : Spherical(iphi, ilambda, iheight), cycle(icycle) {}
  SphericalCycle(const Spherical& s, int32_t icycle = 0) : Spherical(s), cycle(icycle) {}

  bool operator==(const SphericalCycle& s) const {
    return Spherical::operator==(s) && cycle == s.cycle;
  }
  bool operator!=(const SphericalCycle& s) const { return !(*this == s); }
};

// Latitude, longitude in degrees and height.
struct SphericalDegrees {
  double latitude, longitude, height;

  SphericalDegrees() : latitude(vrm::Nan), longitude(vrm::Nan), height(0) {}
  SphericalDegrees(double ilat, double ilon, double iheight = 0) : latitude(ilat), longitude(ilon), height(iheight) {}
  explicit SphericalDegrees(const Spherical& s)
      : latitude(s.phi * vrm::toDegrees), longitude(s.lambda * vrm::toDegrees), height(s.height) {}
  Spherical ToSpherical() const {
    return Spherical(latitude * vrm::toRadians, longitude * vrm::toRadians, height);
  }

  // Clamps the latitude to [-90, 90] and wraps a longitude beyond +-180 into [-180, 180).
  void Normalize();

  // "(" latitude ", " longitude ")" with hemisphere letters, rounded to precision.
  UTF8String Store(unsigned char precision) const;
  UTF8String Store() const { return Store(12); }
  // Reads "(" latitude [,] longitude ")"; on failure the mark and the value stay.
  bool Retrieve(ParserString& str);

  bool operator==(const SphericalDegrees& s) const;
  bool operator!=(const SphericalDegrees& s) const { return !(*this == s); }
};

// A longitude wrapped into [-pi, pi) when it lies outside [-pi, pi]; NaN stays.
double WrapLongitude(double lambda);
// The same in degrees, for magnitudes above 180.
double WrapLongitudeDegrees(double lambda);

// The same latitude, the longitude wrapped, height 0.
Spherical Normalize(const Spherical& s);
// A latitude beyond a pole folded back over it (the longitude then turned by pi).
Spherical Rollaround(vrm::Latitude phi, vrm::Longitude lambda);
// Whether lambda lies on the shorter arc from end1 to end2, ends included.
bool IsBetweenLongitude(vrm::Longitude end1, vrm::Longitude lambda, vrm::Longitude end2);

namespace vrm {
// Decimal degrees of degrees, minutes and seconds; the first non-zero part gives the sign.
double DMS(double degrees, double minutes, double seconds);
}  // namespace vrm

// Writes v with thousands grouped and a leading sign: +1,234,567.5.
void OutputHumanReal(std::ostream& os, double v);

std::ostream& operator<<(std::ostream& os, const Vector2& v);
std::ostream& operator<<(std::ostream& os, const SphericalCycle& s);
std::ostream& operator<<(std::ostream& os, const SphericalDegrees& s);
std::ostream& operator<<(std::ostream& os, const std::vector<Vector2>& points);
