#pragma once
// A document as the document window sees it, for the window tests: a model with a
// fixed paper size, page area and imageable origin (A4 with 18-point margins unless
// given) and a display name.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "Coordinates.h"
#include "DocumentController.h"
#include "Model.h"
#include "ShownDocument.h"
#include "UTFString.h"
#include "VrmDocument.h"

namespace WindowTestFixtures {

class ShownModel : public Platform::IShownDocument {
 public:
  explicit ShownModel(std::shared_ptr<Model> model, UTF8String name = UTF8String("Test"),
                      Vector2 paper = Vector2(595, 842), Vector2 pageArea = Vector2(559, 806),
                      Vector2 imageableOrigin = Vector2(18, 18))
      : fModel(std::move(model)),
        fName(std::move(name)),
        fPaper(paper),
        fPageArea(pageArea),
        fOrigin(imageableOrigin) {}
  std::shared_ptr<Model> GetModel() const override { return fModel; }
  Vector2 EffectivePaperSize() const override { return fPaper; }
  Vector2 EffectivePageArea() const override { return fPageArea; }
  Vector2 EffectiveImageableOrigin() const override { return fOrigin; }
  UTF8String DisplayName() const override { return fName; }

 private:
  std::shared_ptr<Model> fModel;
  UTF8String fName;
  Vector2 fPaper, fPageArea, fOrigin;
};

// A new document whose page has the size.
inline std::shared_ptr<Model> NewDocument(Vector2 page) {
  const auto model = VrmDocumentUtils::MakeNewDocument(page);
  EXPECT_TRUE(DocumentController(model).DoDocumentSize(page));
  return model;
}

}  // namespace WindowTestFixtures
