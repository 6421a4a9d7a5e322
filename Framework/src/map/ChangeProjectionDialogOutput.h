#pragma once
// What the change-projection dialog answers: which parts of the map to keep, and the
// projection chosen. The flags go to MapPageItemChurnDescriptor::Class::SetProjection
// in this order.
#include "UTFString.h"

struct ChangeProjectionDialogOutput {
  bool retainBoundaries = true;
  bool retainDatum = true;
  bool retainInterruptions = true;
  bool retainProjectionCenter = true;
  bool retainParameters = true;
  UTF8String projectionName;
};
