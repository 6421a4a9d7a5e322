// PostScript calculator functions: the tokenizer and the evaluator.
#include "PDFParserType4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "MessageOf.h"

namespace {

using namespace PDFParser;

// Reads one procedure and expects it to fill the whole text, so callers must not leave anything
// after the closing brace.
OperandPtr Tokenize(const std::string& text) {
  std::size_t pos = 0;
  OperandPtr e = TokenizeType4(text, pos, text.size());
  EXPECT_EQ(pos, text.size()) << text;
  return e;
}

// Runs "{ program }" on an empty stack and writes what is left, bottom first, as
// Ghostscript's == prints it: reals as numbers, booleans as true and false.
std::vector<std::string> Stack(const std::string& program, OperandVector stack = {}) {
  // The evaluator works in place on the vector it is given. That is this function's own copy, so a
  // caller's operands stay as they were.
  ExecuteOperator4(Tokenize("{ " + program + " }"), stack);
  std::vector<std::string> out;
  for (const OperandPtr& v : stack) {
    std::ostringstream s;
    // 17 significant digits are enough to bring a double back unchanged, so the text loses nothing
    // when it is read again with stod. Whole numbers print without a point, as in "-3".
    s.precision(17);
    if (v->Type() == OType::Bool)
      s << (v->GetBool() ? "true" : "false");
    else
      s << v->GetReal();
    out.push_back(s.str());
  }
  return out;
}

// Returns the double itself, without a detour through text, for checks of exact values, NaN and
// infinity. The program must leave exactly one number.
double RunReal(const std::string& program) {
  OperandVector stack;
  ExecuteOperator4(Tokenize("{ " + program + " }"), stack);
  EXPECT_EQ(stack.size(), 1u) << program;
  // NAN only avoids calling back() on an empty vector. A test that hopes for NaN still fails in
  // that case, through the size check above.
  return stack.empty() ? NAN : stack.back()->GetReal();
}

std::vector<std::string> Split(const std::string& text) {
  std::istringstream s(text);
  std::vector<std::string> out;
  for (std::string w; s >> w;) out.push_back(w);
  return out;
}

TEST(PDFParserType4, Tokenizes) {
  const OperandPtr e = Tokenize("{2 mul}");
  const OperandVector& items = e->GetExpression();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]->GetReal(), 2);
  // The number pins the position of mul among the Type 4 operators, so a renumbering is noticed.
  EXPECT_EQ(items[1]->GetOperator4(), Type4Op(14));
  // The stack can hold inputs before the program runs: 0.5 is already there, the program pushes 2,
  // and mul leaves 1.
  OperandVector stack{TReal::Make(0.5)};
  ExecuteOperator4(e, stack);
  ASSERT_EQ(stack.size(), 1u);
  EXPECT_EQ(stack[0]->GetReal(), 1);

  // An inner procedure is one item of the outer one, so there are three items: 1, {2 3} and add.
  // The program is only read; running it would make add meet a procedure.
  const OperandPtr nested = Tokenize("{ 1 {2 3} add }");
  ASSERT_EQ(nested->GetExpression().size(), 3u);
  EXPECT_EQ(nested->GetExpression()[1]->GetExpression().size(), 2u);

  // Names and strings are refused while reading, as is a number that runs into a letter. The first
  // row ends before its closing brace, the last has no opening one.
  const std::pair<std::string, std::string> errors[] = {
      {"{ 1 2 add", "Incomplete FunctionType 4"},
      {"{ 1 sine }", "Unknown operator in PDF content"},
      {"{ /x }", "Invalid character encountered in parsing FunctionType 4"},
      {"{ (s) }", "Invalid character encountered in parsing FunctionType 4"},
      {"{ 2x }", "Number terminated by regular character in PDF content"},
      {"2 mul }", "Do not call TokenizeType4 without opening {"},
  };
  for (const auto& [text, error] : errors) {
    std::size_t pos = 0;
    EXPECT_EQ(MessageOf([&] { TokenizeType4(text, pos, text.size()); }), error) << text;
  }
}

