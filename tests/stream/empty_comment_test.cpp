// An empty comment is a node of the document like any other: every
// streaming reader reports it, and the trees built from their events keep
// it, as the tree parser does. An empty CDATA section carries no
// characters and leaves nothing behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "quorvel.h"

namespace {

// Renders each event as its kind number and bracketed value. A null value and an empty one both
// print as "[]", so an empty comment shows up as "3[]" by its kind alone.
std::string pull_events(const std::string &xml) {
  std::string out;
  QuorvelPull *pull = quorvel_pull_new_in_place(xml.data(), xml.size(), 0);
  while (const QuorvelPullEvent *e = quorvel_pull_next(pull))
    out += std::to_string(e->kind) + "[" + (e->value ? e->value : "") + "]";
  quorvel_pull_free(pull);
  return out;
}

std::string sax_comments(const std::string &xml) {
  std::string out;
  QuorvelSaxHandlers handlers{};
  // The lambda captures nothing so that it converts to a plain C function pointer; the output
  // string reaches it through the user pointer given at creation.
  handlers.comment = [](void *user, const char *text) { *static_cast<std::string *>(user) += "<!--" + std::string(text) + "-->"; };
  QuorvelSaxParser *p = quorvel_sax_parser_create(&handlers, &out);
  // The whole text goes in as one piece, with the last argument marking it as the final one.
  EXPECT_EQ(quorvel_sax_parser_feed(p, xml.data(), xml.size(), 1), 0) << xml;
  quorvel_sax_parser_free(p);
  return out;
}

std::string root_text(QuorvelDocument *doc) {
  QuorvelElement *root = doc ? quorvel_document_root(doc) : nullptr;
  char *text = root ? quorvel_element_serialize(root, nullptr) : nullptr;
  std::string out = text ? text : "<none>";
  quorvel_free_string(text);
  return out;
}

std::string built(const std::string &xml) {
  QuorvelPull *pull = quorvel_pull_new_in_place(xml.data(), xml.size(), 0);
  QuorvelDocument *doc = quorvel_document_create();
  QuorvelPullTree *tree = quorvel_pull_tree_new(pull, doc);
  QuorvelPullTreeStep step;
  EXPECT_EQ(quorvel_pull_tree_filter(tree, 0, nullptr, nullptr, 0), QUORVEL_OK);
  // With this filter, one step is expected to run to the end of the document, so the tree is
  // complete before it is serialized.
  EXPECT_EQ(quorvel_pull_tree_next(tree, &step), QUORVEL_OK);
  EXPECT_EQ(step.kind, QUORVEL_PULL_TREE_END_DOCUMENT);
  std::string out = root_text(doc);
  // The builder goes first, since it was made over both the reader and the document.
  quorvel_pull_tree_free(tree);
  quorvel_pull_free(pull);
  quorvel_document_free(doc);
  return out;
}

std::string parsed(const std::string &xml) {
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string(xml.data(), xml.size(), &status);
  std::string out = root_text(doc);
  quorvel_document_free(doc);
  return out;
}

TEST(EmptyComments, EveryReaderKeepsThem) {
  struct Case {
    const char *xml, *comments;
  } cases[] = {
      {"<a><!----></a>", "<!---->"},
      {"<a>x<!---->y</a>", "<!---->"},
      {"<a><!----><!--c--><!----></a>", "<!----><!--c--><!---->"},
      {"<a><b><!----></b>tail<!----></a>", "<!----><!---->"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(sax_comments(c.xml), c.comments) << c.xml;
    // Serializing both trees also checks where each comment sits among text and elements, which
    // the SAX string can't show.
    EXPECT_EQ(built(c.xml), parsed(c.xml)) << c.xml;
  }
  EXPECT_EQ(pull_events("<a>x<!---->y</a>"), "0[]2[x]3[]2[y]1[]6[]");
}

TEST(EmptyComments, AnEmptyCdataSectionLeavesNothing) {
  // The text still arrives as two events, 2[x] and 2[y], with none between them for the section.
  EXPECT_EQ(pull_events("<a>x<![CDATA[]]>y</a>"), "0[]2[x]2[y]1[]6[]");
  EXPECT_EQ(built("<a>x<![CDATA[]]>y</a>"), "<a>xy</a>");
}

}  // namespace
