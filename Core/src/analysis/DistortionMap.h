#pragma once
// Distortion maps: transfer expressions from the Tissot semi-axes to a distortion
// intensity, and the rendering of a map raster coloured by them.
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "Color.h"
#include "GraphicsMatrix.h"
#include "IRangeMap.h"
#include "ImageModel.h"
#include "ParametricCurve.h"
#include "PartialsMap.h"
#include "VrmBase.h"

class DistortionSpec;
class IProjectionAnalyzer;

namespace DistortionMap {

struct PairedLogarithms;

// The distortion measure of an expression.
enum class Type : uint32_t { Areal = 0, Angular = 1, Scalar = 2 };

class Error : public std::exception {
 public:
  enum Code : uint32_t { cannotAllocate = 0, badParameter = 1 };
  explicit Error(uint32_t code) noexcept : fCode(code) {}
  const char* what() const noexcept override;
  uint32_t Code() const noexcept { return fCode; }

 private:
  uint32_t fCode;
};

constexpr double rPi2 = 2 / vrm::pi;

// An intensity, normally in [0, 1], from the Tissot semi-axes a and b, or from the areal
// scale s = a b and the axis ratio r = a / b. Immutable; evaluated from any thread.
class IExpression {
 public:
  virtual double Map(double a, double b) const { return MapAlt(a * b, a / b); }
  virtual double MapAlt(double s, double r) const { return Map(std::sqrt(s * r), std::sqrt(s / r)); }
  virtual Type GetType() const = 0;
  virtual ~IExpression() = default;
};
typedef std::shared_ptr<const IExpression> ExpressionPtr;
typedef std::vector<ExpressionPtr> ExpressionList;

class LinearAngular final : public IExpression {
 public:
  // Error badParameter unless w1 < w2 once both are held within [0, pi].
  LinearAngular(Type type, vrm::Radians w1, vrm::Radians w2);
  double Map(double a, double b) const override;
  Type GetType() const override { return fType; }
  double Lower() const { return fW1; }
  double Upper() const { return fW2; }

 private:
  Type fType;
  double fW1, fW2, fK;
};

// Linear in a measure of the semi-axes from the smaller to the larger bound.
class BoundedLinear : public IExpression {
 public:
  Type GetType() const override { return fType; }

 protected:
  BoundedLinear(Type type, double p, double q);
  // |v - lower| k, v held at most the upper bound (NaN counting as it), within [0, 1].
  double Transfer(double v) const;

 private:
  Type fType;
  double fLower, fUpper, fK;
};

// Linear in sqrt(a b).
class LinearAreal final : public BoundedLinear {
 public:
  LinearAreal(Type type, double p, double q) : BoundedLinear(type, p, q) {}
  double Map(double a, double b) const override;
};

// Linear in the scale average of a and b.
class LinearScalar final : public BoundedLinear {
 public:
  LinearScalar(Type type, double p, double q) : BoundedLinear(type, p, q) {}
  double Map(double a, double b) const override;
};

class InverseProportional final : public IExpression {
 public:
  InverseProportional(Type type, double p, double q);
  double MapAlt(double s, double r) const override;
  Type GetType() const override { return fType; }

 private:
  Type fType;
  double fL, fInverseL, fU, fK;
};

// The logarithm of the areal scale, the axis ratio or (any other type) the mixed
// measure max(S, 1/S) + max(R, 1/R) - 1, relative to the lower bound.
class FiniteLogarithmic final : public IExpression {
 public:
  // Error badParameter when lower > upper, lower <= 0 or upper <= 0.
  FiniteLogarithmic(Type type, double lower, double upper);
  double MapAlt(double s, double r) const override;
  Type GetType() const override { return fType; }

 private:
  friend struct PairedLogarithms;
  Type fType;
  double fK0, fUpper, fKL;
};

class InfiniteLogarithmic final : public IExpression {
 public:
  // Error badParameter when lower <= 0.
  InfiniteLogarithmic(Type type, double lower);
  double MapAlt(double s, double r) const override;
  Type GetType() const override { return fType; }

 private:
  friend struct PairedLogarithms;
  Type fType;
  double fK0;
};

// Quantises an expression into steps with linear ramps just below each step.
class GradationMapper final : public IExpression {
 public:
  // p is the map's scale times pi / 180.
  GradationMapper(ExpressionPtr inner, double p, unsigned steps);
  double Map(double a, double b) const override;
  double MapAlt(double s, double r) const override;
  Type GetType() const override { return fInner->GetType(); }
  // The stepping of an inner value c at semi-axes a and b.
  double Grade(double c, double a, double b) const { return GradeAtArea(c, a * b); }

 private:
  double GradeAtArea(double c, double area) const;

