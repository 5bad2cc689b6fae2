// Iterparse in both modes: elements handed out as they close, namespaces,
// repeated attributes, errors, the tree built and edits between steps.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "quorvel.h"
#include "support/alloc_failure.h"

namespace {

std::string xml_of(QuorvelElement *element) {
  char *text = quorvel_element_serialize(element, nullptr);
  std::string out = text ? text : "<serialize failed>";
  quorvel_free_string(text);
  return out;
}

std::vector<std::string> iterate(const std::string &text, int mode, unsigned flags = 0, std::string *error = nullptr) {
  QuorvelIterparse *it = quorvel_iterparse_new_ex_flags(text.data(), text.size(), mode, flags);
  std::vector<std::string> out;
  if (!it) return {"<no iterator>"};
  while (QuorvelElement *e = quorvel_iterparse_next(it)) out.push_back(xml_of(e));
  EXPECT_EQ(quorvel_iterparse_next(it), nullptr);
  if (error) *error = quorvel_iterparse_error(it) ? quorvel_iterparse_error(it) : "";
  quorvel_iterparse_free(it);
  return out;
}

const std::string kDoc = "<r>x<a k='1'><b>t</b></a> y <c/><d>u<!--c-->v</d></r>";

TEST(Iterparse, ModeZeroReturnsTheRootsChildren) {
  std::string error = "?";
  const std::vector<std::string> expected = {"<a k=\"1\"><b>t</b></a>", "<c/>", "<d>uv</d>"};
  EXPECT_EQ(iterate(kDoc, 0, 0, &error), expected);
  EXPECT_EQ(error, "");

  // Each is the root of its own document, gone at the next call.
  QuorvelIterparse *it = quorvel_iterparse_new(kDoc.data(), kDoc.size());
  QuorvelElement *a = quorvel_iterparse_next(it);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(quorvel_element_parent(a), nullptr);
  EXPECT_EQ(quorvel_element_child_count(a), 1);
  quorvel_iterparse_free(it);
}

TEST(Iterparse, ModeOneReturnsEveryElementInnermostFirst) {
  const std::vector<std::string> expected = {"<b>t</b>", "<a k=\"1\"><b>t</b></a>", "<c/>", "<d>uv</d>",
                                             "<r>x<a k=\"1\"><b>t</b></a> y <c/><d>uv</d></r>"};
  EXPECT_EQ(iterate(kDoc, 1), expected);
  // All stay valid until the iterator goes.
  QuorvelIterparse *it = quorvel_iterparse_new_ex(kDoc.data(), kDoc.size(), 1);
  QuorvelElement *b = quorvel_iterparse_next(it);
  while (quorvel_iterparse_next(it)) {
  }
  EXPECT_EQ(xml_of(b), "<b>t</b>");
  EXPECT_STREQ(quorvel_element_name(quorvel_element_parent(b)), "a");
  quorvel_iterparse_free(it);
}

TEST(Iterparse, CommentSplitsText) {
  QuorvelIterparse *it = quorvel_iterparse_new(kDoc.data(), kDoc.size());
  quorvel_iterparse_next(it);
  quorvel_iterparse_next(it);
  QuorvelElement *d = quorvel_iterparse_next(it);
  ASSERT_NE(d, nullptr);
  int texts = 0;
  for (QuorvelNode *n = quorvel_node_first_child(reinterpret_cast<QuorvelNode *>(d)); n; n = quorvel_node_next_sibling(n))
    ++texts;
  EXPECT_EQ(texts, 2);
  quorvel_iterparse_free(it);
}

TEST(Iterparse, PrefixedChildKeepsItsNamespace) {
  const std::string text = "<r xmlns:p='urn:p' xmlns='urn:d'><p:a x='1'/><q:b xmlns:q='urn:q'/></r>";
  QuorvelIterparse *it = quorvel_iterparse_new(text.data(), text.size());
  QuorvelElement *a = quorvel_iterparse_next(it);
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(quorvel_element_prefix(a), "p");
  EXPECT_STREQ(quorvel_element_namespace(a), "urn:p");
  EXPECT_EQ(xml_of(a), "<p:a xmlns:p=\"urn:p\" x=\"1\"/>");
  EXPECT_STREQ(quorvel_iterparse_ns_uri(it, "p"), "urn:p");
  EXPECT_STREQ(quorvel_iterparse_ns_uri(it, nullptr), "urn:d");
  EXPECT_EQ(quorvel_iterparse_ns_count(it), 2u);
  QuorvelElement *b = quorvel_iterparse_next(it);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(xml_of(b), "<q:b xmlns:q=\"urn:q\"/>");
  EXPECT_STREQ(quorvel_iterparse_ns_uri(it, "q"), "urn:q");
  EXPECT_EQ(quorvel_iterparse_ns_count(it), 3u);
  EXPECT_EQ(quorvel_iterparse_ns_uri(it, "z"), nullptr);
  quorvel_iterparse_free(it);
}

// The namespace lookups read the bindings in scope at the element handed
// out last: its own declarations and its ancestors', so a declaration
// leaves when its element has closed and an inner one hides an outer one.
TEST(Iterparse, NamespaceLookupsReadTheScopeOfTheElementThatClosedLast) {
  struct Step {
    const char *element;
    const char *prefix;
    const char *uri;  // nullptr: not bound there
    size_t count;
  };
  struct Case {
    const char *xml;
    int mode;
    std::vector<Step> steps;
  } cases[] = {
      {"<r xmlns:a='urn:a'><x xmlns:b='urn:b'><y/></x><z/></r>", 1,
       {{"y", "b", "urn:b", 2}, {"x", "b", "urn:b", 2}, {"z", "b", nullptr, 1}, {"r", "a", "urn:a", 1}}},
      {"<r xmlns:p='urn:1'><x xmlns:p='urn:2'/><y/></r>", 0, {{"x", "p", "urn:2", 1}, {"y", "p", "urn:1", 1}}},
      {"<r><x xmlns='urn:d'/><y/></r>", 0, {{"x", nullptr, "urn:d", 1}, {"y", "", nullptr, 0}}},
  };
  for (const Case &c : cases) {
    QuorvelIterparse *it = quorvel_iterparse_new_ex(c.xml, std::strlen(c.xml), c.mode);
    ASSERT_NE(it, nullptr);
    for (const Step &step : c.steps) {
      QuorvelElement *element = quorvel_iterparse_next(it);
      ASSERT_NE(element, nullptr) << c.xml;
      EXPECT_STREQ(quorvel_element_name(element), step.element) << c.xml;
      EXPECT_STREQ(quorvel_iterparse_ns_uri(it, step.prefix), step.uri) << c.xml << " at " << step.element;
      EXPECT_EQ(quorvel_iterparse_ns_count(it), step.count) << c.xml << " at " << step.element;
    }
    EXPECT_EQ(quorvel_iterparse_next(it), nullptr) << c.xml;
    EXPECT_EQ(quorvel_iterparse_error(it), nullptr) << c.xml;
    quorvel_iterparse_free(it);
  }
}

TEST(Iterparse, RepeatedAttributes) {
  const std::string text = "<r><e a='1' a='2'/></r>";
  // Checked, the repeat ends the iteration with its error; unchecked the
  // first value stays.
  std::string error = "?";
  EXPECT_EQ(iterate(text, 0, 0, &error), (std::vector<std::string>{}));
  EXPECT_EQ(error, "Attribute a redefined");
  EXPECT_EQ(iterate(text, 0, QUORVEL_PARSE_NO_DUP_ATTR_CHECK), (std::vector<std::string>{"<e a=\"1\"/>"}));
}

TEST(Iterparse, Errors) {
  const struct {
    const char *text;
    int mode;
    size_t elements;
    const char *error;
  } cases[] = {
      {"<r><a>", 0, 0, "input ends inside element a"},
      {"<r><a/><b>", 0, 1, "input ends inside element b"},
      {"<r><a></b></r>", 1, 0, "end tag does not match: expected </a>, got </b>"},
      {"<r><a/></r>", 1, 2, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_EQ(iterate(c.text, c.mode, 0, &error).size(), c.elements);
    EXPECT_EQ(error, c.error);
  }
  EXPECT_EQ(quorvel_iterparse_new(nullptr, 3), nullptr);
  EXPECT_EQ(quorvel_iterparse_new("<a/>", 0), nullptr);
  EXPECT_EQ(quorvel_iterparse_new_file(""), nullptr);
  EXPECT_EQ(quorvel_iterparse_new_file("/nonexistent/x.xml"), nullptr);
  EXPECT_EQ(quorvel_iterparse_next(nullptr), nullptr);
  EXPECT_EQ(quorvel_iterparse_error(nullptr), nullptr);
  EXPECT_EQ(quorvel_iterparse_ns_uri(nullptr, "p"), nullptr);
  EXPECT_EQ(quorvel_iterparse_ns_count(nullptr), 0u);
  quorvel_iterparse_free(nullptr);
}

TEST(Iterparse, DoctypeWithInternalSubset) {
  const std::string text = "<!DOCTYPE r [<!ENTITY e 'x'>]><r><a/></r>";
  std::string error = "?";
  EXPECT_EQ(iterate(text, 0, 0, &error), (std::vector<std::string>{"<a/>"}));
  EXPECT_EQ(error, "");
}

TEST(Iterparse, AllocationFailures) {
  qvtest::run_with_alloc_failures([&](long) {
    for (int mode : {0, 1}) {
      QuorvelIterparse *it = quorvel_iterparse_new_ex(kDoc.data(), kDoc.size(), mode);
      if (!it) continue;
      while (quorvel_iterparse_next(it)) {
      }
      quorvel_iterparse_free(it);
    }
  });
}

// Iterparse builds the tree a parse builds, appending each node after the
// one it appended last, and stays right when the caller edits the
// elements it was handed before the next step.

std::string parsed_root(const std::string &text) {
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string(text.data(), text.size(), &status);
  if (!doc) return "<parse failed>";
  std::string out = xml_of(quorvel_document_root(doc));
  quorvel_document_free(doc);
  return out;
}

// One item of the large document.
std::string item(int i) {
  const std::string n = std::to_string(i);
  return "<item n='" + n + "' q='a&amp;b'>t" + n + " &lt; x<sub><leaf k='" + n + "'/>" +
         (i % 50 == 0 ? std::string(30000, 'w') : n) + "<deep><deeper>d</deeper>mid</deep>after</sub></item>";
}

// Many windows of the pull parser's input: nesting, references in
// attributes and text, texts longer than a window. (Namespaces, which
// iterparse declares on every element that uses one, are tested apart.)
std::string large_document() {
  std::string text = "<root a='1'>top";
  for (int i = 0; i < 4000; ++i) text += item(i) + "\n";
  return text + "</root>";
}

TEST(IterparseBuild, ModeOneBuildsTheTreeOfAParse) {
  const std::string text = large_document();
  QuorvelIterparse *it = quorvel_iterparse_new_ex(text.data(), text.size(), 1);
  ASSERT_NE(it, nullptr);
  QuorvelElement *last = nullptr;
  size_t count = 0;
  while (QuorvelElement *e = quorvel_iterparse_next(it)) {
    last = e;
    ++count;
  }
  EXPECT_EQ(quorvel_iterparse_error(it), nullptr);
  EXPECT_EQ(count, 1 + 4000 * 5u);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(xml_of(last), parsed_root(text));
  quorvel_iterparse_free(it);
}

TEST(IterparseBuild, ModeZeroBuildsEachChildAsAParseWould) {
  const std::string text = large_document();
  QuorvelIterparse *it = quorvel_iterparse_new(text.data(), text.size());
  ASSERT_NE(it, nullptr);
  size_t count = 0;
  bool same = true;
  while (QuorvelElement *e = quorvel_iterparse_next(it)) {
    same = same && xml_of(e) == parsed_root(item(static_cast<int>(count++)));
  }
  EXPECT_EQ(quorvel_iterparse_error(it), nullptr);
  EXPECT_EQ(count, 4000u);
  EXPECT_TRUE(same);
  quorvel_iterparse_free(it);
}

TEST(IterparseBuild, EditsBetweenStepsKeepTheOrder) {
  // Mode 1: each child of the root is edited as it is handed out: a is
  // unlinked, b gets a sibling x behind it, d gets a child; the elements
  // and text that follow still go to the end of the root.
  const std::string text = "<r><a/>one<b/><c>t</c>two<d/><e/></r>";
  QuorvelIterparse *it = quorvel_iterparse_new_ex(text.data(), text.size(), 1);
  ASSERT_NE(it, nullptr);
  QuorvelElement *root = nullptr;
  while (QuorvelElement *e = quorvel_iterparse_next(it)) {
    const std::string name = quorvel_element_name(e);
    if (name == "a") {
      EXPECT_EQ(quorvel_node_unlink(reinterpret_cast<QuorvelNode *>(e)), QUORVEL_OK);
    } else if (name == "b") {
      EXPECT_NE(quorvel_element_create_child(quorvel_element_parent(e), "x"), nullptr);
    } else if (name == "d") {
      EXPECT_NE(quorvel_element_create_child(e, "in"), nullptr);
    } else if (name == "r") {
      root = e;
    }
  }
  EXPECT_EQ(quorvel_iterparse_error(it), nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(xml_of(root), "<r>one<b/><x/><c>t</c>two<d><in/></d><e/></r>");
  quorvel_iterparse_free(it);
}

}  // namespace
