// Iterparse in both modes: elements handed out as they close, namespaces,
// repeated attributes, errors.
#include <gtest/gtest.h>

#include <cstdio>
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

TEST(Iterparse, RepeatedAttributes) {
  const std::string text = "<r><e a='1' a='2'/></r>";
  // Without keep-first the last value stays, and the report does not stop
  // the iteration.
  std::string error = "?";
  EXPECT_EQ(iterate(text, 0, 0, &error), (std::vector<std::string>{"<e a=\"2\"/>"}));
  EXPECT_EQ(error, "");
  EXPECT_EQ(iterate(text, 0, QUORVEL_PARSE_NO_DUP_ATTR_CHECK), (std::vector<std::string>{"<e a=\"1\"/>"}));
}

TEST(Iterparse, Errors) {
  const struct {
    const char *text;
    int mode;
    size_t elements;
    const char *error;
  } cases[] = {
      {"<r><a>", 0, 0, "Unterminated element"},
      {"<r><a/><b>", 0, 1, "Unterminated element"},
      {"<r><a></b></r>", 1, 0, "Mismatched closing tag"},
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

}  // namespace
