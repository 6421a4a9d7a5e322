#pragma once
// The values of the home-grown PDF reader: immutable shared operands of one small
// class family, the 73 content-stream operators with their two lookup tables, the
// Type 4 calculator operators, and the reader's exceptions.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace PDFParser {

// Arrays, dictionaries and procedures nest at most this deep; deeper input raises
// StackViolation with the detail kNestingTooDeep.
constexpr std::size_t kMaxNesting = 256;
inline constexpr const char* kNestingTooDeep = "nesting deeper than 256";

enum class OType : uint32_t {
  Real = 0,
  Bool = 1,
  String = 2,
  Name = 3,
  Array = 4,
  Dictionary = 5,
  Expression = 6,
  Operator = 7,
  Operator4 = 8,
  Null = 9,  // the content keyword null; it answers no getter
};

// The content-stream operators; each enumerator's text is its word in a content stream.
enum Op : uint8_t {
  Op_w, Op_J, Op_j, Op_M, Op_d, Op_ri, Op_i, Op_gs, Op_q, Op_Q,
  Op_cm, Op_m, Op_l, Op_c, Op_v, Op_y, Op_h, Op_re, Op_S, Op_s,
  Op_f, Op_F, Op_fStar, Op_B, Op_BStar, Op_b, Op_bStar, Op_n, Op_W, Op_WStar,
  Op_BT, Op_ET, Op_Tc, Op_Tw, Op_Tz, Op_TL, Op_Tf, Op_Tr, Op_Ts, Op_Td,
  Op_TD, Op_Tm, Op_TStar, Op_Tj, Op_TJ, Op_Quote, Op_DoubleQuote, Op_d0, Op_d1, Op_CS,
  Op_cs, Op_SC, Op_SCN, Op_sc, Op_scn, Op_G, Op_g, Op_RG, Op_rg, Op_K,
  Op_k, Op_sh, Op_BI, Op_ID, Op_EI, Op_Do, Op_MP, Op_DP, Op_BMC, Op_BDC,
  Op_EMC, Op_BX, Op_EX,
};
constexpr std::size_t kOpCount = 73;
static_assert(Op_EX + 1 == kOpCount);

// The operators of PostScript calculator (Type 4) functions.
enum Type4Op : uint32_t {
  Op4_abs, Op4_add, Op4_atan, Op4_ceiling, Op4_cos, Op4_cvi, Op4_cvr, Op4_div, Op4_exp, Op4_floor,
  Op4_idiv, Op4_ln, Op4_log, Op4_mod, Op4_mul, Op4_neg, Op4_round, Op4_sin, Op4_sqrt, Op4_sub,
  Op4_truncate, Op4_and, Op4_bitshift, Op4_eq, Op4_false, Op4_ge, Op4_gt, Op4_le, Op4_lt, Op4_ne,
  Op4_not, Op4_or, Op4_true, Op4_xor, Op4_if, Op4_ifelse, Op4_copy, Op4_dup, Op4_exch, Op4_index,
  Op4_pop, Op4_roll,
};
constexpr std::size_t kType4OpCount = 42;
static_assert(Op4_roll + 1 == kType4OpCount);

class Operand;
typedef std::shared_ptr<Operand> OperandPtr;
typedef std::vector<OperandPtr> OperandVector;
typedef std::unordered_map<std::string, OperandPtr> OperandMap;

// Code asked an operand for a kind it is not.
class WrongOpTypeRequested : public std::logic_error {
 public:
  explicit WrongOpTypeRequested(const std::string& detail);
};
// The input supplied an operand that the operation does not accept.
class WrongOpTypeProvided : public std::invalid_argument {
 public:
  explicit WrongOpTypeProvided(const std::string& detail);
};
// A stack or sequence did not hold what an operation needs.
class StackViolation : public std::logic_error {
 public:
  explicit StackViolation(const std::string& detail);
};
class NotAPDF : public std::invalid_argument {
 public:
  NotAPDF();
};
class NoImage : public std::invalid_argument {
 public:
  NoImage();
};

