// Leaf nodes and document types: internal constructors, the exported
// document-bound constructors and setters, entity resolution and the
// document's document type.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "core/records/compact_link.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/leaf.h"
#include "core/records/node.h"
#include "core/memory/pool.h"
#include "parser/dtd/dtd.h"
#include "support/alloc_failure.h"
#include "support/tree_builder.h"

namespace {

// Owns one document for the length of a test. The records the tests make come from this document
// or its pool, so they are read only while the fixture is alive.
struct DocFixture {
  DocFixture() : doc(quorvel_document_create()) {}
  ~DocFixture() { quorvel_document_free(doc); }
  QuorvelDocument *doc;
};

// Goes from the node header back to the whole text record, so the node passed in must be of the
// text kind; the cast itself checks nothing.
const char *text_of(QuorvelNode *node) {
  return quorvel_text_get_content(reinterpret_cast<QuorvelTextRecord *>(node));
}

// ---------------------------------------------------------------------------
// Internal constructors

TEST(LeafCreate, TextCopiesBorrowsOrMarksEmpty) {
  DocFixture f;
  QuorvelPool *pool = f.doc->pool;
  char source[] = "hello world";
  // The length decides how much is taken, not the terminator: 5 of the 11 bytes give "hello".
  // Overwriting the first byte of the source afterwards shows that the record holds its own copy.
  QuorvelTextRecord *copied = quorvel_text_create(source, 5, pool, nullptr);
  source[0] = 'J';
  EXPECT_STREQ(quorvel_text_get_content(copied), "hello");
  EXPECT_EQ(copied->length, 5u);
  EXPECT_EQ(copied->header.kind, static_cast<uint32_t>(QUORVEL_NODE_TEXT));
  EXPECT_EQ(copied->document, 0);

  // By now the source reads "Jello world". The borrowed record hands back the very same pointer,
  // so the buffer has to outlive every read of the record.
  QuorvelTextRecord *borrowed = quorvel_text_create_borrowed(source, std::strlen(source), pool, f.doc);
  EXPECT_EQ(quorvel_text_get_content(borrowed), source);
  // The owning document is kept as an encoded link, not as a plain pointer, so it is decoded from
  // the record and the address of the field. A value of 0 means no document, as on the copied
  // record above.
  EXPECT_EQ(link_decode(borrowed, &borrowed->document), f.doc);

  // Two kinds of emptiness that both read as "": length 0 with a real source stores the marker
  // kLinkEmptyText, while a null source stores 0 whatever length is given, here 4. Only the raw
  // field tells them apart.
  QuorvelTextRecord *empty = quorvel_text_create_borrowed(source, 0, pool, nullptr);
  EXPECT_EQ(empty->content, kLinkEmptyText);
  EXPECT_STREQ(quorvel_text_get_content(empty), "");
  QuorvelTextRecord *none = quorvel_text_create_borrowed(nullptr, 4, pool, nullptr);
  EXPECT_EQ(none->content, 0);
  EXPECT_STREQ(quorvel_text_get_content(none), "");

  EXPECT_EQ(quorvel_text_create("x", 1, nullptr, nullptr), nullptr);
  EXPECT_EQ(quorvel_text_create_borrowed("x", 1, nullptr, nullptr), nullptr);
  // A null record reads as null, unlike a record without content, which reads as "".
  EXPECT_EQ(quorvel_text_get_content(nullptr), nullptr);
}

TEST(LeafCreate, TextContentPointerMovesWithinTheBytes) {
  DocFixture f;
  char source[] = "   trimmed";
  // The 10 bytes are 3 spaces and the 7 letters of "trimmed", so moving the start by 3 leaves 7 to
  // read.
  QuorvelTextRecord *text = quorvel_text_create_borrowed(source, 10, f.doc->pool, f.doc);
  // The 7 passed here does not reach the record's length, which still says 10. What the argument
  // does decide is emptiness: the call with 0 below stores the empty marker although its pointer
  // is valid.
  quorvel_textnode_set_content_ptr_doc(text, source + 3, 7, f.doc);
  EXPECT_EQ(quorvel_text_get_content(text), source + 3);
  EXPECT_EQ(text->length, 10u);  // the length is the caller's to set
  quorvel_textnode_set_content_ptr_doc(text, source, 0, f.doc);
  EXPECT_EQ(text->content, kLinkEmptyText);
  EXPECT_STREQ(quorvel_text_get_content(text), "");
  quorvel_textnode_set_content_ptr_doc(nullptr, source, 3, f.doc);  // ignored
}

TEST(LeafCreate, CommentCdataInstructionReferenceAndDoctype) {
  DocFixture f;
  QuorvelPool *pool = f.doc->pool;
  // Only 4 bytes of "note-extra" are copied, and the string comparison relies on the copy being
  // terminated after them.
  QuorvelCommentRecord *comment = quorvel_comment_create("note-extra", 4, pool);
  EXPECT_STREQ(comment->content, "note");
  EXPECT_EQ(comment->header.kind, static_cast<uint32_t>(QUORVEL_NODE_COMMENT));
  EXPECT_EQ(quorvel_cdata_create("a<b", 3, pool)->header.kind, static_cast<uint32_t>(QUORVEL_NODE_CDATA));

  QuorvelPiRecord *pi = quorvel_pi_create("target", 6, "some data", 9, pool);
  EXPECT_STREQ(pi->target, "target");
  EXPECT_STREQ(pi->data, "some data");
  // "target" takes 6 bytes and its NUL one more, so the data starts at offset 7.
  EXPECT_EQ(pi->data, pi->target + 7);  // one buffer: target, NUL, data, NUL
  // Empty data and null data both leave the field null, even when a length of 5 comes with the
  // null pointer. The data setter differs: it stores "" for null. A missing or empty target, by
  // contrast, makes the whole creation fail.
  EXPECT_EQ(quorvel_pi_create("t", 1, "", 0, pool)->data, nullptr);
  EXPECT_EQ(quorvel_pi_create("t", 1, nullptr, 5, pool)->data, nullptr);
  EXPECT_EQ(quorvel_pi_create("", 0, "d", 1, pool), nullptr);
  EXPECT_EQ(quorvel_pi_create(nullptr, 1, "d", 1, pool), nullptr);

  QuorvelEntityRefRecord *ref = quorvel_entity_ref_create("amp", 3, pool);
  EXPECT_EQ(ref->header.kind, static_cast<uint32_t>(QUORVEL_NODE_ENTITY_REF));
  EXPECT_STREQ(quorvel_entity_ref_node_name(&ref->header), "amp");
  // The name getter looks at the node's kind first, so a comment gives null instead of having its
  // bytes read as another record.
  EXPECT_EQ(quorvel_entity_ref_node_name(&comment->header), nullptr);
  EXPECT_EQ(quorvel_entity_ref_create("", 0, pool), nullptr);

  QuorvelDoctypeRecord *doctype = quorvel_doctype_create("html", 4, pool);
  EXPECT_STREQ(doctype->name, "html");
  EXPECT_EQ(doctype->public_id, nullptr);
  // The identifiers start out null and are set one at a time; passing null later clears an
  // identifier again.
  quorvel_doctype_set_public_id(doctype, "-//P", pool);
  quorvel_doctype_set_system_id(doctype, "s.dtd", pool);
  EXPECT_STREQ(quorvel_doctype_get_public_id(doctype), "-//P");
  EXPECT_STREQ(quorvel_doctype_get_system_id(doctype), "s.dtd");
  quorvel_doctype_set_public_id(doctype, nullptr, pool);
  EXPECT_EQ(quorvel_doctype_get_public_id(doctype), nullptr);
  EXPECT_EQ(quorvel_doctype_create(nullptr, 0, pool), nullptr);

  // The casts to void pointer give the five different record types one common type, which the
  // braced list needs before it can be looped over. Without a pool each constructor must return
  // null.
  for (auto *made : {(void *)quorvel_comment_create("c", 1, nullptr), (void *)quorvel_cdata_create("c", 1, nullptr),
                     (void *)quorvel_pi_create("t", 1, nullptr, 0, nullptr),
                     (void *)quorvel_entity_ref_create("e", 1, nullptr), (void *)quorvel_doctype_create("d", 1, nullptr)}) {
    EXPECT_EQ(made, nullptr);
  }
}

// ---------------------------------------------------------------------------
// Exported constructors

TEST(LeafPublic, ConstructorsBindTheDocument) {
  DocFixture f;
  // Null content counts as the empty string and still makes a node. Null is refused only where the
  // node cannot do without the value: the document, the reference name and the instruction target,
  // as the checks at the end show.
  QuorvelNode *text = quorvel_text_node_create(f.doc, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text_of(text), "");
  EXPECT_EQ(reinterpret_cast<QuorvelTextRecord *>(text)->length, 0u);
  EXPECT_EQ(node_public_document(text), f.doc);

  QuorvelNode *comment = quorvel_comment_node_create(f.doc, nullptr);
  EXPECT_STREQ(reinterpret_cast<QuorvelCommentRecord *>(comment)->content, "");
  EXPECT_EQ(node_public_document(comment), f.doc);
  EXPECT_EQ(node_public_document(quorvel_cdata_node_create(f.doc, "x")), f.doc);
  EXPECT_EQ(node_public_document(quorvel_entity_ref_node_create(f.doc, "nbsp")), f.doc);

  QuorvelNode *pi = quorvel_pi_node_create(f.doc, "xml-stylesheet", "");
  ASSERT_NE(pi, nullptr);
  EXPECT_EQ(reinterpret_cast<QuorvelPiRecord *>(pi)->data, nullptr);
  EXPECT_EQ(node_public_document(pi), f.doc);

  EXPECT_EQ(quorvel_text_node_create(nullptr, "x"), nullptr);
  EXPECT_EQ(quorvel_comment_node_create(nullptr, "x"), nullptr);
  EXPECT_EQ(quorvel_cdata_node_create(nullptr, "x"), nullptr);
  EXPECT_EQ(quorvel_entity_ref_node_create(f.doc, nullptr), nullptr);
  EXPECT_EQ(quorvel_entity_ref_node_create(f.doc, ""), nullptr);
  EXPECT_EQ(quorvel_pi_node_create(f.doc, "", "d"), nullptr);
  EXPECT_EQ(quorvel_pi_node_create(f.doc, nullptr, "d"), nullptr);
  EXPECT_EQ(quorvel_entity_ref_node_name(nullptr), nullptr);
}

// Runs each exported constructor with allocations failing in turn. The callback's number is 0 in
// the run where nothing is made to fail, so a null result is accepted in every run but that one.
TEST(LeafPublic, ConstructorsUnderAllocationFailures) {
  using Make = std::function<QuorvelNode *(QuorvelDocument *)>;
  const Make makers[] = {
      [](QuorvelDocument *d) { return quorvel_text_node_create(d, "t"); },
      [](QuorvelDocument *d) { return quorvel_comment_node_create(d, "c"); },
      [](QuorvelDocument *d) { return quorvel_cdata_node_create(d, "d"); },
      [](QuorvelDocument *d) { return quorvel_entity_ref_node_create(d, "e"); },
      [](QuorvelDocument *d) { return quorvel_pi_node_create(d, "p", "data"); },
      [](QuorvelDocument *d) {
        QuorvelDoctypeRecord *dt = quorvel_document_set_doctype(d, "html", "pub", "sys");
        // The null test has to come before the header is taken, since a failed call leaves no
        // record to take a member of.
        return dt ? &dt->header : nullptr;
      },
  };
  for (const Make &make : makers) {
    qvtest::run_with_alloc_failures([&](long n) {
      // The document is created and freed inside the callback, so each run starts afresh and
      // failures inside document creation are covered as well.
      QuorvelDocument *doc = quorvel_document_create();
      if (!doc) {
        EXPECT_NE(n, 0);
        return;
      }
      QuorvelNode *node = make(doc);
      if (node) {
        // Document types are let through by kind alone; the owning document is compared only for
        // the other nodes.
        EXPECT_TRUE(node->kind == QUORVEL_NODE_DOCTYPE || node_public_document(node) == doc);
      } else {
        EXPECT_NE(n, 0);
      }
      quorvel_document_free(doc);
    });
  }
}

// ---------------------------------------------------------------------------
// Setters

TEST(LeafPublic, SettersCheckKindAndOwningDocument) {
  DocFixture f;
  QuorvelNode *text = quorvel_text_node_create(f.doc, "old");
  QuorvelNode *comment = quorvel_comment_node_create(f.doc, "old");
  QuorvelNode *cdata = quorvel_cdata_node_create(f.doc, "old");
  QuorvelNode *pi = quorvel_pi_node_create(f.doc, "t", "");
  // This text lies in the document's pool but is bound to no document and has no parent, so the
  // setter has no way to find an owner and must refuse it.
  QuorvelTextRecord *detached = quorvel_text_create("d", 1, f.doc->pool, nullptr);

  struct Case {
    const char *what;
    // Holds the result of a call already made: the setters run while the table is being built, in
    // the order of its rows, and the loop only compares. Rows on the same node therefore build on
    // each other, and moving one can change the contents checked afterwards.
    QuorvelStatus status;
    QuorvelStatus expected;
  };
  const Case cases[] = {
      {"text", quorvel_text_node_set_content(text, "new text"), QUORVEL_OK},
      {"text on a comment", quorvel_text_node_set_content(comment, "x"), QUORVEL_ERROR_INVALID},
      {"text without owning document", quorvel_text_node_set_content(&detached->header, "x"), QUORVEL_ERROR_INVALID},
      {"text NULL node", quorvel_text_node_set_content(nullptr, "x"), QUORVEL_ERROR_NULL},
      {"comment", quorvel_comment_node_set_content(comment, "new comment"), QUORVEL_OK},
      {"comment on CDATA", quorvel_comment_node_set_content(cdata, "x"), QUORVEL_ERROR_INVALID},
      {"CDATA", quorvel_cdata_node_set_content(cdata, nullptr), QUORVEL_OK},
      {"CDATA NULL node", quorvel_cdata_node_set_content(nullptr, "x"), QUORVEL_ERROR_NULL},
      {"PI target", quorvel_pi_node_set_target(pi, "new-target"), QUORVEL_OK},
      {"PI NULL target", quorvel_pi_node_set_target(pi, nullptr), QUORVEL_ERROR_NULL},
      {"PI empty target", quorvel_pi_node_set_target(pi, ""), QUORVEL_ERROR_INVALID},
      {"PI target on a comment", quorvel_pi_node_set_target(comment, "t"), QUORVEL_ERROR_INVALID},
      {"PI data NULL", quorvel_pi_node_set_data(pi, nullptr), QUORVEL_OK},
      {"PI data on text", quorvel_pi_node_set_data(text, "d"), QUORVEL_ERROR_INVALID},
      {"PI data NULL node", quorvel_pi_node_set_data(nullptr, "d"), QUORVEL_ERROR_NULL},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.status, c.expected);
  }
  // The contents show that refused calls changed nothing: the text keeps "new text" although a
  // later row tried to set instruction data on it.
  EXPECT_STREQ(text_of(text), "new text");
  // Unlike the internal pointer setter, this one updates the length too: "new text" has 8 bytes.
  EXPECT_EQ(reinterpret_cast<QuorvelTextRecord *>(text)->length, 8u);
  EXPECT_STREQ(text_of(&detached->header), "d");
  EXPECT_STREQ(reinterpret_cast<QuorvelCommentRecord *>(comment)->content, "new comment");
  EXPECT_STREQ(reinterpret_cast<QuorvelCdataRecord *>(cdata)->content, "");
  EXPECT_STREQ(reinterpret_cast<QuorvelPiRecord *>(pi)->target, "new-target");
  EXPECT_STREQ(reinterpret_cast<QuorvelPiRecord *>(pi)->data, "");  // set_data(NULL) stores ""

