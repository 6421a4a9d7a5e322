#pragma once
// What the fuzz entries and the fixed-seed mutation test run on one input: the
// content tokenizer with the interpreter and the image scan, and a Type 4 program
// on a small stack. Every input ends with a result or one of the reader's errors
// (each of them a std::logic_error); anything else escapes to the caller.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "PDFParserContent.h"
#include "PDFParserInterpreter.h"
#include "PDFParserType4.h"

namespace pdf_fuzz {

inline void RunContent(const std::string& text) {
  using namespace PDFParser;
  try {
    const Content content = TokenizeContent(text);
    double seen = 0;
    Interpret(nullptr, content, [&](Op op, const GraphicsState& state, const OperandVector& stack) {
      seen += double(op) + state.ctm.a + state.textMatrix.d + double(stack.size());
    });
    ParseForImagePointDims(text, "Im1", 3, 4);
  } catch (const std::logic_error&) {
  }
}

inline void RunType4(const std::string& text) {
  using namespace PDFParser;
  try {
    std::size_t pos = 0;
    const OperandPtr procedure = TokenizeType4(text, pos, text.size());
    OperandVector stack{TReal::Make(0.5), TReal::Make(0.25)};
    ExecuteOperator4(procedure, stack);
  } catch (const std::logic_error&) {
  }
}

// Seeds of the mutation test: each kind of item and operator the reader knows.
inline const std::vector<std::string>& ContentSeeds() {
  static const std::vector<std::string> seeds = {
      "q 200 0 0 100 50 50 cm /Im1 Do Q",
      "BT /F1 12 Tf 100 200 Td (Hello \\(world\\)\\053) Tj <48656c6c6f> Tj T* ET",
      "q 1 0 0 RG 2 w 10 10 m 100 100 l 50 0 0 50 0 0 c h S Q",
      "/P <</MCID 3 /K [1 2 [3]]>> BDC 0 0 1 rg 0 0 100 100 re f EMC",
      "BI /W 4 /H 4 /BPC 8 ID EI q 1 0 0 1 5 5 cm /Im1 Do Q",
      "{ 1 2 add } [ 1 [ 2 ] ] << /A << /B 1 >> >> % comment\n q Q",
      "0.5 0.5 0.5 sc 1 2 3 4 5 6 d1 9 8 d0 (a) 1 2 \" 2 0 0 2 0 0 Tm -.5 .25 3. l",
  };
  return seeds;
}

inline const std::vector<std::string>& Type4Seeds() {
  static const std::vector<std::string> seeds = {
      "{ 2 mul }",
      "{ dup 0.5 gt { 1 exch sub } { 2 mul } ifelse }",
      "{ 360 mul sin 2 div 0.5 add exch 3 1 roll 2 copy atan 1 index }",
      "{ 7 2 idiv -7 2 mod 1 4 bitshift 12 10 and true false or not pop pop }",
      "{ 1 2 3 3 -1 roll 2 index exch pop 10 ln 100 log 2 0.5 exp sqrt abs neg floor ceiling round truncate cvi cvr }",
      "{ 0 1 eq { 1 } if 2 3 lt 4 5 ge ne { { 1 } dup eq } { 2 } ifelse xor }",
  };
  return seeds;
}

}  // namespace pdf_fuzz
