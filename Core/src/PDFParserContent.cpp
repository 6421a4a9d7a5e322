/*
 * Turns the text of a PDF content stream into token kinds (seq) and operands (ops), and uses them
 * to find the size at which a named image is painted. Tokenizer reads the text once, front to
 * back. Scalars and operators are appended as they are met, while arrays and dictionaries begin
 * with a marker and are folded into a single operand at their closing delimiter.
 * ParseForImagePointDims passes the result to Interpret and stops at the first matching image.
 */
#include "PDFParserContent.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <stdexcept>

#include "PDFParserInterpreter.h"
#include "PDFParserLexer.h"
#include "PDFParserType4.h"

namespace PDFParser {

namespace {

// The operator words (one to three bytes) by their packed bytes, open addressing.
class OperatorWords {
 public:
  OperatorWords() {
    fKeys.fill(0);
    for (const auto& [text, op] : NameToOpsMap()) {
      const uint32_t key = Pack(text.data(), text.size());
      // Linear probing. Key 0 marks an empty slot, which no word packs to because its length byte
      // is at least 1. Find ends a miss at such a slot, so the table must not fill up.
      std::size_t slot = Slot(key);
      while (fKeys[slot] != 0) slot = (slot + 1) % kSlots;
      fKeys[slot] = key;
      fOps[slot] = op;
    }
  }
  // False for a word that is no operator.
  bool Find(const char* word, std::size_t length, Op* op) const {
    if (length == 0 || length > 3) return false;
    const uint32_t key = Pack(word, length);
    for (std::size_t slot = Slot(key); fKeys[slot] != 0; slot = (slot + 1) % kSlots) {
      if (fKeys[slot] == key) {
        *op = fOps[slot];
        return true;
      }
    }
    return false;
  }

 private:
  static constexpr std::size_t kSlots = 256;
  std::array<uint32_t, kSlots> fKeys;
  std::array<Op, kSlots> fOps{};

  // The length goes in the top byte and the characters below it, the first one lowest: "Do"
  // becomes 0x02006F44. A fourth character would run into the length byte, hence the limit in
  // Find.
  static uint32_t Pack(const char* word, std::size_t length) {
    uint32_t key = uint32_t(length) << 24;
    for (std::size_t i = 0; i < length; ++i) key |= uint32_t(static_cast<unsigned char>(word[i])) << (8 * i);
    return key;
  }
  // Keeps the top 8 bits, 0 to 255, so this shift and kSlots have to change together.
  static std::size_t Slot(uint32_t key) { return (key * 2654435761u) >> 24; }
};

const OperatorWords& Words() {
  static const OperatorWords words;
  return words;
}

class Tokenizer {
 public:
  explicit Tokenizer(const std::string& text) : fText(text), fEnd(text.size()) {}

  Content Run() {
    const OperatorWords& words = Words();
    while (fPos < fEnd) {
      const char c = fText[fPos];
      if (IsPDFWhitespace(c)) {
        ++fPos;
      } else if (c == '-' || c == '.' || IsDigit(c)) {
        const double value = ParseNumber(fText, fPos, fEnd);
        if (fPos < fEnd && IsRegularChar(fText[fPos]))
          throw std::invalid_argument("Number terminated by regular character in PDF content");
        Append(Token::Real, TReal::Make(value));
      } else if (IsDelimiter(c)) {
        Delimiter(c);
      } else {
        const std::size_t start = fPos;
        while (fPos < fEnd && IsRegularChar(fText[fPos])) ++fPos;
        Op op;
        if (!words.Find(fText.data() + start, fPos - start, &op)) {
          std::cout << "Unknown operator: ";
          std::cout.write(fText.data() + start, std::streamsize(fPos - start)) << '\n';
          throw std::invalid_argument("Unknown operator in PDF content");
        }
        Append(Token::Operator, SharedOperator(op));
      }
    }
    return std::move(fContent);
  }

 private:
  // Held by reference, so the text must outlive the tokenizer.
  const std::string& fText;
  const std::size_t fEnd;
  std::size_t fPos = 0;
  std::size_t fOpen = 0;  // StartArray and StartDict items in seq
  Content fContent;

  // Append grows both vectors and Open grows seq alone, so seq.size() == ops.size() + fOpen holds
  // between tokens. The Close methods rely on this when they pop the two in step.
  void Append(Token token, OperandPtr value) {
    fContent.seq.push_back(token);
    fContent.ops.push_back(std::move(value));
  }

  void Open(Token token) {
    if (fOpen >= kMaxNesting) throw StackViolation(kNestingTooDeep);
    ++fOpen;
    fContent.seq.push_back(token);
  }

