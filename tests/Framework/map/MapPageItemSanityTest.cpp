/*
 * Checks when a map's size, memory need and resolution pass, raise a question or end in an error.
 * The fixture builds bare descriptors, queues the user's answer, runs the check as if on a machine
 * with 16 GiB and turns the outcome into one string to compare. The remembered answers live in the
 * fixture, so consecutive checks within a test influence one another and their order matters.
 * GoogleTest makes a new fixture for each test, so nothing agreed to in one test carries over to
 * the next.
 */
#include "MapPageItemSanity.h"

#include <gtest/gtest.h>

#include <string>

#include "HeadlessFixture.h"
#include "MessageOf.h"
#include "Preferences.h"

namespace {

constexpr uint64_t kGiB = uint64_t(1) << 30;

class MapSanity : public HeadlessUI {
 protected:
  // A map of w x h pixels at ppp pixels per point, without databases (32 bits a pixel).
  static MapPageItemChurnDescriptor::Class Map(uint32_t w, uint32_t h, double ppp) {
    MapPageItemChurnDescriptor::Class d;
    d.rangeWidth = w;
    d.rangeHeight = h;
    d.pixelsPerPoint = ppp;
    return d;
  }
  // What the check says: its error, "asked <title>" for each question, "ok" at the end.
  std::string Check(const MapPageItemChurnDescriptor::Class& d, const char* answer = nullptr) {
    // The answer has to be queued before the check runs, because the question is asked inside it.
    // Without an answer the caller expects no question.
    if (answer) Platform::QueueAlertAnswer(answer);
    std::string said = MessageOf([&] { MapPageItemSanity::CheckDescriptorSanity(d, 16 * kGiB, fAnswers); });
    // Each alert is put in front of the outcome, so a Yes gives "asked <title>; (no exception)"
    // and a No gives "asked <title>; The operation was cancelled."
    for (const auto& alert : Alerts()) said = "asked " + alert.message.Units() + "; " + said;
    return said;
  }
  MapPageItemSanity::RememberedAnswers fAnswers;
};

const std::string kPassed = "(no exception)";
const std::string kCancelled = "The operation was cancelled.";

TEST_F(MapSanity, HardLimitsInPixelsAndPoints) {
  const std::string pixels =
      "Varmolt is limited to creating maps with no more than 70000 x 70000 pixels, but this operation would "
      "create a map that is ";
  // 70000 pixels at 4 per point are 17500 points, well inside the point limit. The pixel limit is
  // met exactly, so what remains is the memory question, as the map needs more than half of 16
  // GiB.
  EXPECT_EQ(Check(Map(70000, 70000, 4), "Yes"), "asked Map Size Warning; " + kPassed);  // 18.7 GB
  EXPECT_EQ(Check(Map(70001, 100, 4)), pixels + "70001 x 100 pixels");
  EXPECT_EQ(Check(Map(100, 70001, 4)), pixels + "100 x 70001 pixels");
  // 27648 points pass, 27649 fail before the pixel count is looked at.
  EXPECT_EQ(Check(Map(27648, 27648, 1)), kPassed);
  // Built with the formatter the message is expected to use, so the test doesn't fix the unit or
  // the number format.
  const std::string limit = VrmPrefs::UserDistanceString(27648).Units();
  // 27649 * 3 is 82947 pixels, which breaks the pixel limit too. Getting the text about points
  // shows which limit is tested first.
  EXPECT_EQ(Check(Map(27649 * 3, 10, 3)), "Varmolt is limited to creating maps no larger than " + limit + " x " +
                                               limit + ", but this operation would create a map that is " +
                                               VrmPrefs::UserDistanceString(27649).Units() + " x " +
                                               VrmPrefs::UserDistanceString(10.0 / 3).Units());
  // Zero pixels per point must end in the size error and not slip through as a small map.
  EXPECT_NE(Check(Map(10, 10, 0)).find("no larger than"), std::string::npos);
}

TEST_F(MapSanity, MemoryWarningRemembersAYesUpToAQuarterMore) {
  // 65536 x h pixels of 4 bytes: h = 32768 is 8 GiB, half of 16 GiB.
  EXPECT_EQ(Check(Map(65536, 32768, 4)), kPassed);
  // One row more than the case above adds 65536 * 4 bytes to the 8 GiB, which is enough to ask. A
  // No must leave the remembered size at zero.
  EXPECT_EQ(Check(Map(65536, 32769, 4), "No"), "asked Map Size Warning; " + kCancelled);
  EXPECT_EQ(fAnswers.lastAgreedToBytes, 0);
  // Called directly and not through Check, because Check reads the alerts itself and returns just
  // their titles.
  Platform::QueueAlertAnswer("Yes");
  MapPageItemSanity::CheckDescriptorSanity(Map(65536, 40960, 4), 16 * kGiB, fAnswers);  // 10 GiB
  const auto alerts = Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].information.Units(),
            "This operation will create a map that is 10240 megabytes, which is large for your machine and may be "
            "very slow.  Are you sure?");
  EXPECT_EQ(fAnswers.lastAgreedToBytes, int64_t(10 * kGiB));
  // 12.5 GiB is exactly 10 * 1.25, so the earlier Yes still covers it. One row more asks again,
  // which also shows that this silent pass didn't raise the remembered 10 GiB.
  EXPECT_EQ(Check(Map(65536, 51200, 4)), kPassed);  // 12.5 GiB
  EXPECT_EQ(Check(Map(65536, 51201, 4), "No"), "asked Map Size Warning; " + kCancelled);
}

