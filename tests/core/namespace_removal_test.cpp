// Removing a prefix's declaration from an element whose subtree is named
// with the prefix: the names keep their namespace, and the tree is still
// written (the writer declares what is needed) and reads back with the same
// expanded names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "quorvel.h"

namespace {

// Writes a name as {uri}local, so that p:b bound to urn:p gives {urn:p}b. A missing namespace
// becomes empty braces, which makes names comparable whatever prefix the writer picks.
std::string expanded(QuorvelElement *e) {
  const char *uri = quorvel_element_namespace(e);
  return std::string("{") + (uri ? uri : "") + "}" + quorvel_element_name(e);
}

TEST(NamespaceRemoval, NamesKeepTheirUriAndTheTreeIsWritten) {
  // The second round declares the prefix on a child h, which puts the subtree one level deeper.
  for (bool declared_on_root : {true, false}) {
    SCOPED_TRACE(declared_on_root ? "declared on the root" : "declared on the child");
    QuorvelDocument *doc = quorvel_document_create();
    ASSERT_NE(doc, nullptr);
    QuorvelElement *root = quorvel_element_create(doc, "r");
    ASSERT_EQ(quorvel_document_set_root(doc, root), QUORVEL_OK);
    QuorvelElement *holder = declared_on_root ? root : quorvel_element_create_child(root, "h");
    ASSERT_EQ(quorvel_element_add_namespace_definition(holder, "p", "urn:p"), QUORVEL_OK);
    QuorvelElement *a = quorvel_element_create_child(holder, "p:a");
    ASSERT_NE(a, nullptr);
    QuorvelElement *b = quorvel_element_create_child(a, "p:b");
    // The unprefixed c is the control: it must stay in no namespace while its parent and sibling
    // keep theirs.
    QuorvelElement *c = quorvel_element_create_child(a, "c");
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(expanded(b), "{urn:p}b");
    // Removed only after a and b have been named, since their prefix needs a declaration to
    // resolve when they are created.
    ASSERT_EQ(quorvel_element_remove_namespace_definition(holder, "p"), QUORVEL_OK);
    EXPECT_EQ(expanded(a), "{urn:p}a");
    EXPECT_EQ(expanded(b), "{urn:p}b");
    EXPECT_EQ(expanded(c), "{}c");
    char *text = quorvel_document_serialize(doc, nullptr);
    ASSERT_NE(text, nullptr) << quorvel_last_error();
    int status = 0;
    QuorvelDocument *again = quorvel_parse_string(text, std::strlen(text), &status);
    ASSERT_NE(again, nullptr) << text;
    QuorvelElement *r2 = quorvel_document_root(again);
    // Steps over h when the declaration was on the child, so that a2 matches a in both rounds.
    QuorvelElement *a2 = quorvel_element_first_child_any(declared_on_root ? r2 : quorvel_element_first_child_any(r2));
    ASSERT_NE(a2, nullptr) << text;
    EXPECT_EQ(expanded(a2), "{urn:p}a") << text;
    // b was created before c, so it is the first child of a.
    EXPECT_EQ(expanded(quorvel_element_first_child_any(a2)), "{urn:p}b") << text;
    // Freed only here because the failure messages above still print the text.
    quorvel_free_string(text);
    quorvel_document_free(again);
    quorvel_document_free(doc);
  }
}

}  // namespace
