#pragma once
// A small tree of named elements with text attributes, and the reader and
// writer of the XML subset it is stored in: elements, attributes and comments
// only. Errors raise Formatting::Exception.
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace KVTree {

extern const std::string kNewline;     // the line end of written text
extern const std::string kEndOfInput;  // the token at the end of the text

// Elements may nest this deep; deeper input is refused.
constexpr unsigned int kMaxDepth = 256;

struct Node {
  explicit Node(const std::string& nodeTag = std::string()) : tag(nodeTag) {}
  // True and the value copied when the attribute exists; value untouched otherwise.
  bool Get(const std::string& name, std::string& value) const;

  std::string tag;
  std::map<std::string, std::string> properties;
  std::vector<std::shared_ptr<Node>> children;
};

// Parses a whole text (UTF-8; a NUL byte ends it) holding one element.
std::shared_ptr<Node> FromXML(const std::string& text);
// Appends the node and its descendants, `indent` blanks before the node's own
// lines and `step` more per level.
void ToXML(const std::shared_ptr<Node>& node, std::string& out, unsigned int indent, unsigned int step);

// The reader's parts. Each advances the cursor past what it reads.
std::string NextToken(const char*& cursor);
std::string NextTokenString(const char*& cursor);
void SkipComment(const char*& cursor);
std::shared_ptr<Node> ParseNode(const char*& cursor, unsigned int depth = 1);
void ExpectIsName(const std::string& token);
// The contents of a quoted string token, character references decoded.
std::string ExpectString(const std::string& token);
void Expect(const std::string& expected, const std::string& found);
[[noreturn]] void ThrowUnexpected(const std::string& expected, const std::string& found);

}  // namespace KVTree