// Where this evaluator follows PostScript: the stack Ghostscript 10.00.0 leaves, recorded with
//   gs -q -dNODISPLAY -dNOPAUSE -dBATCH -c "PROGRAM count array astore {==} forall"
// Ghostscript computes in single precision, hence the relative tolerance of 1e-6.
TEST(PDFParserType4, AgreesWithGhostscript) {
  // idiv cuts toward zero and mod takes the sign of the dividend: -7 is -3 times 2 plus -1. For "1
  // 2 3 4 3 2 roll" the 2 and the 3 are taken off as shift and element count; the top three items,
  // 2 3 4, then move up by two places with wraparound and become 3 4 2, above an untouched 1.
  const std::pair<const char*, const char*> rows[] = {
      {"-2.5 abs", "2.5"},
      {"1.5 2.25 add", "3.75"},
      {"3.2 ceiling", "4.0"},
      {"-3.2 ceiling", "-3.0"},
      {"60 cos", "0.5"},
      {"45 cos", "0.707106769"},
      {"3.7 cvr", "3.7"},
      {"10 3 div", "3.33333325"},
      {"2 10 exp", "1024.0"},
      {"2 0.5 exp", "1.41421354"},
      {"10 -2 exp", "0.01"},
      {"-3.5 floor", "-4.0"},
      {"3.5 floor", "3.0"},
      {"7 2 idiv", "3"},
      {"-7 2 idiv", "-3"},
      {"7 -2 idiv", "-3"},
      {"10 ln", "2.30258512"},
      {"1000 log", "3.0"},
      {"2 log", "0.30103"},
      {"-7 2 mod", "-1"},
      {"7 -3 mod", "1"},
      {"2.5 4 mul", "10.0"},
      {"3 neg", "-3"},
      {"30 sin", "0.5"},
      {"250 sin", "-0.939692616"},
      {"2 sqrt", "1.41421354"},
      {"1 3 sub", "-2"},
      {"-3.7 truncate", "-3.0"},
      {"3.7 truncate", "3.0"},
      {"12 10 and", "8"},
      {"true false and", "false"},
      {"12 10 or", "14"},
      {"true false or", "true"},
      {"12 10 xor", "6"},
      {"true true xor", "false"},
      {"1 4 bitshift", "16"},
      {"16 -2 bitshift", "4"},
      {"7 -1 bitshift", "3"},
      {"1 1 eq", "true"},
      {"1 2 eq", "false"},
      {"true true eq", "true"},
      {"1 2 ne", "true"},
      {"2 3 ge", "false"},
      {"3 3 ge", "true"},
      {"2 3 gt", "false"},
      {"2 3 le", "true"},
      {"2 3 lt", "true"},
      {"3 2 lt", "false"},
      {"5 not", "-6"},
      {"true not", "false"},
      {"true {5} if", "5"},
      {"2 3 lt {7} if", "7"},
      {"false {1} {2} ifelse", "2"},
      {"true {1} {2} ifelse", "1"},
      {"1 2 3 2 copy", "1 2 3 2 3"},
      {"1 2 3 0 copy", "1 2 3"},
      {"4 dup", "4 4"},
      {"1 2 exch", "2 1"},
      {"1 2 3 0 index", "1 2 3 3"},
      {"1 2 3 2 index", "1 2 3 1"},
      {"1 2 pop", "1"},
      {"1 2 3 3 1 roll", "3 1 2"},
      {"1 2 3 3 -1 roll", "2 3 1"},
      {"1 2 3 4 3 2 roll", "1 3 4 2"},
      {"0.5 2 mul 3 add 2 div", "2.0"},
  };
  for (const auto& [program, expected] : rows) {
    const std::vector<std::string> ours = Stack(program), gs = Split(expected);
    // An assertion rather than an expectation, because the loop below indexes both vectors by the
    // length of the expected one.
    ASSERT_EQ(ours.size(), gs.size()) << program;
    for (std::size_t i = 0; i < gs.size(); ++i) {
      // Booleans are compared as text, since stod would throw on them.
      if (gs[i] == "true" || gs[i] == "false") {
        EXPECT_EQ(ours[i], gs[i]) << program;
        continue;
      }
      const double want = std::stod(gs[i]), got = std::stod(ours[i]);
      // The tolerance scales with the expected value: for 3.33333325 it is about 3.3e-6, while the
      // double result differs by about 8e-8. A row that expects 0 would have to match exactly.
      EXPECT_NEAR(got, want, 1e-6 * std::fabs(want)) << program;
    }
  }
}

