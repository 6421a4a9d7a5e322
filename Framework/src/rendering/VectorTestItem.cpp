/*
 * Turns vector artwork into a page item. SetAIFile parses a file into a new display list and
 * passes it to SetData, which also takes lists made elsewhere. SetData checks its input, then sets
 * the size and installs a churn, whose renderer does the drawing.
 */
#include "VectorTestItem.h"

#include <cmath>
#include <stdexcept>

#include "AIParser.h"
#include "DynamicUI.h"
#include "DisplayList.h"
#include "OptimizingGraphicsPortRecorder.h"

VRM_REGISTER_MODEL_OBJECT_CLASS(VectorTestItem, "VectorTestItem");

double AskRasterizationResolution() {
  auto dialog = std::make_shared<DynamicUI::Dialog>();
  dialog->SetTitle(UTF8String("Rasterization Options"));
  auto resolution = std::make_shared<DynamicUI::TextControl>(true);
  resolution->SetTitle(UTF8String("Resolution (DPI)"));
  resolution->SetText(UTF8String("600"));
  dialog->AddControl(resolution);
  DynamicUI::RunDialog(dialog);
  double value = 0;
  return ScanDouble(resolution->GetText().c_str(), value) ? value : 300;
}

VectorTestItem::VectorTestItem() : BoxedImageItem(Vector2(10, 10), 60, 60) {}

void VectorTestItem::SetAIFile(const UTFString<UTF8StringTraits>& path) {
  Rect2 bounds;
  auto list = std::make_shared<DisplayList>();
  {
    // The inner block releases this function's hold on the recorder and parser before the finished
    // list is handed on.
    auto recorder = std::make_shared<OptimizingGraphicsPortRecorder>(list);
    recorder->setup_default_gstate();
    AIParser parser(path);
    parser.Parse(bounds, recorder);
  }
  SetData(list, bounds, AskRasterizationResolution());
}

void VectorTestItem::SetData(std::shared_ptr<DisplayList> list, Rect2 bounds, double) {
  if (!list) throw std::invalid_argument("VectorTestItem: no display list");
  VectorTestItemChurnDescriptor d;
  if (!ArtworkPixelSize(bounds, d.pixelWidth, d.pixelHeight)) throw std::runtime_error(kArtworkSizeError);
  d.bounds = bounds;
  d.list = std::move(list);
  // Everything that can reject the input stands above this line, so a throw leaves the item as it
  // was.
  PreDirty();
  // The corners may come in either order: (10, 50) and (110, 20) give 100 by 30.
  fWidth = std::fabs(bounds.x1 - bounds.x0);
  fHeight = std::fabs(bounds.y1 - bounds.y0);
  SetCurrentChurn(std::make_shared<VectorTestItemChurn>(d, nullptr));
}

UTF8String VectorTestItem::GetInfoPanelContentFor(const Vector2&, const GraphicsMatrix&) const { return UTF8String(); }

void VectorTestItem::Transform(const GraphicsMatrix& m) {
  PreDirty();
  // Both coordinates are computed from the old origin before the assignment; assigning x first
  // would falsify y.
  fOrigin = Vector2(m.a * fOrigin.x + m.c * fOrigin.y + m.tx, m.b * fOrigin.x + m.d * fOrigin.y + m.ty);
}
