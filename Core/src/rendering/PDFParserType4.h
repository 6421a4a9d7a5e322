#pragma once
// PostScript calculator (Type 4) functions: the tokenizer of a brace-delimited
// procedure into a tree of TExpression operands, and its evaluator on a stack.
#include <cstddef>
#include <string>

#include "PDFParser.h"

namespace PDFParser {

// The operand stack of an evaluation holds at most this many items.
constexpr std::size_t kMaxType4Stack = 1000;
// One evaluation runs at most this many operator steps (an n-item copy, index or
// roll counts n).
constexpr std::size_t kMaxType4Steps = std::size_t(1) << 20;

// pos on "{": the procedure up to its matching "}", pos after it.
OperandPtr TokenizeType4(const std::string& text, std::size_t& pos, std::size_t end);
// Runs the procedure on the stack: inputs are what the caller pushed, outputs what
// is left. Integers are 32-bit; operators that take one refuse a real outside that
// range, and idiv and mod refuse a zero divisor and -2^31 by -1.
void ExecuteOperator4(const OperandPtr& expression, OperandVector& stack);

}  // namespace PDFParser
