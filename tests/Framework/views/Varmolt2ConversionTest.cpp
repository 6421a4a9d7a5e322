// Previous-version documents converted into new documents: which maps are placed,
// what is posted, how old database names are found, and damaged files.
#include "Varmolt2Conversion.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "HeadlessFixture.h"
#include "DocumentFileFixtures.h"
#include "DocumentFileHandler.h"
#include "File.h"
#include "MapPageItem.h"
#include "MapPageItemChurnDescriptor.h"
#include "MapRenderingFixtures.h"
#include "ModelTransaction.h"
#include "PendingMessages.h"
#include "ProjectionParameters.h"
#include "ScopedEnv.h"
#include "SpecialFolders.h"
#include "Varmolt2Document.h"
#include "Varmolt2Writer.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"
#include "VrmPageItem.h"

namespace {

using Varmolt2Writer::OldMap;

// Tests that compare against this text damage exactly one map, and the wording keeps the plural
// even for a count of 1.
constexpr const char* kCountMessage = "1 maps in the Varmolt 2 document could not be converted.";

OldMap WithProjection(unsigned number) {
  OldMap m;
  m.projection = number;
  return m;
}

// Each Convert replaces fModel, so Maps and TearDown look only at the document of the last
// conversion that returned.
class Varmolt2Conversion : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    // Messages left over from before the test are dropped here, because the tests compare the
    // exact number and order of what was posted.
    TakePosted();
  }
  void TearDown() override {
    // Maps that are still rendering are waited for while the fixture is intact. Only those of the
    // last converted document are reached, since Maps reads fModel.
    for (const auto& map : Maps())
      if (map->Churn()) WaitUntilRendered(*map->Churn());
    TakePosted();
    HeadlessUI::TearDown();
  }

  // The temporary stream is destroyed at the end of its statement, so the file is flushed and
  // closed before anyone opens the returned path. Writing under the same name again truncates the
  // earlier file.
  std::string Write(const std::string& bytes, const char* name = "old document") {
    const std::string path = fFolder.Path(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // The assignment happens only when the conversion returns. After a throw fModel still holds the
  // previous document, or null if there was none.
  std::shared_ptr<Model> Convert(const std::vector<OldMap>& maps) {
    fModel = VrmDocumentUtils::ConvertVarmolt2File(UTF8String(Write(Varmolt2Writer::Document(maps))));
    return fModel;
  }
  // The maps of the enclosing group, front-most first.
  std::vector<std::shared_ptr<MapPageItem>> Maps() const {
    std::vector<std::shared_ptr<MapPageItem>> maps;
    // Before any successful conversion the list is empty. TearDown depends on this in tests where
    // every conversion throws.
    if (!fModel) return maps;
    const auto group = VrmDocumentUtils::GetEnclosingGroupOf(fModel);
    // Children of another type are skipped, so an index into the result counts maps and not
    // children of the group.
    for (unsigned i = 0; i < group->Children(); ++i)
      if (const auto map = std::dynamic_pointer_cast<MapPageItem>(group->GetChild(i))) maps.push_back(map);
    return maps;
  }
  std::string NameOf(const std::shared_ptr<MapPageItem>& map) const {
    UTF8String name;
    map->GetChurnDescriptorPtr()->GetProjectionName(name);
    return name.Units();
  }
  // The text of converting the document, which must fail.
  std::string FailureOf(const std::vector<OldMap>& maps) {
    // A conversion that succeeds is recorded as a failure and gives an empty string, so the
    // caller's comparison of the text runs without crashing. An exception not derived from
    // std::exception would pass through.
    try {
      Convert(maps);
    } catch (const std::exception& e) {
      return e.what();
    }
    ADD_FAILURE() << "converted";
    return "";
  }

  // Declared before fModel and so destroyed after it: the document is released while its folder
  // still exists.
  ScratchFolder fFolder;
  std::shared_ptr<Model> fModel;
};

}  // namespace

