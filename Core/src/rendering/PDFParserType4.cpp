/*
 * Turns a brace-delimited calculator procedure into nested operands and runs such a procedure on a
 * caller's stack. TokenizeType4 builds the tree bottom-up, looking each word up in a table
 * inverted from the array of operator names. ExecuteOperator4 hands the tree to one Evaluation,
 * whose Run pushes literals and passes operators to Apply; if and ifelse call Run again one level
 * deeper. The stack and the step count are shared by all those levels, so the limits hold for the
 * whole evaluation and not for each procedure. Errors are thrown from wherever they are found, and
 * the stack then stays as the last completed change left it.
 */
#include "PDFParserType4.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "PDFParserLexer.h"
#include "Transcendental.h"

namespace PDFParser {

namespace {

// In enumeration order.
const char* const kType4Names[kType4OpCount] = {
    "abs",      "add",      "atan", "ceiling", "cos", "cvi", "cvr", "div",   "exp",   "floor", "idiv",
    "ln",       "log",      "mod",  "mul",     "neg", "round", "sin", "sqrt", "sub", "truncate", "and",
    "bitshift", "eq",       "false", "ge",     "gt",  "le",  "lt",  "ne",    "not",   "or",    "true",
    "xor",      "if",       "ifelse", "copy",  "dup", "exch", "index", "pop", "roll"};

// Built from kType4Names on first use, so the array stays the one place where the spelling of an
// operator is kept. Its order must follow the enumeration, because NameOf indexes it with the
// operator's value.
const std::unordered_map<Type4Op, std::string>& Ops4ToNameMap() {
  static const std::unordered_map<Type4Op, std::string> table =
      detail::TextsOf<Type4Op>(kType4Names, kType4OpCount);
  return table;
}

const std::unordered_map<std::string, Type4Op>& NameToOps4Map() {
  static const std::unordered_map<std::string, Type4Op> table = detail::Inverse(Ops4ToNameMap());
  return table;
}

// Serves the error texts; a value past the table gets a general name instead of an index beyond
// the array.
std::string NameOf(Type4Op op) { return op < kType4OpCount ? kType4Names[op] : "operator4"; }

// int(x): the 32-bit truncation; a real outside that range (or NaN) is refused.
int32_t ToInt(double x, Type4Op op) {
  // Truncation comes before the range test, so 2147483647.9 is accepted as 2147483647 while
  // 2147483648 is refused. The test is written as a negation because NaN fails both comparisons.
  // It has to precede the cast, which is undefined for a value that does not fit.
  const double t = std::trunc(x);
  if (!(t >= -2147483648.0 && t <= 2147483647.0))
    throw WrongOpTypeProvided(NameOf(op) + " operand outside the 32-bit integer range");
  return static_cast<int32_t>(t);
}

// Holds the caller's stack by reference and the step count of one evaluation. The helpers share a
// pattern: Need checks the depth, the operands are read, they are dropped, and the result is
// pushed. At, Drop and PopReal do no checking of their own and rely on that order.
class Evaluation {
 public:
  explicit Evaluation(OperandVector& stack) : fStack(stack) {}

  void Run(const OperandVector& items, std::size_t depth) {
    // The outermost procedure runs at depth 1, so kMaxNesting levels are allowed, the same number
    // that TokenizeType4 lets stand open. The bound also limits the recursion through Conditional.
    if (depth > kMaxNesting) throw StackViolation(kNestingTooDeep);
    for (const OperandPtr& item : items) {
      switch (item->Type()) {
        case OType::Real:
        case OType::Bool:
        case OType::Expression:
          // A literal costs a step as an operator does. A nested procedure is only pushed here as
          // a value; it runs when an if or ifelse takes it from the stack.
          Count(1);
          Push(item);
          break;
        case OType::Operator4: Apply(item->GetOperator4(), depth); break;
        case OType::String:
        case OType::Array:
        case OType::Dictionary:
        case OType::Operator:
          throw WrongOpTypeProvided("no general operators, strings, or collections allowed in FunctionType 4");
        default: throw WrongOpTypeRequested("unknown operator in FunctionType 4");
      }
    }
  }

 private:
  OperandVector& fStack;
  std::size_t fSteps = 0;