  ExpressionPtr fInner;
  double fInverseN, fN, fW, fInverseW;
};

ExpressionPtr NewLinearAngular(Type type, vrm::Radians w1, vrm::Radians w2);
ExpressionPtr NewLinearAreal(Type type, double p, double q);
ExpressionPtr NewLinearScalar(Type type, double p, double q);
ExpressionPtr NewInverseProportional(Type type, double p, double q);
// The infinite form when upper is +infinity.
ExpressionPtr NewLogarithmic(Type type, double lower, double upper);
ExpressionPtr NewGradationMapper(ExpressionPtr inner, unsigned steps, const GraphicsMatrix& m);

// The scalar distortion of semi-axes a and b: (2/pi) times the integral over [0, pi/2] of
// H S sqrt(H^2 cos^2 + S^2 sin^2) / (S^2 cos^2 + H^2 sin^2), H and S the larger and smaller.
double ComputeScaleAverage(double a, double b);

// The expressions of a map's distortion choice at the map's scale; Error badParameter
// for bounds that the expressions refuse.
ExpressionList NewExpressions(const DistortionSpec& spec, double scale);

// ---------------------------------------------------------------------------
// Rendering

class IContext {
 public:
  virtual ~IContext() = default;
  std::shared_ptr<IImageModel> GetImageModel() const { return GetImageModelImpl(); }
  // Writes every pixel of the image model; raises what the partials map raises.
  void Image(const ExpressionList& expressions) { ImageImpl(expressions); }

 protected:
  virtual std::shared_ptr<IImageModel> GetImageModelImpl() const = 0;
  virtual void ImageImpl(const ExpressionList& expressions) = 0;
};

class Context final : public IContext {
 public:
  Context(FullProjectionPtr boundary, FullProjectionPtr content, std::shared_ptr<const UserPath> path,
          std::shared_ptr<const IRangeMap::Class> rangeMap, const GraphicsMatrix& matrix,
          std::shared_ptr<IImageModel> model, double pixelsPerDegree, const Vector2& corner0,
          const Vector2& corner1, uint16_t colorScheme);

 protected:
  std::shared_ptr<IImageModel> GetImageModelImpl() const override { return fModel; }
  void ImageImpl(const ExpressionList& expressions) override;

 private:
  FullProjectionPtr fBoundary, fContent;
  std::shared_ptr<const UserPath> fPath;
  std::shared_ptr<const IRangeMap::Class> fRangeMap;
  GraphicsMatrix fMatrix;
  std::shared_ptr<IImageModel> fModel;
  double fPixelsPerDegree;
  Vector2 fCorner0, fCorner1;
  uint16_t fColorScheme;
};

// Null when a corner coordinate is NaN or the corners are not closer than the map pixel limit.
std::shared_ptr<IContext> NewContext(FullProjectionPtr boundary, FullProjectionPtr content,
                                     std::shared_ptr<const UserPath> path, const GraphicsMatrix& matrix,
                                     std::shared_ptr<IImageModel> model, std::shared_ptr<const IRangeMap::Class> rangeMap,
                                     const Vector2& corner0, const Vector2& corner1, double pixelsPerDegree,
                                     uint16_t colorScheme);
// Measures the map and makes its range map; appends the matrix to the model's state.
std::shared_ptr<IContext> NewContext(FullProjectionPtr boundary, FullProjectionPtr content,
                                     std::shared_ptr<const UserPath> path, const GraphicsMatrix& matrix,
                                     std::shared_ptr<IImageModel> model, uint16_t colorScheme);
// The same over a new 8-bit RGB model of the map's size, with alpha or without.
std::shared_ptr<IContext> NewContext(FullProjectionPtr boundary, FullProjectionPtr content,
                                     std::shared_ptr<const UserPath> path, const GraphicsMatrix& matrix,
                                     uint16_t colorScheme, bool alpha);

class PlacerGenerator final : public PartialsCallbackGenerator {
 public:
  // The expressions must outlive the generator's use.
  PlacerGenerator(const ExpressionList& expressions, std::shared_ptr<IImageModel> model, double scale,
                  uint16_t colorScheme)
      : fExpressions(expressions), fModel(std::move(model)), fScale(scale), fColorScheme(colorScheme) {}

 protected:
  std::shared_ptr<PartialsCallback> CreateImpl(std::shared_ptr<IFullProjection> projection) override;

 private:
  const ExpressionList& fExpressions;
  std::shared_ptr<IImageModel> fModel;
  double fScale;
  uint16_t fColorScheme;
};

// Colours one pixel from its Jacobian: white where undistorted, darker with the last
// intensity, the balance of angular against areal intensity on the scheme's axis.
class PixelPlacer final : public PartialsCallback {
 public:
  struct Intensities {
    double areal = 0, angular = 0, last = 0;
  };

