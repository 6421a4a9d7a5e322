#pragma once
// Previous-version documents become documents of this version: one map page item per
// old map that converts, placed front to back in reverse file order, on a page fitted
// to the maps.
#include <memory>

#include "Model.h"
#include "UTFString.h"

namespace Varmolt2 {
// Whether the file's content is that of a previous-version document: long enough for
// one map, a map count of 1 to 100 with the current map below it, record version 2 at
// the first map, and not this version's document identifier.
bool LooksLikeDocument(const UTFString<UTF8StringTraits>& path);
}  // namespace Varmolt2

namespace VrmDocumentUtils {
// Reads the previous-version document at path into a new model with no undo step. A
// file that cannot be opened or read, or whose maps all fail, throws; maps and
// databases that are skipped are posted. The old file is only read.
std::shared_ptr<Model> ConvertVarmolt2File(const UTFString<UTF8StringTraits>& path);
}  // namespace VrmDocumentUtils