TEST_F(Varmolt2Conversion, MapsThatFailAreSkippedAndCounted) {
  // The failing map sits in the middle: 6 and 19 must both survive, which shows that the loop goes
  // on after a failure. File order 6, 889, 19 becomes maps[0] from 19 and maps[1] from 6.
  Convert({WithProjection(6), WithProjection(889), WithProjection(19)});
  const auto maps = Maps();
  ASSERT_EQ(maps.size(), 2u);
  // Reverse file order: the last old map is front-most.
  EXPECT_EQ(NameOf(maps[0]), "Mollweide");
  // The literal is split because a hex escape takes in every hex digit that follows, and the final
  // e would be read as part of it. C3 A9 is the UTF-8 form of the accented letter.
  EXPECT_EQ(NameOf(maps[1]), "plate carr\xC3\xA9" "e");
  const std::vector<std::string> posted = TakePosted();
  // The failing map posts its own error first and the count follows once at the end, so one bad
  // map makes two messages.
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_NE(posted[0].find("Eureka"), std::string::npos) << posted[0];
  EXPECT_EQ(posted[1], kCountMessage);
}

TEST_F(Varmolt2Conversion, OnlyTheLastMapsFailureLeavesTheFunction) {
  // A single failing map is also the last one: its error reaches the caller as an exception and
  // nothing is posted. Further down, 877 comes before a good 13, so the same kind of failure is
  // posted and counted while the document is still made.
  const std::string error = FailureOf({WithProjection(889)});
  EXPECT_NE(error.find("Eureka"), std::string::npos) << error;
  EXPECT_TRUE(TakePosted().empty());

  Convert({WithProjection(877), WithProjection(13)});
  ASSERT_EQ(Maps().size(), 1u);
  EXPECT_EQ(NameOf(Maps()[0]), "sinusoidal");
  const std::vector<std::string> posted = TakePosted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_NE(posted[0].find("Nystrom"), std::string::npos) << posted[0];
  EXPECT_EQ(posted[1], kCountMessage);
}

TEST_F(Varmolt2Conversion, FileErrors) {
  // A document without maps is refused by the reader's check of the current map against the count,
  // before any map is converted.
  EXPECT_EQ(FailureOf({}), "Varmolt2: Corrupt document? The current map is greater than the map count");
  const std::string missing = fFolder.Path("missing");
  try {
    VrmDocumentUtils::ConvertVarmolt2File(UTF8String(missing));
    ADD_FAILURE() << "opened";
  } catch (const std::exception& e) {
    // The text carries the bare errno value; 2 is ENOENT, no such file or directory.
    EXPECT_EQ(std::string(e.what()), "Cannot open " + missing + ", errno 2");
  }
  // A kept value beyond the doubles fails the map as a bad stored parameter does.
  std::string bytes = Varmolt2Writer::Document({OldMap()});
  // Extended-precision exponents are biased by 16383 and the mantissa has its leading bit
  // explicit, so this writes 1.0 times 2 to the power 3000. The largest double lies just below 2
  // to the power 1024, so the value cannot be narrowed to a finite one.
  Varmolt2Writer::PutExtWords(bytes, 712 + 214, 16383 + 3000, 0x8000000000000000);
  try {
    VrmDocumentUtils::ConvertVarmolt2File(UTF8String(Write(bytes)));
    // Only the projection factory's own error type is caught. An exception of another type leaves
    // the test body and fails it, so the type is checked along with the code.
    ADD_FAILURE() << "converted";
  } catch (const ProjectionFactoryError& e) {
    EXPECT_EQ(e.Code(), ProjectionFactoryError::eParameterValue);
  }
}