// The base of all operands. Every getter but the one of the operand's own kind
// throws WrongOpTypeRequested naming the kind asked for.
class Operand {
 public:
  explicit Operand(OType type) : fType(type) {}
  Operand(const Operand&) = delete;
  Operand& operator=(const Operand&) = delete;

  OType Type() const { return fType; }

  virtual double GetReal() const;
  virtual bool GetBool() const;
  virtual const std::string& GetString() const;
  virtual const std::string& GetName() const;
  virtual const OperandVector& GetArray() const;
  virtual const OperandMap& GetDictionary() const;
  virtual const OperandVector& GetExpression() const;
  virtual Op GetOperator() const;
  virtual Type4Op GetOperator4() const;
  virtual ~Operand();

 private:
  OType fType;
};

// One class per kind: the held value, its getter and the factory Make.
#define VRM_PDF_OPERAND_CLASS(Class, Kind, Value, Arg, Getter, Returned)      \
  class Class : public Operand {                                              \
   public:                                                                    \
    explicit Class(Arg v) : Operand(OType::Kind), fValue(std::move(v)) {}     \
    static std::shared_ptr<Class> Make(Arg v) {                               \
      return std::make_shared<Class>(std::move(v));                           \
    }                                                                         \
    Returned Get() const { return fValue; }                                   \
    Returned Getter() const override { return fValue; }                       \
                                                                              \
   private:                                                                   \
    Value fValue;                                                             \
  };

VRM_PDF_OPERAND_CLASS(TReal, Real, double, double, GetReal, double)
VRM_PDF_OPERAND_CLASS(TBool, Bool, bool, bool, GetBool, bool)
VRM_PDF_OPERAND_CLASS(TString, String, std::string, std::string, GetString, const std::string&)
VRM_PDF_OPERAND_CLASS(TName, Name, std::string, std::string, GetName, const std::string&)
VRM_PDF_OPERAND_CLASS(TArray, Array, OperandVector, OperandVector, GetArray, const OperandVector&)
VRM_PDF_OPERAND_CLASS(TDictionary, Dictionary, OperandMap, OperandMap, GetDictionary, const OperandMap&)
VRM_PDF_OPERAND_CLASS(TExpression, Expression, OperandVector, OperandVector, GetExpression, const OperandVector&)
VRM_PDF_OPERAND_CLASS(TOperator, Operator, Op, Op, GetOperator, Op)
VRM_PDF_OPERAND_CLASS(TOperator4, Operator4, Type4Op, Type4Op, GetOperator4, Type4Op)

#undef VRM_PDF_OPERAND_CLASS

class TNull : public Operand {
 public:
  TNull() : Operand(OType::Null) {}
  // The one null operand.
  static const std::shared_ptr<TNull>& Make();
};

namespace detail {
// An enumeration's texts by value, from its texts in enumeration order, and the inverse.
template <class E>
std::unordered_map<E, std::string> TextsOf(const char* const* texts, std::size_t count) {
  std::unordered_map<E, std::string> t;
  for (std::size_t i = 0; i < count; ++i) t.emplace(static_cast<E>(i), texts[i]);
  return t;
}
template <class E>
std::unordered_map<std::string, E> Inverse(const std::unordered_map<E, std::string>& texts) {
  std::unordered_map<std::string, E> t;
  for (const auto& [value, text] : texts) t.emplace(text, value);
  return t;
}
}  // namespace detail

// The operator tables, built once.
const std::unordered_map<Op, std::string>& OpsToNameMap();
const std::unordered_map<std::string, Op>& NameToOpsMap();

// One shared operand per content operator (operands never change, so every
// occurrence of an operator can share it).
const OperandPtr& SharedOperator(Op op);

}  // namespace PDFParser
