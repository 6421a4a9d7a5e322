// The developer's filter test: a 3 x 3 sharpening kernel, with coefficients asked in a
// dialog, applied in place to the raster layers of an item's current edition.
#include <stdexcept>

#include "DynamicUI.h"
#include "Formatting.h"
#include "Model.h"
#include "ModelObserver.h"
#include "Parsing.h"
#include "ThreadRenderedImageItem.h"
#include "ThreadStuff.h"
#include "TiledImageFilters.h"
#include "TiledMipMappedImage.h"

namespace {

// The outer product of the one-dimensional kernel (-0.16, 1.14, -0.16) with itself.
double gCentre = 1.14 * 1.14;
double gEdge = -0.16 * 1.14;
double gCorner = 0.16 * 0.16;

// How long a cancelled edition may take to stop before the filter gives up.
constexpr unsigned kStopWaitMilliseconds = 60000;

std::shared_ptr<DynamicUI::TextControl> Field(DynamicUI::Dialog& dialog, const char* title, double value) {
  auto control = std::make_shared<DynamicUI::TextControl>(true);
  control->SetTitle(UTF8String(title));
  control->SetText(Formatting::Double(value, 8));
  dialog.AddControl(control);
  return control;
}

void ParseInto(const DynamicUI::TextControl& field, const char* title, double& coefficient) {
  if (!Parsing::Double(field.GetText(), coefficient))
    throw std::runtime_error(std::string("Bad value for coefficient ") + title);
}

// A renderer still drawing into the edition's images would race the filter: it is
// cancelled and awaited first.
void StopRendering(Churn& churn) {
  if (!churn.IsStillRendering()) return;
  churn.CancelRendering();
  for (unsigned waited = 0; churn.IsStillRendering(); waited += 5) {
    if (waited >= kStopWaitMilliseconds) throw std::runtime_error("The item's rendering did not stop");
    sleep_milliseconds(5);
  }
}

}  // namespace

void ThreadRenderedImageItem::TestFilter() {
  const auto dialog = std::make_shared<DynamicUI::Dialog>();
  dialog->SetTitle(UTF8String("Filter coefficients"));
  const auto centre = Field(*dialog, "(0,0)", gCentre);
  const auto edge = Field(*dialog, "(1,0)", gEdge);
  const auto corner = Field(*dialog, "(1,1)", gCorner);
  if (!DynamicUI::RunDialog(dialog)) throw cancel_exception();
  ParseInto(*centre, "(0,0)", gCentre);
  ParseInto(*edge, "(1,0)", gEdge);
  ParseInto(*corner, "(1,1)", gCorner);

  PreDirty();
  const std::shared_ptr<Churn> churn = fChurn;
  if (churn) {
    StopRendering(*churn);
    const double kernel[9] = {gCorner, gEdge, gCorner, gEdge, gCentre, gEdge, gCorner, gEdge, gCorner};
    const TiledImageUtils::Kernel3x3Filter filter(kernel);
    PageItemLayers& layers = churn->GetLayers();
    for (std::size_t i = layers.size(); i-- > 0;) {
      const PageItemLayer& layer = layers[i];
      if (layer.GetName().Units() == "vector" || layer.GetName().Units() == "computed") continue;
      if (!layer.GetRasterPart()) continue;
      const std::shared_ptr<ITiledMipMappedImage> image = layer.GetRasterPart()->GetImage();
      if (!image || image->GetParts() == 0) continue;
      const std::shared_ptr<ITiledImage> full = image->GetMutablePart0();
      TiledImageUtils::ApplyImageFilter(full, full, filter);
      image->MakeChangesVisible();
    }
  }
  if (const std::shared_ptr<Model> model = GetModel())
    if (const auto views = model->GetViewManager()) views->ReleaseAllDrawCachesOfObject(SelfItem());
}
