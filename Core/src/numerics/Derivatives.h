#pragma once
// Numerical partial derivatives of plane-valued functions of two variables.
#include <cstdint>

#include "Coordinates.h"

// F(a, b) -> (x, y). Fill step and flags, call Derivatives, read the outputs; outputs
// whose flag is not set keep their values.
class DerivativesObject {
 public:
  enum : uint64_t {
    kDa = 0x1,
    kDb = 0x2,
    kDaa = 0x4,
    kDab = 0x8,
    kDbb = 0x10,
    kDaaa = 0x20,
    kDaab = 0x40,  // computes dbbb as well
    kDabb = 0x80,  // reads daaa
    kDbbb = 0x100,
  };
  virtual ~DerivativesObject() = default;
  virtual Vector2 operator()(double a, double b) const = 0;

  double tolerance = 0;  // kept for callers; Derivatives does not read it
  double step = 0;
  Vector2 da, db, dab, daa, dbb, daaa, daab, dabb, dbbb;
  uint64_t flags = 0;
};

enum DifferenceType { kCentralDifference = 0, kForwardDifference = 1, kBackwardDifference = 2 };

void Derivatives(DerivativesObject& object, const Vector2& point);

// Nine samples along the direction (da, db) around point, made one-sided where one
// side is undefined or jumps.
void FillDiffVector(Vector2 v[9], const DerivativesObject& object, const Vector2& point, double da, double db,
                    DifferenceType& type);
Vector2 FirstDerivative(const Vector2 v[9], double h, DifferenceType type);

// Single-variable derivatives of F(a, b).
class Vector2DerivativeObject {
 public:
  virtual ~Vector2DerivativeObject() = default;
  virtual Vector2 operator()(double a, double b) const = 0;

  double tolerance = 0;
  double step = 0;
};

// dF/da and dF/db by Richardson extrapolation of central differences.
Vector2 DerivativeA(Vector2DerivativeObject& object, Vector2& point);
Vector2 DerivativeB(Vector2DerivativeObject& object, Vector2& point);
// d2F/da2 and d2F/db2 by the five-point formula.
Vector2 Derivative2A(Vector2DerivativeObject& object, Vector2& point);
Vector2 Derivative2B(Vector2DerivativeObject& object, Vector2& point);
