#pragma once
// The one vector-drawing interface. The operation set, its argument types and its
// order are part of the stored display-list format.
#include <vector>

#include "GraphicsMatrix.h"
#include "UTFString.h"

class IGraphicsPort {
 public:
  virtual ~IGraphicsPort() = default;

  virtual void set_source_rgba(float red, float green, float blue, float alpha) = 0;
  virtual void set_line_width(float width) = 0;
  virtual void move_to(double x, double y) = 0;
  virtual void line_to(double x, double y) = 0;
  virtual void curve_to(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
  virtual void stroke() = 0;
  // Concatenates m to the current transformation: m acts first.
  virtual void transform(const GraphicsMatrix& m) = 0;
  virtual void save() = 0;
  virtual void restore() = 0;
  virtual void begin_transparency_group(float alpha) = 0;
  virtual void end_transparency_group() = 0;
  virtual void show_text(double x, double y, const UTFString<UTF8StringTraits>& text) = 0;
  // By PostScript name.
  virtual void set_font_face(const UTFString<UTF8StringTraits>& name) = 0;
  virtual void set_font_size(float size) = 0;
  virtual void set_tracking(float tracking) = 0;
  // Alternating on and off lengths; empty means solid.
  virtual void set_dash(const std::vector<float>& dashes_points, float offset_points) = 0;
  virtual void fill() = 0;

  // Opaque black, width 1, "Helvetica" at 10, solid; matrix and tracking unchanged.
  virtual void setup_default_gstate();
  // Four curves from angle 0 counter-clockwise (y up), ending at the start point.
  virtual void circle(double x, double y, double radius);
};

// Declares the seventeen drawing operations in a port class, with SUFFIX after each.
#define VRM_GRAPHICS_PORT_OPERATIONS(SUFFIX)                                                         \
  void set_source_rgba(float red, float green, float blue, float alpha) SUFFIX;                     \
  void set_line_width(float width) SUFFIX;                                                           \
  void move_to(double x, double y) SUFFIX;                                                           \
  void line_to(double x, double y) SUFFIX;                                                           \
  void curve_to(double x1, double y1, double x2, double y2, double x3, double y3) SUFFIX;            \
  void stroke() SUFFIX;                                                                              \
  void transform(const GraphicsMatrix& m) SUFFIX;                                                    \
  void save() SUFFIX;                                                                                \
  void restore() SUFFIX;                                                                             \
  void begin_transparency_group(float alpha) SUFFIX;                                                 \
  void end_transparency_group() SUFFIX;                                                              \
  void show_text(double x, double y, const UTFString<UTF8StringTraits>& text) SUFFIX;                \
  void set_font_face(const UTFString<UTF8StringTraits>& name) SUFFIX;                                \
  void set_font_size(float size) SUFFIX;                                                             \
  void set_tracking(float tracking) SUFFIX;                                                          \
  void set_dash(const std::vector<float>& dashes_points, float offset_points) SUFFIX;                \
  void fill() SUFFIX;

// The control-point factor of a quarter circle, 4/3 (sqrt 2 - 1).
constexpr double kCircleControlFactor = 0.5522847498307935;
