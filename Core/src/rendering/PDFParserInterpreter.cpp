#include "PDFParserInterpreter.h"

#include <array>
#include <stdexcept>

#include "PDFParserType4.h"

namespace PDFParser {

namespace {

// The operands each operator removes; kSpecial marks those with their own step.
constexpr uint8_t kSpecial = 0xFF;
constexpr std::array<uint8_t, kOpCount> MakeRemovals() {
  std::array<uint8_t, kOpCount> r{};
  for (Op op : {Op_w, Op_J, Op_j, Op_M, Op_ri, Op_i, Op_gs, Op_Tc, Op_Tw, Op_Tz, Op_TL, Op_Tr, Op_Ts, Op_Tj,
                Op_TJ, Op_Quote, Op_CS, Op_cs, Op_G, Op_g, Op_sh, Op_Do, Op_MP, Op_BMC, Op_SC, Op_SCN, Op_sc,
                Op_scn})
    r[op] = 1;
  for (Op op : {Op_d, Op_m, Op_l, Op_Tf, Op_Td, Op_TD, Op_d0, Op_DP, Op_BDC}) r[op] = 2;
  for (Op op : {Op_DoubleQuote, Op_RG, Op_rg}) r[op] = 3;
  for (Op op : {Op_v, Op_y, Op_re, Op_K, Op_k}) r[op] = 4;
  for (Op op : {Op_c, Op_d1}) r[op] = 6;
  for (Op op : {Op_q, Op_Q, Op_cm, Op_Tm, Op_BI, Op_ID, Op_EI}) r[op] = kSpecial;
  return r;
}
constexpr std::array<uint8_t, kOpCount> kRemovals = MakeRemovals();

const char* const kOutOfSynch = "PDF seq and op lists out of synch";
const char* const kEmbedded = "PDF OP_BI sequence has operator embedded";

class InterpreterState {
 public:
  explicit InterpreterState(const Content& content)
      : fContent(content), fOpsCount(content.ops.size()), fSeqCount(content.seq.size()) {
    fStates.emplace_back();
  }

  void Run(const InterpretCallback& callback) {
    while (fSeqPosition < fSeqCount) {
      switch (fContent.seq[fSeqPosition++]) {
        case Token::Operator:
          PushNext();
          Step(callback);
          break;
        case Token::Real:
        case Token::Name:
        case Token::String:
        case Token::Array:
        case Token::Dictionary:
        case Token::Expression:
        case Token::Bool:
        case Token::Null: PushNext(); break;
        case Token::Operator4: throw std::logic_error("PDF FunctionType 4 operator found outside of expression");
        case Token::StartArray: throw StackViolation("StartArray");
        case Token::StartDict: throw StackViolation("StartDict");
        case Token::Evaluate:
          if (fStack.empty()) throw StackViolation("Evaluate");
          ExecuteOperator4(fStack.back(), fCalculator);
          break;
        default: throw std::logic_error("ExecuteForImageBounds has unknown token");
      }
    }
  }

 private:
  const Content& fContent;
  std::vector<GraphicsState> fStates;
  OperandVector fStack;
  std::size_t fSeqPosition = 0;
  std::size_t fOpsPosition = 0;
  std::size_t fOpsCount;
  std::size_t fSeqCount;
  OperandVector fCalculator;

  void PushNext() {
    if (fOpsPosition >= fOpsCount) throw std::logic_error(kOutOfSynch);
    fStack.push_back(fContent.ops[fOpsPosition++]);
  }

  [[noreturn]] static void Short(Op op) { throw StackViolation(OpsToNameMap().at(op)); }

  void Remove(std::size_t n, Op op) {
    if (fStack.size() < n) Short(op);
    fStack.resize(fStack.size() - n);
  }

  // Reads a b c d tx ty from the stack and concatenates them after the matrix.
  void Concatenate(GraphicsMatrix& matrix, Op op) {
    if (fStack.size() < 6) Short(op);
    double m[6];
    for (std::size_t i = 0; i < 6; ++i) m[5 - i] = fStack[fStack.size() - 1 - i]->GetReal();
    fStack.resize(fStack.size() - 6);
    matrix *= GraphicsMatrix(m[0], m[1], m[2], m[3], m[4], m[5]);
  }

  void Step(const InterpretCallback& callback) {
    const Op op = fStack.back()->GetOperator();
    callback(op, fStates.back(), fStack);
    fStack.pop_back();
    const uint8_t removed = op < kOpCount ? kRemovals[op] : 0;
    if (removed != kSpecial) {
      Remove(removed, op);
      return;
    }
    switch (op) {
      case Op_q: {
        const GraphicsState current = fStates.back();
        fStates.push_back(current);
        break;
      }
      case Op_Q:
        if (fStates.size() <= 1) Short(op);  // the initial state always stays
        fStates.pop_back();
        break;
      case Op_cm: Concatenate(fStates.back().ctm, op); break;
      case Op_Tm: Concatenate(fStates.back().textMatrix, op); break;
      case Op_BI: SkipInlineImage(); break;
      case Op_ID: throw StackViolation("Op_ID without Op_BI");
      case Op_EI: throw StackViolation("Op_EI without Op_BI");
      default: break;
    }
  }

  // After "BI": names each followed by one value, up to and including "EI".
  void SkipInlineImage() {
    const std::vector<Token>& seq = fContent.seq;
    while (fSeqPosition < fSeqCount && fOpsPosition < fOpsCount) {
      const Operand& item = *fContent.ops[fOpsPosition];
      switch (seq[fSeqPosition]) {
        case Token::Name:
          if (item.Type() != OType::Name) throw std::logic_error(kOutOfSynch);
          ++fSeqPosition;
          ++fOpsPosition;
          if (fSeqPosition < fSeqCount) {
            // The value; one without an operand would put the lists out of step.
            switch (seq[fSeqPosition++]) {
              case Token::StartArray: throw StackViolation("StartArray");
              case Token::StartDict: throw StackViolation("StartDict");
              case Token::Evaluate: throw std::logic_error(kEmbedded);
              default: ++fOpsPosition; break;
            }
          }
          break;
        case Token::Operator: {
          if (item.Type() != OType::Operator) throw std::logic_error("PDF OP_BI sequence is broken");
          ++fSeqPosition;
          ++fOpsPosition;
          const Op op = item.GetOperator();
          if (op == Op_EI) return;
          if (op != Op_ID) throw std::logic_error(kEmbedded);
          break;
        }
        default: throw std::logic_error(kEmbedded);
      }
    }
  }
};

}  // namespace

void Interpret(PoDoFo::PdfObject*, const Content& content, InterpretCallback callback) {
  InterpreterState(content).Run(callback);
}

}  // namespace PDFParser
