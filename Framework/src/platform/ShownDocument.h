#pragma once
// What a document window shows of its document: the model and the page geometry of
// the print settings, in document points. The document class answers it.
#include <memory>

#include "Coordinates.h"
#include "UTFString.h"

class Model;

namespace Platform {

class IShownDocument {
 public:
  virtual ~IShownDocument() = default;
  virtual std::shared_ptr<Model> GetModel() const = 0;
  virtual Vector2 EffectivePaperSize() const = 0;
  virtual Vector2 EffectivePageArea() const = 0;
  // The printable area's top-left corner, from the sheet's top-left corner.
  virtual Vector2 EffectiveImageableOrigin() const = 0;
  virtual UTF8String DisplayName() const = 0;
};

}  // namespace Platform