  void Count(std::size_t n) {
    // Work that grows with an operand, such as a copy of n items, is charged with its size, so a
    // short procedure cannot hide a long run.
    fSteps += n;
    if (fSteps > kMaxType4Steps) throw std::invalid_argument("PDF FunctionType 4 evaluation takes too many steps");
  }
  void Push(OperandPtr v) {
    // The limit is tested before the item is added, so the stack never grows past kMaxType4Stack
    // through this method. Taking the operand by value lets a caller pass an element of the stack
    // itself: the copy exists before push_back can move the storage.
    if (fStack.size() >= kMaxType4Stack) throw StackViolation("FunctionType 4 stack overflow");
    fStack.push_back(std::move(v));
  }
  void PushReal(double v) { Push(TReal::Make(v)); }
  void PushBool(bool v) { Push(TBool::Make(v)); }
  void Need(std::size_t n, Type4Op op) const {
    if (fStack.size() < n) throw StackViolation(NameOf(op));
  }
  // Counts from the top, 0 being the last item pushed. The reference is into the stack's storage,
  // so it must not be used after a push or a drop; callers that need the operand longer copy the
  // pointer.
  const OperandPtr& At(std::size_t fromTop) const { return fStack[fStack.size() - 1 - fromTop]; }
  void Drop(std::size_t n) { fStack.resize(fStack.size() - n); }
  double PopReal() {
    const double v = fStack.back()->GetReal();
    fStack.pop_back();
    return v;
  }

  // x -> f(x)
  template <class F>
  void Unary(Type4Op op, F f) {
    Need(1, op);
    const double x = PopReal();
    PushReal(f(x));
  }
  // x1 x2 -> f(x1, x2)
  template <class F>
  void Binary(Type4Op op, F f) {
    Need(2, op);
    // The second operand is on top. For 7 2 sub, x2 is 2 and x1 is 7, which gives 5. Both are read
    // before either is dropped.
    const double x2 = At(0)->GetReal(), x1 = At(1)->GetReal();
    Drop(2);
    Push(f(x1, x2));
  }
  template <class F>
  void Arithmetic(Type4Op op, F f) {
    Binary(op, [&](double x1, double x2) -> OperandPtr { return TReal::Make(f(x1, x2)); });
  }
  template <class F>
  void Comparison(Type4Op op, F f) {
    Binary(op, [&](double x1, double x2) -> OperandPtr { return TBool::Make(f(x1, x2)); });
  }
  // int(x1) / int(x2) or their remainder, both refused for a zero divisor and -2^31 by -1.
  void Division(Type4Op op) {
    Arithmetic(op, [op](double x1, double x2) {
      // Both operands are truncated first, so a divisor of 0.5 counts as zero. C++ division rounds
      // toward zero and the remainder takes the sign of the dividend: -7 and 2 give -3 for idiv
      // and -1 for mod. The quotient of -2^31 by -1 would be 2^31, which int32_t cannot hold.
      const int32_t n = ToInt(x1, op), d = ToInt(x2, op);
      if (d == 0) throw WrongOpTypeProvided(NameOf(op) + " by zero");
      if (d == -1 && n == INT32_MIN) throw WrongOpTypeProvided(NameOf(op) + " of -2^31 by -1");
      return double(op == Op4_idiv ? n / d : n % d);
    });
  }
  void Bitwise(Type4Op op) {
    Need(2, op);
    const Operand &x1 = *At(1), &x2 = *At(0);
    if (x1.Type() != x2.Type()) throw WrongOpTypeProvided("logical bitwise has mismatched operands");
    if (x1.Type() != OType::Real && x1.Type() != OType::Bool)
      throw WrongOpTypeProvided("logical bitwise must be number or boolean");
    const bool real = x1.Type() == OType::Real;
    // Booleans become 0 or 1, so the same three bit operations serve both types, and the result
    // goes back as the type that came in. The values are taken out here because x1 and x2 refer to
    // stack entries that the drop below may destroy.
    const int32_t a = real ? ToInt(x1.GetReal(), op) : x1.GetBool(), b = real ? ToInt(x2.GetReal(), op) : x2.GetBool();
    const int32_t r = op == Op4_and ? (a & b) : op == Op4_or ? (a | b) : (a ^ b);
    Drop(2);
    if (real)
      PushReal(r);
    else
      PushBool(r != 0);
  }
  // Takes two operands of the same type and returns the answer without pushing it, so that eq and
  // ne can share it and differ only in the negation.
  bool Equal(Type4Op op) {
    Need(2, op);
    const Operand &x1 = *At(1), &x2 = *At(0);
    if (x1.Type() != x2.Type()) throw WrongOpTypeProvided("== has mismatched operands");
    bool equal;
    switch (x1.Type()) {
      case OType::Real: equal = x1.GetReal() == x2.GetReal(); break;
      case OType::Bool: equal = x1.GetBool() == x2.GetBool(); break;
      case OType::Operator4: equal = x1.GetOperator4() == x2.GetOperator4(); break;
      case OType::Expression: {
        const OperandVector &e1 = x1.GetExpression(), &e2 = x2.GetExpression();
        // Comparing two procedures is charged with the length of the first, before any element is
        // looked at.
        Count(e1.size());
        equal = e1.size() == e2.size() && std::equal(e1.begin(), e1.end(), e2.begin());
        break;
      }
      default: throw std::logic_error("Illegal operand found in PDF FunctionType 4 evaluation");
    }
    Drop(2);
    return equal;
  }
  // Removes a count operand: not a real raises WrongOpTypeProvided typeDetail, a
  // negative one invalid_argument negativeText; returns it truncated.
  double PopCount(const char* typeDetail, const char* negativeText) {
    // The caller must have made sure that the stack is not empty. The pointer is copied because
    // the pop releases the stack's own hold on the operand.
    const OperandPtr n = fStack.back();
    fStack.pop_back();
    if (n->Type() != OType::Real) throw WrongOpTypeProvided(typeDetail);
    const double v = n->GetReal();
    // The sign is tested before truncation, so -0.5 is refused and does not become 0. NaN passes
    // this test; the callers catch it with negated comparisons against the stack size.
    if (v < 0) throw std::invalid_argument(negativeText);
    return std::trunc(v);
  }
  void Conditional(Type4Op op, std::size_t depth) {
    const bool ifelse = op == Op4_ifelse;
    const std::size_t procedures = ifelse ? 2 : 1;
    Need(procedures + 1, op);
    // From the bottom up the stack holds the condition, the procedure for true and, for ifelse,
    // the one for false. The condition is thus at 2 from the top for ifelse and at 1 for if, and
    // the true procedure is always just above it.
    const OperandPtr condition = At(procedures);
    if (condition->Type() != OType::Bool || At(0)->Type() != OType::Expression ||
        At(procedures - 1)->Type() != OType::Expression)
      throw WrongOpTypeProvided(ifelse ? "if then else requires boolean, expression, expression"
                                       : "if then requires bool and expression");
    // A false condition without an else branch leaves chosen null and nothing runs. The copied
    // pointer keeps the procedure alive after the drop, which has to come first so that the
    // procedure sees only the items below the condition.
    const OperandPtr chosen = condition->GetBool() ? At(procedures - 1) : ifelse ? At(0) : nullptr;
    Drop(procedures + 1);
    if (chosen) Run(chosen->GetExpression(), depth + 1);
  }

