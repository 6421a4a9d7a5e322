/*
 * Exercises how an edition takes its number from its predecessor, how it adopts the parts of a
 * result layer, and what of it survives being written and read back. A small subclass lets a test
 * set the completeness of each layer. That completeness and the stream's embedImages policy
 * together decide whether a layer's parts are stored. The round trips run through memory buffers,
 * where the output stream goes out of scope before an input stream opens the same buffer.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Churn.h"
#include "MessageOf.h"
#include "TiledImageFixtures.h"

namespace {

// An edition with named layers whose completeness the test sets.
class TestChurn : public Churn {
 public:
  TestChurn(const std::shared_ptr<Churn>& previous, std::vector<const char*> names) : Churn(previous) {
    for (const char* name : names) fLayers.push_back(PageItemLayer(UTF8String(name)));
    fComplete.assign(names.size(), true);
  }
  // Leaves fComplete empty, so asking an edition read from a stream about a layer's completeness
  // throws from at() until a test fills the vector.
  TestChurn(PersistIStream& is, TileCache* cache) : Churn(is, cache) {}

  void ActivateEdition() override {}
  void DeactivateEdition() override {}
  bool IsStillRendering() override { return false; }
  void CancelRendering() override {}
  void PersistTo(PersistOStream& os) const override { Churn::PersistTo(os); }
  bool LayerImageIsCompletelyRendered(unsigned index) const override { return fComplete.at(index); }

  std::vector<bool> fComplete;
};

// Each call makes new parts, so layers from two calls never share one, and a pointer comparison
// tells adopted parts from others.
PageItemLayer LayerWithParts(const char* name, TiledImageFixtures::Store& store) {
  PageItemLayer layer{UTF8String(name)};
  layer.SetRasterPart(std::make_shared<PageItemLayerRasterPart>(TiledMipMappedImageFactory(1, 2, 8, 8, &store.cache)));
  layer.SetVectorPart(std::make_shared<PageItemLayerVectorPart>(
      std::make_shared<AnchoredDisplayList>(std::make_shared<DisplayList>(), Vector2(0, 0), Vector2(8, 8))));
  return layer;
}

}  // namespace

TEST(Churn, EditionNumbersAndFlags) {
  std::shared_ptr<Churn> edition = std::make_shared<TestChurn>(nullptr, std::vector<const char*>{});
  EXPECT_EQ(edition->GetEditionNumber(), 0u);
  for (int i = 0; i < 7; ++i) edition = std::make_shared<TestChurn>(edition, std::vector<const char*>{});
  ASSERT_EQ(edition->GetEditionNumber(), 7u);
  // Set on edition 7 so that the checks on edition 8 show that the number is carried on from the
  // predecessor, while the cancelled state is not.
  edition->SetCancelledOrErrored();
  const auto next = std::make_shared<TestChurn>(edition, std::vector<const char*>{"layer"});
  EXPECT_EQ(next->GetEditionNumber(), 8u);
  EXPECT_FALSE(next->CancelledOrErrored());
  EXPECT_FALSE(next->GetLayerImagesHaveChangedFlag());
  EXPECT_EQ(next->GetLayers().size(), 1u);
}

TEST(Churn, AdoptResultLayer) {
  TiledImageFixtures::Store store;
  TestChurn edition(nullptr, {"computed", "vector"});
  const PageItemLayer result = LayerWithParts("vector", store);
  EXPECT_TRUE(edition.AdoptResultLayer(1, result));
  EXPECT_EQ(edition.GetLayers()[1].GetRasterPart(), result.GetRasterPart());  // shared, not copied
  EXPECT_EQ(edition.GetLayers()[1].GetVectorPart(), result.GetVectorPart());
  // The return value tells whether a part pointer changed, so adopting the same result twice gives
  // true, then false. Neither call raises the changed flag.
  EXPECT_FALSE(edition.AdoptResultLayer(1, result));  // the very same parts
  EXPECT_FALSE(edition.GetLayerImagesHaveChangedFlag());

  PageItemLayer newer = result;
  // The copy still shares the vector part, so a difference in the raster part alone is enough for
  // the adoption to count as a change.
  newer.SetRasterPart(std::make_shared<PageItemLayerRasterPart>(nullptr));
  EXPECT_TRUE(edition.AdoptResultLayer(1, newer));
  EXPECT_EQ(edition.GetLayers()[1].GetRasterPart(), newer.GetRasterPart());
  EXPECT_EQ(edition.GetLayers()[1].GetVectorPart(), result.GetVectorPart());
  EXPECT_THROW(edition.AdoptResultLayer(2, result), std::out_of_range);
}

TEST(Churn, EmbedImagesPolicy) {
  TiledImageFixtures::Store store;
  TestChurn edition(nullptr, {"top", "bottom"});
  edition.AdoptResultLayer(0, LayerWithParts("top", store));
  edition.AdoptResultLayer(1, LayerWithParts("bottom", store));
  // The second layer is incomplete, so its parts are dropped on writing even in the row whose
  // policy is "true".
  edition.fComplete = {true, false};
  edition.SetCancelledOrErrored();
  edition.SetLayerImagesHaveChangedFlag(true);

  struct Row {
    const char* policy;  // null: not set
    // Only the exact lower-case "true" keeps the parts; other spellings behave like a policy that
    // was not set.
    bool topKeepsParts;
  } rows[] = {{nullptr, false}, {"true", true}, {"TRUE", false}, {"yes", false}, {"", false}};
  for (const Row& row : rows) {
    PersistMemIOBuffer buffer;
    {
      PersistMemOStream os(buffer);
      if (row.policy) os.SetPolicy("embedImages", row.policy);
      edition.PersistTo(os);
    }
    PersistMemIStream is(buffer);
    TestChurn back(is, &store.cache);
    const std::string what = row.policy ? row.policy : "(none)";
    EXPECT_TRUE(is.AtEnd()) << what;
    EXPECT_EQ(back.GetEditionNumber(), 0u) << what;
    EXPECT_TRUE(back.CancelledOrErrored()) << what;
    // The flag was true when the edition was written, so false here shows that it is not restored,
    // unlike the cancelled state.
    EXPECT_FALSE(back.GetLayerImagesHaveChangedFlag()) << what;
    ASSERT_EQ(back.GetLayers().size(), 2u) << what;
    EXPECT_EQ(back.GetLayers()[0].GetName(), UTF8String("top")) << what;
    EXPECT_EQ(back.GetLayers()[1].GetName(), UTF8String("bottom")) << what;
    EXPECT_EQ(static_cast<bool>(back.GetLayers()[0].GetImage()), row.topKeepsParts) << what;
    EXPECT_EQ(static_cast<bool>(back.GetLayers()[0].GetDisplayList()), row.topKeepsParts) << what;
    EXPECT_FALSE(back.GetLayers()[1].GetRasterPart()) << what;
    EXPECT_FALSE(back.GetLayers()[1].GetVectorPart()) << what;
    // Writing changes nothing of the edition.
    EXPECT_TRUE(edition.GetLayers()[1].GetImage()) << what;
  }
}

TEST(Churn, RefusedVersion) {
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream os(buffer);
    // The message prints the version one byte at a time from the top, so 0x03000002 appears as
    // 3.0.0.2.
    os << PersistObjectVersion(0x03000002) << uint64_t(1) << false;
    PageItemLayers().PersistTo(os);
  }
  PersistMemIStream is(buffer);
  EXPECT_EQ(MessageOf([&] { TestChurn back(is, nullptr); }),
            "Found unexpected object version 3.0.0.2.  You may need a newer version of Varmolt to read this data.");
}
