// The settings each view keeps in its document, and their fallbacks in the application's
// store; the document's values are read as outside input.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "PersistIOStream.h"
#include "Preferences.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"
#include "VrmDocumentView.h"

namespace fs = std::filesystem;

namespace {

const double kInf = std::numeric_limits<double>::infinity();

// A record as the store keeps it, with any version and type word.
PersistMemIOBuffer Record(uint32_t version, uint16_t type, double value) {
  PersistMemIOBuffer record;
  {
    // The stream lives in an inner scope, so it is gone before the record is returned. The order
    // version, type, value is the layout the tests rely on when they spoil a single part of it.
    PersistMemOStream stream(record);
    stream << PersistObjectVersion(version) << PersistTypeID(type) << value;
  }
  return record;
}

// The application's store is shared by all tests in the process, so both fallback keys are cleared
// before and after each one. The document is new for each test, which is why view numbering starts
// at view0 every time.
class ViewSettings : public ::testing::Test {
 protected:
  void SetUp() override { ForgetDefaults(); }
  void TearDown() override { ForgetDefaults(); }
  // An empty record reads as never set.
  static void ForgetDefaults() {
    for (const char* key : {"defaultView.hasRulers", "defaultView.drawingPageBoundaries"})
      Preferences::Default()->SetInternal(UTF8String(key), PersistMemIOBuffer());
  }
  PreferenceStore& Store() const { return *Preferences::ForModel(fModel)->GetStore(); }