TEST_F(Varmolt2Conversion, TheDescriptorCarriesTheOldSettings) {
  OldMap m;
  m.auxiliaryLatitude = 3;
  // Draft must arrive as quality 0, while the second map, which leaves it unset, must get quality
  // 2.
  m.draft = m.tissot = true;
  m.northPruning = true;
  m.pruningLatitude = 75;
  m.pixelsPerDegree = 2;
  m.north = 60;
  m.south = -30;
  OldMap rotated;
  // This flag is what separates the two boundary policies expected below: 1 for this map and 0 for
  // the plain one.
  rotated.rotatedBoundary = true;
  rotated.boundaryRotationLat = 20;
  rotated.boundaryRotationSpin = 30;
  rotated.north = 40, rotated.south = -40, rotated.west = -60, rotated.east = 60;
  // No expectation reads this setting back; the check for two maps requires that a map carrying it
  // still converts.
  rotated.auxiliaryLatitude = 9;
  Convert({m, rotated});
  const auto maps = Maps();
  ASSERT_EQ(maps.size(), 2u);
  // The first map of the file is the rear-most one, so the plain map is at index 1 and the rotated
  // one at index 0.
  const auto plain = maps[1]->GetChurnDescriptorPtr();
  EXPECT_EQ(plain->GetAuxiliaryLatitude(), AuxiliaryLatitudes::Rectifying);
  EXPECT_EQ(plain->quality, 0);
  EXPECT_EQ(plain->tissotIndicatrices, 1);
  EXPECT_EQ(plain->boundaryPolicy, 0u);
  EXPECT_EQ(plain->pixelsPerPoint, 1.0);
  EXPECT_EQ(plain->Kind(), MapPageItemChurnDescriptor::kRasterReprojection);
  EXPECT_EQ(plain->generalizationKind, Generalization::kDouglasPeucker);
  EXPECT_TRUE(plain->databases.empty());
  const auto other = maps[0]->GetChurnDescriptorPtr();
  EXPECT_EQ(other->boundaryPolicy, 1u);
  EXPECT_EQ(other->quality, 2);

  // Nothing to undo, and the page fits the maps with 72 points on every side.
  EXPECT_FALSE(fModel->GetTransactionManager()->CanUndo());
  // The margins are measured from the union of both draw rectangles. A single map may lie further
  // than 72 points from an edge, but the two together must touch the margin on all four sides.
  Rect2 bounds = QueryInterface<IVrmPageItem>(maps[0])->GetDrawRect();
  bounds.GrowToInclude(QueryInterface<IVrmPageItem>(maps[1])->GetDrawRect());
  const Vector2 page = QueryInterface<IVrmDocument>(fModel->GetRootObject())->GetSize();
  EXPECT_DOUBLE_EQ(bounds.x0, 72);
  EXPECT_DOUBLE_EQ(bounds.y0, 72);
  EXPECT_DOUBLE_EQ(page.x - bounds.x1, 72);
  EXPECT_DOUBLE_EQ(page.y - bounds.y1, 72);
}

// Old names this version spells otherwise still convert; the old Mercator's centre
// scale factor is the transverse aspect's scale factor along the central meridian.
TEST_F(Varmolt2Conversion, BraunMapsAndTheMercatorScaleFactorConvert) {
  OldMap transverse = WithProjection(1);
  // The two semi-axes differ, so the map is on an ellipsoid and the expected name is the
  // ellipsoidal form. Together with the spin of 90 this turns the old Mercator into the transverse
  // projection.
  transverse.semiMajor = 6378137;
  transverse.semiMinor = 6356752.314245;
  transverse.centerSpin = 90;
  transverse.p[0] = 0.9996;
  Convert({WithProjection(599), WithProjection(598), transverse});
  const auto maps = Maps();
  ASSERT_EQ(maps.size(), 3u);
  EXPECT_EQ(NameOf(maps[2]), "Braun cylindric");
  EXPECT_EQ(NameOf(maps[1]), "BSAM");
  EXPECT_EQ(NameOf(maps[0]), "ellipsoidal transverse Mercator");
  const auto parameters = maps[0]->GetChurnDescriptorPtr()->parameters;
  ASSERT_TRUE(parameters);
  ASSERT_EQ(parameters->size(), 1u);
  EXPECT_EQ((*parameters)[0]->GetTitle().Units(), "Scale factor along central meridian");
  // The cast gives null for a parameter that is not a real number, and the assertion after it
  // stops the test before the pointer is used.
  const auto* scale = dynamic_cast<const RealParameterValue*>((*parameters)[0].get());
  ASSERT_TRUE(scale);
  // The comparison is exact, with no tolerance: 0.9996 has to come back as the same double after
  // passing through the file and the conversion.
  EXPECT_EQ(scale->Get(), 0.9996);
  EXPECT_TRUE(TakePosted().empty());
}

