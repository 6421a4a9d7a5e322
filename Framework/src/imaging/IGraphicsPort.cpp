/*
 * Builds the default state and the circle from the port's other virtual operations, so a derived
 * port receives them as ordinary calls.
 */
#include "IGraphicsPort.h"

void IGraphicsPort::setup_default_gstate() {
  set_source_rgba(0, 0, 0, 1);
  set_line_width(1);
  set_font_face(UTFString<UTF8StringTraits>("Helvetica"));
  set_font_size(10);
  set_dash(std::vector<float>(), 0);
}

void IGraphicsPort::circle(double x, double y, double r) {
  // For r = 10, k is about 5.52.
  const double k = kCircleControlFactor * r;
  move_to(x + r, y);
  curve_to(x + r, y + k, x + k, y + r, x, y + r);
  curve_to(x - k, y + r, x - r, y + k, x - r, y);
  curve_to(x - r, y - k, x - k, y - r, x, y - r);
  curve_to(x + k, y - r, x + r, y - k, x + r, y);
}
