/*
 * Passes a drawing call on to the registered ports, one after another, with the same arguments.
 * The class keeps no drawing state, so a port that reads what another one tracks sees it before or
 * after the current call depending on which was registered first. With no port registered a call
 * does nothing. An exception from one port ends the loop, and the ports after it miss that call.
 * The stored pointers must stay valid as long as calls arrive.
 */
#include "CompositeGraphicsPort.h"

void CompositeGraphicsPort::set_source_rgba(float red, float green, float blue, float alpha) {
  for (IGraphicsPort* p : fImpls) p->set_source_rgba(red, green, blue, alpha);
}
void CompositeGraphicsPort::set_line_width(float width) {
  for (IGraphicsPort* p : fImpls) p->set_line_width(width);
}
void CompositeGraphicsPort::move_to(double x, double y) {
  for (IGraphicsPort* p : fImpls) p->move_to(x, y);
}
void CompositeGraphicsPort::line_to(double x, double y) {
  for (IGraphicsPort* p : fImpls) p->line_to(x, y);
}
void CompositeGraphicsPort::curve_to(double x1, double y1, double x2, double y2, double x3, double y3) {
  for (IGraphicsPort* p : fImpls) p->curve_to(x1, y1, x2, y2, x3, y3);
}
void CompositeGraphicsPort::stroke() {
  for (IGraphicsPort* p : fImpls) p->stroke();
}
void CompositeGraphicsPort::transform(const GraphicsMatrix& m) {
  for (IGraphicsPort* p : fImpls) p->transform(m);
}
// Each port nests its own saves, so pairs of save and restore reach all of them in step. A port
// added between the two would get the restore alone.
void CompositeGraphicsPort::save() {
  for (IGraphicsPort* p : fImpls) p->save();
}
void CompositeGraphicsPort::restore() {
  for (IGraphicsPort* p : fImpls) p->restore();
}
void CompositeGraphicsPort::begin_transparency_group(float alpha) {
  for (IGraphicsPort* p : fImpls) p->begin_transparency_group(alpha);
}
void CompositeGraphicsPort::end_transparency_group() {
  for (IGraphicsPort* p : fImpls) p->end_transparency_group();
}
void CompositeGraphicsPort::show_text(double x, double y, const UTFString<UTF8StringTraits>& text) {
  for (IGraphicsPort* p : fImpls) p->show_text(x, y, text);
}
void CompositeGraphicsPort::set_font_face(const UTFString<UTF8StringTraits>& name) {
  for (IGraphicsPort* p : fImpls) p->set_font_face(name);
}
void CompositeGraphicsPort::set_font_size(float size) {
  for (IGraphicsPort* p : fImpls) p->set_font_size(size);
}
void CompositeGraphicsPort::set_tracking(float tracking) {
  for (IGraphicsPort* p : fImpls) p->set_tracking(tracking);
}
void CompositeGraphicsPort::set_dash(const std::vector<float>& dashes_points, float offset_points) {
  for (IGraphicsPort* p : fImpls) p->set_dash(dashes_points, offset_points);
}
void CompositeGraphicsPort::fill() {
  for (IGraphicsPort* p : fImpls) p->fill();
}
