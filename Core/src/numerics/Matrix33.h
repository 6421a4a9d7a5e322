#pragma once
// The 3x3 matrix of sphere rotations and datum shifts; points are row vectors
// multiplied from the left.
#include <exception>

#include "Coordinates.h"

struct Matrix33andDet;

struct Matrix33 {
  double m0, m1, m2, m3, m4, m5, m6, m7, m8;  // row-major

  Matrix33() : m0(1), m1(0), m2(0), m3(0), m4(1), m5(0), m6(0), m7(0), m8(1) {}
  Matrix33(double i0, double i1, double i2, double i3, double i4, double i5, double i6, double i7, double i8)
      : m0(i0), m1(i1), m2(i2), m3(i3), m4(i4), m5(i5), m6(i6), m7(i7), m8(i8) {}

  double& operator[](int i) { return this->*kElements[i]; }
  double operator[](int i) const { return this->*kElements[i]; }
  bool operator==(const Matrix33& m) const;
  bool operator!=(const Matrix33& m) const { return !(*this == m); }

  class Error : public std::exception {
   public:
    enum { kSingular = 0 };
    explicit Error(int code) noexcept : fCode(code) {}
    ~Error() override = default;
    const char* what() const noexcept override;
    int Code() const noexcept { return fCode; }

   private:
    int fCode;
  };

  // The record that inversion takes: {Determinant(m), 1/Determinant(m), m}.
  static Matrix33andDet Determinant(const Matrix33& m);

 private:
  static constexpr double Matrix33::*kElements[9] = {&Matrix33::m0, &Matrix33::m1, &Matrix33::m2,
                                                      &Matrix33::m3, &Matrix33::m4, &Matrix33::m5,
                                                      &Matrix33::m6, &Matrix33::m7, &Matrix33::m8};
};

// The matrix with its determinant (as Determinant gives it) and that value's reciprocal.
struct Matrix33andDet {
  double determinant;
  double reciprocal;
  const Matrix33& matrix;
};

// The determinant with the opposite of the usual sign, as inversion expects it.
double Determinant(const Matrix33& m);

// The inverse; throws Matrix33::Error when the determinant is exactly 0.
Matrix33 operator!(const Matrix33andDet& m);

Matrix33 operator*(const Matrix33& a, const Matrix33& b);
Vector3 operator*(const Vector3& v, const Matrix33& m);
Matrix33 operator-(const Matrix33& m);
Matrix33 operator+(const Matrix33& a, Matrix33 b);
Matrix33 operator-(const Matrix33& a, Matrix33 b);
Matrix33 operator*(const Matrix33& m, double k);
Matrix33 operator*(double k, const Matrix33& m);
Matrix33 operator/(const Matrix33& m, double k);
Matrix33& operator+=(Matrix33& a, const Matrix33& b);
Matrix33& operator-=(Matrix33& a, const Matrix33& b);
Matrix33& operator*=(Matrix33& a, double k);