  PixelPlacer(std::shared_ptr<IFullProjection> projection, const ExpressionList& expressions,
              std::shared_ptr<IImageModel> model, double scale, uint16_t colorScheme);

  Intensities Evaluate(const Matrix22& jacobian, const SphericalCycle& point, const SphericalCycle& point2,
                       bool inverse) const;
  // Evaluate of two pixels side by side, in the two lanes of each operation; false, with
  // nothing evaluated, unless both points are valid and share their latitude and their
  // inverse flag, every expression is logarithmic and the metric follows from the latitude.
  bool EvaluatePair(const Matrix22* jacobians, const SphericalCycle* points, const bool* inverse,
                    Intensities* v) const;
  static ColorCIELab Record(const Intensities& v, uint16_t colorScheme);
  // The record's L, a, b and transparency channels, 16 bits each from the lowest.
  static uint64_t RecordKey(const Intensities& v, uint16_t colorScheme);

 protected:
  void CallbackImpl(double coverage, uint32_t column, uint32_t row, const Matrix22& jacobian,
                    const SphericalCycle& point, const Vector2& position, const SphericalCycle& point2,
                    bool inverse) override;
  void RowImpl(const PartialsRow& row) override;
  void EndBandImpl() override;

 private:
  void Place(double coverage, uint32_t column, uint32_t row, const Matrix22& jacobian, const SphericalCycle& point,
             const SphericalCycle& point2, bool inverse);
  // Makes the colour of the record of the key the last one converted.
  void Convert(uint64_t key);

  ColorPtr fLab, fRGB;
  std::shared_ptr<IFullProjection> fProjection;
  std::shared_ptr<const IProjectionAnalyzer> fAnalyzer;
  const IProjectionAnalyzer* fAnalyzerPointer;
  ExpressionList fExpressions;
  // Each expression's type, asked once, and whether it is one of the final
  // logarithmic classes, called without dispatch.
  enum class Form : uint8_t { other, infinite, finite };
  std::vector<Type> fTypes;
  std::vector<Form> fForms;
  // Whether pixels may be evaluated in pairs, and whether any expression needs the axes.
  bool fPairs = false, fNeedsAxes = false;
  double Map(std::size_t n, double a, double b) const;
  double MapAlt(std::size_t n, double s, double r) const;
  std::shared_ptr<IImageModel> fModel;
  double fS, fQ;
  ColorSpacePtr fLabSpace, fRGBSpace;
  std::shared_ptr<const CIEXYZToRGB> fToRGB;
  // The record colour's converter and fToRGB where they are the built-in ones, else null.
  const DefaultCIELabConverter* fDirectLab = nullptr;
  const DefaultRGBConverter* fDirectRGB = nullptr;
  double fESquared;
  bool fConformal, fAuthalic;
  // The metric factors of the last latitude, kept when the analyzer's depend on nothing else.
  bool fLatitudeOnly = false;
  mutable double fMetricPhi = vrm::Nan, fMetricLphi2 = vrm::Nan, fMetricLlambda2 = vrm::Nan;
  // The Tissot axes' latitude terms of the last latitude they were computed for.
  mutable double fTissotPhi = vrm::Nan, fTissotW = vrm::Nan, fTissotCos = vrm::Nan;
  uint16_t fColorScheme;
  // The last record converted (as its key) and its colour.
  bool fConverted = false;
  uint64_t fLastKey = 0;
  ColorRGB fLastRGB;
  // Colours of earlier records at the slot of a hash of the record's key (the four
  // channels; never 0, as records are opaque); key 0 marks an empty slot.
  struct ConvertedColour {
    uint64_t key = 0;
    uint16_t red = 0, green = 0, blue = 0, transparency = 0;
    // The model's storage value of the colour, where the model writes raw rows.
    uint64_t value = 0;
  };
  static constexpr unsigned kConvertedSlotBits = 11;
  std::vector<ConvertedColour> fConvertedColours;
  uint64_t fLastValue = 0;
  // Whether the RGB colour holds the last one converted at the last coverage.
  bool fScaled = false;
  double fLastCoverage = 1;
  // Rows go to the model as raw values where it takes them: a row's values, and the
  // last partly covered pixel's key, coverage and value.
  bool fRawRows = false;
  std::vector<uint64_t> fRowValues, fRowKeys;
  ColorPtr fScratch;
  uint64_t fCoveredKey = 0;
  double fCoveredCoverage = vrm::Nan;
  uint64_t fCoveredValue = 0;
  // The band's tile marks, one a run of pixels in a tile.
  IImageModel::PendingMark fPending;
};

}  // namespace DistortionMap
