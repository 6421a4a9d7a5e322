/*
 * Runs the commands that create a map document and fit its page to the content, each working on a
 * file path and returning 0 or 1. Results are checked by loading the saved file again.
 */
#include "DocumentCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ScratchFolderFixture.h"
#include "MapPageItem.h"
#include "ModelFixtures.h"
#include "NewMapFixtures.h"
#include "PendingMessages.h"
#include "Platform.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"

namespace {

namespace fs = std::filesystem;

class MenuCommands : public ScratchFolderUI {
 protected:
  MenuCommands() : ScratchFolderUI("menucommands") {}
  ScopedEmptyDefaultDatabases fNoDatabases;
};

TEST_F(MenuCommands, NewMapThenSizeToContent) {
  const UTF8String doc((fFolder / "map.vrm3").string());
  ASSERT_EQ(DocumentCommands::NewMap(doc, UTF8String("sinusoidal"), &Platform::RunMainLoopFor), 0) << TakePosted().size();
  ASSERT_EQ(DocumentCommands::SizeToContent(doc, DocumentCommands::kDefaultContentMargin, &Platform::RunMainLoopFor), 0);
  const auto model = VrmDocumentUtils::ReconstituteDocumentFromFile(doc);
  ASSERT_TRUE(model);
  const auto children = ChildrenOf(VrmDocumentUtils::GetEnclosingGroupOf(model));
  ASSERT_EQ(children.size(), 1u);
  const auto map = std::dynamic_pointer_cast<MapPageItem>(children[0]);
  ASSERT_TRUE(map);
  const Rect2 r = map->GetDrawRect();
  // The default margin puts the map's corner at 36, and the same 36 on the far sides makes the
  // page 72 larger than the map.
  EXPECT_EQ(r.x0, 36);
  EXPECT_EQ(r.y0, 36);
  const Vector2 page = QueryInterface<IVrmDocument>(model->GetRootObject())->GetSize();
  EXPECT_NEAR(page.x, r.x1 - r.x0 + 72, 1e-9);
  EXPECT_NEAR(page.y, r.y1 - r.y0 + 72, 1e-9);
}

TEST_F(MenuCommands, FailuresLeaveTheFileAlone) {
  const fs::path doc = fFolder / "none.vrm3";
  EXPECT_EQ(DocumentCommands::NewMap(UTF8String(doc.string()), UTF8String("no such projection"), &Platform::RunMainLoopFor),
            1);
  // The projection is rejected before a document is written.
  EXPECT_FALSE(fs::exists(doc));
  EXPECT_EQ(TakePosted().size(), 1u);
  // The failed NewMap left no document, so this command has nothing to load; it must report that
  // and not create the file.
  EXPECT_EQ(DocumentCommands::SizeToContent(UTF8String(doc.string()), 36, &Platform::RunMainLoopFor), 1);
  EXPECT_FALSE(fs::exists(doc));
  EXPECT_EQ(TakePosted().size(), 1u);
}

}  // namespace
