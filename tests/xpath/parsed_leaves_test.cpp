// Name tests on the descendant axes step from element to element, and in a
// tree unchanged since its parse they do not look below elements the parser
// counted no element children for. Once the tree is edited those counts are
// not relied on: elements added below a former leaf are found by every
// path form, the machine's and the tree walker's alike.
#include <gtest/gtest.h>

#include <string>

#include "quorvel.h"
#include "support/tree_builder.h"

namespace {

using qvtest::DocPtr;

size_t count_of(QuorvelDocument *doc, const char *expression) {
  QuorvelXPathResult *r = quorvel_xpath_eval(doc, nullptr, expression);
  EXPECT_NE(r, nullptr) << expression;
  size_t n = r ? quorvel_xpath_result_count(r) : 0;
  quorvel_xpath_result_free(r);
  return n;
}

TEST(ParsedLeaves, NameTestsFindElementsAddedBelowFormerLeaves) {
  const std::string text = "<r><a>t</a><a>u<b/>v</a><c><a>w</a>x</c></r>";
  DocPtr doc(quorvel_parse_string(text.data(), text.size(), nullptr));
  ASSERT_TRUE(doc);
  const char *const expressions[] = {"//b", "/descendant::b", "//a[b]", "//*[self::b]", "/r//b", "//c//b"};
  const size_t before[] = {1, 1, 1, 1, 1, 0};
  for (size_t i = 0; i < std::size(expressions); ++i) {
    // Twice: the second evaluation may run on the element index.
    EXPECT_EQ(count_of(doc.get(), expressions[i]), before[i]) << expressions[i];
    EXPECT_EQ(count_of(doc.get(), expressions[i]), before[i]) << expressions[i];
  }
  // Below the text-only <a> inside <c>, parsed with no element child.
  QuorvelXPathResult *leaf = quorvel_xpath_eval(doc.get(), nullptr, "/r/c/a");
  ASSERT_EQ(quorvel_xpath_result_count(leaf), 1u);
  QuorvelElement *a = quorvel_xpath_result_get(leaf, 0);
  quorvel_xpath_result_free(leaf);
  QuorvelElement *added = quorvel_element_create(doc.get(), "b");
  ASSERT_EQ(quorvel_element_append_child(a, quorvel_element_as_node(added)), QUORVEL_OK);
  const size_t after[] = {2, 2, 2, 2, 2, 1};
  for (size_t i = 0; i < std::size(expressions); ++i) {
    EXPECT_EQ(count_of(doc.get(), expressions[i]), after[i]) << expressions[i];
    EXPECT_EQ(count_of(doc.get(), expressions[i]), after[i]) << expressions[i];
  }
}

}  // namespace
