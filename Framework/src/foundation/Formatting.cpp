/*
 * Renders values as UTF-8 text. The integer and angle functions end in StringPrintf, while Double
 * builds its own format and also writes the seconds for DMSCore. The three DMS functions differ in
 * the arguments they pass to DMSCore, which choose between a minus sign and a hemisphere letter.
 * The tests at the end reach the test collector through Registrar objects built during static
 * initialization.
 */
#include "Formatting.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "TestStuff.h"

namespace Formatting {

// Initialized at compile time, so static objects in other source files can call the functions that
// default to it, whatever the initialization order.
constinit const UTF8String kEmptyString;

UTF8String StringPrintf(const char* format, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // A negative report (encoding error) compares as a huge unsigned length: empty text.
  if (static_cast<unsigned int>(n) < sizeof buffer) return UTF8String(std::string(buffer, n));
  if (n < 0) return UTF8String();
  // The reported length leaves out the terminating zero, which needs room too: a text of 2048
  // characters misses the stack buffer by one byte, is made again in 2049 bytes, and loses the
  // last one in the resize.
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  // The first pass used up the argument list, so it has to be started again.
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  big.resize(n);
  return UTF8String(big);
}

// Works in one pass from left to right. Inserted text is not searched again, so a "^2" inside a1
// stays as it is. A single digit is read: "^12" gives a1 followed by "2".
UTF8String Substitute(const UTF8String& tmpl, const UTF8String& a1, const UTF8String& a2,
                      const UTF8String& a3, const UTF8String& a4, const UTF8String& a5,
                      const UTF8String& a6, const UTF8String& a7, const UTF8String& a8,
                      const UTF8String& a9) {
  const UTF8String* args[9] = {&a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8, &a9};
  const std::string& t = tmpl.Units();
  std::string out;
  out.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c != '^' || i + 1 == t.size()) {
      out += c;
      continue;
    }
    const char next = t[++i];
    if (next == '^') {
      out += '^';
    } else if (next >= '1' && next <= '9') {
      out += args[next - '1']->Units();
    } else {
      // An unknown mark such as "^b" is kept whole, like a lone "^" at the end.
      out += '^';
      out += next;
    }
  }
  UTF8String result(out);
  result.SetTag(tmpl.Tag());
  return result;
}

UTF8String Int(int value) { return StringPrintf("%d", value); }
UTF8String Unsigned(unsigned int value) { return StringPrintf("%u", value); }

UTF8String Double(double value, unsigned int decimals) {
  if (std::isnan(value)) return UTF8String("Nan");
  if (std::isinf(value)) return UTF8String(value > 0 ? "\xE2\x88\x9E" : "-\xE2\x88\x9E");
  char format[32];
  // For 4 decimals this builds "%.4f"; the doubled percent sign leaves one in the format.
  std::snprintf(format, sizeof format, "%%.%uf", decimals > 16 ? 16u : decimals);
  char buffer[2048];
  std::snprintf(buffer, sizeof buffer, format, value);
  std::string text = buffer;
  // Without a point the zeros carry value: 100 with 0 decimals must not shrink to "1".
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return UTF8String(text);
}

UTF8String DMSCore(double degrees, bool isSigned, char positive, char negative) {
  // One unit is a ten-thousandth of a second (3600 * 10000 per degree), the finest step shown.
  // 5.299999999999 rounds to 190800000 units, the same as 5.3.
  const double r = std::nearbyint(degrees * 36000000.0) / 36000000.0;  // ties to even
  const double a = std::fabs(r);
  unsigned int d = static_cast<unsigned int>(a);
  const double minutesReal = 60.0 * (a - d);
  unsigned int m = static_cast<unsigned int>(minutesReal);
  double s = 60.0 * (minutesReal - m);
  UTF8String secondsText = Double(s, 4);
  // Binary fractions can leave seconds that print as 60. 5.3 splits into 17 minutes and just under
  // 60 seconds, and the carry makes that 18 minutes; a 60th minute carries on into the degrees.
  if (secondsText.Units() == "60") {
    s = 0;
    secondsText = UTF8String("0");
    if (++m == 60) {
      m = 0;
      ++d;
    }
  }
  // Sign and letter follow the rounded value, so a tiny negative angle that rounds to zero gets no
  // minus and the positive letter.
  const char* prefix = isSigned && r < 0 ? "-" : "";
  const char hemisphereChar = r < 0 ? negative : positive;
  const char hemisphere[2] = {hemisphereChar, 0};
  if (s == 0 && m == 0) return StringPrintf("%s%u\xC2\xB0%s", prefix, d, hemisphere);
  if (s == 0) return StringPrintf("%s%u\xC2\xB0%u'%s", prefix, d, m, hemisphere);
  return StringPrintf("%s%u\xC2\xB0%u'%s\"%s", prefix, d, m, secondsText.c_str(), hemisphere);
}

