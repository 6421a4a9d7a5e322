#pragma once
// A PDF content stream tokenized into one list of item kinds and one list of the
// items' values, and the scan that finds the size at which a page paints an image.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "PDFParser.h"

namespace PDFParser {

enum class Token : uint32_t {
  Operator = 0,
  Operator4 = 1,  // never produced by the tokenizer
  Real = 2,
  Name = 3,
  String = 4,
  StartArray = 5,  // an opening bracket not yet closed; no value
  Array = 6,
  StartDict = 7,  // an opening << not yet closed; no value
  Dictionary = 8,
  Expression = 9,  // a Type 4 procedure
  Evaluate = 10,   // evaluates the procedure on top of the stack; no value
  Bool = 11,       // the keyword true or false
  Null = 12,       // the keyword null
};

// Walking seq and taking the next ops entry for every item but StartArray,
// StartDict and Evaluate consumes ops exactly.
struct Content {
  std::vector<Token> seq;
  OperandVector ops;
};

// The whole content into a Content. Brace blocks are read as Type 4 procedures
// and dropped; the data of an inline image (after its "ID") is passed over, by the
// length its dictionary gives or up to the "EI" that stands between white space.
// Errors are the lexer's, StackViolation and WrongOpTypeProvided.
Content TokenizeContent(const std::string& content);

// The (a, d) scale of the transformation matrix at the first "Do" of the named
// image XObject (its name without the solidus); (first, second) when the content
// never paints it.
std::pair<double, double> ParseForImagePointDims(const std::string& content, const std::string& imageName,
                                                 unsigned int first, unsigned int second);

}  // namespace PDFParser