TEST_F(Varmolt2Conversion, OldDatabaseNamesAreSearchedBreadthFirst) {
  namespace fs = std::filesystem;
  // The share folder goes in front of the existing entries, and this happens before the special
  // folders are asked for, so that their lookup already sees it.
  const ScopedEnv shareFirst("XDG_DATA_DIRS",
                             (std::string(VARMOLT_SHARE_DIR) + ":" + getenv("XDG_DATA_DIRS")).c_str());
  const fs::path user = File::GetSpecialFolder(File::kUserDatabasesFolder).Units();
  const fs::path local = File::GetSpecialFolder(File::kSystemDatabasesFolder).Units();
  // The copies below and the one name that must resolve both need this database, so without it the
  // test is skipped and not failed.
  if (!fs::exists(local / "Default" / "Coastlines.smsb")) GTEST_SKIP() << "no default databases in " << local;
  fs::create_directories(user / "a" / "deeper");
  fs::create_directories(user / "b");
  // The old name is World, while the two candidates are spelled WORLD and world, so the match has
  // to ignore case. They sit at different depths, which makes the chosen path reveal the search
  // order.
  fs::copy_file(local / "Default" / "Coastlines.smsb", user / "b" / "WORLD");
  fs::copy_file(local / "Default" / "Coastlines.smsb", user / "a" / "deeper" / "world");
  std::ofstream(user / "a" / "Broken") << "not a database";
  // A link back up would loop for ever if it were entered.
  fs::create_directory_symlink(user, user / "a" / "loop");

  OldMap m;
  // Only the part after the last colon is looked up. Of the five names, coastlines.smsb is added,
  // World and broken are found but cannot be added, and Nowhere and the empty name are not found:
  // one database and four messages, in the order of the names.
  m.databases = {"Disk:Maps:World", "Disk:Maps:Nowhere", "Disk:broken", "Disk:Old:coastlines.smsb", ""};
  Convert({m});
  const auto maps = Maps();
  ASSERT_EQ(maps.size(), 1u);
  // Breadth first: b/WORLD before a/deeper/world; the link is not entered.
  const auto& databases = maps[0]->GetChurnDescriptorPtr()->databases;
  EXPECT_EQ(databases.size(), 1u);  // the coastlines of the local folder
  // Builds just the beginning of the message. The reason that follows it is left out of the
  // comparison.
  const auto added = [](const char* old, const fs::path& found) {
    return std::string("Couldn't add old database ") + old + "\nnew database " + found.string() + "\n";
  };
  const std::vector<std::string> posted = TakePosted();
  ASSERT_EQ(posted.size(), 4u);
  // Calling rfind with position 0 can match only at the very start, so a result of 0 means that
  // the message begins with the expected text.
  EXPECT_EQ(posted[0].rfind(added("Disk:Maps:World", user / "b" / "WORLD"), 0), 0u) << posted[0];
  EXPECT_EQ(posted[1], "Couldn't find old database Disk:Maps:Nowhere");
  EXPECT_EQ(posted[2].rfind(added("Disk:broken", user / "a" / "Broken"), 0), 0u) << posted[2];
  EXPECT_EQ(posted[3], "Couldn't find old database ");
  // Removes the whole user folder so that these files do not turn up in later searches. remove_all
  // deletes the loop link itself and does not follow it.
  fs::remove_all(user);
}

