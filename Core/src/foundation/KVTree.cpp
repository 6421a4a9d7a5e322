// The key-value tree and its XML subset.
#include "KVTree.h"

#include <cstring>

#include "Formatting.h"
#include "ParserString.h"
#include "Parsing.h"
#include "TestStuff.h"

namespace KVTree {

const std::string kNewline = "\n";
const std::string kEndOfInput;

namespace {

// Decides where NextToken ends a name as well as what ExpectIsName accepts. A hyphen, dot or colon
// is not included, so "a-b" splits into three tokens; a digit may come first.
bool IsNameByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

UTF8String Shown(const std::string& token) { return UTF8String(token.empty() ? "End of input" : token); }

[[noreturn]] void Raise(const char* message) { throw Formatting::Exception(message); }

// Decodes the character reference at text[i] ('&'); returns its length, or 0
// when it is none of the forms the writer produces or XML defines.
std::size_t DecodeReference(const std::string& text, std::size_t i, std::string& out) {
  static const struct {
    const char* name;
    char c;
  } kNamed[] = {{"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}};
  for (const auto& n : kNamed) {
    const std::size_t len = std::strlen(n.name);
    // compare stops at the end of the text, so a reference cut short there simply does not match.
    if (text.compare(i, len, n.name) == 0) {
      out += n.c;
      return len;
    }
  }
  if (text.compare(i, 2, "&#") != 0) return 0;
  std::size_t j = i + 2;
  const bool hex = j < text.size() && (text[j] == 'x' || text[j] == 'X');
  if (hex) ++j;
  unsigned long code = 0;
  const std::size_t digitsStart = j;
  // Eight digits at most keep code within 32 bits even in hexadecimal. A ninth digit stands where
  // the semicolon is required, and the reference is refused.
  for (; j < text.size() && j - digitsStart < 8; ++j) {
    const char c = text[j];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else break;
    code = code * (hex ? 16 : 10) + digit;
  }
  if (j == digitsStart || j >= text.size() || text[j] != ';') return 0;
  // Zero, the surrogate range and values above the last Unicode code point are not characters that
  // can be encoded.
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  AppendUTF8(out, code);
  // Counts from the ampersand through the semicolon: for "&#10;" at i = 0, j stops at 4 and the
  // length is 5.
  return j + 1 - i;
}

// An ampersand that starts no known reference is kept as it is. Decoded text is not scanned again,
// so "&amp;lt;" becomes "&lt;" and not "<".
std::string Unescape(const std::string& text) {
  if (text.find('&') == std::string::npos) return text;
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '&') {
      const std::size_t used = DecodeReference(text, i, out);
      if (used > 0) {
        i += used;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

// Written values read back: the reader takes no line breaks inside a string
// and ends a double-quoted one at the next double quote.
std::string Escape(const std::string& value) {
  std::string out;
  for (char c : value) {
    // The ampersand must be escaped, or a value holding the text "&lt;" would read back as "<".
    // Angle brackets can stay, because the reader looks only for the closing quote inside a
    // string.
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

bool Node::Get(const std::string& name, std::string& value) const {
  const auto it = properties.find(name);
  if (it == properties.end()) return false;
  value = it->second;
  return true;
}

void SkipComment(const char*& cursor) {
  // The search starts after the four bytes of "<!--", so the opener's own dashes cannot serve as
  // the end of the comment. The cursor must therefore stand on an opener.
  const char* end = std::strstr(cursor + 4, "-->");
  if (end == nullptr) Raise("Error parsing XML: Unterminated comment");
  cursor = end + 3;
}

std::string NextTokenString(const char*& cursor) {
  // Only the same kind of quote closes the string, so the other kind may appear inside it.
  const char quote = *cursor;
  const char* p = cursor + 1;
  for (; *p != quote; ++p) {
    if (*p == 0) Raise("Error parsing XML: Unterminated string");
    if (*p == '\n' || *p == '\r') Raise("Error parsing XML: Strings may not span lines");
  }
  // The quotes stay on the token; they are how ExpectString tells a string from a name.
  std::string token(cursor, p + 1);
  cursor = p + 1;
  return token;
}

std::string NextToken(const char*& cursor) {
  // Blanks and comments can alternate, so both are skipped until neither is found.
  while (true) {
    cursor += Parsing::LeadingWhiteCount(cursor, nullptr);
    if (std::strncmp(cursor, "<!--", 4) != 0) break;
    SkipComment(cursor);
  }
  // The cursor does not move at the end, so asking again gives the same answer and never reads
  // past the NUL.
  if (*cursor == 0) return kEndOfInput;
  if (*cursor == '"' || *cursor == '\'') return NextTokenString(cursor);
  const char* start = cursor;
  // A token is a whole run of name bytes or one other byte. "/>" therefore arrives as two tokens,
  // and blanks between them are accepted.
  if (IsNameByte(*cursor)) {
    while (IsNameByte(*cursor)) ++cursor;
  } else {
    ++cursor;
  }
  return std::string(start, cursor);
}

void ThrowUnexpected(const std::string& expected, const std::string& found) {
  throw Formatting::Exception(UTF8String("Error parsing XML: Expected ^1 but found ^2 instead"), UTF8String(expected),
                              Shown(found));
}

void Expect(const std::string& expected, const std::string& found) {
  if (found != expected) ThrowUnexpected(expected, found);
}

void ExpectIsName(const std::string& token) {
  for (char c : token) {
    if (!IsNameByte(c)) {
      throw Formatting::Exception(UTF8String("Error parsing XML: Expected name but found ^1 instead"), Shown(token));
    }
  }
}

std::string ExpectString(const std::string& token) {
  // The size test stops a lone quote from counting as both its own start and end.
  if (token.size() < 2 || (token[0] != '"' && token[0] != '\'') || token.back() != token[0]) {
    throw Formatting::Exception(UTF8String("Error parsing XML: Expected string but found ^1 instead"), Shown(token));
  }
  return Unescape(token.substr(1, token.size() - 2));
}

// Reads one element and calls itself for each child, so nesting uses the call stack. The depth
// limit bounds that: the root is depth 1, level 256 is accepted and level 257 raises.
std::shared_ptr<Node> ParseNode(const char*& cursor, unsigned int depth) {
  if (depth > kMaxDepth) {
    throw Formatting::Exception(UTF8String("Error parsing XML: Elements nested deeper than ^1"),
                                UTF8String(std::to_string(kMaxDepth)));
  }
  auto node = std::make_shared<Node>();
  Expect("<", NextToken(cursor));
  const std::string name = NextToken(cursor);
  ExpectIsName(name);
  node->tag = name;
  // Reads attributes until the start tag ends. A "/" means there are no children and no closing
  // tag, so the node is returned at once.
  while (true) {
    const std::string token = NextToken(cursor);
    if (token == "/") {
      Expect(">", NextToken(cursor));
      return node;
    }
    if (token == ">") break;
    ExpectIsName(token);
    Expect("=", NextToken(cursor));
    const std::string value = ExpectString(NextToken(cursor));
    node->properties.emplace(token, value);  // the first of a repeated name is kept
  }
  while (true) {
    // Looks ahead on a copy because "<" may open a child or a closing tag. A child is parsed from
    // the untouched cursor, as ParseNode expects to read the "<" itself; a closing tag moves the
    // cursor on. Plain text between elements fails the "<" test and raises.
    const char* ahead = cursor;
    Expect("<", NextToken(ahead));
    if (NextToken(ahead) == "/") {
      cursor = ahead;
      const std::string closing = NextToken(cursor);
      // At the end of the text the token is passed without a slash, so that the message reads "End
      // of input".
      if (closing != node->tag) ThrowUnexpected("/" + node->tag, closing.empty() ? closing : "/" + closing);
      Expect(">", NextToken(cursor));
      return node;
    }
    node->children.push_back(ParseNode(cursor, depth + 1));
  }
}

std::shared_ptr<Node> FromXML(const std::string& text) {
  const char* cursor = text.c_str();
  std::shared_ptr<Node> root = ParseNode(cursor);
  // Blanks and comments after the root are skipped by NextToken; anything else, such as a second
  // element, raises.
  const std::string after = NextToken(cursor);
  if (after != kEndOfInput) {
    throw Formatting::Exception(UTF8String("Error parsing XML: Unexpected token ^1 after root element ^2"),
                                UTF8String(after), UTF8String(root->tag));
  }
  return root;
}

// Writes a node before its children and checks each as it is reached, so a null or unnamed
// descendant raises after earlier text has already been appended to out.
void ToXML(const std::shared_ptr<Node>& node, std::string& out, unsigned int indent, unsigned int step) {
  if (!node || node->tag.empty()) Raise("Cannot convert unnamed node to XML element");
  out.append(indent, ' ');
  out += "<" + node->tag;
  // The map keeps attributes sorted by name, so equal trees produce equal text whatever order they
  // were filled in.
  for (const auto& [name, value] : node->properties) out += " " + name + "=\"" + Escape(value) + "\"";
  if (node->children.empty()) {
    out += " />" + kNewline;
    return;
  }
  out += ">" + kNewline;
  // The indent grows by step per level: starting at 0 with a step of 2, grandchildren are indented
  // by 4.
  for (const auto& child : node->children) ToXML(child, out, indent + step, step);
  out.append(indent, ' ');
  out += "</" + node->tag + ">" + kNewline;
}

}  // namespace KVTree

namespace KVTreeTesting {

using KVTree::Node;

// Covers both written forms: an element with children on several lines, and childless ones closed
// on their own line with and without attributes.
void TestToXML() {
  auto c1 = std::make_shared<Node>("c1");
  c1->properties.emplace("x", "1");
  c1->properties.emplace("y", "2");
  auto c2 = std::make_shared<Node>("c2");
  auto root = std::make_shared<Node>("root");
  root->properties.emplace("z", "0");
  root->children.push_back(c1);
  root->children.push_back(c2);
  std::string result;
  KVTree::ToXML(root, result, 0, 2);
  const std::string expected =
      "<root z=\"0\">\n"
      "  <c1 x=\"1\" y=\"2\" />\n"
      "  <c2 />\n"
      "</root>\n";
  TEST_EXPECT(result == expected);
}

void TestFromXML() {
  // Mixes both quote kinds, blanks around "=" and a UTF-8 no-break space between elements, which
  // must be skipped like an ordinary blank.
  const std::string input =
      "<root z = '' >  \n"
      "  <c1 x_x=\"123\" y='456' />\n"
      "  <c2 /> \xc2\xa0 \n"
      "</root>\n";
  std::shared_ptr<Node> root = KVTree::FromXML(input);
  // Starts non-empty so that the later check for an empty value proves Get wrote to it.
  std::string value = "x";
  TEST_EXPECT(root != nullptr);
  TEST_EXPECT(root->tag == "root");
  TEST_EXPECT(root->properties.size() == 1);
  TEST_EXPECT(root->Get("z", value));
  TEST_EXPECT(value.empty());
  TEST_EXPECT(root->children.size() == 2);
  const std::shared_ptr<Node>& c1 = root->children[0];
  TEST_EXPECT(c1 != nullptr);
  TEST_EXPECT(c1->tag == "c1");
  TEST_EXPECT(c1->properties.size() == 2);
  TEST_EXPECT(c1->Get("x_x", value) && value == "123");
  TEST_EXPECT(c1->Get("y", value) && value == "456");
  TEST_EXPECT(c1->children.empty());
  const std::shared_ptr<Node>& c2 = root->children[1];
  TEST_EXPECT(c2 != nullptr);
  TEST_EXPECT(c2->tag == "c2");
  TEST_EXPECT(c2->properties.empty());
  TEST_EXPECT(c2->children.empty());
}

TestCollector::Registrar sToXML("TestToXML", &TestToXML);
TestCollector::Registrar sFromXML("TestFromXML", &TestFromXML);

}  // namespace KVTreeTesting
