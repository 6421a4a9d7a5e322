/*
 * Tests the conversion of Node trees to XML text and back. ToXML appends to a string, taking a
 * starting indent and an indent step; FromXML returns the root node or throws
 * Formatting::Exception. Nodes hold a tag, named properties and child nodes, with no text content.
 * ErrorOf turns a parse into a comparable string, which the error and nesting tests use.
 */
#include <gtest/gtest.h>

#include <string>

#include "Formatting.h"
#include "KVTree.h"
#include "TestStuff.h"

namespace {

using KVTree::Node;

TEST(KVTree, RegisteredSelfTestsPass) {
  for (const char* name : {"TestToXML", "TestFromXML"}) {
    std::vector<std::string> failures;
    EXPECT_EQ(TestCollector::RunTestsCounting(&failures, name), 0u) << name;
    EXPECT_TRUE(TestCollector::IsRegistered(name)) << name;  // a missing test would count no failures
  }
}

TEST(KVTree, WriterLayout) {
  auto c1 = std::make_shared<Node>("c1");
  c1->properties["y"] = "2";
  c1->properties["x"] = "1";
  auto root = std::make_shared<Node>("root");
  root->properties["z"] = "0";
  root->children = {c1, std::make_shared<Node>("c2")};
  std::string out;
  KVTree::ToXML(root, out, 0, 2);
  // Four lines of 13, 21, 9 and 8 bytes.
  std::vector<std::size_t> lengths;
  // Measures each line including its newline. Root's opening line is 12 + 1 = 13 bytes; c1 takes 2
  // spaces, 18 bytes and a newline, 21 in all. Text after the last newline would not be counted,
  // hence the separate check on the total of 51.
  for (std::size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
    lengths.push_back(end + 1 - start);
  EXPECT_EQ(lengths, (std::vector<std::size_t>{13, 21, 9, 8}));
  EXPECT_EQ(out.size(), 51u);

  auto deep = std::make_shared<Node>("a");
  deep->children = {std::make_shared<Node>("b")};
  deep->children[0]->children = {std::make_shared<Node>("c")};
  std::string nested = "keep";
  // Starting at 1 with a step of 3, the tags a, b and c are indented by 1, 4 and 7 spaces. The
  // text is appended behind "keep".
  KVTree::ToXML(deep, nested, 1, 3);
  EXPECT_EQ(nested, "keep <a>\n    <b>\n       <c />\n    </b>\n </a>\n");

  std::string partial;
  auto unnamed = std::make_shared<Node>("p");
  // A default-constructed node has no tag. The parent's opening line is already written when this
  // child is refused.
  unnamed->children = {std::make_shared<Node>()};
  try {
    KVTree::ToXML(unnamed, partial, 0, 2);
    FAIL();
  } catch (const Formatting::Exception& e) {
    EXPECT_STREQ(e.what(), "Cannot convert unnamed node to XML element");
  }
  EXPECT_EQ(partial, "<p>\n");  // what came before stays
}

// Returns the parser's message, or "(parsed)" when the text is accepted. Exceptions of other types
// pass through and fail the test.
std::string ErrorOf(const std::string& text) {
  try {
    KVTree::FromXML(text);
  } catch (const Formatting::Exception& e) {
    return e.what();
  }
  return "(parsed)";
}

TEST(KVTree, ReaderErrors) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Each message names the first token that does not fit. Names stop at a hyphen, so x-y is read
  // as the name x followed by something other than an equals sign. A tag cut off after a property
  // also reports a missing equals sign, because another property is expected there.
  const Case cases[] = {
      {"<?xml version=\"1.0\"?><a/>", "Error parsing XML: Expected name but found ? instead"},
      {"<!DOCTYPE a><a/>", "Error parsing XML: Expected name but found ! instead"},
      {"<a x='1'", "Error parsing XML: Expected = but found End of input instead"},
      {"<a>", "Error parsing XML: Expected < but found End of input instead"},
      {"<a></b>", "Error parsing XML: Expected /a but found /b instead"},
      {"<a><b></a></b>", "Error parsing XML: Expected /b but found /a instead"},
      {"<a></", "Error parsing XML: Expected /a but found End of input instead"},
      {"<a>text</a>", "Error parsing XML: Expected < but found text instead"},
      {"<a x=1/>", "Error parsing XML: Expected string but found 1 instead"},
      {"<a-b/>", "Error parsing XML: Expected name but found - instead"},
      {"<a x-y='1'/>", "Error parsing XML: Expected = but found - instead"},
      {"<a x='1' -='2'/>", "Error parsing XML: Expected name but found - instead"},
      {"<a/><b/>", "Error parsing XML: Unexpected token < after root element a"},
      {"<a/> x", "Error parsing XML: Unexpected token x after root element a"},
      {"<a x='1/>", "Error parsing XML: Unterminated string"},
      {"<a x='1\n'/>", "Error parsing XML: Strings may not span lines"},
      {"<a x='1\r'/>", "Error parsing XML: Strings may not span lines"},
      {"<a/><!-- open", "Error parsing XML: Unterminated comment"},
      {"", "Error parsing XML: Expected < but found End of input instead"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.text), c.message) << c.text;
}

TEST(KVTree, ReaderAcceptsCommentsQuotesAndRepeats) {
  // Comments may stand before, inside, between and after tags, and spaces may follow the opening
  // bracket or slash. The bytes c2 a0 are a no-break space, which counts as blank after the root
  // element.
  auto root = KVTree::FromXML(
      "<!-- head --><a <!-- between --> x=\"it's\" y='say \"hi\"' x='second' >"
      "< b/><!--x--></ a >\xc2\xa0<!-- tail -->");
  EXPECT_EQ(root->tag, "a");
  EXPECT_EQ(root->properties.at("x"), "it's");  // the first of a repeated name
  EXPECT_EQ(root->properties.at("y"), "say \"hi\"");
  ASSERT_EQ(root->children.size(), 1u);
  EXPECT_EQ(root->children[0]->tag, "b");
  std::string v = "untouched";
  // A missing name returns false and leaves the output string as it was.
  EXPECT_FALSE(root->Get("missing", v));
  EXPECT_EQ(v, "untouched");
  // A NUL byte ends the text.
  EXPECT_EQ(KVTree::FromXML(std::string("<a/>\0<b/>", 9))->tag, "a");
}

TEST(KVTree, NestingIsBounded) {
  auto nested = [](unsigned depth) {
    std::string text;
    for (unsigned i = 0; i < depth; ++i) text += "<n>";
    for (unsigned i = 0; i < depth; ++i) text += "</n>";
    return text;
  };
  auto node = KVTree::FromXML(nested(KVTree::kMaxDepth));
  // The root itself is level 1, so a tree at the limit counts exactly kMaxDepth.
  unsigned depth = 1;
  for (; !node->children.empty(); node = node->children[0]) ++depth;
  EXPECT_EQ(depth, KVTree::kMaxDepth);
  EXPECT_EQ(ErrorOf(nested(KVTree::kMaxDepth + 1)), "Error parsing XML: Elements nested deeper than 256");
  // Far deeper input fails the same way instead of exhausting the stack.
  std::string flood;
  for (int i = 0; i < 200000; ++i) flood += "<n>";
  // None of these elements is closed, yet the depth is reported and not the missing end: parsing
  // stops as soon as the limit is passed.
  EXPECT_EQ(ErrorOf(flood), "Error parsing XML: Elements nested deeper than 256");
}

TEST(KVTree, ValuesRoundTrip) {
  auto root = std::make_shared<Node>("Root_1");
  // These values need escaping to survive. The reader refuses raw line breaks inside strings, and
  // a literal &amp; or &#10; in a value would be decoded on reading unless its ampersand is itself
  // escaped.
  const std::vector<std::pair<std::string, std::string>> values = {
      {"plain", "abc_123"},
      {"quote", "12\" x 3'"},
      {"lines", "first\nsecond\r\nthird"},
      {"amp", "a&b &amp; &#10; &"},
      {"marks", "<>/=\t\xc2\xb0"},
      {"empty", ""},
  };
  for (const auto& [k, v] : values) root->properties[k] = v;
  auto child = std::make_shared<Node>("c");
  child->properties["b"] = "2";
  child->properties["a"] = "1";
  root->children = {child};
  std::string text;
  KVTree::ToXML(root, text, 0, 2);
  auto back = KVTree::FromXML(text);
  EXPECT_EQ(back->tag, "Root_1");
  EXPECT_EQ(back->properties, root->properties);
  ASSERT_EQ(back->children.size(), 1u);
  EXPECT_EQ(back->children[0]->properties, child->properties);
  std::string again;
  KVTree::ToXML(back, again, 0, 2);
  // Writing the parsed tree again must reproduce the text byte for byte.
  EXPECT_EQ(again, text);
}

TEST(KVTree, CharacterReferences) {
  auto node = KVTree::FromXML("<a v='&#65;&#x42;&lt;&gt;&apos;&quot;&amp;&bogus; &#0; &#xD800; &#12'/>");
  // Unknown names, code 0, the surrogate D800 and a reference without its semicolon are left as
  // plain text instead of raising an error.
  EXPECT_EQ(node->properties.at("v"), "AB<>'\"&&bogus; &#0; &#xD800; &#12");
  // U+2212 splits into the bit groups 2, 0x08 and 0x12, which UTF-8 stores as e2, 88 and 92.
  EXPECT_EQ(KVTree::FromXML("<a v='&#x2212;'/>")->properties.at("v"), "\xe2\x88\x92");
}

}  // namespace
