// The operands, the operator tables and the lexer of the PDF reader.
#include "PDFParser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "MessageOf.h"
#include "PDFParserContent.h"
#include "PDFParserLexer.h"

namespace {

using namespace PDFParser;

// Start of the message of WrongOpTypeRequested. The tests append the kind that was asked for, so
// the expected text for a string is this prefix plus "string".
const std::string kRequested = "PDFParser: you requested an unexpected operand type: ";

// Compares the two tables with each other and with fixed numbers. The sizes catch an operator
// added to one table only, the rows catch a renumbering, and the last loop catches a wrong
// pairing.
TEST(PDFParserOperand, OperatorTables) {
  const auto& byName = NameToOpsMap();
  const auto& byOp = OpsToNameMap();
  EXPECT_EQ(byName.size(), 73u);
  EXPECT_EQ(byOp.size(), 73u);
  // The numbers are written out instead of using the enumerators, so an enumerator inserted in the
  // middle shows up here. The rows include both ends of the range: 73 operators, numbered from 0
  // (w) to 72 (EX).
  const std::pair<const char*, int> rows[] = {{"Do", 65}, {"f*", 22}, {"'", 45}, {"\"", 46}, {"EX", 72},
                                              {"w", 0},   {"cm", 10}, {"BI", 62}, {"EI", 64}, {"scn", 54}};
  for (const auto& [text, op] : rows) {
    // This has to come before at(), which throws on an unknown key. The assertion names the
    // missing operator instead.
    ASSERT_EQ(byName.count(text), 1u) << text;
    EXPECT_EQ(int(byName.at(text)), op) << text;
  }
  // These words are looked up to prove that they are absent: the table must not offer true or null
  // as operators.
  EXPECT_EQ(byName.count("true"), 0u);
  EXPECT_EQ(byName.count("null"), 0u);
  EXPECT_EQ(byOp.at(Op(10)), "cm");
  EXPECT_EQ(byOp.at(Op(52)), "SCN");
  // Each operator must lead back to itself through its name, so no two operators can share a name.
  // With equal sizes this makes the tables exact inverses.
  for (const auto& [op, text] : byOp) EXPECT_EQ(byName.at(text), op) << text;
}

TEST(PDFParserOperand, KindsAndGetters) {
  const OperandPtr name = TName::Make("Im1");
  EXPECT_EQ(name->GetName(), "Im1");
  EXPECT_EQ(int(name->Type()), 3);
  try {
    // The getter has to throw here; if it returns, FAIL on the next line ends the test. Catching
    // WrongOpTypeRequested by type checks the class of the error as well as its text.
    name->GetString();
    FAIL() << "GetString of a name";
  } catch (const WrongOpTypeRequested& e) {
    EXPECT_EQ(std::string(e.what()), kRequested + "string");
  }

  const OperandPtr array = TArray::Make({});
  EXPECT_EQ(int(array->Type()), 4);
  EXPECT_TRUE(array->GetArray().empty());
  EXPECT_EQ(int(TDictionary::Make({})->Type()), 5);

  const OperandPtr op = TOperator::Make(Op_Do);
  EXPECT_EQ(int(op->GetOperator()), 65);
  // Content operators and Type 4 operators are separate kinds. An operand made by TOperator
  // answers GetOperator but must refuse GetOperator4.
  EXPECT_EQ(MessageOf([&] { op->GetOperator4(); }), kRequested + "operator4");

  // Each base getter names the kind asked for.
  const OperandPtr boolean = TBool::Make(true);
  // Each getter is called on an operand of another kind. The bool row therefore asks the name,
  // because the boolean would answer. The lambdas hold references to these locals, so they must
  // run within this test.
  const std::pair<std::string, std::function<void()>> asks[] = {
      {"real", [&] { boolean->GetReal(); }},
      {"bool", [&] { name->GetBool(); }},
      {"name", [&] { boolean->GetName(); }},
      {"array", [&] { boolean->GetArray(); }},
      {"dictionary", [&] { boolean->GetDictionary(); }},
      {"expression", [&] { boolean->GetExpression(); }},
      {"operator", [&] { boolean->GetOperator(); }},
  };
  for (const auto& [kind, ask] : asks) EXPECT_EQ(MessageOf(ask), kRequested + kind);
  EXPECT_TRUE(boolean->GetBool());
  EXPECT_EQ(TReal::Make(2.5)->Get(), 2.5);
  EXPECT_STREQ(WrongOpTypeProvided("x").what(), "PDFParser: you provided an unexpected operand type: x");
  EXPECT_STREQ(StackViolation("x").what(), "PDFParser: stack has wrong size for operation: x");
}

// ParseNumber from 0 on the text: value and where it stopped, or the error.
struct NumberRow {
  // In a row with an error, value and stop are fillers: the loop goes on to the next row before
  // reading them.
  std::string text;
  double value;
  std::size_t stop;
  std::string error;
};

TEST(PDFParserLexer, ParseNumber) {
  const std::string none = "Do not call ParseNumber without numeric content";
  // Parsing stops at the first character that cannot continue the number and leaves it to the
  // caller: "1.2.3" gives 1.2 and stops at 3, the second dot. The range check concerns the digits,
  // not just the value: "0." with 400 threes is refused although it is about a third.
  const NumberRow rows[] = {
      {"-12.5 ", -12.5, 5, ""},
      {"007", 7, 3, ""},
      {"3.", 3, 2, ""},
      {".25", 25 * (0.1 * 0.1), 3, ""},  // not quite 0.25: the scale is repeated 0.1
      {"-.5", -0.5, 3, ""},
      {"0.3", 3 * 0.1, 3, ""},
      {"1.2.3", 1.2, 3, ""},
      {"12x", 12, 2, ""},
      {"-", 0, 0, none},
      {"-x", 0, 0, "Incomplete number in ParseNumber"},
      {"+1", 0, 0, none},
      {".", 0, 0, none},
      {"-.", 0, 0, none},
      {"", 0, 0, none},
      {std::string(400, '9'), 0, 0, "Number out of range in PDF content"},
      {"0." + std::string(400, '3'), 0, 0, "Number out of range in PDF content"},
  };
  for (const NumberRow& row : rows) {
    std::size_t pos = 0;
    if (!row.error.empty()) {
      EXPECT_EQ(MessageOf([&] { ParseNumber(row.text, pos, row.text.size()); }), row.error) << row.text;
      continue;
    }
    // The comparison is exact, so the expected values repeat the parser's arithmetic: 3 * 0.1 is
    // not the same double as 0.3. The call also moves pos, which is why the stop is checked
    // afterwards.
    EXPECT_EQ(ParseNumber(row.text, pos, row.text.size()), row.value) << row.text;
    EXPECT_EQ(pos, row.stop) << row.text;
  }
  // A long but finite number is fine.
  std::string big = "1" + std::string(300, '0');
  std::size_t pos = 0;
  // The text stands for 1e300, below the largest double of about 1.8e308. The bound is a little
  // lower to allow for rounding over 300 digits.
  EXPECT_GT(ParseNumber(big, pos, big.size()), 9e299);
}

TEST(PDFParserLexer, EscapesAndHex) {
  struct Row {
    std::string text;
    std::string result;
    std::size_t advance;
    std::string error;
  };
  const std::string octets = "PDF string literal octal value must be exactly 3 octets";
  const std::string unknown = "Unknown escape sequence in PDF string literal";
  // The advance counts the backslash, so \053 moves by 4. Exactly three digits are taken: in \0531
  // the final 1 stays unread. Octal 053 is 43, or 0x2B; 777 is 511, of which the low eight bits,
  // 0xFF, remain. A lone backslash at the end gives nothing and moves by 1.
  const Row rows[] = {
      {"\\053", "\x2B", 4, ""},
      {"\\777", "\xFF", 4, ""},
      {"\\0531", "\x2B", 4, ""},
      {"\\n", "\n", 2, ""},
      {"\\)", ")", 2, ""},
      {"\\\\", "\\", 2, ""},
      {"\\", "", 1, ""},
      {"\\53", "", 0, octets},
      {"\\5x3", "", 0, octets},
      {"\\q", "", 0, unknown},
      {"\\\n", "", 0, unknown},
      {"x", "", 0, "Do not call ParseEscapeInLiteral without escape character"},
  };
  for (const Row& row : rows) {
    std::size_t pos = 0;
    if (!row.error.empty()) {
      EXPECT_EQ(MessageOf([&] { ParseEscapeInLiteral(row.text, pos, row.text.size()); }), row.error) << row.text;
      continue;
    }
    EXPECT_EQ(ParseEscapeInLiteral(row.text, pos, row.text.size()), row.result) << row.text;
    EXPECT_EQ(pos, row.advance) << row.text;
  }
  EXPECT_EQ(HexToChar('4', 'f'), '\x4F');
  EXPECT_EQ(MessageOf([] { HexToChar('g', '0'); }), "Don't give non-hex characters to HexToChar");
  EXPECT_EQ(HexToUnsigned('B'), 11u);
}

TEST(PDFParserLexer, ByteClasses) {
  std::string white, delimiters;
  // The counter is an int because a char could not reach 256 and the loop would not end. Bytes are
  // collected in ascending order, which fixes the order of the expected strings below.
  for (int c = 0; c < 256; ++c) {
    if (IsPDFWhitespace(char(c))) white += char(c);
    if (IsDelimiter(char(c))) delimiters += char(c);
    EXPECT_EQ(IsRegularChar(char(c)), !IsPDFWhitespace(char(c)) && !IsDelimiter(char(c)));
  }
  // The explicit length is needed because the first byte is NUL; without it the string would end
  // there and be empty.
  EXPECT_EQ(white, std::string("\x00\x09\x0A\x0C\x0D\x20", 6));
  EXPECT_EQ(delimiters, "%()/<>[]{}");
  // Where char is signed this byte is negative, and it must still count as regular.
  EXPECT_TRUE(IsRegularChar('\x80'));
  EXPECT_TRUE(IsOctet('7'));
  EXPECT_FALSE(IsOctet('8'));
  EXPECT_TRUE(IsHexadecimal('f'));
  EXPECT_FALSE(IsHexadecimal('g'));
}

// The one operand of a content that holds a single string or name.
OperandPtr OnlyValue(const std::string& text) {
  const Content c = TokenizeContent(text);
  EXPECT_EQ(c.ops.size(), 1u) << text;
  // With no operand there is nothing to index, so a boolean stands in. The caller's getter then
  // fails with an error instead of reading past the vector.
  return c.ops.empty() ? TBool::Make(false) : c.ops[0];
}

TEST(PDFParserLexer, StringsNamesAndComments) {
  EXPECT_EQ(OnlyValue("<4865>")->GetString(), "He");
  EXPECT_EQ(OnlyValue("<>")->GetString(), "");
  EXPECT_EQ(OnlyValue("(a\\(b\\)\\101)")->GetString(), "a(b)A");
  EXPECT_EQ(OnlyValue("(a\nb)")->GetString(), "a\nb");
  // The #20 is kept as written, not decoded to a space.
  EXPECT_EQ(OnlyValue("/A#20B")->GetName(), "A#20B");
  EXPECT_EQ(OnlyValue("/ ")->GetName(), "");
  // Parentheses do not nest: the first ) ends the string, and what follows is content.
  const Content unnested = TokenizeContent("(a(b)c");
  ASSERT_EQ(unnested.ops.size(), 2u);
  EXPECT_EQ(unnested.ops[0]->GetString(), "a(b");
  EXPECT_EQ(unnested.ops[1]->GetOperator(), Op_c);
  // The first closing parenthesis ends the string, c is read as an operator, and the second one
  // has no partner.
  EXPECT_EQ(MessageOf([] { TokenizeContent("(a(b)c)"); }), "Unbalanced delimiter in PDF content");
  // Digits are read in pairs, so in "<486>" the > is taken as the partner of 6 and reported as
  // non-hexadecimal. White space between digits is refused too, and so are exponents in numbers.
  const std::pair<std::string, std::string> errors[] = {
      {"<48 65>", "ParseHex found a non-hexadecimal character"},
      {"<486>", "ParseHex found a non-hexadecimal character"},
      {"<48", "ParseHex found no terminal >"},
      {"<4", "ParseHex found no terminal >"},
      {"(abc", "ParseLiteral found no closing )"},
      {"1e5 w", "Number terminated by regular character in PDF content"},
      {"3x", "Number terminated by regular character in PDF content"},
  };
  for (const auto& [text, error] : errors) EXPECT_EQ(MessageOf([&] { TokenizeContent(text); }), error) << text;

  const Content c = TokenizeContent("% a comment\rq");
  // The comment leaves no token behind, and a carriage return alone is enough to end it. Otherwise
  // q would be swallowed and seq would be empty.
  ASSERT_EQ(c.seq.size(), 1u);
  EXPECT_EQ(c.seq[0], Token::Operator);
  EXPECT_EQ(c.ops[0]->GetOperator(), Op_q);
}

}  // namespace
