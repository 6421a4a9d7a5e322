#pragma once
// The graphics state of image models: the device matrix from model coordinates
// to pixel centres, the current point and the pen, with stacks of whole states,
// pen states and matrices.
#include <cstdint>
#include <memory>
#include <vector>

#include "Color.h"
#include "Coordinates.h"
#include "GraphicsMatrix.h"
#include "IntRange.h"
#include "Set.h"
#include "VrmBase.h"

enum class IMDrawingMode : unsigned char { IMframe = 0, IMfill = 1 };
typedef Set<IMDrawingMode, unsigned char, 2ul, false> IMDrawingModeSet;
// Where the stroke lies against the path: -1 inside, 0 centred, 1 outside.
typedef IntRange<double, -1, Clusive, 1, Clusive> IMPenHang;
constexpr double IMpenInside = -1.0;
constexpr double IMpenCenter = 0.0;
constexpr double IMpenOutside = 1.0;

// The outer corner of pixel (0, 0), where the model origin starts.
extern const Vector2 gDeviceOrigin;
// {1, 0, 0, -1, -0.5, -0.5}: model y grows towards lower row numbers.
GraphicsMatrix StartDeviceMatrix();

class IGraphicsState {
 public:
  virtual void ResetMatrix() = 0;
  virtual void Matrix(GraphicsMatrix& m) const = 0;
  // The device matrix relative to the start matrix: the identity for a new state.
  virtual GraphicsMatrix Matrix() const = 0;
  virtual const GraphicsMatrix& DeviceMatrix() const = 0;
  // Translates the device matrix so that the model point maps to gDeviceOrigin.
  virtual void SetOrigin(const Vector2& p) = 0;
  virtual double StrokeWeight() = 0;
  virtual std::shared_ptr<IColor> StrokeColor() const = 0;
  virtual std::shared_ptr<IColor> FillColor() const = 0;
  virtual Vector2 Location() const = 0;
  virtual IMDrawingModeSet DrawingMode() const = 0;
  virtual double PenHang() const = 0;
  // Sets the device matrix (the counterpart of DeviceMatrix, not of Matrix).
  virtual void SetMatrix(const GraphicsMatrix& m) = 0;
  // m applied to model points before the device matrix.
  virtual void Precatenate(const GraphicsMatrix& m) = 0;
  // m applied after the device matrix.
  virtual void Postcatenate(const GraphicsMatrix& m) = 0;
  virtual void Scale(const Vector2& v) = 0;
  virtual void Scale(double s) { Scale(Vector2(s, s)); }
  virtual void Scale(double sx, double sy) = 0;
  virtual void ScaleX(double s) = 0;
  virtual void ScaleY(double s) = 0;
  virtual void Rotate(vrm::Radians angle) = 0;
  virtual void Translate(const Vector2& v) = 0;
  virtual void Translate(double dx, double dy) = 0;
  virtual void TranslateX(double dx) = 0;
  virtual void TranslateY(double dy) = 0;
  virtual void SetStrokeWeight(double w) = 0;
  virtual void SetStrokeColor(std::shared_ptr<IColor> color) = 0;
  virtual void SetFillColor(std::shared_ptr<IColor> color) = 0;
  virtual void Move(const Vector2& v) = 0;
  virtual void Move(double dx, double dy) = 0;
  virtual void MoveTo(const Vector2& p) = 0;
  virtual void MoveTo(double x, double y) = 0;
  virtual void SetDrawingMode(IMDrawingModeSet mode) = 0;
  virtual void SetPenHang(IMPenHang hang) = 0;
  virtual ~IGraphicsState() = default;
};

struct PenStateRaster {
  Vector2 location = Vector2(vrm::Nan, vrm::Nan);
  std::shared_ptr<IColor> strokeColor;
  std::shared_ptr<IColor> fillColor;
  double strokeWeight = 1;
  IMDrawingModeSet drawingMode;
  double penHang = vrm::Nan;
};

