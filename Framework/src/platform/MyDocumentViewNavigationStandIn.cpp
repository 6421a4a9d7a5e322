// Branch-local definitions of the navigation the developer actions need.
#include <algorithm>
#include <cmath>

#include "CenteringClipView.h"
#include "FrameworkUtils.h"
#include "MyDocumentView.h"
#include "VrmDocument.h"

namespace Platform {

void MyDocumentView::FitInWindow() {
  const double s = FrameworkUtils::GetWorkingScreenScaledPixelsPerPoint();
  const Vector2 page = Cpp().documentRoot ? Cpp().documentRoot->GetSize() : Vector2(0, 0);
  const ViewRect clip = fClipView ? fClipView->Bounds() : ViewRect();
  const double z = std::min(clip.width / (page.x * s), clip.height / (page.y * s));
  if (std::isfinite(z) && z > 0) SetZoomFactor(z);
}

}  // namespace Platform