TEST(Varmolt2Detection, RecognisesOldDocumentsByContent) {
  ScratchFolder folder;
  auto write = [&](const std::string& name, const std::string& bytes) {
    const std::string path = folder.Path(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return UTF8String(path);
  };
  // The accepted document is the baseline. Each refused one differs from it in a single respect,
  // so a wrong answer points at one check.
  const std::string good = Varmolt2Writer::Document({OldMap()});
  EXPECT_TRUE(Varmolt2::LooksLikeDocument(write("good", good)));
  std::string identified = good;
  // Overwrites the first 16 bytes and leaves the rest valid, so the identifier alone must cause
  // the refusal.
  std::memcpy(identified.data(), VrmDocumentUtils::gDocumentGUID, 16);
  std::string badVersion = good;
  Varmolt2Writer::PutU16(badVersion, 712, 3);
  const struct {
    const char* what;
    // The short case ends one byte before 712 + 4734 + 2688 = 8134. The counts 0 and 101 are
    // refused where 1 is accepted. The current map is an index from zero, so 1 in a document of
    // one map is already past the end.
    std::string bytes;
  } refused[] = {
      {"short", good.substr(0, 712 + 4734 + 2688 - 1)},
      {"no maps", Varmolt2Writer::Document({OldMap()}, 0)},
      {"101 maps", Varmolt2Writer::Document({OldMap()}, 101)},
      {"current at the count", Varmolt2Writer::Document({OldMap()}, 1, 1)},
      {"version 3", badVersion},
      {"this version's identifier", identified},
  };
  for (const auto& r : refused) EXPECT_FALSE(Varmolt2::LooksLikeDocument(write(r.what, r.bytes))) << r.what;
  // A file that cannot be opened gives false and must not throw.
  EXPECT_FALSE(Varmolt2::LooksLikeDocument(UTF8String(folder.Path("missing"))));
}

// Damaged documents from a fixed seed: bytes flipped, counts and lengths changed,
// blocks cut. Every read ends in maps or the reader's error; a conversion of a file
// that fails to read leaves no document and no handler.
TEST_F(Varmolt2Conversion, DamagedDocumentsEndInAResultOrTheReadersError) {
  // This map fills the variable-length parts, databases, blocks and metric lines, so that damaged
  // counts and lengths have something to misread.
  OldMap rich;
  rich.databases = {"Disk:Maps:World", ""};
  rich.blockLengths = {0, 9, 3};
  rich.metricLines = {{1, {1, 2, 3, 4}}, {2, {5, 6, 7, 8}}};
  rich.projection = 38;
  rich.p[0] = 30, rich.p[1] = 60;
  OldMap anchored = WithProjection(56);
  anchored.p[1] = -30, anchored.p[3] = 30;
  const std::string sources[] = {Varmolt2Writer::Document({rich}), Varmolt2Writer::Document({anchored, rich}, 2, 1),
                                 Varmolt2Writer::Document({WithProjection(32), rich, OldMap()})};
  // Count and length fields of the first record.
  const std::size_t fields[] = {172, 174, 712, 712 + 16, 712 + 18, 712 + 22, 712 + 28, 712 + 30, 712 + 32};
  // The constant seed gives the same sequence of numbers on every run, so a failure can be found
  // again by its round.
  std::mt19937 random(20240083);
  int read = 0, refused = 0;
  for (int round = 0; round < 400; ++round) {
    // Each round damages a fresh copy, so faults do not pile up. As 3 and 4 share no factor, every
    // source meets every kind of damage once in twelve rounds.
    std::string bytes = sources[round % 3];
    switch (round % 4) {
      case 0:
        // The mask runs from 1 to 255 and is never zero, so each flip really changes its byte.
        for (int i = 0; i < 4; ++i) bytes[random() % bytes.size()] ^= char(1 + random() % 255);
        break;
      case 1:
        Varmolt2Writer::PutU16(bytes, fields[random() % std::size(fields)], random() & 0xFFFF);
        break;
      // Only the first source has the layout this offset was worked out for. The other rounds of
      // this case, such as 2 and 10, pass their source on unchanged and so exercise plain reading.
      case 2:
        // A block length of the first document's record, after its two metric lines.
        if (round % 3 == 0) Varmolt2Writer::PutU32(bytes, 712 + 4734 + 2 * 50 + 60 + 40, random());
        break;
      case 3:
        // The position is always inside the string, and erase stops at its end, so a cut near the
        // end simply removes fewer bytes.
        bytes.erase(random() % bytes.size(), 1 + random() % 200);
        break;
    }
    std::vector<Varmolt2::Map> maps;
    // The stream reads straight from the string's buffer, so the string must stay alive and
    // unmodified until fclose.
    FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    ASSERT_TRUE(file);
    try {
      Varmolt2::ReadDoc(file, maps);
      ++read;
    } catch (const Varmolt2::Error&) {
      ++refused;
      // The bytes that the reader refused go through the whole conversion too. It must throw the
      // same error type, and no handler may stay registered for the path.
      const std::string path = Write(bytes, "damaged");
      EXPECT_THROW(VrmDocumentUtils::ConvertVarmolt2File(UTF8String(path)), Varmolt2::Error) << round;
      EXPECT_FALSE(DocumentFileHandlerManager::Instance()->GetHandlerForFile(UTF8String(path))) << round;
    } catch (const std::exception& e) {
      ADD_FAILURE() << round << ": " << e.what();
    }
    std::fclose(file);
  }
  // Both outcomes have to occur; otherwise the loop would have tested only one half of its
  // promise.
  EXPECT_GT(read, 0);
  EXPECT_GT(refused, 0);
}