// The pen state and the device matrix.
struct GraphicsStateRaster : PenStateRaster {
  GraphicsMatrix matrix = StartDeviceMatrix();

  GraphicsStateRaster() = default;
  // Read through the interface; a null state gives the start state.
  explicit GraphicsStateRaster(const std::shared_ptr<IGraphicsState>& state);
};

class CGraphicsState : public virtual IGraphicsState {
 public:
  CGraphicsState() = default;
  explicit CGraphicsState(const GraphicsStateRaster& state) : fState(state) {}

  void ResetMatrix() override;
  void Matrix(GraphicsMatrix& m) const override { m = Matrix(); }
  GraphicsMatrix Matrix() const override;
  const GraphicsMatrix& DeviceMatrix() const override { return fState.matrix; }
  void SetOrigin(const Vector2& p) override;
  double StrokeWeight() override { return fState.strokeWeight; }
  std::shared_ptr<IColor> StrokeColor() const override { return fState.strokeColor; }
  std::shared_ptr<IColor> FillColor() const override { return fState.fillColor; }
  Vector2 Location() const override { return fState.location; }
  IMDrawingModeSet DrawingMode() const override { return fState.drawingMode; }
  double PenHang() const override { return fState.penHang; }
  void SetMatrix(const GraphicsMatrix& m) override { fState.matrix = m; }
  void Precatenate(const GraphicsMatrix& m) override { fState.matrix = m * fState.matrix; }
  void Postcatenate(const GraphicsMatrix& m) override { fState.matrix = fState.matrix * m; }
  using IGraphicsState::Scale;
  void Scale(const Vector2& v) override;
  void Scale(double sx, double sy) override;
  void ScaleX(double s) override { fState.matrix.ScaleX(s); }
  void ScaleY(double s) override { fState.matrix.ScaleY(s); }
  void Rotate(vrm::Radians angle) override { fState.matrix.Rotate(angle); }
  void Translate(const Vector2& v) override { fState.matrix.Translate(v); }
  void Translate(double dx, double dy) override { fState.matrix.Translate(dx, dy); }
  void TranslateX(double dx) override { fState.matrix.TranslateX(dx); }
  void TranslateY(double dy) override { fState.matrix.TranslateY(dy); }
  void SetStrokeWeight(double w) override { fState.strokeWeight = w; }
  void SetStrokeColor(std::shared_ptr<IColor> color) override { fState.strokeColor = std::move(color); }
  void SetFillColor(std::shared_ptr<IColor> color) override { fState.fillColor = std::move(color); }
  void Move(const Vector2& v) override;
  void Move(double dx, double dy) override { Move(Vector2(dx, dy)); }
  void MoveTo(const Vector2& p) override { fState.location = p; }
  void MoveTo(double x, double y) override { MoveTo(Vector2(x, y)); }
  void SetDrawingMode(IMDrawingModeSet mode) override { fState.drawingMode = mode; }
  void SetPenHang(IMPenHang hang) override { fState.penHang = hang; }

 protected:
  GraphicsStateRaster fState;
};

// The three stacks of a model, each unbounded; a pop on an empty stack is
// reported through the assertion handler and changes nothing.
class GraphicsStateStacks {
 public:
  void PushState(const GraphicsStateRaster& s) { fStates.push_back(s); }
  void PopState(GraphicsStateRaster& s);
  void PushPenState(const GraphicsStateRaster& s) { fPens.push_back(s); }
  void PopPenState(GraphicsStateRaster& s);
  void PushMatrix(const GraphicsStateRaster& s) { fMatrices.push_back(s.matrix); }
  void PopMatrix(GraphicsStateRaster& s);

 private:
  std::vector<GraphicsStateRaster> fStates;
  std::vector<PenStateRaster> fPens;
  std::vector<GraphicsMatrix> fMatrices;
};
