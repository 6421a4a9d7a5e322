#pragma once
// A port that forwards every call to its registered ports in registration order.
#include <vector>

#include "IGraphicsPort.h"

class CompositeGraphicsPort : public IGraphicsPort {
 public:
  // Not owned: the concrete port owns the members it registers.
  void AddImpl(IGraphicsPort* port) { fImpls.push_back(port); }

  void set_source_rgba(float red, float green, float blue, float alpha) override;
  void set_line_width(float width) override;
  void move_to(double x, double y) override;
  void line_to(double x, double y) override;
  void curve_to(double x1, double y1, double x2, double y2, double x3, double y3) override;
  void stroke() override;
  void transform(const GraphicsMatrix& m) override;
  void save() override;
  void restore() override;
  void begin_transparency_group(float alpha) override;
  void end_transparency_group() override;
  void show_text(double x, double y, const UTFString<UTF8StringTraits>& text) override;
  void set_font_face(const UTFString<UTF8StringTraits>& name) override;
  void set_font_size(float size) override;
  void set_tracking(float tracking) override;
  void set_dash(const std::vector<float>& dashes_points, float offset_points) override;
  void fill() override;

 private:
  std::vector<IGraphicsPort*> fImpls;
};