  // Emptying a text uses the empty marker; a text under an element takes
  // the element's document.
  EXPECT_EQ(quorvel_text_node_set_content(text, ""), QUORVEL_OK);
  EXPECT_EQ(reinterpret_cast<QuorvelTextRecord *>(text)->content, kLinkEmptyText);
  QuorvelElement *root = nullptr;
  QuorvelDocument *other = qvtest::make_document("r", &root);
  QuorvelNode *parsed_text = qvtest::add_text(other, root, "p");
  // Clearing the link puts this text in the same state as the detached one above, except that it
  // has a parent. The setter now succeeds, so the document must have been found through that
  // element.
  reinterpret_cast<QuorvelTextRecord *>(parsed_text)->document = 0;
  EXPECT_EQ(quorvel_text_node_set_content(parsed_text, "q"), QUORVEL_OK);
  EXPECT_STREQ(text_of(parsed_text), "q");
  quorvel_document_free(other);
}

// ---------------------------------------------------------------------------
// Entity references

TEST(LeafEntities, PredefinedDeclaredAndUndeclaredNames) {
  // Predefined names need no document.
  struct Predefined {
    const char *name;
    const char *text;
  };
  // Lends only its pool. The references made from it are bound to no document, and its DTD is
  // still null after the loop, so the predefined names were answered without one.
  DocFixture scratch;
  for (const Predefined &p : {Predefined{"amp", "&"}, Predefined{"gt", ">"}, Predefined{"lt", "<"},
                              Predefined{"apos", "'"}, Predefined{"quot", "\""}}) {
    QuorvelEntityRefRecord *ref = quorvel_entity_ref_create(p.name, std::strlen(p.name), scratch.doc->pool);
    EXPECT_STREQ(quorvel_entity_ref_resolve(ref), p.text) << p.name;
  }
  EXPECT_EQ(scratch.doc->dtd, nullptr);
  EXPECT_EQ(quorvel_entity_ref_resolve(nullptr), nullptr);

  DocFixture f;
  // The lookup fails, yet it has a side effect the next lines depend on: it creates the document's
  // empty DTD, to which the entity is then added.
  EXPECT_EQ(quorvel_entity_ref_resolve(
                reinterpret_cast<QuorvelEntityRefRecord *>(quorvel_entity_ref_node_create(f.doc, "undeclared"))),
            nullptr);
  ASSERT_NE(f.doc->dtd, nullptr);  // made empty on first need
  ASSERT_EQ(dtd_add_internal_entity(f.doc->dtd, "greeting", 8, "hello", 5), 0);
  auto *declared = reinterpret_cast<QuorvelEntityRefRecord *>(quorvel_entity_ref_node_create(f.doc, "greeting"));
  EXPECT_STREQ(quorvel_entity_ref_resolve(declared), "hello");

  // A reference without owning document answers through its parent element.
  QuorvelElement *root = nullptr;
  QuorvelDocument *doc = qvtest::make_document("r", &root);
  // Made by the internal constructor, so no document is bound, and the first lookup has neither a
  // link nor a parent to follow.
  QuorvelEntityRefRecord *child = quorvel_entity_ref_create("greeting", 8, doc->pool);
  EXPECT_EQ(quorvel_entity_ref_resolve(child), nullptr);  // no document yet
  quorvel_element_append_child_internal(root, &child->header);
  doc->dtd = quorvel_dtd_create(doc->pool);
  // The text differs from the "hello" declared in the other document, so the answer "hi" can only
  // come from the document reached through the root element.
  ASSERT_EQ(dtd_add_internal_entity(doc->dtd, "greeting", 8, "hi", 2), 0);
  EXPECT_STREQ(quorvel_entity_ref_resolve(child), "hi");
  quorvel_document_free(doc);
}

