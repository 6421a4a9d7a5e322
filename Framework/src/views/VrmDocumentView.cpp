/*
 * Gives each view of a model a number on construction and frees it on destruction, through one set
 * shared by all views.
 */
#include "VrmDocumentView.h"

#include <algorithm>

#include "Model.h"
#include "ModelTransaction.h"
#include "VrmDocument.h"

VrmDocumentView::InstanceSet VrmDocumentView::gViewInstanceSet;

bool VrmDocumentView::IsZoomStep(double zoom) {
  return std::find(kZoomSteps.begin(), kZoomSteps.end(), zoom) != kZoomSteps.end();
}

VrmDocumentView::VrmDocumentView(std::shared_ptr<Model> model, IPlatformView* platformView, double zoom)
    : VrmViewBase(model, platformView),
      fController(std::make_shared<DocumentController>(model)),
      fZoomSteps(kZoomSteps.begin(), kZoomSteps.end()),
      fZoom(zoom) {
  unsigned n = 0;
  // The set sorts by model, then number, so the first mismatch is the lowest gap: with 0 and 2
  // taken, the loop stops at 2 and n is 1.
  for (auto it = gViewInstanceSet.lower_bound({model, 0}); it != gViewInstanceSet.end() && it->first == model; ++it) {
    if (it->second != n) break;
    ++n;
  }
  fInstanceNumber = n;
  gViewInstanceSet.insert({model, n});
}

VrmDocumentView::~VrmDocumentView() { gViewInstanceSet.erase({GetModel(), fInstanceNumber}); }
