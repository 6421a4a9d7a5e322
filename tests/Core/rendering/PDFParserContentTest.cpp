// The content tokenizer, the content-stream interpreter and the image placement scan.
#include "PDFParserContent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "MessageOf.h"
#include "PDFParserInterpreter.h"

namespace {

using namespace PDFParser;

// Shared start of the operand-stack errors; a test appends the operator or the detail, as in
// kStack + "Do".
const std::string kStack = "PDFParser: stack has wrong size for operation: ";

// One callback as the interpreter showed it.
struct Call {
  // The fields are copied inside the callback: state and stack arrive by reference and change as
  // the run goes on, so a kept reference would show later values.
  Op op;
  GraphicsMatrix ctm;
  OperandVector stack;
};

// Records the callbacks of a whole run in order. A callback comes before its operator takes
// effect, so an entry holds the matrix as it was and a stack that still has the operands, with the
// operator on top. If the run raises, the entries are lost; InterpretError is for failing text.
std::vector<Call> Calls(const Content& content) {
  std::vector<Call> calls;
  Interpret(nullptr, content, [&](Op op, const GraphicsState& state, const OperandVector& stack) {
    calls.push_back({op, state.ctm, stack});
  });
  return calls;
}
std::vector<Call> Calls(const std::string& text) { return Calls(TokenizeContent(text)); }

std::vector<Op> OpsOf(const std::vector<Call>& calls) {
  std::vector<Op> ops;
  for (const Call& c : calls) ops.push_back(c.op);
  return ops;
}

// The error of interpreting the text, after its callbacks.
std::string InterpretError(const std::string& text, std::vector<Op>* shown = nullptr) {
  // Declared outside the lambda, so the operators shown before an error are still there once
  // MessageOf has caught it.
  std::vector<Op> ops;
  const std::string error = MessageOf([&] {
    Interpret(nullptr, TokenizeContent(text), [&](Op op, const GraphicsState&, const OperandVector&) {
      ops.push_back(op);
    });
  });
  // Assigned, not appended: a test can reuse one vector and sees the last run alone.
  if (shown) *shown = ops;
  return error;
}

// An image fills the unit square, so this matrix paints it 200 wide and 100 high with its corner
// at (50, 50). Q then brings the earlier matrix back.
const char* const kPlaced = "q 200 0 0 100 50 50 cm /Im1 Do Q";

// The last two arguments are the size to fall back on. They come back when the name is not
// painted, as for Im2 and for empty content.
TEST(PDFParserContent, ScansForTheImage) {
  EXPECT_EQ(ParseForImagePointDims(kPlaced, "Im1", 7, 9), std::make_pair(200.0, 100.0));
  EXPECT_EQ(ParseForImagePointDims(kPlaced, "Im2", 7, 9), std::make_pair(7.0, 9.0));
  EXPECT_EQ(ParseForImagePointDims("", "Im1", 7, 9), std::make_pair(7.0, 9.0));
  // The scan passes over a "Do" with nothing below it; the interpreter then refuses it.
  EXPECT_EQ(MessageOf([] { ParseForImagePointDims("Do", "Im1", 7, 9); }), kStack + "Do");
  // The first painting wins; a flip gives a negative size.
  EXPECT_EQ(ParseForImagePointDims("q 30 0 0 -40 0 0 cm /Im1 Do Q 200 0 0 100 0 0 cm /Im1 Do", "Im1", 7, 9),
            std::make_pair(30.0, -40.0));
  // Content after the first painting is not interpreted: the lone "w" would raise.
  EXPECT_EQ(ParseForImagePointDims("/Im1 Do w", "Im1", 7, 9), std::make_pair(1.0, 1.0));
  // Finite numbers whose product is not are refused rather than placed.
  const std::string huge = "1" + std::string(200, '0');
  // Each factor of 1e200 fits a double, but the second cm gives 1e400, beyond the largest double
  // of about 1.8e308. The overflow is in the matrix, not in the operands.
  const std::string overflow = huge + " 0 0 " + huge + " 0 0 cm " + huge + " 0 0 " + huge + " 0 0 cm /Im1 Do";
  EXPECT_EQ(MessageOf([&] { ParseForImagePointDims(overflow, "Im1", 7, 9); }),
            "Image placement in PDF content is not finite");
  // Errors of the interpreter pass through.
  EXPECT_EQ(MessageOf([] { ParseForImagePointDims("Q", "Im1", 7, 9); }), kStack + "Q");
}

// A bracketed group collapses into one token when it closes, and its contents move into the
// matching operand. This text therefore gives three tokens, with the operand of each at the same
// index in ops.
TEST(PDFParserContent, CollectsArraysAndDictionaries) {
  const Content c = TokenizeContent("[1 [2 3] /x] [] << /A 1 /A 2 /B (s) >>");
  ASSERT_EQ(c.seq, (std::vector<Token>{Token::Array, Token::Array, Token::Dictionary}));
  const OperandVector& outer = c.ops[0]->GetArray();
  ASSERT_EQ(outer.size(), 3u);
  EXPECT_EQ(outer[0]->GetReal(), 1);
  EXPECT_EQ(outer[1]->GetArray()[1]->GetReal(), 3);
  EXPECT_EQ(outer[2]->GetName(), "x");
  EXPECT_TRUE(c.ops[1]->GetArray().empty());
  const OperandMap& dict = c.ops[2]->GetDictionary();
  EXPECT_EQ(dict.size(), 2u);
  EXPECT_EQ(dict.at("A")->GetReal(), 1);  // a key given twice keeps its first value
  EXPECT_EQ(dict.at("B")->GetString(), "s");
  // A brace block is read and dropped.
  const Content braces = TokenizeContent("{1 2 add} q");
  EXPECT_EQ(braces.seq, std::vector<Token>{Token::Operator});
  // An open bracket stays in seq without a value.
  const Content open = TokenizeContent("[ 1");
  EXPECT_EQ(open.seq, (std::vector<Token>{Token::StartArray, Token::Real}));
  // So the two lists may differ in length: here two tokens go with one operand, and ops[0] is the
  // number 1. A reader must advance through ops by token kind, not by the index in seq.
  EXPECT_EQ(open.ops.size(), 1u);
}

TEST(PDFParserContent, TheKeywordsAreOperands) {
  const Content c = TokenizeContent("true false null [true] << /Hidden true /N null >>");
  ASSERT_EQ(c.seq, (std::vector<Token>{Token::Bool, Token::Bool, Token::Null, Token::Array, Token::Dictionary}));
  EXPECT_TRUE(c.ops[0]->GetBool());
  EXPECT_FALSE(c.ops[1]->GetBool());
  EXPECT_EQ(c.ops[2]->Type(), OType::Null);
  // Null has a type of its own and no conversion: asking it for a number raises and does not give
  // 0.
  EXPECT_EQ(MessageOf([&] { c.ops[2]->GetReal(); }), "PDFParser: you requested an unexpected operand type: real");
  EXPECT_TRUE(c.ops[3]->GetArray()[0]->GetBool());
  EXPECT_TRUE(c.ops[4]->GetDictionary().at("Hidden")->GetBool());
  EXPECT_EQ(c.ops[4]->GetDictionary().at("N")->Type(), OType::Null);
  // A marked-content property list with a boolean, around the painting.
  testing::internal::CaptureStdout();
  EXPECT_EQ(ParseForImagePointDims("/OC << /Hidden true /Off false /Z null >> BDC q 40 0 0 30 0 0 cm /Im1 Do Q EMC",
                                   "Im1", 7, 9),
            std::make_pair(40.0, 30.0));
  // The tokenizer prints a word it does not know, so empty output shows that no keyword was taken
  // for an operator.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The bytes between "ID" and "EI" are an image's, never content.
TEST(PDFParserContent, InlineImageDataIsPassedOver) {
  using namespace std::string_literals;
  // The data length comes from a stated /L or from the attributes; with a filter and no /L, or a
  // size that does not fit the data, the end is found by searching for EI. Unfiltered rows are
  // rounded up to whole bytes: 3 RGB pixels of 4 bits are 36 bits, so 5 bytes a row and 10 for two
  // rows. The one-bit mask of 16 by 1 takes 2 bytes, which here spell EI.
  const struct {
    const char* what;
    // The s suffix keeps the full length: one row has a zero byte in its data, where a plain C
    // string would end. Literals are split between an escape and EI, because E would be read as
    // one more hex digit.
    std::string text;
    // ID and EI are missing from these lists because the interpreter handles the whole image at
    // BI, with one callback.
    std::vector<Op> shown;
  } rows[] = {
      {"by its size", "q BI /W 2 /H 1 /CS /G /BPC 8 ID \x80\xff EI Q"s, {Op_q, Op_BI, Op_Q}},
      {"by its size, past an EI inside the data", "BI /W 4 /H 1 /CS /G /BPC 8 ID \0EI  EI q"s, {Op_BI, Op_q}},
      {"a mask whose data is EI", "BI /IM true /W 16 /H 1 ID EI EI q"s, {Op_BI, Op_q}},
      {"full names, RGB rows padded to bytes",
       "BI /Width 3 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 4 ID \x80\x81\x82\x83\x84\x85\x86\x87\x88\x89 EI q"s,
       {Op_BI, Op_q}},
      {"an indexed space", "BI /W 2 /H 2 /CS [/I /RGB 1 <000000ffffff>] /BPC 8 ID \x80" "EI\x81 EI q"s, {Op_BI, Op_q}},
      {"by its stated length", "BI /W 9 /H 9 /CS /RGB /BPC 8 /F /AHx /L 6 ID 0a EI> EI q"s, {Op_BI, Op_q}},
      {"filtered, to the EI between white space", "BI /W 9 /H 9 /CS /RGB /BPC 8 /F /AHx ID \x80\xff" "EIx\n EI\nq"s,
       {Op_BI, Op_q}},
      {"a size the data does not have", "BI /W 10 /H 10 /CS /G /BPC 8 ID \x80\x81 EI q"s, {Op_BI, Op_q}},
      {"no data", "BI /W 0 /H 0 /CS /G /BPC 8 ID EI q"s, {Op_BI, Op_q}},
      {"at the very end", "BI /CS /CMYK /W 1 /H 1 /BPC 8 ID \x01\x02\x03\x04 EI"s, {Op_BI}},
  };
  for (const auto& row : rows) {
    testing::internal::CaptureStdout();
    std::vector<Op> shown;
    EXPECT_EQ(InterpretError(row.text, &shown), "(no exception)") << row.what;
    EXPECT_EQ(shown, row.shown) << row.what;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << row.what;
  }
  EXPECT_EQ(MessageOf([] { TokenizeContent("q BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 Q"); }),
            "Inline image in PDF content has no EI");
  // An inline image painted before the image XObject.
  const std::string before =
      "q 2 0 0 2 0 0 cm BI /W 2 /H 2 /CS /RGB /BPC 8 ID "s + std::string("\xff\x80\x00 EI\x80\xff\x01\x02\x03\x04", 12) +
      " EI Q q 40 0 0 30 0 0 cm /Im1 Do Q";
  // The 2 by 2 RGB data is exactly 12 bytes with an EI among them, and stopping there would turn
  // the remaining data into content. The Q after the real end must be seen as well, or the earlier
  // scaling by 2 would give 80 by 60.
  EXPECT_EQ(ParseForImagePointDims(before, "Im1", 7, 9), std::make_pair(40.0, 30.0));
}

TEST(PDFParserContent, TokenizerErrors) {
  testing::internal::CaptureStdout();
  const std::string unknown = MessageOf([] { TokenizeContent("q truth Q"); });
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown operator: truth\n");
  EXPECT_EQ(unknown, "Unknown operator in PDF content");
  testing::internal::CaptureStdout();
  EXPECT_EQ(MessageOf([] { TokenizeContent("nul"); }), "Unknown operator in PDF content");
  // The text is thrown away; the call is needed to end the capture, since GoogleTest allows one at
  // a time.
  testing::internal::GetCapturedStdout();

  const std::pair<std::string, std::string> rows[] = {
      {"}", "Unbalanced } in PDF content"},
      {")", "Unbalanced delimiter in PDF content"},
      {">", "Unmatched > in PDF content"},
      {"> q", "Unmatched > in PDF content"},
      {"]", kStack + "no array start for ']'"},
      {"1 ]", kStack + "no array start for ']'"},
      {">>", kStack + "no dictionary start for '>>'"},
      {"<< 1 >>", kStack + "no dictionary start for '>>'"},
      {"/K << /A >>", kStack + "dict entries not paired"},
      {"<< 1 2 >>", "PDFParser: you provided an unexpected operand type: dictionary key must be name"},
      {"{ 1", "Incomplete FunctionType 4"},
      // A bracket left open inside another that closes would put the two lists out of step.
      {"[ << /A 1 ]", kStack + "dictionary left open in an array"},
      {"<< /A [ 1 >>", kStack + "array left open in a dictionary"},
      {"<< /A [ >>", kStack + "array left open in a dictionary"},
  };
  for (const auto& [text, error] : rows) EXPECT_EQ(MessageOf([&] { TokenizeContent(text); }), error) << text;
}

TEST(PDFParserContent, NestingIsBounded) {
  const std::string tooDeep = kStack + "nesting deeper than 256";
  EXPECT_EQ(TokenizeContent(std::string(256, '[') + std::string(256, ']')).seq.size(), 1u);
  for (const std::string open : {"[", "<<"}) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += open;
    // The brackets are never closed: the limit has to act while they are opened, not when they are
    // matched.
    EXPECT_EQ(MessageOf([&] { TokenizeContent(text); }), tooDeep) << open;
  }
  std::string mixed;
  // Each round opens two levels. 128 rounds reach 256, so the 129th goes over, which shows that
  // arrays and dictionaries share one count.
  for (int i = 0; i < 129; ++i) mixed += "[ << /A ";
  EXPECT_EQ(MessageOf([&] { TokenizeContent(mixed); }), tooDeep);
  EXPECT_EQ(MessageOf([&] { TokenizeContent(std::string(100000, '{')); }), tooDeep);
}

TEST(PDFParserInterpreter, PlacesAndRestores) {
  EXPECT_TRUE(Calls("").empty());
  const std::vector<Call> calls = Calls(kPlaced);
  ASSERT_EQ(OpsOf(calls), (std::vector<Op>{Op_q, Op_cm, Op_Do, Op_Q}));
  // The matrix shown for cm is the one before it; the product is first visible at the next
  // callback, Do.
  EXPECT_EQ(calls[1].ctm, GraphicsMatrix());
  EXPECT_EQ(calls[1].stack.size(), 7u);  // six numbers and the operator
  EXPECT_EQ(calls[2].ctm, GraphicsMatrix(200, 0, 0, 100, 50, 50));
  ASSERT_EQ(calls[2].stack.size(), 2u);
  EXPECT_EQ(calls[2].stack[0]->GetName(), "Im1");
  EXPECT_EQ(calls[2].stack[1]->GetOperator(), Op_Do);
  EXPECT_EQ(calls[3].ctm, GraphicsMatrix(200, 0, 0, 100, 50, 50));
  // After "Q" the initial state is current again.
  const std::vector<Call> after = Calls(std::string(kPlaced) + " n");
  EXPECT_EQ(after[4].ctm, GraphicsMatrix());
}

TEST(PDFParserInterpreter, ConcatenatesAfterTheCurrentMatrix) {
  const std::vector<Call> one = Calls("1 0 0 1 100 100 cm 50 0 0 50 0 0 cm n");
  EXPECT_EQ(one[2].ctm, GraphicsMatrix(50, 0, 0, 50, 5000, 5000));
  const std::vector<Call> two = Calls("50 0 0 50 0 0 cm 1 0 0 1 100 100 cm n");
  EXPECT_EQ(two[2].ctm, GraphicsMatrix(50, 0, 0, 50, 100, 100));
  // "Tm" concatenates the text matrix the same way, and leaves the transformation alone.
  std::vector<GraphicsMatrix> text;
  Interpret(nullptr, TokenizeContent("BT 2 0 0 2 0 0 Tm 1 0 0 1 5 5 Tm ET"),
            [&](Op, const GraphicsState& s, const OperandVector&) {
              text.push_back(s.textMatrix);
              EXPECT_EQ(s.ctm, GraphicsMatrix());
            });
  EXPECT_EQ(text.back(), GraphicsMatrix(2, 0, 0, 2, 5, 5));
}

// The closing n is a probe: the size of its stack, n itself counted, tells what was left before
// it. The four numbers of re are all removed, so n stands alone and the size is 1; Tf takes two
// operands and leaves the 7, which makes 2.
TEST(PDFParserInterpreter, RemovesOperands) {
  // What each operator leaves for the next one: "sc" removes one of its three numbers.
  const std::pair<std::string, std::size_t> rows[] = {
      {"10 20 30 40 re n", 1},  {"0.5 0.5 0.5 sc n", 3}, {"9 1 2 d0 n", 2},
      {"9 1 2 3 4 5 6 d1 n", 2}, {"(a) 1 2 \" n", 1},    {"/P <</K 1>> BDC EMC n", 1},
      {"7 /F 12 Tf n", 2},       {"1 2 3 4 5 6 c n", 1},  {"q Q BX EX n", 1},
  };
  for (const auto& [text, depth] : rows) {
    const std::vector<Call> calls = Calls(text);
    EXPECT_EQ(calls.back().stack.size(), depth) << text;
  }
}

TEST(PDFParserInterpreter, InlineImages) {
  std::vector<Op> shown;
  EXPECT_EQ(InterpretError("BI /W 4 /H 4 ID EI", &shown), "(no exception)");
  EXPECT_EQ(shown, std::vector<Op>{Op_BI});
  EXPECT_EQ(InterpretError("BI /W 4 /H 4 ID EI q", &shown), "(no exception)");
  EXPECT_EQ(shown, (std::vector<Op>{Op_BI, Op_q}));
  EXPECT_EQ(InterpretError("BI /W 4 q EI"), "PDF OP_BI sequence has operator embedded");
  EXPECT_EQ(InterpretError("BI /W [ /H 4 ID EI"), kStack + "StartArray");
  EXPECT_EQ(InterpretError("EI", &shown), kStack + "Op_EI without Op_BI");
  // The operator is shown before it is refused, so the list holds it although the run failed.
  EXPECT_EQ(shown, std::vector<Op>{Op_EI});
  EXPECT_EQ(InterpretError("ID EI", &shown), kStack + "Op_ID without Op_BI");
  EXPECT_EQ(shown, std::vector<Op>{Op_ID});
}

TEST(PDFParserInterpreter, Errors) {
  std::vector<Op> shown;
  EXPECT_EQ(InterpretError("q [ 1", &shown), kStack + "StartArray");
  EXPECT_EQ(shown, std::vector<Op>{Op_q});
  EXPECT_EQ(InterpretError("<< /A 1"), kStack + "StartDict");
  // Six operands are there, so the count is right; the name in the last place then fails the
  // conversion to a number.
  EXPECT_EQ(InterpretError("1 2 3 4 5 /Im1 cm"), "PDFParser: you requested an unexpected operand type: real");
  // Unbalanced content: the initial state stays and nothing is removed below the bottom.
  EXPECT_EQ(InterpretError("q Q Q", &shown), kStack + "Q");
  EXPECT_EQ(shown, (std::vector<Op>{Op_q, Op_Q, Op_Q}));
  const std::pair<std::string, std::string> shortOf[] = {
      {"w", "w"}, {"1 2 3 re", "re"}, {"1 2 3 4 5 cm", "cm"}, {"1 Tm", "Tm"}, {"sc", "sc"}, {"1 2 \"", "\""}};
  for (const auto& [text, op] : shortOf) EXPECT_EQ(InterpretError(text), kStack + op) << text;

  // Content built by hand.
  Content c;
  // Filling seq and ops directly bypasses the tokenizer, so the interpreter has to notice by
  // itself that a token and its operand do not agree.
  c.seq = {Token::Operator4};
  EXPECT_EQ(MessageOf([&] { Calls(c); }), "PDF FunctionType 4 operator found outside of expression");
  c.seq = {Token(13)};
  EXPECT_EQ(MessageOf([&] { Calls(c); }), "ExecuteForImageBounds has unknown token");
  c.seq = {Token::Real, Token::Real};
  c.ops = {TReal::Make(1)};
  EXPECT_EQ(MessageOf([&] { Calls(c); }), "PDF seq and op lists out of synch");
  c.seq = {Token::Operator};
  c.ops = {TReal::Make(1)};
  EXPECT_EQ(MessageOf([&] { Calls(c); }), "PDFParser: you requested an unexpected operand type: operator");
  c.seq = {Token::Operator, Token::Operator};
  c.ops = {TOperator::Make(Op_BI), TReal::Make(1)};
  EXPECT_EQ(MessageOf([&] { Calls(c); }), "PDF OP_BI sequence is broken");
  c.seq = {Token::Operator, Token::Name};
  c.ops = {TOperator::Make(Op_BI), TReal::Make(1)};
  EXPECT_EQ(MessageOf([&] { Calls(c); }), "PDF seq and op lists out of synch");
  const InterpretCallback empty;
  // Calling an empty std::function throws bad_function_call. The q is needed, because without an
  // operator the callback is not called.
  EXPECT_THROW(Interpret(nullptr, TokenizeContent("q"), empty), std::bad_function_call);
}

TEST(PDFParserInterpreter, EvaluatesType4) {
  // A procedure and its evaluation: the calculator stack is the interpreter's own.
  Content c;
  // Evaluate has no operand of its own in ops: it works on the procedure on the stack. Four tokens
  // therefore go with two operands.
  c.seq = {Token::Expression, Token::Evaluate, Token::Evaluate, Token::Operator};
  c.ops = {TExpression::Make({TReal::Make(2), TReal::Make(3), TOperator4::Make(Op4_add)}),
           TOperator::Make(Op_n)};
  const std::vector<Call> calls = Calls(c);
  ASSERT_EQ(calls.size(), 1u);
  // Two evaluations of 2 3 add have run by now, yet neither result lies on the operand stack,
  // which holds the procedure and n.
  EXPECT_EQ(calls[0].stack.size(), 2u);  // the procedure stays
  c.seq = {Token::Evaluate};
  c.ops.clear();
  EXPECT_EQ(MessageOf([&] { Calls(c); }), kStack + "Evaluate");
  c.seq = {Token::Real, Token::Evaluate};
  c.ops = {TReal::Make(1)};
  EXPECT_EQ(MessageOf([&] { Calls(c); }),
            "PDFParser: you provided an unexpected operand type: expression is required for FunctionType 4 evaluation");
}

TEST(PDFParserInterpreter, CallbackEndsTheRun) {
  // A type of the test's own, so catching it shows that the callback's exception leaves Interpret
  // as it was thrown.
  struct Stop : std::runtime_error {
    Stop() : std::runtime_error("stop") {}
  };
  std::vector<Op> shown;
  EXPECT_THROW(Interpret(nullptr, TokenizeContent("q /Im1 Do Q w"),
                         [&](Op op, const GraphicsState&, const OperandVector&) {
                           shown.push_back(op);
                           // Ends the run from inside. The w at the end has no operand and would
                           // raise a stack error if interpreting went on past Do.
                           if (op == Op_Do) throw Stop();
                         }),
               Stop);
  EXPECT_EQ(shown, (std::vector<Op>{Op_q, Op_Do}));
}

}  // namespace
