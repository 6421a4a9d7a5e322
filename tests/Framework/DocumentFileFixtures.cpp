/*
 * Builds small documents in memory, reads their values back, and handles the scratch folders and
 * raw bytes that go with them. The two item classes are registered under names, and
 * MakeTestDocument creates its items through those names, so the strings in both places must
 * agree. All edition images share one tile cache.
 */
#include "DocumentFileFixtures.h"

#include <dirent.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "SpecialFolders.h"
#include "TiledImageUtils.h"
#include "VrmDocument.h"

namespace {
VRM_REGISTER_MODEL_OBJECT_CLASS(HookedItem, "DocFileTestItem");
VRM_REGISTER_MODEL_OBJECT_CLASS(EditionItem, "DocFileEditionItem");
}  // namespace

TileCache& EditionItem::Cache() {
  static TileCache* cache = new TileCache(64u << 20);  // lives to the process's end, with the images
  return *cache;
}

void EditionItem::MakeImage(unsigned width, unsigned height) {
  const auto image = TiledMipMappedImageFactory(1, 4, width, height, &Cache());
  std::vector<uint8_t> row(std::size_t(width) * 4);
  uint32_t x = 2463534242u;
  for (unsigned y = 0; y < height; ++y) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      // A xorshift step: the state must never be 0, or it would stay 0. Each call starts from the
      // same seed, so equal sizes give equal pixels.
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      // A ramp over 64 pixels plus noise of 0 to 7, at most 63 + 7 = 70, so the byte never
      // overflows.
      row[i] = static_cast<uint8_t>(i / 4 % 64 + (x & 7));
    }
    TiledImageUtils::PutRect(image->GetMutablePart0(), 0, y, width, 1, row.data(), int32_t(row.size()));
  }
  image->MakeChangesVisible();
  PageItemLayer layer{UTF8String("raster")};
  layer.SetRasterPart(std::make_shared<PageItemLayerRasterPart>(image));
  fEdition = std::make_shared<Edition>();
  fEdition->GetLayers().push_back(layer);
}

std::shared_ptr<ITiledMipMappedImage> EditionItem::GetImage() const {
  return fEdition->GetLayers().size() > 0 ? fEdition->GetLayers()[0].GetImage() : nullptr;
}

std::shared_ptr<Model> MakeTestDocument(const std::vector<int>& values, unsigned imageWidth, unsigned imageHeight) {
  const auto model = VrmDocumentUtils::MakeNewDocument(Vector2());
  const auto group = VrmDocumentUtils::GetEnclosingGroupOf(model);
  InTransaction(model, [&] {
    for (int value : values) {
      const auto item = ModelObject::CreateObject(model, ClassID("DocFileTestItem"));
      std::static_pointer_cast<HookedItem>(item)->fValue = value;
      item->MoveObjectInto(group, ModelObject::kAppend);
    }
    // With a width of 0 the height is ignored and no edition item is made.
    if (imageWidth > 0) {
      const auto item = std::static_pointer_cast<EditionItem>(ModelObject::CreateObject(model, ClassID("DocFileEditionItem")));
      item->MakeImage(imageWidth, imageHeight);
      item->MoveObjectInto(group, ModelObject::kAppend);
    }
  });
  // Cleared after the transaction, so that the test starts without an undo step for the building
  // of the document.
  model->GetTransactionManager()->ClearUndoRedoHistory();
  return model;
}

std::vector<int> ValuesOf(const std::shared_ptr<Model>& model) {
  std::vector<int> values;
  const auto group = VrmDocumentUtils::GetEnclosingGroupOf(model);
  // A document without an enclosing group gives an empty list, and children of other classes, such
  // as the edition item, are skipped.
  for (unsigned i = 0; group && i < group->Children(); ++i)
    if (const auto item = std::dynamic_pointer_cast<HookedItem>(group->GetChild(i))) values.push_back(item->fValue);
  return values;
}

ScratchFolder::ScratchFolder() {
  std::string name = File::GetSpecialFolder(File::kTemporaryFolder).Units() + "/documents.XXXXXX";
  if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
  fPath = name;
}

ScratchFolder::~ScratchFolder() {
  // With an error code, a file system failure in the clean-up doesn't throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(fPath, ec);
}

std::vector<std::string> ScratchFolder::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(fPath)) names.push_back(entry.path().filename().string());
  // The directory iterator has no specified order.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  // A file that can't be opened gives an empty vector, just as an empty file does.
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