// Where it differs from PostScript by design, and the cases Ghostscript cannot check.
TEST(PDFParserType4, OwnRules) {
  // Halves go to the even neighbour. It takes both 2.5 and 3.5 to show this, since 2.5 alone would
  // also fit rounding down.
  EXPECT_EQ(RunReal("2.5 round"), 2);  // PostScript rounds halves up
  EXPECT_EQ(RunReal("3.5 round"), 4);
  EXPECT_EQ(RunReal("-2.5 round"), -2);
  EXPECT_EQ(RunReal("-2.6 round"), -3);
  // cvi leaves the fraction in place, because numbers on this stack are reals.
  EXPECT_EQ(RunReal("3.7 cvi"), 3.7);  // PostScript truncates
  // The operands are numerator, then denominator, and the result is in degrees. A zero denominator
  // is allowed and gives a right angle.
  EXPECT_DOUBLE_EQ(RunReal("1 0 atan"), 90);
  EXPECT_DOUBLE_EQ(RunReal("-1 0 atan"), -90);  // PostScript gives 270
  EXPECT_EQ(RunReal("0 1 atan"), 0);
  // As 32 bits -16 is 0xFFFFFFF0. Shifted right by two with zeros coming in, it is 0x3FFFFFFC, or
  // 1073741820. A shift that kept the sign would give -4.
  EXPECT_EQ(RunReal("-16 -2 bitshift"), 1073741820);  // 32 bits, zeros shifted in
  // The bit lands in the sign position, so the result reads as the smallest 32-bit integer.
  EXPECT_EQ(RunReal("1 31 bitshift"), -2147483648.0);
  // A shift by the full width must give 0. In C++ shifting a 32-bit value by 32 is undefined, so
  // this count cannot simply be handed to the shift operator.
  EXPECT_EQ(RunReal("1 32 bitshift"), 0);
  EXPECT_EQ(RunReal("3.2 ceiling"), 4);
  // The results here are held to double precision, far tighter than the 1e-6 allowed against
  // Ghostscript.
  EXPECT_NEAR(RunReal("10 3 div"), 10.0 / 3, 1e-15);
  EXPECT_NEAR(RunReal("30 sin"), 0.5, 1e-15);
  EXPECT_NEAR(RunReal("2 10 exp"), 1024, 1e-12);
  // Real arithmetic does not throw on a bad domain: NaN and infinity stay on the stack as results.
  // Only an integer operator refuses them later, as "1 1 0 div bitshift" shows among the errors.
  EXPECT_TRUE(std::isnan(RunReal("-8 0.5 exp")));
  EXPECT_TRUE(std::isnan(RunReal("-1 sqrt")));
  EXPECT_TRUE(std::isinf(RunReal("1 0 div")));
  EXPECT_EQ(RunReal("10000000000 truncate"), 1e10);  // a real, whatever its size
  EXPECT_EQ(Stack("-3.7 truncate"), std::vector<std::string>{"-3"});
  EXPECT_EQ(Stack("true false or"), std::vector<std::string>{"true"});
  // Procedures are equal when they hold the very same items.
  EXPECT_EQ(Stack("{1} dup eq"), std::vector<std::string>{"true"});
  // The two literals are read separately, so their items are different objects even though they
  // look alike. With dup both operands share the same items.
  EXPECT_EQ(Stack("{1} {1} eq"), std::vector<std::string>{"false"});
}