// ---------------------------------------------------------------------------
// Document types

TEST(LeafDoctype, SetStoresEmptyIdentifiersAsNullAndRemoveReportsAbsence) {
  DocFixture f;
  QuorvelDoctypeRecord *dt = quorvel_document_set_doctype(f.doc, "html", "", "");
  ASSERT_NE(dt, nullptr);
  EXPECT_EQ(dt->header.kind, static_cast<uint32_t>(QUORVEL_NODE_DOCTYPE));
  EXPECT_EQ(quorvel_doctype_get_public_id(dt), nullptr);
  EXPECT_EQ(quorvel_doctype_get_system_id(dt), nullptr);
  EXPECT_EQ(quorvel_doctype_get_internal_subset(dt), nullptr);
  EXPECT_STREQ(quorvel_doctype_get_name(dt), "html");
  // Compared as pointers: the root name is the same stored string as the name, not a copy of it.
  EXPECT_EQ(quorvel_doctype_get_root_name(dt), quorvel_doctype_get_name(dt));
  EXPECT_EQ(quorvel_document_internal_subset(f.doc), dt);
  EXPECT_EQ(f.doc->first_top, nullptr);  // not placed in the top-level list

  // A second call replaces the current document type without a removal in between.
  QuorvelDoctypeRecord *replaced = quorvel_document_set_doctype(f.doc, "svg", "-//W3C", "svg.dtd");
  EXPECT_EQ(quorvel_document_internal_subset(f.doc), replaced);
  EXPECT_STREQ(quorvel_doctype_get_public_id(replaced), "-//W3C");
  EXPECT_STREQ(quorvel_doctype_get_system_id(replaced), "svg.dtd");

  EXPECT_EQ(quorvel_document_remove_doctype(f.doc), QUORVEL_OK);
  EXPECT_EQ(quorvel_document_internal_subset(f.doc), nullptr);
  // The second removal finds nothing and says so, which keeps an absent document type apart from a
  // null document.
  EXPECT_EQ(quorvel_document_remove_doctype(f.doc), QUORVEL_ERROR_NOT_FOUND);
  EXPECT_EQ(quorvel_document_remove_doctype(nullptr), QUORVEL_ERROR_NULL);

  EXPECT_EQ(quorvel_document_set_doctype(nullptr, "html", nullptr, nullptr), nullptr);
  EXPECT_EQ(quorvel_document_set_doctype(f.doc, "", nullptr, nullptr), nullptr);
  EXPECT_EQ(quorvel_document_set_doctype(f.doc, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(quorvel_document_internal_subset(nullptr), nullptr);
  EXPECT_EQ(quorvel_doctype_get_name(nullptr), nullptr);
  EXPECT_EQ(quorvel_doctype_get_public_id(nullptr), nullptr);
}

TEST(LeafDoctype, RemoveTakesTheRecordOutOfTheTopLevelList) {
  DocFixture f;
  QuorvelNode *comment = quorvel_comment_node_create(f.doc, "c");
  // Setting a document type does not place it in the top-level list, so the test links it by hand:
  // the first and last pointers and the comment's sibling link must all agree before the removal.
  QuorvelDoctypeRecord *dt = quorvel_document_set_doctype(f.doc, "d", nullptr, nullptr);
  // A parser may leave the document type at the end of the list.
  f.doc->first_top = comment;
  quorvel_node_set_next_sibling(comment, &dt->header);
  f.doc->last_top = &dt->header;
  // With the list comment, doctype, the removal has to mend two places: the last pointer moves
  // back to the comment, and the comment's sibling link becomes null.
  EXPECT_EQ(quorvel_document_remove_doctype(f.doc), QUORVEL_OK);
  EXPECT_EQ(f.doc->first_top, comment);
  EXPECT_EQ(f.doc->last_top, comment);
  EXPECT_EQ(quorvel_node_get_next_sibling(comment), nullptr);

  dt = quorvel_document_set_doctype(f.doc, "d", nullptr, nullptr);
  // Here the record is the only entry, both first and last, so removing it must leave both
  // pointers null.
  f.doc->first_top = f.doc->last_top = &dt->header;
  EXPECT_EQ(quorvel_document_remove_doctype(f.doc), QUORVEL_OK);
  EXPECT_EQ(f.doc->first_top, nullptr);
  EXPECT_EQ(f.doc->last_top, nullptr);
}

}  // namespace
