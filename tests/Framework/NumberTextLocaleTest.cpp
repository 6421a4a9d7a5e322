/*
 * Checks that number formatting and parsing keep the decimal point while the process runs in a
 * locale that prints 1.5 as "1,5".
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ParserString.h"
#include "Parsing.h"
#include "VrmBase.h"

namespace {

// Switches the process to a locale with a decimal comma, building it in the
// scratch folder when the system has none; false when that is impossible.
bool UseDecimalCommaLocale() {
  // setlocale returns null and changes nothing for a locale it can't find, so the next name can be
  // tried.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
    if (std::setlocale(LC_ALL, name)) return true;
  const std::string folder = std::filesystem::temp_directory_path().string() + "/locales";
  std::filesystem::create_directories(folder);
  const std::string command = "localedef -i de_DE -f UTF-8 " + folder + "/de_DE.UTF-8 >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return false;
  // Has to be set before the setlocale call below, which otherwise would not search the scratch
  // folder.
  setenv("LOCPATH", folder.c_str(), 1);
  return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

TEST(NumberText, CLocaleFormWhateverTheProcessLocale) {
  struct RestoreC {
    // Runs on the skip and on a failed assertion too, as both return early, so later tests get the
    // C locale back.
    ~RestoreC() { std::setlocale(LC_ALL, "C"); }
  } restore;
  if (!UseDecimalCommaLocale()) GTEST_SKIP() << "no locale with a decimal comma can be made here";
  char printed[16];
  std::snprintf(printed, sizeof printed, "%.1f", 1.5);
  ASSERT_STREQ(printed, "1,5");  // the locale is really in effect

  EXPECT_EQ(vrm::UnparseScalar(1234567.891, 2, true).Units(), "1,234,567.89");
  EXPECT_EQ(vrm::UnparseScalar(-0.25, 3, false).Units(), "-0.25");
  // 0.0001 degrees is 0.36 seconds, hence zero minutes. The literal is split because a hex escape
  // would otherwise take in the digit after it.
  EXPECT_EQ(vrm::Degrees(12.0001).Store(2).Units(), "12\xc2\xb0" "0\xc2\xb4" "0.36\xcb\x9d");
  ParserString s{UTF8String("2.5e-1")};
  double x = 0;
  EXPECT_TRUE(vrm::ParseScalar(s, &x));
  EXPECT_EQ(x, 0.25);
  EXPECT_TRUE(Parsing::Double(UTF8String(" 1.3e-9 "), x));
  EXPECT_EQ(x, 1.3e-9);
  // A parser following the locale would accept this as 1.5.
  EXPECT_FALSE(Parsing::Double(UTF8String("1,5"), x));
  EXPECT_TRUE(Parsing::DMS(UTF8String("1/2.2"), x));
  EXPECT_EQ(x, 1 + 2.2 / 60);
  float f = 0;
  EXPECT_TRUE(Parsing::Float(UTF8String(".5"), f));
  EXPECT_EQ(f, 0.5f);
}

}  // namespace