  void Apply(Type4Op op, std::size_t depth) {
    Count(1);
    switch (op) {
      case Op4_abs: Unary(op, [](double x) { return std::max(-x, x); }); break;
      case Op4_add: Arithmetic(op, [](double a, double b) { return a + b; }); break;
      case Op4_atan:
        Arithmetic(op, [](double num, double den) { return double(vrm::Atan2(num, den)) * vrm::toDegrees; });
        break;
      case Op4_ceiling: Unary(op, [](double x) { return std::ceil(x); }); break;
      case Op4_cos: Unary(op, [](double x) { return vrm::Cos(vrm::Radians(x * vrm::toRadians)); }); break;
      case Op4_cvi:
      case Op4_cvr: Unary(op, [](double x) { return x; }); break;
      case Op4_div: Arithmetic(op, [](double a, double b) { return a / b; }); break;
      case Op4_exp:
        // The power is formed as e^(exponent ln base): 2 3 exp is e^(3 × 0.693), about 8.
        Arithmetic(op, [](double base, double exponent) { return vrm::Exp(exponent * vrm::Ln(base)); });
        break;
      case Op4_floor: Unary(op, [](double x) { return std::floor(x); }); break;
      case Op4_idiv:
      case Op4_mod: Division(op); break;
      case Op4_ln: Unary(op, [](double x) { return vrm::Ln(x); }); break;
      case Op4_log: {
        // Turns a natural logarithm into a decimal one and is computed once. For 1000, 6.908 ×
        // 0.4343 gives 3.
        static const double kFactor = 1 / vrm::Ln(10);
        Unary(op, [](double x) { return vrm::Ln(x) * kFactor; });
        break;
      }
      case Op4_mul: Arithmetic(op, [](double a, double b) { return a * b; }); break;
      case Op4_neg: Unary(op, [](double x) { return -x; }); break;
      case Op4_round:
        // Halves go to the even neighbour.
        Unary(op, [](double x) {
          // Working from the floor makes rest nonnegative for either sign. 2.5 has the even floor
          // 2 and stays there, 3.5 goes to 4, and -2.5 has the odd floor -3 and goes up to -2.
          double r = std::floor(x);
          const double rest = x - r;
          if (rest > 0.5 || (rest == 0.5 && std::fmod(r, 2) != 0)) r += 1;
          return r;
        });
        break;
      case Op4_sin: Unary(op, [](double x) { return vrm::Sin(vrm::Radians(x * vrm::toRadians)); }); break;
      case Op4_sqrt: Unary(op, [](double x) { return std::sqrt(x); }); break;
      case Op4_sub: Arithmetic(op, [](double a, double b) { return a - b; }); break;
      // As PostScript: a real without its fraction, whatever its size.
      case Op4_truncate: Unary(op, [](double x) { return std::trunc(x); }); break;
      case Op4_and:
      case Op4_or:
      case Op4_xor: Bitwise(op); break;
      case Op4_bitshift:
        Arithmetic(op, [op](double x1, double x2) {
          const uint32_t v = static_cast<uint32_t>(ToInt(x1, op));
          const int32_t s = ToInt(x2, op);
          // A positive count shifts left, a negative one right. Counts of 32 or more either way
          // are answered with 0, since C++ leaves such shifts undefined. The value is unsigned, so
          // a right shift brings in zeros: -8 shifted by -1 gives 2147483644. The result is then
          // read as signed, so 1 shifted by 31 gives -2147483648.
          const uint32_t r = s >= 32 || s <= -32 ? 0 : s >= 0 ? v << s : v >> -s;
          return double(static_cast<int32_t>(r));
        });
        break;
      case Op4_eq: PushBool(Equal(op)); break;
      case Op4_ne: PushBool(!Equal(op)); break;
      case Op4_false: PushBool(false); break;
      case Op4_true: PushBool(true); break;
      case Op4_ge: Comparison(op, [](double a, double b) { return a >= b; }); break;
      case Op4_gt: Comparison(op, [](double a, double b) { return a > b; }); break;
      case Op4_le: Comparison(op, [](double a, double b) { return a <= b; }); break;
      case Op4_lt: Comparison(op, [](double a, double b) { return a < b; }); break;
      case Op4_not: {
        Need(1, op);
        const OperandPtr x = fStack.back();
        if (x->Type() == OType::Real) {
          // The conversion may throw, so it comes before the pop. In two's complement the result
          // is -v - 1, so 5 gives -6.
          const int32_t v = ToInt(x->GetReal(), op);
          fStack.pop_back();
          PushReal(~v);
        } else if (x->Type() == OType::Bool) {
          fStack.pop_back();
          PushBool(!x->GetBool());
        } else {
          throw WrongOpTypeProvided("logical not must be number or boolean");
        }
        break;
      }
      case Op4_if:
      case Op4_ifelse: Conditional(op, depth); break;
      case Op4_copy: {
        if (fStack.empty()) throw StackViolation("copy count");
        const double n = PopCount("copy count", "PDF copy operator\u2019s count must be nonnegative");
        // The count has already been removed, so it is compared with the items below it. The
        // comparison is made in double, and only a count known to fit is cast.
        if (!(n <= double(fStack.size()))) throw StackViolation("copy count");
        const std::size_t k = static_cast<std::size_t>(n), first = fStack.size() - k;
        Count(k);
        if (fStack.size() + k > kMaxType4Stack) throw StackViolation("FunctionType 4 stack overflow");
        // With a b c 2 copy, first is 1 and the loop appends b and c. Positions are used, not
        // iterators, because push_back may move the storage. The room for all k items was checked
        // above, so the loop appends without Push.
        for (std::size_t i = 0; i < k; ++i) fStack.push_back(fStack[first + i]);
        break;
      }
      case Op4_dup:
        Need(1, op);
        Push(fStack.back());
        break;
      case Op4_exch:
        Need(2, op);
        std::swap(fStack[fStack.size() - 1], fStack[fStack.size() - 2]);
        break;
      case Op4_index: {
        Need(1, op);
        const double n = PopCount("index count", "PDF index operator\u2019s count must be nonnegative");
        // The bound is strict because n is a position and not a number of items: 0 names the top,
        // and size - 1 the bottom.
        if (!(n < double(fStack.size()))) throw StackViolation("index count");
        Push(At(static_cast<std::size_t>(n)));
        break;
      }
      case Op4_pop:
        Need(1, op);
        fStack.pop_back();
        break;
      case Op4_roll: {
        Need(2, op);
        const OperandPtr jOperand = fStack.back();
        fStack.pop_back();
        if (jOperand->Type() != OType::Real) throw WrongOpTypeProvided("roll count");
        const int32_t j = ToInt(jOperand->GetReal(), op);
        const double n = PopCount("roll element count", "PDF roll operator\u2019s element count must be nonnegative");
        if (!(n <= double(fStack.size()))) throw StackViolation("roll");
        const std::size_t k = static_cast<std::size_t>(n);
        Count(k);
        // An empty group leaves nothing to move, and the remainder below must not divide by zero.
        if (k == 0) break;
        // Reduces the shift to 0 through k - 1, a negative one turning into the equivalent upward
        // shift. The top shift items of the group move beneath the rest: a b c 3 1 roll gives c a
        // b, and with -1 the shift becomes 2 and the result is b c a.
        int64_t shift = int64_t(j) % int64_t(k);
        if (shift < 0) shift += int64_t(k);
        std::rotate(fStack.end() - std::ptrdiff_t(k), fStack.end() - shift, fStack.end());
        break;
      }
      default: throw WrongOpTypeRequested("unknown operator in FunctionType 4");
    }
  }
};

}  // namespace

OperandPtr TokenizeType4(const std::string& text, std::size_t& pos, std::size_t end) {
  if (pos >= end || text[pos] != '{') throw std::invalid_argument("Do not call TokenizeType4 without opening {");
  const auto& words = NameToOps4Map();
  // The procedures not yet closed, the innermost last. The first character is known to be an
  // opening brace, and the loop returns as soon as the outermost one closes, so open.back() exists
  // in every other branch.
  std::vector<OperandVector> open;
  for (;;) {
    if (pos >= end) throw std::invalid_argument("Incomplete FunctionType 4");
    const char c = text[pos];
    if (c == '{') {
      if (open.size() >= kMaxNesting) throw StackViolation(kNestingTooDeep);
      open.emplace_back();
      ++pos;
    } else if (c == '}') {
      // A closed procedure becomes one operand of the one around it. In { 2 { dup } if } the inner
      // brace leaves the outer list holding 2 and the procedure, and if is added next. The
      // outermost one is returned with pos already past its brace.
      OperandPtr procedure = TExpression::Make(std::move(open.back()));
      open.pop_back();
      ++pos;
      if (open.empty()) return procedure;
      open.back().push_back(std::move(procedure));
    } else if (IsPDFWhitespace(c)) {
      ++pos;
    } else if (c == '-' || c == '.' || IsDigit(c)) {
      open.back().push_back(TReal::Make(ParseNumber(text, pos, end)));
      // A number must end at white space, a delimiter or the end of the range: 12} is fine, 12abc
      // is refused.
      if (pos < end && IsRegularChar(text[pos]))
        throw std::invalid_argument("Number terminated by regular character in PDF content");
    } else if (IsAlpha(c)) {
      // The word runs over digits as well, so add3 is looked up whole and is unknown. The words
      // true and false are found here too and become operators that push a value when run.
      const auto found = words.find(ParseAlphanumeric(text, pos, end));
      if (found == words.end()) throw std::invalid_argument("Unknown operator in PDF content");
      open.back().push_back(TOperator4::Make(found->second));
    } else {
      throw std::invalid_argument("Invalid character encountered in parsing FunctionType 4");
    }
  }
}

// A null pointer is refused like an operand of another type. Each call makes a new Evaluation, so
// the step count starts at zero, while the items already on the stack count toward its limit.
void ExecuteOperator4(const OperandPtr& expression, OperandVector& stack) {
  if (!expression || expression->Type() != OType::Expression)
    throw WrongOpTypeProvided("expression is required for FunctionType 4 evaluation");
  const OperandPtr procedure = expression;  // the argument may live on the stack itself
  Evaluation(stack).Run(procedure->GetExpression(), 1);
}

}  // namespace PDFParser
