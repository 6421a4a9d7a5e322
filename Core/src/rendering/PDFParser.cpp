/*
 * Supplies the parser's exceptions, the default behaviour of operands and the tables that link
 * operators with their text. The tables and shared objects are function-local statics, built at
 * first use and then handed out by reference. The name lookups and SharedOperator rely on operator
 * values running from zero to kOpCount without gaps.
 */
#include "PDFParser.h"

#include <array>

namespace PDFParser {

WrongOpTypeRequested::WrongOpTypeRequested(const std::string& detail)
    : std::logic_error("PDFParser: you requested an unexpected operand type: " + detail) {}
// This derives from std::invalid_argument, unlike WrongOpTypeRequested, so a handler for that type
// catches this one but not the other; a std::logic_error handler catches both.
WrongOpTypeProvided::WrongOpTypeProvided(const std::string& detail)
    : std::invalid_argument("PDFParser: you provided an unexpected operand type: " + detail) {}
StackViolation::StackViolation(const std::string& detail)
    : std::logic_error("PDFParser: stack has wrong size for operation: " + detail) {}
NotAPDF::NotAPDF() : std::invalid_argument("Not a PDF") {}
NoImage::NoImage() : std::invalid_argument("No image") {}

Operand::~Operand() = default;

// These base getters are the fallback for kinds an operand does not override, so reading it as the
// wrong kind throws instead of yielding a made-up value.
double Operand::GetReal() const { throw WrongOpTypeRequested("real"); }
bool Operand::GetBool() const { throw WrongOpTypeRequested("bool"); }
const std::string& Operand::GetString() const { throw WrongOpTypeRequested("string"); }
const std::string& Operand::GetName() const { throw WrongOpTypeRequested("name"); }
const OperandVector& Operand::GetArray() const { throw WrongOpTypeRequested("array"); }
const OperandMap& Operand::GetDictionary() const { throw WrongOpTypeRequested("dictionary"); }
const OperandVector& Operand::GetExpression() const { throw WrongOpTypeRequested("expression"); }
Op Operand::GetOperator() const { throw WrongOpTypeRequested("operator"); }
Type4Op Operand::GetOperator4() const { throw WrongOpTypeRequested("operator4"); }

// Callers share a single null object, so asking for null allocates only once.
const std::shared_ptr<TNull>& TNull::Make() {
  static const std::shared_ptr<TNull> null = std::make_shared<TNull>();
  return null;
}

namespace {

// In enumeration order.
const char* const kOpNames[kOpCount] = {
    "w",  "J",  "j",  "M",   "d",   "ri", "i",  "gs", "q",  "Q",  "cm",  "m",   "l",   "c",  "v",  "y",  "h",  "re",
    "S",  "s",  "f",  "F",   "f*",  "B",  "B*", "b",  "b*", "n",  "W",   "W*",  "BT",  "ET", "Tc", "Tw", "Tz", "TL",
    "Tf", "Tr", "Ts", "Td",  "TD",  "Tm", "T*", "Tj", "TJ", "'",  "\"",  "d0",  "d1",  "CS", "cs", "SC", "SCN", "sc",
    "scn", "G", "g",  "RG",  "rg",  "K",  "k",  "sh", "BI", "ID", "EI",  "Do",  "MP",  "DP", "BMC", "BDC", "EMC", "BX",
    "EX"};

}  // namespace

const std::unordered_map<Op, std::string>& OpsToNameMap() {
  static const std::unordered_map<Op, std::string> table = detail::TextsOf<Op>(kOpNames, kOpCount);
  return table;
}

const std::unordered_map<std::string, Op>& NameToOpsMap() {
  // Derived from the forward table, so the two directions cannot drift apart.
  static const std::unordered_map<std::string, Op> table = detail::Inverse(OpsToNameMap());
  return table;
}

const OperandPtr& SharedOperator(Op op) {
  static const std::array<OperandPtr, kOpCount> operators = [] {
    std::array<OperandPtr, kOpCount> a;
    for (std::size_t i = 0; i < kOpCount; ++i) a[i] = TOperator::Make(static_cast<Op>(i));
    return a;
  }();
  // The range check must precede the indexing, since std::array does not check its subscript.
  if (op >= kOpCount) throw std::invalid_argument("Unknown PDF content operator");
  return operators[op];
}

}  // namespace PDFParser
