#pragma once
// Runs a tokenized content stream the way a PDF consumer walks it, without drawing:
// an operand stack and a stack of graphics states, every operator shown to a
// callback, then its effect on the interpreter's own state.
#include <cstdint>
#include <functional>

#include "GraphicsMatrix.h"
#include "PDFParserContent.h"

namespace PoDoFo {
class PdfObject;
}

namespace PDFParser {

struct GraphicsState {
  GraphicsMatrix ctm;         // changed by "cm"
  GraphicsMatrix textMatrix;  // changed by "Tm"
  uint32_t colorSpace = 0;    // no operator changes it
};

// The operator, the current state before the operator changes it, and the operand
// stack with the operator on top; valid only during the call.
typedef std::function<void(Op, const GraphicsState&, const OperandVector&)> InterpretCallback;

// The object is not used. The callback must hold a target; an exception it throws
// ends the run and leaves unchanged. "cm" and "Tm" concatenate as matrix times M
// (the old matrix maps first). More "Q" than "q", or an operator that meets fewer
// operands than it removes, raises StackViolation naming the operator.
void Interpret(PoDoFo::PdfObject* object, const Content& content, InterpretCallback callback);

}  // namespace PDFParser
