#pragma once
// Documents for the tests of document files: registered page items (one that runs a
// test's hook on the writing thread, one holding a rendering edition with an image),
// documents made of them, and the files and folders the tests look at.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Churn.h"
#include "ModelFixtures.h"
#include "TiledImageFixtures.h"

// Class "DocFileTestItem": a TestItem whose writing first calls the hook, if any, on
// the thread that writes.
class HookedItem : public TestItem {
 public:
  void PersistTo(PersistOStream& os) const override {
    if (sWriteHook) sWriteHook();
    TestItem::PersistTo(os);
  }
  static inline std::function<void()> sWriteHook;
};

// Class "DocFileEditionItem": a TestItem with a finished edition of one layer, whose
// image is stored only under the policy "embedImages".
class EditionItem : public TestItem {
 public:
  class Edition : public Churn {
   public:
    Edition() : Churn(nullptr) {}
    explicit Edition(PersistIStream& is) : Churn(is, &Cache()) {}
    void ActivateEdition() override {}
    void DeactivateEdition() override {}
    bool IsStillRendering() override { return false; }
    void CancelRendering() override {}
    void PersistTo(PersistOStream& os) const override { Churn::PersistTo(os); }
    bool LayerImageIsCompletelyRendered(unsigned) const override { return true; }
  };

  void PersistTo(PersistOStream& os) const override {
    TestItem::PersistTo(os);
    fEdition->PersistTo(os);
  }
  void InitializeFrom(PersistIStream& is) override {
    TestItem::InitializeFrom(is);
    fEdition = std::make_shared<Edition>(is);
  }
  // An image of that size with a pattern that compresses, but not to nothing.
  void MakeImage(unsigned width, unsigned height);
  std::shared_ptr<ITiledMipMappedImage> GetImage() const;

  // The tile cache of every edition read or made here.
  static TileCache& Cache();

  std::shared_ptr<Edition> fEdition = std::make_shared<Edition>();
};

// A new document whose enclosing group holds a HookedItem of each value and, when
// imageWidth is not 0, an EditionItem with an image of that size.
std::shared_ptr<Model> MakeTestDocument(const std::vector<int>& values, unsigned imageWidth = 0,
                                        unsigned imageHeight = 0);
// The values of the document's HookedItems, in order.
std::vector<int> ValuesOf(const std::shared_ptr<Model>& model);

// A new empty folder in the scratch temporary folder, removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string Path(const std::string& name) const { return fPath + "/" + name; }
  // The names in the folder, sorted.
  std::vector<std::string> Names() const;

 private:
  std::string fPath;
};

std::vector<uint8_t> FileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
