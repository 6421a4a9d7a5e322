/*
 * Turns an AI file into a page item backed by a display list. SetAIFile records the parsed file
 * into a DisplayList, and SetData packs that list with its bounds and pixel size into a churn,
 * which becomes the current one. The artwork sits in the churn, while origin, width and height sit
 * on the item, so saving, loading, snapshot and restore carry both parts together.
 */
#include "VectorTestItem.h"

#include <cmath>
#include <stdexcept>

#include "AIParser.h"
#include "CoreUI/DynamicUI.h"
#include "DisplayList.h"
#include "OptimizingGraphicsPortRecorder.h"

VRM_REGISTER_MODEL_OBJECT_CLASS(VectorTestItem, "VectorTestItem");

bool VectorTestItemSnapshot::IsSameAs(const std::shared_ptr<IModelObjectContentSnapshot>&) const { return false; }

double AskRasterizationResolution() {
  auto dialog = std::make_shared<DynamicUI::Dialog>();
  dialog->SetTitle(UTF8String("Rasterization Options"));
  auto resolution = std::make_shared<DynamicUI::TextControl>(true);
  resolution->SetTitle(UTF8String("Resolution (DPI)"));
  resolution->SetText(UTF8String("600"));
  dialog->AddControl(resolution);
  DynamicUI::RunDialog(dialog);
  double value = 0;
  // Text that ScanDouble rejects gives 300, not the 600 the field starts with.
  return ScanDouble(resolution->GetText().c_str(), value) ? value : 300;
}

VectorTestItem::VectorTestItem() = default;

void VectorTestItem::SetAIFile(const UTFString<UTF8StringTraits>& path) {
  Rect2 bounds;
  auto list = std::make_shared<DisplayList>();
  {
    // Recorder and parser are local to this inner scope, so both are released before SetData takes
    // the list.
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
  // The checks that throw come before PreDirty and the assignments, so a missing list or a refused
  // size leaves the item as it was.
  if (!ArtworkPixelSize(bounds, d.pixelWidth, d.pixelHeight)) throw std::runtime_error(kArtworkSizeError);
  d.bounds = bounds;
  d.list = std::move(list);
  PreDirty();
  // Bounds may run in either direction: x0 = 110 and x1 = 10 still give a width of 100.
  fWidth = std::fabs(bounds.x1 - bounds.x0);
  fHeight = std::fabs(bounds.y1 - bounds.y0);
  SetCurrentChurn(std::make_shared<VectorTestItemChurn>(d, nullptr));
}

std::shared_ptr<VectorTestItemChurn> VectorTestItem::Churn() const {
  // Null when there is no churn or it has another type; PersistTo then writes a 0 flag and no
  // churn data.
  return std::dynamic_pointer_cast<VectorTestItemChurn>(GetCurrentChurn());
}

void VectorTestItem::PersistTo(PersistOStream& os) const {
  const std::shared_ptr<VectorTestItemChurn> churn = Churn();
  os << PersistObjectVersion(kPersistVersion3) << fOrigin << fWidth << fHeight << char(churn ? 1 : 0);
  if (churn) churn->PersistTo(os);
}

void VectorTestItem::InitializeFrom(PersistIStream& is) {
  // Reads in the order PersistTo writes. The values go to locals first, so an exception while
  // reading leaves the item's fields and churn untouched.
  ReadAndCheckVersion(is);
  Vector2 origin;
  double width = 0, height = 0;
  char hasEdition = 0;
  is >> origin >> width >> height >> hasEdition;
  std::shared_ptr<VectorTestItemChurn> churn;
  if (hasEdition) churn = std::make_shared<VectorTestItemChurn>(is);
  fOrigin = origin;
  fWidth = width;
  fHeight = height;
  SetCurrentChurn(churn);
}

std::shared_ptr<IModelObjectContentSnapshot> VectorTestItem::GetContentSnapshot() const {
  auto snapshot = std::make_shared<VectorTestItemSnapshot>();
  snapshot->fChurn = Churn();
  snapshot->fOrigin = fOrigin;
  snapshot->fWidth = fWidth;
  snapshot->fHeight = fHeight;
  return snapshot;
}

void VectorTestItem::RestoreContentSnapshot(std::shared_ptr<IModelObjectContentSnapshot> snapshot) {
  const auto s = std::dynamic_pointer_cast<VectorTestItemSnapshot>(snapshot);
  // A null snapshot fails the cast too, and the throw comes before any field changes.
  if (!s) throw std::logic_error("VectorTestItem: not a snapshot of a vector test item");
  fOrigin = s->fOrigin;
  fWidth = s->fWidth;
  fHeight = s->fHeight;
  SetCurrentChurn(s->fChurn);
}

UTF8String VectorTestItem::GetInfoPanelContentFor(const Vector2&, const GraphicsMatrix&) const { return UTF8String(); }

Rect2 VectorTestItem::GetDrawRect() const {
  return Rect2(fOrigin, Vector2(fOrigin.x + fWidth, fOrigin.y + fHeight));
}

Rect2 VectorTestItem::GetSelectionRect() const { return GetDrawRect(); }

void VectorTestItem::Translate(Vector2 delta) {
  PreDirty();
  fOrigin = Vector2(fOrigin.x + delta.x, fOrigin.y + delta.y);
}

void VectorTestItem::Transform(const GraphicsMatrix& m) {
  PreDirty();
  // Both coordinates are computed from the old origin before it is replaced. With a = d = 2, b = c
  // = 0, tx = 5 and ty = 0, (10, 20) becomes (25, 40).
  fOrigin = Vector2(m.a * fOrigin.x + m.c * fOrigin.y + m.tx, m.b * fOrigin.x + m.d * fOrigin.y + m.ty);
}
