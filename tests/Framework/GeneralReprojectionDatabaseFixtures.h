#pragma once
// Documents with a reference map and a placed image, and the general reprojection
// databases made of them.
#include <memory>
#include <string>

#include "ArchiveFile.h"
#include "GeneralReprojectionDatabase.h"
#include "MapPageItem.h"
#include "MapRenderingFixtures.h"
#include "ModelFixtures.h"
#include "PlacedImage.h"
#include "PlacedImageFixtures.h"
#include "TiledImageUtils.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"

namespace GeneralReprojectionDatabaseFixtures {

// A new document; Add puts maps and placed images into its enclosing group, in order.
struct Document {
  std::shared_ptr<Model> model = VrmDocumentUtils::MakeNewDocument(Vector2(1275, 1275));
  std::shared_ptr<ModelObject> group = VrmDocumentUtils::GetEnclosingGroupOf(model);

  std::shared_ptr<MapPageItem> AddMap(const std::shared_ptr<ModelObject>& into = nullptr) {
    auto map = MakeObject<MapPageItem>(model, "MapPageItem");
    InTransaction(model, [&] { map->MoveObjectInto(into ? into : group, (into ? into : group)->Children()); });
    return map;
  }
  // A placed image of the grey TIFF at path (pixel (x, y) = x + y), loaded when wait.
  std::shared_ptr<PlacedImage> AddImage(const std::string& path, bool wait = true,
                                        const std::shared_ptr<ModelObject>& into = nullptr) {
    auto image = std::dynamic_pointer_cast<PlacedImage>(ModelObject::CreateObject(model, ClassID("PImage")));
    InTransaction(model, [&] {
      image->MoveObjectInto(into ? into : group, (into ? into : group)->Children());
      if (!path.empty()) image->AddLayer(UTF8String(path.c_str()));
    });
    if (wait && image->Churn()) PlacedImageFixtures::WaitForLoaders(*image->Churn());
    return image;
  }
};

// A valid document of one map over a loaded grey image of width x height.
inline std::shared_ptr<Model> ValidDocument(const std::string& tiff, unsigned width = 12, unsigned height = 6) {
  Document d;
  d.AddMap();
  d.AddImage(PlacedImageFixtures::GrayTIFF(tiff, width, height));
  return d.model;
}

// A database whose document holds only a placed image, written as SaveModel would.
inline void WriteDatabaseWithoutMap(const UTF8String& path, const std::string& tiff) {
  Document d;
  const auto image = d.AddImage(tiff);
  const std::shared_ptr<File::IFileAccess> file = File::Open(path, File::kCreateReadWrite);
  ArchiveFile::Writer archive(file, gGeneralReprojectionDatabaseGUID);
  const auto document = archive.BeginSubFile("document");
  {
    PersistFileOStream os(document, true, 65536);
      VrmDocumentUtils::PersistDocumentToStream(d.model, os, false);
    os.Flush();
  }
  archive.EndSubFile(document);
  const auto pixels = archive.BeginSubFile("pixel_archive");
  TiledImageUtils::WriteImageToPixelArchive(image->GetGeneralReprojectionDatabaseImage(), pixels, false);
  archive.EndSubFile(pixels);
  archive.Finalize();
  image->SetCurrentChurn(nullptr);
}

}  // namespace GeneralReprojectionDatabaseFixtures
