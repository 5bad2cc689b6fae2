// The document of a parsed element: found from the memory the record lies
// in once one of its document's elements was looked up, so that deep trees
// do not climb to their root on every call. The answers must stay those of
// the tree whatever document was looked up last.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tree/root_registry.h"
#include "quorvel.h"
#include "support/tree_builder.h"

namespace {

using qvtest::DocPtr;

DocPtr parse(const std::string &text) { return DocPtr(quorvel_parse_string(text.data(), text.size(), nullptr)); }

std::string chain(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  for (int i = 0; i < depth; ++i) text += "</a>";
  return text;
}

std::vector<QuorvelElement *> chain_elements(QuorvelDocument *doc) {
  std::vector<QuorvelElement *> out;
  for (QuorvelNode *n = quorvel_element_as_node(quorvel_document_root(doc)); n; n = quorvel_node_first_child(n))
    out.push_back(quorvel_node_as_element(n));
  return out;
}

struct DepthLimit {
  int saved = quorvel_get_max_depth();
  explicit DepthLimit(int depth) { quorvel_set_max_depth(depth); }
  ~DepthLimit() { quorvel_set_max_depth(saved); }
};

TEST(ParsedDocumentLookup, EveryElementOfTwoDeepDocumentsAnswersItsOwn) {
  DepthLimit limit(5000);
  DocPtr first = parse(chain(3000));
  DocPtr second = parse(chain(2000));
  ASSERT_TRUE(first && second);
  std::vector<QuorvelElement *> a = chain_elements(first.get());
  std::vector<QuorvelElement *> b = chain_elements(second.get());
  ASSERT_EQ(a.size(), 3000u);
  ASSERT_EQ(b.size(), 2000u);
  // Deepest first, then alternating between the documents.
  for (size_t i = b.size(); i-- > 0;) {
    EXPECT_EQ(quorvel_element_get_document(a[i + 1000]), first.get());
    EXPECT_EQ(quorvel_element_get_document(b[i]), second.get());
  }
}

TEST(ParsedDocumentLookup, MovedRemovedAndAbsorbedElements) {
  DocPtr owner = parse("<r><x/></r>");
  DocPtr other = parse("<s><y><z/></y></s>");
  ASSERT_TRUE(owner && other);
  QuorvelElement *y = quorvel_node_as_element(quorvel_node_first_child(
      quorvel_element_as_node(quorvel_document_root(other.get()))));
  QuorvelElement *z = quorvel_node_as_element(quorvel_node_first_child(quorvel_element_as_node(y)));
  EXPECT_EQ(quorvel_element_get_document(z), other.get());

  // A removed element stays with its document.
  ASSERT_EQ(quorvel_element_remove_child(y, quorvel_element_as_node(z)), QUORVEL_OK);
  EXPECT_EQ(quorvel_element_get_document(quorvel_document_root(owner.get())), owner.get());
  EXPECT_EQ(quorvel_element_get_document(z), other.get());

  // Linked into another document's tree, an element of a document that
  // document absorbed answers the owner: its memory is lent.
  QuorvelDocument *absorbed = other.release();
  ASSERT_EQ(quorvel_document_absorb(owner.get(), absorbed), QUORVEL_OK);
  QuorvelElement *root = quorvel_document_root(owner.get());
  EXPECT_EQ(quorvel_element_get_document(z), absorbed);
  ASSERT_EQ(quorvel_element_append_child(root, quorvel_element_as_node(y)), QUORVEL_OK);
  EXPECT_EQ(quorvel_element_get_document(y), owner.get());
  // Right after an answer for the lending document, from its memory.
  EXPECT_EQ(quorvel_element_get_document(z), absorbed);
  EXPECT_EQ(quorvel_element_get_document(y), owner.get());
}

TEST(ParsedDocumentLookup, AFreedDocumentIsNotAnsweredForItsSuccessor) {
  for (int round = 0; round < 20; ++round) {
    DocPtr doc = parse("<r><a><b/></a></r>");
    ASSERT_TRUE(doc);
    QuorvelElement *b = quorvel_node_as_element(quorvel_node_first_child(
        quorvel_node_first_child(quorvel_element_as_node(quorvel_document_root(doc.get())))));
    // The next document may be carved from the same memory.
    EXPECT_EQ(quorvel_element_get_document(b), doc.get());
  }
}

}  // namespace
