/*
 * Runs two developer commands: one passes its main-loop callback on to the projection information
 * generator, the other tests a filter on the selected item.
 */
#include "GenerateProjectionInfo.h"
#include "Model.h"
#include "ModelTransaction.h"
#include "ThreadRenderedImageItem.h"
#include "VrmDocumentView.h"

void VrmDocumentView::GenerateInfosAction(const std::function<void(double)>& runMainLoopFor) {
  GenerateProjectionInfo::RunGenerateInfos(runMainLoopFor);
}

void VrmDocumentView::TestFilterAction() {
  Objects selected;
  GetSelectedObjects(selected);
  if (selected.size() != 1) return;
  const std::shared_ptr<ThreadRenderedImageItem> item = std::dynamic_pointer_cast<ThreadRenderedImageItem>(selected[0]);
  if (!item) return;
  // If TestFilter throws, Commit is never reached and the transaction ends uncommitted.
  ExceptionSafeModelTransaction transaction(GetModel());
  item->TestFilter();
  transaction.Commit();
}
