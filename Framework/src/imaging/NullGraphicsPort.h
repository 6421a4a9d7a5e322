/*
 * Gives each pure virtual operation of the interface an empty body, so a derived port overrides
 * just the calls it wants to see. setup_default_gstate and circle keep their inherited bodies, so
 * they still reach such a port as the single operations they are made of.
 */
#pragma once
// A port that draws nothing: the base of ports that only look at the calls.
#include <vector>

#include "IGraphicsPort.h"

class NullGraphicsPort : public IGraphicsPort {
 public:
  void set_source_rgba(float, float, float, float) override {}
  void set_line_width(float) override {}
  void move_to(double, double) override {}
  void line_to(double, double) override {}
  void curve_to(double, double, double, double, double, double) override {}
  void stroke() override {}
  void transform(const GraphicsMatrix&) override {}
  void save() override {}
  void restore() override {}
  void begin_transparency_group(float) override {}
  void end_transparency_group() override {}
  void show_text(double, double, const UTFString<UTF8StringTraits>&) override {}
  void set_font_face(const UTFString<UTF8StringTraits>&) override {}
  void set_font_size(float) override {}
  void set_tracking(float) override {}
  void set_dash(const std::vector<float>&, float) override {}
  void fill() override {}
};