  void Delimiter(char c) {
    switch (c) {
      case '%': SkipComment(fText, fPos, fEnd); break;
      case '(': Append(Token::String, TString::Make(ParseLiteral(fText, fPos, fEnd))); break;
      case '/': Append(Token::Name, TName::Make(ParseName(fText, fPos, fEnd))); break;
      case '<':
        if (fPos + 1 < fEnd && fText[fPos + 1] == '<') {
          fPos += 2;
          Open(Token::StartDict);
        } else {
          Append(Token::String, TString::Make(ParseHex(fText, fPos, fEnd)));
        }
        break;
      case '>':
        if (fPos + 1 >= fEnd || fText[fPos + 1] != '>') throw std::invalid_argument("Unmatched > in PDF content");
        fPos += 2;
        CloseDictionary();
        break;
      case '[':
        ++fPos;
        Open(Token::StartArray);
        break;
      case ']':
        ++fPos;
        CloseArray();
        break;
      case '{': TokenizeType4(fText, fPos, fEnd); break;
      case '}': throw std::invalid_argument("Unbalanced } in PDF content");
      default: throw std::invalid_argument("Unbalanced delimiter in PDF content");  // ')'
    }
  }

  // For [1 2 3] the values come off the end as 3, 2, 1 and are then reversed. The StartArray
  // marker goes last, after which the array counts as one operand of whatever encloses it. A
  // dictionary still open on the way, as in [ << 1 ], is an error.
  void CloseArray() {
    std::vector<Token>& seq = fContent.seq;
    OperandVector& ops = fContent.ops;
    OperandVector items;
    for (;;) {
      if (seq.empty()) throw StackViolation("no array start for ']'");
      const Token last = seq.back();
      if (last == Token::StartArray) break;
      if (last == Token::StartDict) throw StackViolation("dictionary left open in an array");
      if (ops.empty()) throw StackViolation("no array start for ']'");
      items.push_back(std::move(ops.back()));
      ops.pop_back();
      seq.pop_back();
    }
    seq.pop_back();
    --fOpen;
    std::reverse(items.begin(), items.end());
    Append(Token::Array, TArray::Make(std::move(items)));
  }

  // Pairs are taken from the end, so a key given twice keeps its first value.
  void CloseDictionary() {
    static const char* const kNoStart = "no dictionary start for '>>'";
    std::vector<Token>& seq = fContent.seq;
    OperandVector& ops = fContent.ops;
    OperandMap entries;
    for (;;) {
      if (seq.empty()) throw StackViolation(kNoStart);
      if (seq.back() == Token::StartDict) break;
      if (seq.back() == Token::StartArray) throw StackViolation("array left open in a dictionary");
      if (ops.size() < 2) throw StackViolation(kNoStart);
      // The key is looked up before seq shows whether the entries are paired. In /F << /A >> it is
      // the outer /F that passes the name test, and the StartDict found after the first pop then
      // reports the odd count.
      const OperandPtr& key = ops[ops.size() - 2];
      if (key->Type() != OType::Name) throw WrongOpTypeProvided("dictionary key must be name");
      seq.pop_back();
      if (seq.empty()) throw StackViolation(kNoStart);
      if (seq.back() == Token::StartDict) throw StackViolation("dict entries not paired");
      if (seq.back() == Token::StartArray) throw StackViolation("array left open in a dictionary");
      seq.pop_back();
      // In << /A 1 /A 2 >> the 2 is stored first and then overwritten by the 1. key refers into
      // ops, so the resize has to wait until it has been used.
      entries[key->GetName()] = std::move(ops.back());
      ops.resize(ops.size() - 2);
    }
    seq.pop_back();
    --fOpen;
    Append(Token::Dictionary, TDictionary::Make(std::move(entries)));
  }
};

// Stops the interpretation at the image's first painting.
struct ImageFound {};

}  // namespace

Content TokenizeContent(const std::string& content) { return Tokenizer(content).Run(); }

std::pair<double, double> ParseForImagePointDims(const std::string& content, const std::string& imageName,
                                                 unsigned int first, unsigned int second) {
  NameToOpsMap();
  std::pair<double, double> result(first, second);
  const Content tokens = TokenizeContent(content);
  try {
    Interpret(nullptr, tokens, [&](Op op, const GraphicsState& state, const OperandVector& stack) {
      // The operator is itself the last stack entry, so its name operand is the one before. With
      // the matrix 200 0 0 100 0 0 in force the result is (200, 100); signs are kept and the
      // off-diagonal terms are not looked at. If no painting matches, first and second are
      // returned.
      if (op != Op_Do || stack.size() < 2) return;
      const Operand& name = *stack[stack.size() - 2];
      if (name.Type() != OType::Name || name.GetName() != imageName) return;
      // Numbers are finite, but their products need not be.
      if (!std::isfinite(state.ctm.a) || !std::isfinite(state.ctm.d))
        throw std::invalid_argument("Image placement in PDF content is not finite");
      result = {state.ctm.a, state.ctm.d};
      // A type of its own, so the catch below ends the search without swallowing parse errors.
      throw ImageFound();
    });
  } catch (const ImageFound&) {
  }
  return result;
}

}  // namespace PDFParser
