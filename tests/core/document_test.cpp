/*
 * Checks a document's life from creation to release: its declaration, its root and top-level
 * nodes, its ownership of other documents, freezing and serialization. Most tests edit through the
 * public calls and then compare either fields or the string that toplevel() builds from the node
 * list, so a wrong order or a lost node shows at once. The list stays empty while the root is the
 * only content, and the first node added beside the root brings the root into it. DocPtr releases
 * most documents; tests about lifetimes free theirs by hand because the order of release is what
 * they check.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/records/document.h"
#include "support/alloc_failure.h"
#include "support/tree_builder.h"

namespace {

using qvtest::make_document;
using qvtest::make_element;
using qvtest::take_string;

using qvtest::DocPtr;

// The kinds and texts of the top-level list, e.g. "pi:a root:r comment:c".
std::string toplevel(QuorvelDocument *doc) {
  std::string out;
  // With an empty list the first child is the root itself, so the walk also covers a document
  // without top-level nodes.
  for (QuorvelNode *n = quorvel_document_first_child(doc); n; n = quorvel_node_next_sibling(n)) {
    if (!out.empty()) out += ' ';
    switch (n->kind) {
      case QUORVEL_NODE_PI:
        out += std::string("pi:") + quorvel_pi_node_get_target(n);
        break;
      case QUORVEL_NODE_COMMENT:
        out += std::string("comment:") + quorvel_comment_node_get_content(n);
        break;
      case QUORVEL_NODE_ELEMENT:
        // The cast relies on the element starting with its node header.
        out += std::string("root:") + quorvel_element_get_name(reinterpret_cast<QuorvelElement *>(n));
        break;
      default:
        out += "?";
    }
  }
  // A null last_top is skipped. Otherwise a tail pointer left behind by an insertion or removal
  // shows up as a node that still has a successor. EXPECT is used because ASSERT cannot return
  // from a function with a result.
  if (doc->last_top) {
    EXPECT_EQ(quorvel_node_next_sibling(doc->last_top), nullptr) << "last node must end the list";
  }
  return out;
}

TEST(Document, CreateAndFreeInEveryForm) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{4096}, size_t{1} << 20}) {
    QuorvelDocument *doc = quorvel_document_create_with_arena_size(size);
    ASSERT_NE(doc, nullptr) << size;
    EXPECT_EQ(doc->use_count, 1u);
    // The value -1 means that no standalone setting is present, as distinct from 0 and 1.
    EXPECT_EQ(quorvel_document_standalone(doc), -1);
    EXPECT_EQ(quorvel_document_root(doc), nullptr);
    EXPECT_EQ(quorvel_document_last_error(doc), nullptr);
    quorvel_document_free(doc);
  }
  // Adding more than ten bytes to this size would wrap around to a small number, so creation has
  // to refuse it instead of allocating too little.
  EXPECT_EQ(quorvel_document_create_with_arena_size(SIZE_MAX - 10), nullptr);
  DocPtr html(quorvel_document_create_html());
  ASSERT_NE(html, nullptr);
  EXPECT_EQ(html->html, 1);
  quorvel_document_free(nullptr);
}

TEST(Document, StrictModeIsCopiedAtCreation) {
  quorvel_set_strict_mode(1);
  DocPtr strict(quorvel_document_create());
  // The mode is switched off before either document is read, so the 1 read from the first can only
  // be its own copy.
  quorvel_set_strict_mode(0);
  DocPtr lenient(quorvel_document_create());
  EXPECT_EQ(quorvel_document_get_strict(strict.get()), 1);
  EXPECT_EQ(quorvel_document_get_strict(lenient.get()), 0);
  // Any nonzero value is meant as on: 9 is stored and read back as 1.
  EXPECT_EQ(quorvel_document_set_strict(lenient.get(), 9), QUORVEL_OK);
  EXPECT_EQ(quorvel_document_get_strict(lenient.get()), 1);
  EXPECT_EQ(quorvel_document_get_strict(nullptr), 0);
  EXPECT_EQ(quorvel_document_set_strict(nullptr, 1), QUORVEL_ERROR_NULL);
}

TEST(Document, DeclarationFields) {
  DocPtr doc(quorvel_document_create());
  QuorvelDocument *d = doc.get();
  EXPECT_EQ(quorvel_document_standalone(d), -1);
  // The setter reduces its argument to a flag, so 5 reads back as 1.
  EXPECT_EQ(quorvel_document_set_standalone(d, 5), QUORVEL_OK);
  EXPECT_EQ(quorvel_document_standalone(d), 1);
  EXPECT_EQ(quorvel_document_set_version(d, "1.0"), QUORVEL_OK);
  // An empty or null version is refused and leaves the stored "1.0" in place, which the read below
  // confirms.
  EXPECT_EQ(quorvel_document_set_version(d, ""), QUORVEL_ERROR_INVALID);
  EXPECT_EQ(quorvel_document_set_version(d, nullptr), QUORVEL_ERROR_INVALID);
  EXPECT_STREQ(quorvel_document_version(d), "1.0");
  EXPECT_EQ(quorvel_document_set_encoding(d, "UTF-8"), QUORVEL_OK);
  EXPECT_STREQ(quorvel_document_encoding(d), "UTF-8");
  EXPECT_EQ(d->encoding_set, 1);
  EXPECT_EQ(d->declaration_present, 1);
  // Clearing returns each declaration field to its unset value: -1 for standalone, null for the
  // strings and 0 for the flags.
  EXPECT_EQ(quorvel_document_clear_declaration(d), QUORVEL_OK);
  EXPECT_EQ(quorvel_document_standalone(d), -1);
  EXPECT_EQ(quorvel_document_version(d), nullptr);
  EXPECT_EQ(quorvel_document_encoding(d), nullptr);
  EXPECT_EQ(d->declaration_present, 0);
  EXPECT_EQ(d->encoding_set, 0);

  // On a null document the setters return an error, while the getters answer as if nothing had
  // been declared.
  EXPECT_EQ(quorvel_document_set_version(nullptr, "1.0"), QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_document_set_encoding(nullptr, "x"), QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_document_set_standalone(nullptr, 1), QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_document_clear_declaration(nullptr), QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_document_standalone(nullptr), -1);
  EXPECT_EQ(quorvel_document_version(nullptr), nullptr);
  EXPECT_EQ(quorvel_document_set_allocators(nullptr, nullptr, nullptr), QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_document_set_allocators(d, nullptr, nullptr), QUORVEL_OK);
}

TEST(Document, VersionSetterKeepsOldValueWhenMemoryRunsOut) {
  DocPtr doc(quorvel_document_create());
  ASSERT_EQ(quorvel_document_set_version(doc.get(), "1.0"), QUORVEL_OK);
  // The runs share one document, so the version is "1.0" until the first run that succeeds and
  // "1.1" from then on.
  qvtest::run_with_alloc_failures([&](long n) {
    QuorvelStatus st = quorvel_document_set_version(doc.get(), "1.1");
    // A nonzero n alone does not prove a failure, since the setter may make fewer than n
    // allocations. Only a failure that actually fired must give the memory error.
    if (n && qvtest::alloc_failure_fired()) {
      EXPECT_EQ(st, QUORVEL_ERROR_MEMORY);
    } else {
      EXPECT_EQ(st, QUORVEL_OK);
    }
    const char *v = quorvel_document_version(doc.get());
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(std::string(v) == "1.0" || std::string(v) == "1.1");
  });
  // The run with n 0 stores "1.1", and any other run either stores it again or leaves the value
  // alone, so the order of the runs does not matter.
  EXPECT_STREQ(quorvel_document_version(doc.get()), "1.1");
}

TEST(Document, TopLevelInstructionsAndComments) {
  QuorvelElement *root = nullptr;
  DocPtr doc(make_document("r", &root));
  QuorvelDocument *d = doc.get();
  // The list starts empty and the root alone is the content.
  EXPECT_EQ(quorvel_document_first_child(d), &root->header);
  EXPECT_EQ(toplevel(d), "root:r");

  // The first instruction goes before the root, and the root enters the list with it and becomes
  // its last node.
  ASSERT_NE(quorvel_document_add_pi(d, "a", "x"), nullptr);
  EXPECT_EQ(toplevel(d), "pi:a root:r");
  EXPECT_EQ(d->last_top, &root->header);
  // Appending puts the instruction at the end, after the root. The next add_pi still goes before
  // the root but behind "a", which gives a, c, root, b.
  ASSERT_NE(quorvel_document_append_pi(d, "b", nullptr), nullptr);
  ASSERT_NE(quorvel_document_add_pi(d, "c", ""), nullptr);
  ASSERT_NE(quorvel_document_add_comment(d, "k"), nullptr);
  // Null content makes a comment that reads as an empty string. toplevel() depends on this,
  // because it adds the content to a std::string.
  ASSERT_NE(quorvel_document_add_comment(d, nullptr), nullptr);
  EXPECT_EQ(toplevel(d), "pi:a pi:c root:r pi:b comment:k comment:");

  EXPECT_EQ(quorvel_document_pi_count(d), 3);
  EXPECT_EQ(quorvel_document_comment_count(d), 2);
  // Indices follow the list and not the order of creation: "c" is number 1 although "b" was made
  // before it.
  EXPECT_STREQ(quorvel_document_pi_target(d, 1), "c");
  EXPECT_STREQ(quorvel_document_pi_data(d, 0), "x");
  EXPECT_EQ(quorvel_document_pi_data(d, 2), nullptr);
  EXPECT_EQ(quorvel_document_pi_data(d, 1), nullptr);  // empty data reads as none
  EXPECT_STREQ(quorvel_document_comment_content(d, 0), "k");
  EXPECT_EQ(quorvel_document_pi_target(d, 3), nullptr);
  EXPECT_EQ(quorvel_document_pi_target(d, -1), nullptr);
  EXPECT_EQ(quorvel_document_comment_content(d, 2), nullptr);

  // Removal by index, by target, and of a node that is not listed.
  EXPECT_EQ(quorvel_document_remove_pi(d, nullptr, 5), nullptr);
  // With a null target the index alone chooses, here 1 out of a, c, b. The removed node stays
  // readable, but its sibling link is cleared so that it no longer leads into the list.
  QuorvelNode *second = quorvel_document_remove_pi(d, nullptr, 1);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(quorvel_pi_node_get_target(second), "c");
  EXPECT_EQ(quorvel_node_next_sibling(second), nullptr);
  // With a target the name decides: index 0 is passed, yet "a" stays and "b" goes.
  EXPECT_NE(quorvel_document_remove_pi(d, "b", 0), nullptr);
  EXPECT_EQ(quorvel_document_remove_pi(d, "zz", 0), nullptr);
  EXPECT_EQ(toplevel(d), "pi:a root:r comment:k comment:");
  // The node was removed above, so it is not found. The root is in the list but cannot be taken
  // out by this call, hence the different error.
  EXPECT_EQ(quorvel_document_remove_child(d, second), QUORVEL_ERROR_NOT_FOUND);
  EXPECT_EQ(quorvel_document_remove_child(d, &root->header), QUORVEL_ERROR_INVALID);
  EXPECT_EQ(quorvel_document_remove_child(d, nullptr), QUORVEL_ERROR_NULL);
  // Removing the tail has to move last_top back to the node before it, here the comment "k".
  // Otherwise the next append would link onto a removed node.
  QuorvelNode *last = d->last_top;
  EXPECT_EQ(quorvel_document_remove_child(d, last), QUORVEL_OK);
  EXPECT_EQ(toplevel(d), "pi:a root:r comment:k");
  EXPECT_STREQ(quorvel_comment_node_get_content(d->last_top), "k");

  EXPECT_EQ(quorvel_document_add_pi(d, "", "x"), nullptr);
  EXPECT_EQ(quorvel_document_add_pi(d, nullptr, "x"), nullptr);
  EXPECT_EQ(quorvel_document_add_pi(nullptr, "a", "x"), nullptr);
  EXPECT_EQ(quorvel_document_pi_count(nullptr), 0);
}

// Appending to an empty list while a root is set must keep the root in the
// list, or the root could no longer be reached from the document.
TEST(Document, AppendingToEmptyListKeepsTheRoot) {
  // Run 0 adds a comment and run 1 appends an instruction, since each call has to bring the root
  // into the empty list.
  for (int which = 0; which < 2; ++which) {
    QuorvelElement *root = nullptr;
    DocPtr doc(make_document("r", &root));
    if (which == 0)
      quorvel_document_add_comment(doc.get(), "c");
    else
      quorvel_document_append_pi(doc.get(), "p", nullptr);
    EXPECT_EQ(toplevel(doc.get()), which == 0 ? "root:r comment:c" : "root:r pi:p");
    EXPECT_EQ(quorvel_document_root(doc.get()), root);
  }
}

TEST(Document, SetRootKeepsTheListInShape) {
  QuorvelElement *first = nullptr;
  DocPtr doc(make_document("a", &first));
  QuorvelDocument *d = doc.get();
  // Without top-level nodes the list stays empty.
  EXPECT_EQ(d->first_top, nullptr);
  // This puts the old root into the list, so the replacement below has a node in the middle of
  // links to take over.
  quorvel_document_add_comment(d, "tail");
  EXPECT_EQ(toplevel(d), "root:a comment:tail");

  QuorvelElement *second = make_element(d, "b");
  QuorvelElement *out = nullptr;
  // The new root takes the old one's place in the list, before the comment, and the out parameter
  // receives the element that became the root.
  EXPECT_EQ(quorvel_document_set_root_ex(d, second, &out), QUORVEL_OK);
  EXPECT_EQ(out, second);
  EXPECT_EQ(toplevel(d), "root:b comment:tail");
  EXPECT_STREQ(quorvel_comment_node_get_content(d->last_top), "tail");
  EXPECT_EQ(quorvel_document_root(d), second);
  EXPECT_EQ(quorvel_element_get_document(second), d);

  // An element with a parent is refused, with the message in the last error.
  QuorvelElement *child = qvtest::add_element(d, second, "c");
  // The out parameter still holds the second element from the earlier call, so the null checked
  // next shows that a refusal resets it.
  EXPECT_EQ(quorvel_document_set_root_ex(d, child, &out), QUORVEL_ERROR_INVALID);
  EXPECT_EQ(out, nullptr);
  EXPECT_STREQ(quorvel_last_error(), "set_root: element is attached to a parent");
  EXPECT_EQ(quorvel_document_set_root(nullptr, second), QUORVEL_ERROR_NULL);
  EXPECT_STREQ(quorvel_last_error(), "set_root: NULL document or element");
  // Neither refused call may have touched the root.
  EXPECT_EQ(quorvel_document_root(d), second);
}

TEST(Document, DocumentNodeIsMadeOnceAndLeadsToTheTopLevel) {
  QuorvelElement *root = nullptr;
  DocPtr doc(make_document("r", &root));
  QuorvelNode *node = quorvel_document_node(doc.get());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node, quorvel_document_node(doc.get()));
  EXPECT_EQ(quorvel_node_get_type(node), QUORVEL_NODE_DOCUMENT);
  // No top-level list exists here, so the document node leads straight to the root.
  EXPECT_EQ(quorvel_node_first_child(node), &root->header);
  EXPECT_EQ(quorvel_node_parent(node), nullptr);
  EXPECT_EQ(quorvel_document_node(nullptr), nullptr);
}

TEST(Document, AbsorbRefusesSelfAndRepeats) {
  DocPtr a(quorvel_document_create());
  // This is a raw pointer because absorbing adds a second holder: the caller's hold is dropped by
  // the free at the end and that of a when its DocPtr goes.
  QuorvelDocument *b = quorvel_document_create();
  EXPECT_EQ(quorvel_document_absorb(a.get(), a.get()), QUORVEL_ERROR_INVALID);
  EXPECT_EQ(quorvel_document_absorb(a.get(), nullptr), QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_document_absorb(a.get(), b), QUORVEL_OK);
  EXPECT_EQ(quorvel_document_absorb(a.get(), b), QUORVEL_ERROR_INVALID);
  // An absorbed document cannot turn around and absorb its owner.
  EXPECT_EQ(quorvel_document_absorb(b, a.get()), QUORVEL_ERROR_INVALID);
  quorvel_document_free(b);
}

// Both orders of release are clean under the sanitizers: the absorbed
// document outlives whichever of its owner and its caller lets go first.
TEST(Document, AbsorbedDocumentsLiveUntilBothLetGo) {
  {
    QuorvelDocument *owner = quorvel_document_create();
    QuorvelDocument *doc = quorvel_document_create();
    ASSERT_EQ(quorvel_document_absorb(owner, doc), QUORVEL_OK);
    quorvel_document_free(doc);  // caller lets go first: nothing released yet
    // Writing to the document after the caller's free is valid only because the owner still holds
    // it.
    EXPECT_EQ(quorvel_document_set_version(doc, "1.0"), QUORVEL_OK);
    quorvel_document_free(owner);  // releases both
  }
  {
    QuorvelDocument *owner = quorvel_document_create();
    QuorvelDocument *doc = quorvel_document_create();
    ASSERT_EQ(quorvel_document_absorb(owner, doc), QUORVEL_OK);
    quorvel_document_free(owner);  // the absorbed one stays alive
    // The flag tells the absorbed document that its owner is gone, so the caller's free below is
    // the last one and releases it.
    EXPECT_EQ(doc->owner_released, 1);
    EXPECT_EQ(quorvel_document_set_version(doc, "1.0"), QUORVEL_OK);
    quorvel_document_free(doc);
  }
  {
    QuorvelDocument *owner = quorvel_document_create();
    QuorvelDocument *child = quorvel_document_create();
    // Unlike an absorbed document, an adopted child has no claim left with the caller, so the test
    // never frees it itself.
    quorvel_document_adopt_child(owner, child);
    // If the second call chained the child again, the owner would free it twice.
    quorvel_document_adopt_child(owner, child);  // chained once only
    quorvel_document_free(owner);                // frees the adopted child
  }
}

TEST(Document, FreezeReportsOnTheRoot) {
  DocPtr empty(quorvel_document_create());
  // Freezing a document without a root succeeds, but there is no root to carry the mark, so it
  // still reports as not frozen.
  EXPECT_EQ(quorvel_document_freeze(empty.get()), QUORVEL_OK);
  EXPECT_EQ(quorvel_document_is_frozen(empty.get()), 0);
  QuorvelElement *root = nullptr;
  DocPtr doc(make_document("r", &root));
  QuorvelElement *child = qvtest::add_element(doc.get(), root, "c");
  EXPECT_EQ(quorvel_document_is_frozen(doc.get()), 0);
  EXPECT_EQ(quorvel_document_freeze(doc.get()), QUORVEL_OK);
  EXPECT_EQ(quorvel_document_is_frozen(doc.get()), 1);
  // The mark reaches below the root: the child carries the flag as well.
  EXPECT_TRUE(child->header.flags & kNodeFlagFrozen);
  EXPECT_EQ(quorvel_document_freeze(nullptr), QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_document_finalize_strings(doc.get()), 1);
  EXPECT_EQ(quorvel_document_finalize_strings(empty.get()), 0);
}

TEST(Document, NonstandardEntityDetection) {
  // The expected value is 1 when the text holds a terminated named reference other than amp, lt,
  // gt, quot and apos. Numeric references and a bare '&' do not count.
  const struct {
    const char *text;
    int expected;
  } cases[] = {
      {"a &amp; b &lt; c", 0},
      {"x&nbsp;y", 1},
      {"&#65;", 0},
      {"&#x41;", 0},
      {"a & b", 0},
      {"&a", 0},
      {"&", 0},
      {"&quot;&apos;&gt;", 0},
      {"&foo", 0},              // never terminated
      {"&foo<bar;", 0},         // the name stops at '<'
      {"&foo&bar;", 1},         // the second reference counts
      {"&;", 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(quorvel_str_has_nonstandard_entity(c.text, std::strlen(c.text)), c.expected) << c.text;
  // A name may have up to 64 characters. With 65 the text is no longer taken as a reference, even
  // though it ends in ';'.
  std::string long_name = "&" + std::string(65, 'n') + ";";
  EXPECT_EQ(quorvel_str_has_nonstandard_entity(long_name.c_str(), long_name.size()), 0);
  std::string max_name = "&" + std::string(64, 'n') + ";";
  EXPECT_EQ(quorvel_str_has_nonstandard_entity(max_name.c_str(), max_name.size()), 1);
  EXPECT_EQ(quorvel_str_has_nonstandard_entity(nullptr, 10), 0);
  // The length covers only "&x", so the ';' after it must not be looked at, and the reference
  // counts as unterminated.
  EXPECT_EQ(quorvel_str_has_nonstandard_entity("&x;", 2), 0);
}

TEST(Document, SerializesItsTree) {
  QuorvelElement *root = nullptr;
  DocPtr doc(make_document("r", &root));
  qvtest::add_text(doc.get(), root, "a<b&c");
  qvtest::add_element(doc.get(), root, "e");
  quorvel_document_add_pi(doc.get(), "pi", "data");
  quorvel_document_add_comment(doc.get(), "end");
  // The instruction was added after the root had its content but is written before it, and no
  // declaration appears until a version or encoding is set.
  EXPECT_EQ(take_string(quorvel_serialize_document(doc.get())), "<?pi data?><r>a&lt;b&amp;c<e/></r><!--end-->");
  quorvel_document_set_version(doc.get(), "1.0");
  quorvel_document_set_encoding(doc.get(), "UTF-8");
  EXPECT_EQ(take_string(quorvel_serialize_document(doc.get())),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><?pi data?><r>a&lt;b&amp;c<e/></r><!--end-->");
  EXPECT_EQ(quorvel_serialize_document(nullptr), nullptr);
}

TEST(Document, ConstructorsUnderAllocationFailure) {
  // With n 0 no failure is injected and every call has to succeed. In the other runs any of the
  // results may be null.
  long points = qvtest::run_with_alloc_failures([](long n) {
    QuorvelDocument *doc = quorvel_document_create();
    if (!doc) {
      EXPECT_NE(n, 0);
      return;
    }
    QuorvelElement *root = make_element(doc, "r");
    // The status is not checked, since the root may be missing or refused in a failing run. The
    // nodes added below have to work without it too.
    if (root) quorvel_document_set_root(doc, root);
    QuorvelNode *pi = quorvel_document_add_pi(doc, "a", "b");
    QuorvelNode *pi2 = quorvel_document_append_pi(doc, "c", nullptr);
    QuorvelNode *comment = quorvel_document_add_comment(doc, "x");
    QuorvelNode *node = quorvel_document_node(doc);
    QuorvelStatus version = quorvel_document_set_version(doc, "1.0");
    char *text = quorvel_serialize_document(doc);
    if (n == 0) {
      EXPECT_NE(root, nullptr);
      EXPECT_NE(pi, nullptr);
      EXPECT_NE(pi2, nullptr);
      EXPECT_NE(comment, nullptr);
      EXPECT_NE(node, nullptr);
      EXPECT_EQ(version, QUORVEL_OK);
      EXPECT_NE(text, nullptr);
    }
    // Whatever failed, the list stays consistent.
    long pis = 0, comments = 0;
    for (QuorvelNode *c = quorvel_document_first_child(doc); c; c = quorvel_node_next_sibling(c)) {
      pis += c->kind == QUORVEL_NODE_PI;
      comments += c->kind == QUORVEL_NODE_COMMENT;
    }
    // A node that was returned must be in the list exactly once, and a call that returned null
    // must have left nothing behind.
    EXPECT_EQ(pis, (pi ? 1 : 0) + (pi2 ? 1 : 0));
    EXPECT_EQ(comments, comment ? 1 : 0);
    // The text is null in a run where serialization failed.
    quorvel_free_string(text);
    quorvel_document_free(doc);
  });
  EXPECT_GE(points, 3);
}

}  // namespace
