#include "NewMapPreferencesUI.h"

#include <gtest/gtest.h>

#include "HeadlessFixture.h"
#include "NewMapFixtures.h"
#include "NewMapPreferences.h"
#include "Preferences.h"

namespace {

using Platform::DialogStep;

class NewMapDefaultsCommands : public HeadlessUI {
 protected:
  void TearDown() override {
    Preferences::CreateDefault();
    HeadlessUI::TearDown();
  }
  static NewMapPreferences& Stored() { return NewMapPreferences::Instance(); }
  // The stored choices as the next launch reads them.
  static NewMapPreferences& Reloaded() {
    NewMapPreferencesTesting::ResetInstance();
    return NewMapPreferences::Instance();
  }
  ScopedEmptyDefaultDatabases fNoDatabases;
};

TEST_F(NewMapDefaultsCommands, ConfirmedDialogsStoreAChoice) {
  using namespace NewMapPreferencesUI;
  EXPECT_FALSE(CanResetNewMapDatabasesAction());
  EXPECT_FALSE(CanResetNewMapGraticuleAction());
  EXPECT_FALSE(CanResetNewMapLineStylesAction());

  // Unchanged, confirmed: the computed default becomes the user's choice.
  Platform::QueueDialogSteps({DialogStep::Okay()});
  NewMapGraticuleAction();
  const auto windows = Platform::TakeShownWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(Platform::ShownText(windows[0].controls, "latitudeSpacing").Units(), "15\u00b0");
  EXPECT_EQ(windows[0].response, 1);
  EXPECT_TRUE(CanResetNewMapGraticuleAction());
  EXPECT_TRUE(Reloaded().HasNewMapGraticule());

  // An empty database list is a choice too: new maps get no databases.
  Platform::QueueDialogSteps({DialogStep::Okay()});
  NewMapDatabasesAction();
  ASSERT_TRUE(Reloaded().GetNewMapDatabases());
  EXPECT_TRUE(Stored().GetNewMapDatabases()->empty());
  EXPECT_TRUE(CanResetNewMapDatabasesAction());

  // Line styles: the graticule's style is edited unless another is chosen.
  Platform::QueueDialogSteps({DialogStep::Type("definition_width", "2.5"), DialogStep::Okay()});
  NewMapLineStylesAction();
  LineStyle graticule;
  ASSERT_TRUE(Reloaded().GetNewMapLineStyles()->FindDefinition(StockStylePath::kGraticule, graticule));
  EXPECT_EQ(graticule.Width(), 2.5f);
  EXPECT_TRUE(CanResetNewMapLineStylesAction());

  // A reset clears its own choice only.
  ResetNewMapGraticuleAction();
  EXPECT_FALSE(Reloaded().HasNewMapGraticule());
  EXPECT_TRUE(CanResetNewMapDatabasesAction());
  EXPECT_TRUE(CanResetNewMapLineStylesAction());
  ResetNewMapDatabasesAction();
  ResetNewMapLineStylesAction();
  EXPECT_FALSE(Reloaded().GetNewMapDatabases());
  EXPECT_FALSE(CanResetNewMapLineStylesAction());
}

TEST_F(NewMapDefaultsCommands, CancelKeepsTheStoredChoice) {
  Platform::QueueDialogSteps({DialogStep::Type("latitudeSpacing", "30"), DialogStep::Okay()});
  NewMapPreferencesUI::NewMapGraticuleAction();
  EXPECT_EQ(Stored().GetNewMapGraticule()->ParallelSpacing().Value(), 30);
  Platform::QueueDialogSteps({DialogStep::Type("latitudeSpacing", "10"), DialogStep::Cancel()});
  NewMapPreferencesUI::NewMapGraticuleAction();
  EXPECT_EQ(Reloaded().GetNewMapGraticule()->ParallelSpacing().Value(), 30);
  // A database that cannot be read is refused; Cancel then keeps the choice.
  Platform::QueueDialogSteps({DialogStep::Press("addAny"), DialogStep::Cancel()});
  Platform::QueueOpenPanelAnswer({UTF8String("/no/such/database.smsb")});
  NewMapPreferencesUI::NewMapDatabasesAction();
  EXPECT_FALSE(Reloaded().GetNewMapDatabases());
  EXPECT_EQ(Alerts().size(), 1u);
}

}  // namespace
