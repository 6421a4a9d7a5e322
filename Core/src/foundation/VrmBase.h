#pragma once
// Angle value types, numeric constants, helpers on the bits of doubles, and
// the text forms of numbers and angles.
#include <bit>
#include <cstdint>
#include <limits>

#include "UTFString.h"

class ParserString;

namespace vrm {

// ---------------------------------------------------------------- constants

constexpr int numberBits = 53;

constexpr double pi = 3.141592653589793;
constexpr double piHalf = pi / 2;
constexpr double piFourth = pi / 4;
constexpr double twoPi = pi * 2;
constexpr double mPi = -pi;
constexpr double mPiHalf = -piHalf;
constexpr double mPiFourth = -piFourth;
constexpr double rPi = 0.3183098861837907;
constexpr double rTwoPi = 0.15915494309189535;
constexpr double toRadians = 0.017453292519943295;
constexpr double toDegrees = 57.29577951308232;
constexpr double Nan = std::bit_cast<double>(uint64_t{0x7ff8000000000000ULL});
constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double granularity = 0x1p-53;
constexpr double root2Granularity = 0x1p-26;
constexpr double root3Granularity = 0x1p-17;
constexpr double ln2 = 0.6931471805599453;
constexpr double ln10 = 2.302585092994046;

// 10^0 .. 10^16, all exact.
inline constexpr double powersOfTen[17] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7, 1e8,
                                           1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16};

// ---------------------------------------------------------------- angles

class Degrees;

// An angle in radians; NaN when not given.
class Radians {
 public:
  constexpr Radians() : fValue(Nan) {}
  constexpr Radians(double radians) : fValue(radians) {}
  constexpr explicit Radians(const Degrees& degrees);

  constexpr operator double() const { return fValue; }
  constexpr double Value() const { return fValue; }

  Radians& operator+=(double d) { fValue += d; return *this; }
  Radians& operator-=(double d) { fValue -= d; return *this; }
  Radians& operator*=(double d) { fValue *= d; return *this; }
  Radians& operator/=(double d) { fValue /= d; return *this; }

  // Reads a decimal number of radians; on failure the mark and the value stay.
  bool Retrieve(ParserString& text);
  // UnparseScalar of the value, without commas.
  UTF8String Store(unsigned char precision = 21) const;

 protected:
  double fValue;
};

// An angle in degrees; NaN when not given.
class Degrees {
 public:
  constexpr Degrees() : fValue(Nan) {}
  constexpr Degrees(double degrees) : fValue(degrees) {}
  constexpr explicit Degrees(const Radians& radians) : fValue(radians.Value() * toDegrees) {}

  constexpr operator double() const { return fValue; }
  constexpr double Value() const { return fValue; }

  Degrees& operator+=(double d) { fValue += d; return *this; }
  Degrees& operator-=(double d) { fValue -= d; return *this; }
  Degrees& operator*=(double d) { fValue *= d; return *this; }
  Degrees& operator/=(double d) { fValue /= d; return *this; }

  // Reads decimal degrees, or degrees, minutes and seconds ("12°30´15˝",
  // "12/30/15"); on failure the mark and the value stay.
  bool Retrieve(ParserString& text);
  // Degrees, minutes and seconds, the seconds rounded at 10^-precision.
  UTF8String Store(unsigned char precision = 15) const;

 protected:
  double fValue;
};

constexpr Radians::Radians(const Degrees& degrees) : fValue(degrees.Value() * toRadians) {}

class DegreesLatitude;
class DegreesLongitude;

// A latitude in radians.
class Latitude : public Radians {
 public:
  constexpr Latitude() = default;
  constexpr Latitude(double radians) : Radians(radians) {}
  constexpr Latitude(const Radians& radians) : Radians(radians) {}
  constexpr explicit Latitude(const DegreesLatitude& degrees);
};

// A longitude in radians.
class Longitude : public Radians {
 public:
  constexpr Longitude() = default;
  constexpr Longitude(double radians) : Radians(radians) {}
  constexpr Longitude(const Radians& radians) : Radians(radians) {}
  constexpr explicit Longitude(const DegreesLongitude& degrees);
};

