// quorvel_element_text answers mixed content from a copy in the document's
// pool: repeated calls on an unchanged element answer the same copy (the
// document does not grow per call), an edit is seen at once, and earlier
// answers stay valid. quorvel_element_text_copy gives the same text as the
// caller's own string.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "quorvel.h"

namespace {

struct Doc {
  QuorvelDocument *doc;
  explicit Doc(const std::string &xml) {
    int status = 0;
    doc = quorvel_parse_string(xml.data(), xml.size(), &status);
  }
  ~Doc() { quorvel_document_free(doc); }
};

// The XPath string value of the element: the oracle for its text.
std::string string_value(QuorvelDocument *doc, QuorvelElement *element) {
  QuorvelXPathResult *result = quorvel_xpath_eval(doc, quorvel_element_as_node(element), "string(.)");
  char *text = quorvel_xpath_result_string(result);
  std::string value = text ? text : "";
  quorvel_free_string(text);
  quorvel_xpath_result_free(result);
  return value;
}

std::string copy_of(QuorvelElement *element) {
  char *text = quorvel_element_text_copy(element);
  std::string value = text ? text : "<null>";
  quorvel_free_string(text);
  return value;
}

TEST(ElementTextCache, ShapesAgreeWithTheStringValue) {
  const char *cases[] = {
      "<r>plain</r>", "<r/>", "<r><![CDATA[c<d]]></r>", "<r>a<b>b</b>c</r>", "<r><x>1</x><x>2</x><x/></r>",
      "<r>a<!-- no -->b<?pi no?>c</r>", "<r>x<![CDATA[y]]>z</r>", "<r><a><b><c>deep</c></b></a>tail</r>",
  };
  for (const char *xml : cases) {
    SCOPED_TRACE(xml);
    Doc d(xml);
    ASSERT_NE(d.doc, nullptr);
    QuorvelElement *root = quorvel_document_root(d.doc);
    std::string expected = string_value(d.doc, root);
    EXPECT_EQ(quorvel_element_text(root), expected);
    EXPECT_EQ(copy_of(root), expected);
  }
  EXPECT_EQ(copy_of(nullptr), "");
}

TEST(ElementTextCache, RepeatedCallsAnswerOneCopy) {
  Doc d("<r>a<b>b</b>c<d>d<e/>e</d></r>");
  QuorvelElement *root = quorvel_document_root(d.doc);
  QuorvelElement *inner = quorvel_element_first_child(root, "d");
  const char *first = quorvel_element_text(root);
  for (int i = 0; i < 100000; ++i) ASSERT_EQ(quorvel_element_text(root), first);
  EXPECT_STREQ(first, "abcde");
  // Another element's answers in between never give a wrong text.
  for (int i = 0; i < 1000; ++i) {
    ASSERT_STREQ(quorvel_element_text(inner), "de");
    ASSERT_STREQ(quorvel_element_text(root), "abcde");
  }
}

TEST(ElementTextCache, EditsAreSeenAndEarlierAnswersStayValid) {
  Doc d("<r>a<b>b</b>c</r>");
  QuorvelElement *root = quorvel_document_root(d.doc);
  const char *before = quorvel_element_text(root);
  EXPECT_STREQ(before, "abc");
  // Same length, other bytes: the cached copy must not be answered.
  QuorvelNode *text_b = quorvel_node_first_child(quorvel_element_as_node(quorvel_element_first_child(root, "b")));
  ASSERT_EQ(quorvel_text_node_set_content(text_b, "B"), QUORVEL_OK);
  EXPECT_STREQ(quorvel_element_text(root), "aBc");
  EXPECT_STREQ(before, "abc");  // the earlier answer still reads as it did
  QuorvelElement *added = quorvel_element_create_child(root, "e");
  ASSERT_EQ(quorvel_element_set_text(added, "!"), QUORVEL_OK);
  EXPECT_STREQ(quorvel_element_text(root), "aBc!");
  ASSERT_EQ(quorvel_element_remove_child(root, quorvel_element_as_node(added)), QUORVEL_OK);
  EXPECT_STREQ(quorvel_element_text(root), "aBc");
}

// Generated trees, random edits between reads: every answer equals the
// string value at that moment.
TEST(ElementTextCache, GeneratedEditsAgainstTheStringValue) {
  std::mt19937 random(20261213);
  for (int round = 0; round < 40; ++round) {
    Doc d("<r>x<a>1</a>y<b>2<c>3</c></b></r>");
    QuorvelElement *root = quorvel_document_root(d.doc);
    QuorvelElement *elements[] = {root, quorvel_element_first_child(root, "a"), quorvel_element_first_child(root, "b")};
    for (int step = 0; step < 60; ++step) {
      QuorvelElement *target = elements[random() % 3];
      switch (random() % 4) {
        case 0: {
          std::string text(random() % 3, static_cast<char>('a' + random() % 26));
          QuorvelElement *child = quorvel_element_create_child(target, "n");
          ASSERT_EQ(quorvel_element_set_text(child, text.c_str()), QUORVEL_OK);
          break;
        }
        case 1: {
          QuorvelNode *first = quorvel_node_first_child(quorvel_element_as_node(target));
          if (first && quorvel_node_get_type(first) == QUORVEL_NODE_TEXT) {
            ASSERT_EQ(quorvel_text_node_set_content(first, random() % 2 ? "p" : "q"), QUORVEL_OK);
          }
          break;
        }
        default:
          break;
      }
      QuorvelElement *read = elements[random() % 3];
      ASSERT_EQ(std::string(quorvel_element_text(read)), string_value(d.doc, read)) << round << "/" << step;
    }
  }
}

}  // namespace
