#include "PDFParserContent.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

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

  static uint32_t Pack(const char* word, std::size_t length) {
    uint32_t key = uint32_t(length) << 24;
    for (std::size_t i = 0; i < length; ++i) key |= uint32_t(static_cast<unsigned char>(word[i])) << (8 * i);
    return key;
  }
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
        const std::string_view word(fText.data() + start, fPos - start);
        if (word == "true" || word == "false") {
          Append(Token::Bool, TBool::Make(word == "true"));
          continue;
        }
        if (word == "null") {
          Append(Token::Null, TNull::Make());
          continue;
        }
        Op op;
        if (!words.Find(word.data(), word.size(), &op)) {
          std::cout << "Unknown operator: ";
          std::cout.write(word.data(), std::streamsize(word.size())) << '\n';
          throw std::invalid_argument("Unknown operator in PDF content");
        }
        Append(Token::Operator, SharedOperator(op));
        if (op == Op_BI) fInlineStart = fContent.ops.size();
        if (op == Op_ID) SkipInlineImageData();
      }
    }
    return std::move(fContent);
  }

 private:
  static constexpr std::size_t kNoInlineImage = ~std::size_t(0);

  const std::string& fText;
  const std::size_t fEnd;
  std::size_t fPos = 0;
  std::size_t fOpen = 0;  // StartArray and StartDict items in seq
  std::size_t fInlineStart = kNoInlineImage;  // the ops of the open inline image's dictionary
  Content fContent;

  // Whether "EI" stands at pos as a word of its own.
  bool IsEndOfInlineImage(std::size_t pos) const {
    return pos + 2 <= fEnd && fText[pos] == 'E' && fText[pos + 1] == 'I' &&
           (pos + 2 == fEnd || !IsRegularChar(fText[pos + 2]));
  }

  // The number of data bytes the inline image's dictionary gives: its length, or
  // the size of unfiltered samples; kNoInlineImage when it gives neither.
  std::size_t StatedInlineImageBytes() const {
    const OperandVector& ops = fContent.ops;
    std::unordered_map<std::string, const Operand*> entries;
    for (std::size_t i = fInlineStart; i != kNoInlineImage && i + 1 < ops.size(); i += 2) {
      if (ops[i]->Type() != OType::Name) break;
      entries.emplace(ops[i]->GetName(), ops[i + 1].get());
    }
    auto entry = [&](const char* key, const char* abbreviation) -> const Operand* {
      auto it = entries.find(abbreviation);
      if (it == entries.end()) it = entries.find(key);
      return it == entries.end() ? nullptr : it->second;
    };
    auto count = [](const Operand* value) {
      if (!value || value->Type() != OType::Real) return -1.0;
      const double v = value->GetReal();
      return v >= 0 && v <= 4294967295.0 && v == std::floor(v) ? v : -1.0;
    };
    const double length = count(entry("Length", "L"));
    if (length >= 0) return std::size_t(length);
    if (entry("Filter", "F")) return kNoInlineImage;
    const Operand* mask = entry("ImageMask", "IM");
    const bool isMask = mask && mask->Type() == OType::Bool && mask->GetBool();
    double components = 1;
    if (!isMask) {
      const Operand* space = entry("ColorSpace", "CS");
      if (!space) return kNoInlineImage;
      const std::string name = space->Type() == OType::Name ? space->GetName()
                               : space->Type() == OType::Array && !space->GetArray().empty() &&
                                         space->GetArray()[0]->Type() == OType::Name
                                   ? space->GetArray()[0]->GetName()
                                   : std::string();
      if (name == "G" || name == "DeviceGray" || name == "I" || name == "Indexed")
        components = 1;
      else if (name == "RGB" || name == "DeviceRGB")
        components = 3;
      else if (name == "CMYK" || name == "DeviceCMYK")
        components = 4;
      else
        return kNoInlineImage;
    }
    const double width = count(entry("Width", "W")), height = count(entry("Height", "H"));
    const double bits = isMask ? 1 : count(entry("BitsPerComponent", "BPC"));
    if (width < 0 || height < 0 || bits < 1 || bits > 16) return kNoInlineImage;
    const double bytes = std::ceil(width * components * bits / 8) * height;
    return bytes <= double(fEnd) ? std::size_t(bytes) : kNoInlineImage;
  }

  // After "ID": one white-space byte, then the image's bytes, which are no content.
  // They end where the stated size says when "EI" follows there, else at the first
  // "EI" between white space (as PDF readers find it).
  void SkipInlineImageData() {
    std::size_t start = fPos;
    if (start < fEnd && IsPDFWhitespace(fText[start])) ++start;
    const std::size_t stated = StatedInlineImageBytes();
    fInlineStart = kNoInlineImage;
    if (stated != kNoInlineImage && stated <= fEnd - start) {
      std::size_t end = start + stated;
      while (end < fEnd && IsPDFWhitespace(fText[end])) ++end;
      if (IsEndOfInlineImage(end)) {
        fPos = end;
        return;
      }
    }
    for (std::size_t pos = start; pos + 2 <= fEnd; ++pos) {
      if ((pos == start || IsPDFWhitespace(fText[pos - 1])) && IsEndOfInlineImage(pos)) {
        fPos = pos;
        return;
      }
    }
    throw std::invalid_argument("Inline image in PDF content has no EI");
  }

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
      const OperandPtr& key = ops[ops.size() - 2];
      if (key->Type() != OType::Name) throw WrongOpTypeProvided("dictionary key must be name");
      seq.pop_back();
      if (seq.empty()) throw StackViolation(kNoStart);
      if (seq.back() == Token::StartDict) throw StackViolation("dict entries not paired");
      if (seq.back() == Token::StartArray) throw StackViolation("array left open in a dictionary");
      seq.pop_back();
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
      if (op != Op_Do || stack.size() < 2) return;
      const Operand& name = *stack[stack.size() - 2];
      if (name.Type() != OType::Name || name.GetName() != imageName) return;
      // Numbers are finite, but their products need not be.
      if (!std::isfinite(state.ctm.a) || !std::isfinite(state.ctm.d))
        throw std::invalid_argument("Image placement in PDF content is not finite");
      result = {state.ctm.a, state.ctm.d};
      throw ImageFound();
    });
  } catch (const ImageFound&) {
  }
  return result;
}

}  // namespace PDFParser
