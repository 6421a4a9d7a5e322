#pragma once
// The rows of the built-in table of ellipsoids and datum transformations to WGS 84.
#include <cstddef>
#include <cstdint>

namespace GeodeticTable {

constexpr uint32_t kNoCode = 0xFFFFFFFFu;

enum ShapeKind { kInverseFlattening, kSemiminorAxis };

struct EllipsoidRow {
  const char* name;
  uint32_t code;
  double a;      // metres
  double shape;  // 1/f, or b in metres
  ShapeKind kind;
  bool byCode;  // enters the code map
};

struct TransformRow {
  const char* datum;
  const char* ellipsoid;
  uint32_t datumCode;
  const char* transform;
  double dX, dY, dZ;  // metres
  uint32_t transformCode;
};

extern const EllipsoidRow kEllipsoidRows[];
extern const std::size_t kEllipsoidRowCount;
extern const TransformRow kTransformRows[];
extern const std::size_t kTransformRowCount;

}  // namespace GeodeticTable