// A latitude in degrees. Its text carries the hemisphere letter (N or S);
// Store and Retrieve are defined with the spherical coordinates.
class DegreesLatitude : public Degrees {
 public:
  constexpr DegreesLatitude() = default;
  constexpr DegreesLatitude(double degrees) : Degrees(degrees) {}
  constexpr DegreesLatitude(const Degrees& degrees) : Degrees(degrees) {}
  constexpr explicit DegreesLatitude(const Latitude& radians) : Degrees(radians.Value() * toDegrees) {}

  bool Retrieve(ParserString& text);
  UTF8String Store(unsigned char precision = 15) const;
};

// A longitude in degrees. Its text carries the hemisphere letter (E or W);
// Store and Retrieve are defined with the spherical coordinates.
class DegreesLongitude : public Degrees {
 public:
  constexpr DegreesLongitude() = default;
  constexpr DegreesLongitude(double degrees) : Degrees(degrees) {}
  constexpr DegreesLongitude(const Degrees& degrees) : Degrees(degrees) {}
  constexpr explicit DegreesLongitude(const Longitude& radians) : Degrees(radians.Value() * toDegrees) {}

  bool Retrieve(ParserString& text);
  UTF8String Store(unsigned char precision = 15) const;
};

constexpr Latitude::Latitude(const DegreesLatitude& degrees) : Radians(degrees.Value() * toRadians) {}
constexpr Longitude::Longitude(const DegreesLongitude& degrees) : Radians(degrees.Value() * toRadians) {}

inline constexpr Radians piRadians{pi};
inline constexpr Radians piHalfRadians{piHalf};
inline constexpr Radians piFourthRadians{piFourth};
inline constexpr Radians twoPiRadians{twoPi};
inline constexpr Radians mPiRadians{mPi};
inline constexpr Radians mPiHalfRadians{mPiHalf};
inline constexpr Radians mPiFourthRadians{mPiFourth};

// ---------------------------------------------------------------- helpers

// 2^n from its exponent bits: 0 below 2^-1022, +inf from 2^1024 on.
double TwoToN(int n);
// x * 2^n (x * 0 for n < -1022, x * inf for n > 1024).
double ScaleX(double x, int n);
// The unbiased exponent field (0 for x in [1, 2)).
int Exponent(double x);
// x with the exponent of 0.5: a value in [0.5, 1) with the sign of x.
double Mantissa(double x);
// x plus (minus) one unit in the last place of its binade; x itself for tiny x.
double Succ(double x);
double Pred(double x);
// a - trunc(a / b) * b.
double Mod(double a, double b);
// a - b * q, q = a / b rounded to the nearest integer, ties to even.
double Rem(double a, double b);
// 1 - sqrt(1 - x), accurate for small x.
double OneMinusSqrt1MinusX(double x);
// x rounded to n significant decimal digits; 0, infinities and NaN unchanged.
double RoundNDec(double x, unsigned int n);
// x rounded to n significant binary digits.
double RoundNBin(double x, unsigned int n);
// v rounded to the nearest integer, an exact tie to the even neighbour.
double RoundHalfEven(double v);

// ---------------------------------------------------------------- number text

// Reads a decimal number ("-1.5e3", "12%", "***" for NaN), correctly rounded.
// On failure the mark stays and *out is untouched.
bool ParseScalar(ParserString& text, double* out);
// The decimal text of x with `precision` fraction digits (trailing zeros
// dropped, one kept), commas between groups of three digits when asked; "***"
// for NaN and for magnitudes beyond 2^63. The digits are those of x's exact value,
// rounded half away from zero; a minus sign only when a digit other than 0 shows.
// Always in the C locale's form.
UTF8String UnparseScalar(double x, unsigned int precision, bool commas);
// Whether UnparseScalar writes digits for x rather than "***".
bool ScalarWritable(double x);

}  // namespace vrm