UTF8String DMS(double degrees) { return DMSCore(degrees, true, 0, 0); }
UTF8String DMSLatitude(double degrees) { return DMSCore(degrees, false, 'N', 'S'); }
UTF8String DMSLongitude(double degrees) { return DMSCore(degrees, false, 'E', 'W'); }

}  // namespace Formatting

namespace FormattingTesting {

using Formatting::StringPrintf;

double dms(double degrees, double minutes, double seconds) { return degrees + minutes / 60 + seconds / 3600; }

void TestStringPrintf() {
  TEST_EXPECT(StringPrintf("%d%s%c", 123, "45", '6') == UTF8String("123456"));
  // Far longer than the stack buffer, so both checks below take the second pass, once through a
  // long format and once through a long argument.
  const std::string b(16000, 'b');
  const std::string format = b + "%d";
  TEST_EXPECT(StringPrintf(format.c_str(), 123) == UTF8String(b + "123"));
  TEST_EXPECT(StringPrintf("%s%d", b.c_str(), 123) == UTF8String(b + "123"));
}

void TestFormattingSubstitute() {
  const UTF8String s = Formatting::Substitute("Expected ^1 but ^^I^^ found ^2 and some ^bad things.^", "Ivor", "milo");
  TEST_EXPECT(s.Units() == "Expected Ivor but ^I^ found milo and some ^bad things.^");
}

void TestInt() {
  TEST_EXPECT(Formatting::Int(5) == UTF8String("5"));
  TEST_EXPECT(Formatting::Int(-5) == UTF8String("-5"));
}

void TestUnsigned() {
  TEST_EXPECT(Formatting::Unsigned(5) == UTF8String("5"));
  TEST_EXPECT(Formatting::Unsigned(static_cast<unsigned int>(-1)) == UTF8String("4294967295"));
}

void TestDouble() {
  TEST_EXPECT(Formatting::Double(5.0, 4) == UTF8String("5"));
  TEST_EXPECT(Formatting::Double(5.5, 4) == UTF8String("5.5"));
  TEST_EXPECT(Formatting::Double(-5.55555, 4) == UTF8String("-5.5556"));
  TEST_EXPECT(Formatting::Double(5.55555, 0) == UTF8String("6"));
}

void TestDMS() {
  struct Row {
    UTF8String (*fn)(double);
    double degrees;
    const char* expected;
  };
  // Some literals are split after the degree sign because a hex escape takes in every hex digit
  // that follows, and "5", "1", "0" and "E" are hex digits.
  const Row rows[] = {
      {Formatting::DMS, 5, "5\xC2\xB0"},
      {Formatting::DMSLatitude, 5, "5\xC2\xB0N"},
      {Formatting::DMSLongitude, 5, "5\xC2\xB0" "E"},
      {Formatting::DMS, -5, "-5\xC2\xB0"},
      {Formatting::DMSLatitude, -5, "5\xC2\xB0S"},
      {Formatting::DMSLongitude, -5, "5\xC2\xB0W"},
      {Formatting::DMS, dms(0, 5, 0), "0\xC2\xB0" "5'"},
      {Formatting::DMS, dms(0, 0, 5), "0\xC2\xB0" "0'5\""},
      {Formatting::DMS, dms(0, 0, 5.555555), "0\xC2\xB0" "0'5.5556\""},
      {Formatting::DMS, 5.3, "5\xC2\xB0" "18'"},
      {Formatting::DMS, 5.300000000001, "5\xC2\xB0" "18'"},
      {Formatting::DMS, 5.299999999999, "5\xC2\xB0" "18'"},
      {Formatting::DMS, 5.000000000001, "5\xC2\xB0"},
      {Formatting::DMS, 4.999999999999, "5\xC2\xB0"},
  };
  for (const Row& row : rows) TEST_EXPECT(row.fn(row.degrees) == UTF8String(row.expected));
}

void TestList() {
  const std::vector<int> v = {1, 2, 3};
  TEST_EXPECT(Formatting::List(v.begin(), v.end(), Formatting::Int, ", ") == UTF8String("1, 2, 3"));
}

TestCollector::Registrar r1("TestStringPrintf", &TestStringPrintf);
TestCollector::Registrar r2("TestFormattingSubstitute", &TestFormattingSubstitute);
TestCollector::Registrar r3("TestInt", &TestInt);
TestCollector::Registrar r4("TestUnsigned", &TestUnsigned);
TestCollector::Registrar r5("TestDouble", &TestDouble);
TestCollector::Registrar r6("TestDMS", &TestDMS);
TestCollector::Registrar r7("TestList", &TestList);

}  // namespace FormattingTesting