  std::shared_ptr<Model> fModel = VrmDocumentUtils::MakeNewDocument(Vector2());
};

TEST_F(ViewSettings, RulersAndPageBoundariesFallBackToTheLastChoice) {
  // Each row names one setting by its key suffix, its fallback key, its built-in default and its
  // accessors. The member pointers let one loop run the same steps for both settings, one of which
  // defaults to true and the other to false.
  const struct {
    const char* suffix;
    const char* fallbackKey;
    bool defaultValue;
    bool (VrmDocumentView::*get)() const;
    void (VrmDocumentView::*set)(bool);
  } settings[] = {
      {".hasRulers", "defaultView.hasRulers", true, &VrmDocumentView::GetHasRulersPref,
       &VrmDocumentView::SetHasRulersPref},
      {".drawingPageBoundaries", "defaultView.drawingPageBoundaries", false,
       &VrmDocumentView::GetDrawingPageBoundariesPref, &VrmDocumentView::SetDrawingPageBoundariesPref},
  };
  for (const auto& s : settings) {
    SCOPED_TRACE(s.suffix);
    // Both views end with each pass of the loop, so the next pass gets view0 again. While this one
    // lives, the second view below gets view1.
    VrmDocumentView first(fModel, nullptr);
    EXPECT_EQ(first.GetPrefsName().Units(), "view0");
    EXPECT_EQ((first.*s.get)(), s.defaultValue);
    // The application's store answers until the document has its own value.
    Preferences::Default()->Set<bool>(UTF8String(s.fallbackKey), !s.defaultValue);
    // Every step expects the opposite of the step before, so an answer left over from an earlier
    // source would show. For rulers the sequence is true, false, true, false.
    EXPECT_EQ((first.*s.get)(), !s.defaultValue);
    Store().Set<bool>(UTF8String("view0") + s.suffix, s.defaultValue);
    EXPECT_EQ((first.*s.get)(), s.defaultValue);
    // A value of another type counts as absent.
    Store().Set<double>(UTF8String("view0") + s.suffix, 1.0);
    EXPECT_EQ((first.*s.get)(), !s.defaultValue);

    // Setting stores both; a second window of the document starts with the choice.
    (first.*s.set)(s.defaultValue);
    // The fallback handed to Get is the opposite of the expected value, so a setter that stored
    // nothing would fail here instead of passing by default.
    EXPECT_EQ(Store().Get<bool>(UTF8String("view0") + s.suffix, !s.defaultValue), s.defaultValue);
    EXPECT_EQ(Preferences::Default()->Get<bool>(UTF8String(s.fallbackKey), !s.defaultValue), s.defaultValue);
    VrmDocumentView second(fModel, nullptr);
    EXPECT_EQ(second.GetPrefsName().Units(), "view1");
    EXPECT_EQ((second.*s.get)(), s.defaultValue);
    ForgetDefaults();
  }
}

TEST_F(ViewSettings, ViewPositionNeedsBothFiniteValuesOfTheirOwnTypes) {
  VrmDocumentView view(fModel, nullptr);
  Vector2 centre(-1, -1);
  double zoom = -1;
  EXPECT_FALSE(view.GetPersistedViewPosition(centre, zoom));
  // With the centre stored but no zoom, the call must fail and leave both arguments alone; the
  // caller's -1 values show that no half-read position leaks out.
  Store().Set<Vector2>(UTF8String("view0.docCenter"), Vector2(300, 400));
  EXPECT_FALSE(view.GetPersistedViewPosition(centre, zoom));
  EXPECT_EQ(centre, Vector2(-1, -1));
  EXPECT_EQ(zoom, -1);

  view.SetPersistedViewPosition(Vector2(300, 400), 2.0);
  ASSERT_TRUE(view.GetPersistedViewPosition(centre, zoom));
  EXPECT_EQ(centre, Vector2(300, 400));
  EXPECT_EQ(zoom, 2.0);

  // Every row has exactly one fault, and the other parts match those of the remaining rows. The
  // rows that fail by value keep 0x03000000 and 14 in the record, so the refusal comes from the
  // number and not from its header.
  const struct {
    const char* what;
    Vector2 centre;
    PersistMemIOBuffer zoom;
  } absent[] = {
      {"another version", Vector2(1, 2), Record(0x02000000, 14, 2.0)},
      {"another type", Vector2(1, 2), Record(0x03000000, 19, 2.0)},
      {"NaN zoom", Vector2(1, 2), Record(0x03000000, 14, std::nan(""))},
      {"infinite zoom", Vector2(1, 2), Record(0x03000000, 14, kInf)},
      {"zero zoom", Vector2(1, 2), Record(0x03000000, 14, 0.0)},
      {"infinite centre", Vector2(kInf, 2), Record(0x03000000, 14, 2.0)},
      {"NaN centre", Vector2(1, std::nan("")), Record(0x03000000, 14, 2.0)},
  };
  for (const auto& c : absent) {
    Store().Set<Vector2>(UTF8String("view0.docCenter"), c.centre);
    // The raw setter is used because the typed one could not write a foreign version or type word.
    Store().SetInternal(UTF8String("view0.zoomFactor"), c.zoom);
    // Reset for each row, so that a row which wrongly writes its arguments is reported under its
    // own name.
    centre = Vector2(-1, -1);
    zoom = -1;
    EXPECT_FALSE(view.GetPersistedViewPosition(centre, zoom)) << c.what;
    EXPECT_EQ(centre, Vector2(-1, -1)) << c.what;
    EXPECT_EQ(zoom, -1) << c.what;
  }
}

TEST_F(ViewSettings, WindowPositionNeedsBothValues) {
  VrmDocumentView view(fModel, nullptr);
  Rect2 rect(-1, -1, -1, -1);
  // Starts as true so that the false read back below must have come from the store.
  bool maximized = true;
  Store().Set<Rect2>(UTF8String("view0.windowRect"), Rect2(10, 20, 810, 620));
  EXPECT_FALSE(view.GetPersistedWindowPosition(rect, maximized));
  view.SetPersistedWindowPosition(Rect2(10, 20, 810, 620), false);
  ASSERT_TRUE(view.GetPersistedWindowPosition(rect, maximized));
  EXPECT_EQ(rect, Rect2(10, 20, 810, 620));
  EXPECT_FALSE(maximized);
  // The maximized flag from the call above is still stored, so this failure is due to the
  // default-constructed rectangle alone, and again the argument stays as it was.
  Store().Set<Rect2>(UTF8String("view0.windowRect"), Rect2());
  rect = Rect2(-1, -1, -1, -1);
  EXPECT_FALSE(view.GetPersistedWindowPosition(rect, maximized));
  EXPECT_EQ(rect, Rect2(-1, -1, -1, -1));
}

TEST_F(ViewSettings, TravelWithTheDocumentToTheViewOfTheSameNumber) {
  const std::string path = (fs::temp_directory_path() / "view-settings.vrm3").string();
  {
    // Numbers are given in order of construction: first becomes view0 and second view1. The
    // reopened views must be constructed in the same order to find their own values.
    VrmDocumentView first(fModel, nullptr), second(fModel, nullptr);
    first.SetPersistedViewPosition(Vector2(50, 60), 0.75);
    second.SetHasRulersPref(false);
    ASSERT_TRUE(VrmDocumentUtils::PersistDocumentToFile(fModel, UTF8String(path)));
  }
  // Setting the rulers of the second view also wrote false to the application's store. Putting
  // true there separates the two sources: the first view has no value of its own and answers true,
  // the second answers the false from its file.
  Preferences::Default()->Set<bool>(UTF8String("defaultView.hasRulers"), true);
  const std::shared_ptr<Model> reopened = VrmDocumentUtils::ReconstituteDocumentFromFile(UTF8String(path));
  ASSERT_TRUE(reopened);
  VrmDocumentView first(reopened, nullptr), second(reopened, nullptr);
  Vector2 centre;
  double zoom = 0;
  ASSERT_TRUE(first.GetPersistedViewPosition(centre, zoom));
  EXPECT_EQ(centre, Vector2(50, 60));
  EXPECT_EQ(zoom, 0.75);
  // Only view0 saved a position, and a position has no fallback in another view's values.
  EXPECT_FALSE(second.GetPersistedViewPosition(centre, zoom));
  EXPECT_TRUE(first.GetHasRulersPref());
  EXPECT_FALSE(second.GetHasRulersPref());
  fs::remove(path);
}

}  // namespace
