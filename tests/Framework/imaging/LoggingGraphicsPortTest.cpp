/*
 * Checks the text that the logging ports write for graphics calls. LogOf runs a lambda on a fresh
 * port and returns the whole log; ExpectLines holds the expected lines in one place so that they
 * can be compared under two process locales.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "DecimalCommaLocale.h"
#include "LoggingGraphicsPort.h"

namespace {

std::string LogOf(const std::function<void(IGraphicsPort&)>& calls) {
  StringLogGraphicsPort port;
  calls(port);
  return port.GetLog().Units();
}

void ExpectLines() {
  EXPECT_EQ(LogOf([](IGraphicsPort& p) { p.set_source_rgba(0.1f, 0.2f, 0.3f, 0.4f); }),
            "set_source_rgba (0.100000, 0.200000, 0.300000, 0.400000)\n");
  // Dash lengths are printed short, unlike the offset with its six decimals, and the line says
  // set_dashes although the call is set_dash.
  EXPECT_EQ(LogOf([](IGraphicsPort& p) { p.set_dash({36.5f, 18.5f}, 9.5f); }), "set_dashes ({36.5, 18.5}, 9.500000)\n");
  EXPECT_EQ(LogOf([](IGraphicsPort& p) { p.set_dash({}, 0); }), "set_dashes ({}, 0.000000)\n");
  EXPECT_EQ(LogOf([](IGraphicsPort& p) { p.show_text(7, 8, UTF8String("blah")); }),
            "show_text (7.000000, 8.000000, \"blah\")\n");
  EXPECT_EQ(LogOf([](IGraphicsPort& p) {
              p.transform(GraphicsMatrix(1, 2, 3, 4, 5.25, -6));
              p.begin_transparency_group(0.5f);
              p.set_font_face(UTF8String("Times-Roman"));
              p.end_transparency_group();
            }),
            "transform(1.000000, 2.000000, 3.000000, 4.000000, 5.250000, -6.000000)\n"
            "begin_transparency_group (0.500000)\n"
            "set_font_face (\"Times-Roman\")\n"
            "end_transparency_group()\n");
}

}  // namespace

TEST(LoggingGraphicsPort, LineFormats) {
  ExpectLines();
  StringLogGraphicsPort port;
  port.circle(0, 0, 1);
  // A circle is logged as path calls; 28 characters are exactly its opening move_to line without
  // the newline.
  EXPECT_EQ(port.GetLog().Units().substr(0, 28), "move_to (1.000000, 0.000000)");
  port.ClearLog();
  EXPECT_EQ(port.GetLog().Units(), "");
  port.stroke();
  port.fill();
  EXPECT_EQ(port.GetLog().Units(), "stroke()\nfill()\n");
}

TEST(LoggingGraphicsPort, NumbersInTheCLocaleWhateverTheProcessLocale) {
  RestoreCLocale restore;
  if (!UseDecimalCommaLocale()) GTEST_SKIP() << "no locale with a decimal comma can be made here";
  char printed[16];
  std::snprintf(printed, sizeof printed, "%.1f", 1.5);
  // Proves that the comma locale is in force, without which the repeated ExpectLines() would show
  // nothing new.
  ASSERT_STREQ(printed, "1,5");
  ExpectLines();
}

TEST(LoggingGraphicsPort, EmptySinkThrowsOnFirstCall) {
  LoggingGraphicsPort port{LoggingGraphicsPort::Sink()};
  // Construction accepts the empty sink; the exception comes only when a call has to use it.
  EXPECT_THROW(port.save(), std::bad_function_call);
}