TEST_F(MapSanity, ResolutionWarningsRememberAYes) {
  const struct {
    double ppp;
    const char* answer;  // null: must not ask
    std::string said;
  } steps[] = {
      {0.5, nullptr, kPassed},
      {0.45, "No", "asked Low Resolution Warning; " + kCancelled},
      {0.4, "Yes", "asked Low Resolution Warning; " + kPassed},
      {0.35, nullptr, kPassed},
      {0.3, "Yes", "asked Low Resolution Warning; " + kPassed},
      {8.333333333333334, nullptr, kPassed},
      {9, "Yes", "asked High Resolution Warning; " + kPassed},
      {11.25, nullptr, kPassed},
      {11.26, "No", "asked High Resolution Warning; " + kCancelled},
  };
  // The steps share fAnswers and must run in this order. The Yes at 0.4 covers 0.35 but not 0.3,
  // and the Yes at 9 covers up to 9 * 1.25 = 11.25, so 11.26 asks again.
  for (const auto& s : steps) EXPECT_EQ(Check(Map(100, 100, s.ppp), s.answer), s.said) << s.ppp;
  EXPECT_EQ(fAnswers.lastAgreedToLowResolution, 0.3);
  // The last step was answered No at 11.26, so the agreed value stays at 9.
  EXPECT_EQ(fAnswers.lastAgreedToHighResolution, 9);
}

TEST_F(MapSanity, QuestionTexts) {
  Platform::QueueAlertAnswer("Yes");
  Platform::QueueAlertAnswer("Yes");
  // The sizes are small so that each map raises its resolution question and nothing else: 10
  // pixels at 0.25 per point are 40 points, 1000 pixels at 10 are 100.
  MapPageItemSanity::CheckDescriptorSanity(Map(10, 10, 0.25), 16 * kGiB, fAnswers);
  MapPageItemSanity::CheckDescriptorSanity(Map(1000, 1000, 10), 16 * kGiB, fAnswers);
  const auto alerts = Alerts();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].information.Units(),
            "This operation will result in a map with a resolution of " +
                VrmPrefs::UserResolutionString(0.25).Units() +
                ", which is so low that it will look very pixelated unless the intended viewing distance is large.  "
                "Are you sure?");
  EXPECT_EQ(alerts[1].information.Units(),
            "This operation will result in a map with a resolution of " + VrmPrefs::UserResolutionString(10).Units() +
                ", which is probably a waste  of space and computation time as you generally cannot see detail "
                "beyond " +
                VrmPrefs::UserResolutionString(8.333333333333334).Units() + ".  Are you sure?");
  // No is the default answer: its button comes first.
  EXPECT_EQ(alerts[0].buttons[0].Units(), "No");
}

TEST_F(MapSanity, MapsWithoutRasterDatabasesNeed32Bits) {
  EXPECT_EQ(MapPageItemSanity::GetRequiredBitsPerPixelEstimate(Map(10, 10, 1)), 32u);
}

}  // namespace
