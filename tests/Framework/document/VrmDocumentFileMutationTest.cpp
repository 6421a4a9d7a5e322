// Damaged documents, from a fixed seed: saved files cut at their block boundaries and
// with bytes flipped in the header, the block lengths and the packed data. Each read
// ends in a document, or in one posted error and no document; the file is never changed.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "DBSegmentPageItem.h"
#include "DocumentFileFixtures.h"
#include "HeadlessUI.h"
#include "PendingMessages.h"
#include "Platform.h"
#include "Preferences.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"

namespace {

struct Saved {
  const char* what;
  std::vector<uint8_t> bytes;
  std::size_t bodyAt;                   // where the container (or the body) starts
  std::vector<std::size_t> lengthsAt;  // the raw and packed length values of the blocks
  std::vector<std::size_t> blocksAt;   // where each block's packed bytes start
  std::vector<std::size_t> boundaries;
};

Saved Save(const char* what, const std::shared_ptr<Model>& model, bool compressed, bool fast,
           const ScratchFolder& folder) {
  const auto prefs = Preferences::Default();
  prefs->Set<bool>("saveCompressed2", compressed);
  prefs->Set<bool>("saveCompressedFast", fast);
  const std::string path = folder.Path("source.vrm3");
  EXPECT_TRUE(VrmDocumentUtils::PersistDocumentToFile(model, UTF8String(path)));
  prefs->Set<bool>("saveCompressed2", true);
  prefs->Set<bool>("saveCompressedFast", true);
  Saved saved{what, FileBytes(path), 0, {}, {}, {}};
  // The banner's byte count is at 36, its text at 44; the flag follows it.
  uint64_t bannerBytes = 0;
  std::memcpy(&bannerBytes, saved.bytes.data() + 36, 8);
  saved.bodyAt = 44 + bannerBytes + 3;
  saved.boundaries.push_back(saved.bodyAt);
  if (!compressed) return saved;
  std::size_t at = saved.bodyAt + 11;
  saved.boundaries.push_back(at);
  for (;;) {
    uint32_t raw = 0, packed = 0;
    std::memcpy(&raw, saved.bytes.data() + at + 2, 4);
    saved.lengthsAt.push_back(at + 2);
    at += 6;
    saved.boundaries.push_back(at);
    if (raw == 0) break;
    std::memcpy(&packed, saved.bytes.data() + at + 2, 4);
    saved.lengthsAt.push_back(at + 2);
    at += 6;
    saved.boundaries.push_back(at);
    saved.blocksAt.push_back(at);
    saved.boundaries.push_back(at + packed / 2);
    at += packed;
    saved.boundaries.push_back(at);
  }
  EXPECT_EQ(at, saved.bytes.size()) << what;
  return saved;
}

struct Case {
  std::string what;
  std::vector<uint8_t> bytes;
};

std::vector<Case> Mutations(const Saved& saved, std::mt19937& random) {
  std::vector<Case> cases;
  const auto pick = [&](std::size_t from, std::size_t to) {
    return std::uniform_int_distribution<std::size_t>(from, to - 1)(random);
  };
  const auto flip = [&](const char* kind, std::size_t at) {
    Case c{std::string(saved.what) + ": " + kind + " byte " + std::to_string(at) + " flipped", saved.bytes};
    c.bytes[at] ^= static_cast<uint8_t>(1u << pick(0, 8));
    cases.push_back(std::move(c));
  };
  for (std::size_t cut : saved.boundaries) {
    if (cut >= saved.bytes.size()) continue;
    cases.push_back({std::string(saved.what) + ": cut at " + std::to_string(cut),
                     std::vector<uint8_t>(saved.bytes.begin(), saved.bytes.begin() + cut)});
  }
  for (int i = 0; i < 12; ++i) flip("header", pick(0, saved.bodyAt + 11));
  for (std::size_t at : saved.lengthsAt) flip("length", at + pick(0, 4));
  for (std::size_t at : saved.blocksAt)
    for (int i = 0; i < 4; ++i) flip("packed", pick(at, std::min(saved.bytes.size(), at + 4096)));
  // Without a container the body's own readers meet the damage.
  if (saved.blocksAt.empty()) {
    for (int i = 0; i < 60; ++i) flip("body", pick(saved.bodyAt, saved.bytes.size()));
    for (int i = 0; i < 20; ++i) {
      const std::size_t cut = pick(saved.bodyAt, saved.bytes.size());
      cases.push_back({std::string(saved.what) + ": cut at " + std::to_string(cut),
                       std::vector<uint8_t>(saved.bytes.begin(), saved.bytes.begin() + cut)});
    }
  }
  return cases;
}

// A document holding the two database-editing items: a segment and a polygon.
std::shared_ptr<Model> MakeEditingDocument() {
  const auto model = MakeTestDocument({8}, 0, 0);
  ExceptionSafeModelTransaction transaction(model);
  const auto group = VrmDocumentUtils::GetEnclosingGroupOf(model);
  std::vector<DBSegment> points;
  for (int i = 0; i < 6; ++i) points.push_back(DBSegment{CompactSphere(Spherical(0.1 * i, 0.2 * i, 0)), i, -i});
  ImportSegmentIntoModel(model, StyleHierarchy::Path("Coverage/Ocean/Coast"), points);
  const auto poly = std::dynamic_pointer_cast<ColoredPoly>(ModelObject::CreateObject(model, ClassID("CPoly")));
  poly->MoveObjectInto(group, ModelObject::kAppend);
  poly->SetColor(0x336699);
  for (int i = 0; i < 4; ++i) poly->AddPoint(Vector2(10 * i, 5 * (i % 2)));
  transaction.Commit();
  model->GetTransactionManager()->ClearUndoRedoHistory();
  return model;
}

}  // namespace

TEST(DocumentFileMutation, EveryCaseEndsInADocumentOrOneError) {
  Platform::ResetHeadlessUI();
  TakePosted();
  ScratchFolder folder;
  // Two blocks of LZJB, one of zlib, and a plain body holding an image.
  const Saved documents[] = {
      Save("LZJB", MakeTestDocument({1, 2, 3}, 600, 500), true, true, folder),
      Save("zlib", MakeTestDocument({4, 5}, 30, 20), true, false, folder),
      Save("plain", MakeTestDocument({6, 7}, 24, 16), false, true, folder),
      Save("editing items", MakeEditingDocument(), false, true, folder),
  };
  EXPECT_EQ(documents[0].blocksAt.size(), 2u);
  std::mt19937 random(20240607u);
  const std::string path = folder.Path("damaged.vrm3");
  std::size_t read = 0, refused = 0;
  for (const Saved& saved : documents) {
    for (const Case& c : Mutations(saved, random)) {
      WriteFileBytes(path, c.bytes);
      const auto model = VrmDocumentUtils::ReconstituteDocumentFromFile(UTF8String(path));
      const std::vector<std::string> posted = TakePosted();
      if (model) {
        ++read;
        EXPECT_EQ(posted, std::vector<std::string>()) << c.what;
        EXPECT_FALSE(model->GetTransactionManager()->CanUndo()) << c.what;
      } else {
        ++refused;
        EXPECT_EQ(posted.size(), 1u) << c.what;
      }
      EXPECT_EQ(FileBytes(path), c.bytes) << c.what;
      EXPECT_TRUE(Platform::TakeShownAlerts().empty()) << c.what;  // no assertion on the way
    }
  }
  EXPECT_GT(read, 0u);
  EXPECT_GT(refused, 0u);
  Platform::RunMainLoopFor(0);
}