TEST(PDFParserType4, Errors) {
  const std::string provided = "PDFParser: you provided an unexpected operand type: ";
  const std::string stack = "PDFParser: stack has wrong size for operation: ";
  // Counts are checked after they have been taken off the stack: in "1 2 3 3 index" three items
  // remain, so 0 to 2 would be valid and 3 is not. In "1 2 3 1 roll" only 1 and 2 remain for a
  // roll of three. "7 0.5 mod" counts as division by zero because 0.5 becomes the integer 0.
  // Dividing -2^31 by -1 would give 2^31, one more than 32 bits can hold.
  const std::pair<std::string, std::string> rows[] = {
      {"1 true and", provided + "logical bitwise has mismatched operands"},
      {"{1} {1} and", provided + "logical bitwise must be number or boolean"},
      {"1 true eq", provided + "== has mismatched operands"},
      {"{1} true if", provided + "if then requires bool and expression"},
      {"true {1} 2 ifelse", provided + "if then else requires boolean, expression, expression"},
      {"{1} not", provided + "logical not must be number or boolean"},
      {"true copy", provided + "copy count"},
      {"-1 copy", "PDF copy operator\u2019s count must be nonnegative"},
      {"1 2 3 4 copy", stack + "copy count"},
      {"1 2 3 3 index", stack + "index count"},
      {"1 -1 index", "PDF index operator\u2019s count must be nonnegative"},
      {"1 2 true roll", provided + "roll count"},
      {"1 true 2 roll", provided + "roll element count"},
      {"1 -1 2 roll", "PDF roll operator\u2019s element count must be nonnegative"},
      {"1 2 3 1 roll", stack + "roll"},
      {"true 1 add", "PDFParser: you requested an unexpected operand type: real"},
      // Nothing is read below the bottom of the stack.
      {"add", stack + "add"},
      {"1 mul", stack + "mul"},
      {"neg", stack + "neg"},
      {"1 atan", stack + "atan"},
      {"dup", stack + "dup"},
      {"1 exch", stack + "exch"},
      {"pop", stack + "pop"},
      {"copy", stack + "copy count"},
      {"index", stack + "index"},
      {"1 roll", stack + "roll"},
      {"{1} if", stack + "if"},
      {"true {1} ifelse", stack + "ifelse"},
      {"eq", stack + "eq"},
      {"1 bitshift", stack + "bitshift"},
      // Integer operators refuse what does not fit 32 bits; divisions refuse zero and overflow.
      {"7 0 idiv", provided + "idiv by zero"},
      {"7 0.5 mod", provided + "mod by zero"},
      {"-2147483648 -1 idiv", provided + "idiv of -2^31 by -1"},
      {"-2147483648 -1 mod", provided + "mod of -2^31 by -1"},
      {"2147483648 1 idiv", provided + "idiv operand outside the 32-bit integer range"},
      {"1 1 0 div bitshift", provided + "bitshift operand outside the 32-bit integer range"},
      {"4294967296 not", provided + "not operand outside the 32-bit integer range"},
      {"1 2 4294967296 roll", provided + "roll operand outside the 32-bit integer range"},
  };
  for (const auto& [program, error] : rows) {
    // Reading and running both happen inside the lambda, so an error from either step would be
    // compared here.
    EXPECT_EQ(MessageOf([&] { Stack(program); }), error) << program;
  }
  OperandVector s;
  // These operands are built by hand because the tokenizer would not deliver them: it refuses
  // names and strings in the text. The evaluator has to check for itself.
  EXPECT_EQ(MessageOf([&] { ExecuteOperator4(TReal::Make(1), s); }),
            provided + "expression is required for FunctionType 4 evaluation");
  EXPECT_EQ(MessageOf([&] { ExecuteOperator4(TExpression::Make({TString::Make("s")}), s); }),
            provided + "no general operators, strings, or collections allowed in FunctionType 4");
  // A name is reported as a wrong request, unlike the string above, which is reported as a wrong
  // operand provided.
  EXPECT_EQ(MessageOf([&] { ExecuteOperator4(TExpression::Make({TName::Make("n")}), s); }),
            "PDFParser: you requested an unexpected operand type: unknown operator in FunctionType 4");
  // The smallest 32-bit integer is itself a valid operand; only the divisor -1 makes it overflow.
  EXPECT_EQ(Stack("-2147483648 1 idiv"), std::vector<std::string>{"-2147483648"});
}

TEST(PDFParserType4, Bounds) {
  const std::string tooDeep = "PDFParser: stack has wrong size for operation: nesting deeper than 256";
  // 256 levels are read; deeper is refused before anything overflows.
  const std::string deepest = std::string(256, '{') + std::string(256, '}');
  EXPECT_NO_THROW(Tokenize(deepest));
  // 257 is the first depth over the limit. 100000 shows that the refusal comes early, not after
  // recursing through all the braces.
  for (std::size_t depth : {257, 100000}) {
    const std::string text = std::string(depth, '{') + std::string(depth, '}');
    std::size_t pos = 0;
    EXPECT_EQ(MessageOf([&] { TokenizeType4(text, pos, text.size()); }), tooDeep) << depth;
  }
  // A procedure built by hand deeper than that is refused when run.
  OperandPtr e = TExpression::Make({});
  // Each round wraps the last procedure as { true e if }, so running it goes one level deeper each
  // time, 300 in all. The tokenizer never sees it, so the evaluator needs a depth limit of its
  // own.
  for (int i = 0; i < 300; ++i) e = TExpression::Make({TBool::Make(true), e, TOperator4::Make(Op4_if)});
  OperandVector stack;
  EXPECT_EQ(MessageOf([&] { ExecuteOperator4(e, stack); }), tooDeep);

  // Doubling copies meet the stack limit; doubling calls meet the step limit.
  std::string doubling = "1";
  // Before round i the stack holds 2^i items, and copying that many doubles it: 1, 2, 4, 8 and so
  // on. A short program could thus ask for an enormous stack. The min keeps the shift within int.
  for (int i = 0; i < 40; ++i) doubling += " " + std::to_string(1 << std::min(i, 30)) + " copy";
  EXPECT_EQ(MessageOf([&] { Stack(doubling); }), "PDFParser: stack has wrong size for operation: FunctionType 4 stack overflow");
  std::string calls = "{}";
  // Each level pushes the procedure below it and runs it twice: dup keeps one copy, and true exch
  // if runs the other. Forty levels make 2^40 runs of the innermost one, while nesting stays far
  // below 256 and the stack stays small. Only a count of steps that carries across nested calls
  // can stop this.
  for (int i = 0; i < 40; ++i) calls = "{ " + calls + " dup true exch if true exch if }";
  EXPECT_EQ(MessageOf([&] { Stack(calls + " true exch if"); }), "PDF FunctionType 4 evaluation takes too many steps");
}

}  // namespace
