// Copies of elements and documents: what each copy takes from its source,
// where the placing copies put it, copies that outlive their source
// document, trees too deep for recursion, and failing allocations.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "core/memory/alloc.h"
#include "core/records/attribute.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/element_copy.h"
#include "core/records/node.h"
#include "core/memory/slab_recycle.h"
#include "quorvel.h"
#include "support/alloc_failure.h"
#include "support/tree_builder.h"

namespace {

using qvtest::DocPtr;
using qvtest::make_document;
using qvtest::run_with_alloc_failures;

// Casts instead of taking the header's address, which relies on the node header being the first
// thing in an element record.
QuorvelNode *node(QuorvelElement *e) { return reinterpret_cast<QuorvelNode *>(e); }
// Does not look at the kind: the caller must know that the node is an element. A null pointer
// stays null.
QuorvelElement *element(QuorvelNode *n) { return reinterpret_cast<QuorvelElement *>(n); }

// A missing string becomes visible as <null> in the compared text. Appending a null pointer to a
// std::string would be undefined behaviour.
void add(std::string &out, const char *text) { out.append(text ? text : "<null>"); }

// The texts one after the other.
std::string leaf(const char *a, const char *b, const char *c = "", const char *d = "") {
  // The unused trailing arguments default to empty strings and add nothing, so one helper serves
  // the one-part comment as well as the instruction with its four pieces.
  std::string out;
  for (const char *text : {a, b, c, d}) add(out, text);
  return out;
}

// One line for a subtree: prefix:name{uri}[attributes](children), with
// 'text', #comment, !cdata, ?target data and &reference for the leaves.
std::string describe(QuorvelNode *n) {
  std::string out;
  switch (n->kind) {
    case QUORVEL_NODE_ELEMENT: {
      QuorvelElement *e = element(n);
      // An element without prefix or without namespace gets neither the mark nor an empty pair of
      // braces, so a copy that lost one of them differs visibly from its source.
      if (const char *prefix = quorvel_element_prefix(e)) {
        add(out, prefix);
        add(out, ":");
      }
      add(out, quorvel_element_name(e));
      if (const char *uri = quorvel_element_namespace(e)) {
        add(out, "{");
        add(out, uri);
        add(out, "}");
      }
      size_t count = quorvel_element_attribute_count(e);
      for (size_t i = 0; i < count; ++i) {
        // The first attribute opens the bracket and later ones follow a comma, so an element
        // without attributes prints no brackets.
        add(out, i ? "," : "[");
        add(out, quorvel_element_attribute_name_at(e, i));
        add(out, "=");
        add(out, quorvel_element_attribute_value_at(e, i));
      }
      if (count) add(out, "]");
      if (QuorvelNode *child = quorvel_node_first_child(n)) {
        add(out, "(");
        for (; child; child = quorvel_node_get_next_sibling(child)) {
          // Recursive, one call per level, which suits the shallow fixtures. The million-deep
          // chain further down is checked with a loop instead.
          out.append(describe(child));
          if (quorvel_node_get_next_sibling(child)) add(out, " ");
        }
        add(out, ")");
      }
      return out;
    }
    case QUORVEL_NODE_TEXT:
      return leaf("'", quorvel_text_node_get_content(n), "'");
    case QUORVEL_NODE_COMMENT:
      return leaf("#", quorvel_comment_node_get_content(n));
    case QUORVEL_NODE_CDATA:
      return leaf("!", quorvel_cdata_node_get_content(n));
    case QUORVEL_NODE_PI:
      // An instruction without data shows <null> behind the space, which keeps missing data apart
      // from empty data.
      return leaf("?", quorvel_pi_node_get_target(n), " ", quorvel_pi_node_get_data(n));
    case QUORVEL_NODE_ENTITY_REF:
      return leaf("&", quorvel_entity_ref_node_name(n));
    default:
      return "?";
  }
}

// Lets tests pass an element directly; the text is the same as for its node.
std::string describe(QuorvelElement *e) { return describe(node(e)); }

// The namespace declarations of an element as "prefix=uri ...".
std::string declarations(QuorvelElement *e) {
  std::string out;
  size_t count = quorvel_element_namespace_count(e);
  for (size_t i = 0; i < count; ++i) {
    if (i) add(out, " ");
    const char *prefix = quorvel_element_namespace_decl_prefix(e, i);
    // A declaration without prefix is written with nothing before the equals sign, as in =urn:x,
    // and not as <null>.
    add(out, prefix ? prefix : "");
    add(out, "=");
    add(out, quorvel_element_namespace_decl_uri(e, i));
  }
  return out;
}

// The same notation as describe, for the child list without the parent around it; an empty list
// gives an empty string.
std::string children(QuorvelElement *e) {
  std::string out;
  for (QuorvelNode *c = quorvel_node_first_child(node(e)); c; c = quorvel_node_get_next_sibling(c)) {
    if (!out.empty()) add(out, " ");
    out.append(describe(c));
  }
  return out;
}

// The three expected strings below repeat this value letter by letter, so a change here has to be
// made in them too.
constexpr char kLongValue[] = "a value too long to be kept inside the record";

// A document holding, below its root, the element
//   <p:item xmlns:p="urn:p" a="1" p:b="..." xmlns:q="urn:q">
//     hello <!--note--> <?pi data?> <![CDATA[raw]]> &amp; tail <child k="v"/>
//   </p:item>
// whose namespace declaration of p is a list entry and of q an attribute.
struct SourceDoc {
  // A step that fails leaves item null, which the tests assert on before they use the fixture. A
  // constructor cannot return an error, so this is the one signal that the element is not
  // complete.
  SourceDoc() : doc(make_document("root", &root)) {
    if (!doc) return;
    QuorvelDocument *d = doc.get();
    item = quorvel_element_create(d, "p:item");
    // The chain stops at the first call that fails. The order matters: p is declared before the
    // namespace and the attribute p:b make use of it. With q set as an attribute and p as a list
    // entry, the two ways to hold a declaration can be followed separately through each copy.
    if (!item || quorvel_element_append_child(root, node(item)) != QUORVEL_OK ||
        quorvel_element_add_namespace_definition(item, "p", "urn:p") != QUORVEL_OK ||
        quorvel_element_set_namespace(item, "urn:p") != QUORVEL_OK ||
        quorvel_element_set_attribute(item, "a", "1") != QUORVEL_OK ||
        quorvel_element_set_attribute(item, "p:b", kLongValue) != QUORVEL_OK ||
        quorvel_element_set_attribute(item, "xmlns:q", "urn:q") != QUORVEL_OK) {
      item = nullptr;
      return;
    }
    // The entity reference is placed fifth, with a text and then an element behind it, so that a
    // copy which ends at the reference differs from one which skips it and goes on.
    QuorvelNode *leaves[] = {quorvel_text_node_create(d, "hello"),     quorvel_comment_node_create(d, "note"),
                             quorvel_pi_node_create(d, "pi", "data"),  quorvel_cdata_node_create(d, "raw"),
                             quorvel_entity_ref_node_create(d, "amp"), quorvel_text_node_create(d, "tail")};
    for (QuorvelNode *leaf : leaves) {
      // A leaf that could not be created and one that could not be appended are treated alike:
      // item becomes null and the rest is left out.
      if (!leaf || quorvel_element_append_child(item, leaf) != QUORVEL_OK) {
        item = nullptr;
        return;
      }
    }
    QuorvelElement *child = quorvel_element_create_child(item, "child");
    if (!child || quorvel_element_set_attribute(child, "k", "v") != QUORVEL_OK) item = nullptr;
  }
  // Declared before doc because make_document stores the root while doc is being initialized; the
  // other way round the nullptr would overwrite it.
  QuorvelElement *root = nullptr;
  DocPtr doc;
  QuorvelElement *item = nullptr;
};

// Expected from quorvel_element_append_copy: prefix and namespace are kept, and the child list is
// cut at the entity reference, which takes the text tail and the element child away too.
constexpr char kItemThroughEntity[] =
    "p:item{urn:p}[a=1,p:b=a value too long to be kept inside the record,xmlns:q=urn:q]"
    "('hello' #note ?pi data !raw)";
// Expected from the prepend and insert copies: no prefix or namespace on the element, and no
// comment, instruction, CDATA or reference among its children. Those are skipped rather than
// ending the list, so tail and child are still there.
constexpr char kItemBare[] =
    "item[a=1,p:b=a value too long to be kept inside the record,xmlns:q=urn:q]('hello' 'tail' child[k=v])";
// Expected from the detached copy and the document copy, and also the text that an untouched
// source must still give.
constexpr char kItemWhole[] =
    "p:item{urn:p}[a=1,p:b=a value too long to be kept inside the record,xmlns:q=urn:q]"
    "('hello' #note ?pi data !raw &amp 'tail' child[k=v])";

// ---------------------------------------------------------------------------
// What each copy takes

TEST(ElementCopy, AppendCopyKeepsPrefixNamespaceAttributesAndLeavesUpToTheFirstEntityReference) {
  // One source serves both rounds. The copy made in the first round stays under the source's root,
  // next to item, and so does not alter what the second round copies.
  SourceDoc source;
  ASSERT_NE(source.item, nullptr);
  for (bool same_document : {true, false}) {
    SCOPED_TRACE(same_document ? "same document" : "other document");
    QuorvelElement *target_root = nullptr;
    DocPtr other(make_document("target", &target_root));
    QuorvelElement *parent = same_document ? source.root : target_root;
    QuorvelElement *copy = quorvel_element_append_copy(parent, source.item);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source.item);
    EXPECT_EQ(quorvel_element_parent(copy), parent);
    // The copy must be linked at the end of the list, which in the first round means behind its
    // own source.
    EXPECT_EQ(quorvel_node_last_child(node(parent)), node(copy));
    EXPECT_EQ(describe(copy), kItemThroughEntity);
    // The list entry is copied once; the declaration attribute comes with
    // the attributes, not a second time as a list entry.
    EXPECT_EQ(declarations(copy), "p=urn:p q=urn:q");
    // The prefix of a copied attribute has to resolve within the copy, not merely be part of its
    // name.
    EXPECT_STREQ(quorvel_attribute_namespace_uri(quorvel_element_get_attribute_by_name(copy, "p:b")), "urn:p");
    EXPECT_EQ(quorvel_element_get_document(copy), quorvel_element_get_document(parent));
  }
  // The source is untouched.
  EXPECT_EQ(describe(source.item), kItemWhole);
}

// Gives e the children inner, x, &ent, y, after, and inner the children x, &ent, y. With a
// reference on two levels the test can tell a copy that ends one list from a copy that ends
// altogether.
TEST(ElementCopy, AnEntityReferenceEndsTheCopyOfItsOwnChildListOnly) {
  QuorvelElement *root = nullptr;
  DocPtr doc(make_document("root", &root));
  QuorvelDocument *d = doc.get();
  QuorvelElement *e = quorvel_element_create_child(root, "e");
  QuorvelElement *inner = quorvel_element_create_child(e, "inner");
  for (QuorvelElement *parent : {inner, e}) {
    ASSERT_EQ(quorvel_element_append_child(parent, quorvel_text_node_create(d, "x")), QUORVEL_OK);
    ASSERT_EQ(quorvel_element_append_child(parent, quorvel_entity_ref_node_create(d, "ent")), QUORVEL_OK);
    ASSERT_EQ(quorvel_element_append_child(parent, quorvel_text_node_create(d, "y")), QUORVEL_OK);
  }
  ASSERT_EQ(quorvel_element_append_child(e, node(quorvel_element_create(d, "after"))), QUORVEL_OK);

  // inner is cut after its x, yet the copy returns to e and takes the x there before e's own
  // reference ends that list too; y and after are lost. The copies go below root, not below e, so
  // the next two lines start from the same source.
  EXPECT_EQ(describe(quorvel_element_append_copy(root, e)), "e(inner('x') 'x')");
  EXPECT_EQ(describe(quorvel_element_prepend_copy(root, e)), "e(inner('x' 'y') 'x' 'y' after)");
  // The detached copy takes the references along as nodes, so both lists come out complete.
  EXPECT_EQ(describe(quorvel_element_copy(e, d)), "e(inner('x' &ent 'y') 'x' &ent 'y' after)");
}

// One row of the table below. The function pointer fits both families of copies because their
// signatures agree; what the first argument means differs, and the flag below records that.
struct Placing {
  const char *what;
  QuorvelElement *(*copy)(QuorvelElement *at, QuorvelElement *source);
  bool below;          // `at` is the parent, else the reference
  const char *layout;  // children of the parent afterwards; C is the copy
};

TEST(ElementCopy, PrependAndInsertCopiesTakeElementsAttributesAndTextOnly) {
  const Placing cases[] = {
      {"prepend", quorvel_element_prepend_copy, true, "C first second"},
      {"insert after", quorvel_element_insert_copy_after, false, "first C second"},
      {"insert before", quorvel_element_insert_copy_before, false, "C first second"},
  };
  for (const Placing &c : cases) {
    SCOPED_TRACE(c.what);
    // Source and target are built anew for each row, so that a layout is not affected by the copy
    // of the row before.
    SourceDoc source;
    ASSERT_NE(source.item, nullptr);
    QuorvelElement *root = nullptr;
    DocPtr target(make_document("target", &root));
    QuorvelElement *first = quorvel_element_create_child(root, "first");
    quorvel_element_create_child(root, "second");
    // The prepend gets the parent, the inserts get first as their reference. Inserting before the
    // first child therefore gives the same layout as prepending.
    QuorvelElement *copy = c.copy(c.below ? root : first, source.item);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(describe(copy), kItemBare);
    EXPECT_EQ(quorvel_element_prefix(copy), nullptr);
    EXPECT_EQ(quorvel_element_namespace(copy), nullptr);
    // The list entry for p is not taken over. q is still declared because it travels as the
    // attribute xmlns:q, which counts as a declaration as well.
    EXPECT_EQ(declarations(copy), "q=urn:q");

    std::string layout;
    for (QuorvelElement *e = quorvel_element_first_child_any(root); e; e = quorvel_element_next_sibling_any(e)) {
      if (!layout.empty()) add(layout, " ");
      // The copy is recognised by its address, since its name, item, says nothing about which node
      // the call returned.
      add(layout, e == copy ? "C" : quorvel_element_name(e));
    }
    EXPECT_EQ(layout, c.layout);
    EXPECT_EQ(quorvel_element_child_count(root), 3);
  }
}

TEST(ElementCopy, RefusalsGiveNull) {
  SourceDoc source;
  ASSERT_NE(source.item, nullptr);
  // An element made straight from a pool has no document. It serves once as the parent and, in
  // both loops, as the source to be refused.
  QuorvelPool *loose_pool = quorvel_pool_create_with_page_size(4096);
  QuorvelElement *loose = quorvel_element_create_with_view("loose", 5, loose_pool);
  ASSERT_NE(loose, nullptr);

  // The functions are grouped by their first argument: a parent in this loop, a reference sibling
  // in the next. That is why the last two checks in each loop are not the same.
  for (auto copy : {quorvel_element_append_copy, quorvel_element_prepend_copy}) {
    EXPECT_EQ(copy(nullptr, source.item), nullptr);
    EXPECT_EQ(copy(source.root, nullptr), nullptr);
    EXPECT_EQ(copy(loose, source.item), nullptr) << "parent without document";
    EXPECT_EQ(copy(source.root, loose), nullptr) << "source without document";
  }
  for (auto copy : {quorvel_element_insert_copy_after, quorvel_element_insert_copy_before}) {
    EXPECT_EQ(copy(nullptr, source.item), nullptr);
    EXPECT_EQ(copy(source.item, nullptr), nullptr);
    // The root element has no parent element, so there is no child list in which the copy could be
    // placed beside it.
    EXPECT_EQ(copy(source.root, source.item), nullptr) << "reference without parent";
    EXPECT_EQ(copy(source.item, loose), nullptr) << "source without document";
  }
  EXPECT_EQ(quorvel_element_copy(nullptr, source.doc.get()), nullptr);
  EXPECT_EQ(quorvel_element_copy(source.item, nullptr), nullptr);
  EXPECT_EQ(quorvel_document_copy(nullptr), nullptr);
  // Checks that none of the refused calls left a partial copy behind: the root still holds item
  // and nothing else.
  EXPECT_EQ(describe(source.root), std::string("root(").append(kItemWhole).append(")"));
  quorvel_pool_destroy(loose_pool);
}

// The copy is made in the target document but linked nowhere, so it has no parent and no sibling
// until the caller places it.
TEST(ElementCopy, DetachedCopyBelongsToTheTargetDocument) {
  SourceDoc source;
  ASSERT_NE(source.item, nullptr);
  QuorvelElement *root = nullptr;
  DocPtr target(make_document("target", &root));
  QuorvelElement *copy = quorvel_element_copy(source.item, target.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(quorvel_element_parent(copy), nullptr);
  EXPECT_EQ(quorvel_node_next_sibling(node(copy)), nullptr);
  EXPECT_EQ(quorvel_element_get_document(copy), target.get());
  EXPECT_EQ(describe(copy), kItemWhole);
  // Being the target's own, it is appended as it is.
  ASSERT_EQ(quorvel_element_append_child(root, node(copy)), QUORVEL_OK);
  // Compares addresses: the document already owns the copy, so the append links this very element
  // and does not copy it a second time.
  EXPECT_EQ(quorvel_node_first_child(node(root)), node(copy));
}

TEST(ElementCopy, AnAncestorCopiedBelowItsOwnDescendantIsCopiedAsItWas) {
  SourceDoc source;
  ASSERT_NE(source.item, nullptr);
  // The element child is the last child of item, so the copy of the root is placed two levels
  // below the root it was made from.
  QuorvelElement *child = quorvel_element_last_child_any(source.item);
  QuorvelElement *copy = quorvel_element_append_copy(child, source.root);
  ASSERT_NE(copy, nullptr);
  // The copied item ends at its entity reference. The element child, and with it the new copy
  // hanging below it, is therefore not part of the expected text.
  EXPECT_EQ(describe(copy), std::string("root(").append(kItemThroughEntity).append(")"));
  EXPECT_EQ(quorvel_element_parent(copy), child);
}

// ---------------------------------------------------------------------------
// Copies outlive their source

// Frees the document and everything the thread keeps for reuse, then fills
// fresh memory with other content: a copy that still pointed into the
// source would read freed (sanitizer build) or overwritten bytes.
void free_and_overwrite(DocPtr &doc) {
  // The document has to go first: memory that freeing it puts aside for reuse is then given up by
  // the two calls that follow.
  doc.reset();
  quorvel_thread_cleanup();
  slab_recycle_lists_release();
  // Each round makes 2000 elements with names and values full of Z and frees them again at its
  // end, 8000 in total, so stale pointers are likely to hit changed bytes.
  for (int round = 0; round < 4; ++round) {
    DocPtr junk(make_document("ZZZZZZZZ"));
    QuorvelElement *root = quorvel_document_root(junk.get());
    for (int i = 0; i < 2000; ++i) {
      QuorvelElement *e = quorvel_element_create_child(root, "ZZZZZZZZZZZZ");
      quorvel_element_set_attribute(e, "ZZZZZZZZ", "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ");
    }
  }
}

TEST(ElementCopy, CopiesInAnotherDocumentReadTheSameAfterTheSourceIsFreed) {
  SourceDoc source;
  ASSERT_NE(source.item, nullptr);
  // A value still holding its entity references is decoded on first read,
  // in the copy as in the source.
  QuorvelAttribute *pending = quorvel_element_get_attribute_by_name(source.item, "a");
  // The stored text a&amp;lt;b becomes a&lt;b when decoded once. Decoding it twice would give a<b,
  // so the value shows both a missing and a repeated decoding.
  ASSERT_TRUE(attribute_store_value(pending, "a&amp;lt;b", source.doc.get(), source.doc->pool));
  // Set after the value is stored, and with an or, so that the other bits of hash are kept.
  pending->hash |= kAttributePending;

  QuorvelElement *root = nullptr;
  DocPtr target(make_document("target", &root));
  // The four copies are made before the attribute is first read, so they are taken while the value
  // is still pending. Reading the source earlier would decode it, and the copies would no longer
  // have to carry the pending state.
  QuorvelElement *detached = quorvel_element_copy(source.item, target.get());
  QuorvelElement *appended = quorvel_element_append_copy(root, source.item);
  QuorvelElement *inserted = quorvel_element_insert_copy_before(appended, source.item);
  DocPtr whole(quorvel_document_copy(source.doc.get()));
  ASSERT_TRUE(detached && appended && inserted && whole);
  // This read decodes the value in the source alone; the copies must decode theirs later, after
  // the source is gone.
  EXPECT_EQ(quorvel_element_attribute(source.item, "a"), std::string("a&lt;b"));

  free_and_overwrite(source.doc);
  std::string whole_item = "p:item{urn:p}[a=a&lt;b";
  // Cuts the part up to a=1 from the constant and keeps the rest, starting at the comma before
  // p:b, behind the new value of a.
  whole_item.append(std::string(kItemWhole).substr(std::strlen("p:item{urn:p}[a=1")));
  EXPECT_EQ(describe(detached), whole_item);
  EXPECT_EQ(describe(quorvel_document_root(whole.get())), std::string("root(").append(whole_item).append(")"));
  EXPECT_EQ(declarations(detached), "p=urn:p q=urn:q");
  // The expectation for the appended copy is put together in the same way from the string that
  // ends at the entity reference, and the one for the inserted copy from the bare string.
  std::string through_entity = "p:item{urn:p}[a=a&lt;b";
  through_entity.append(std::string(kItemThroughEntity).substr(std::strlen("p:item{urn:p}[a=1")));
  EXPECT_EQ(describe(appended), through_entity);
  std::string bare = "item[a=a&lt;b";
  bare.append(std::string(kItemBare).substr(std::strlen("item[a=1")));
  EXPECT_EQ(describe(inserted), bare);
}

// ---------------------------------------------------------------------------
// Document copies

TEST(DocumentCopy, KeepsDeclarationAndTopLevelOrderWithoutDocumentType) {
  SourceDoc source;
  ASSERT_NE(source.item, nullptr);
  QuorvelDocument *d = source.doc.get();
  // Puts one node on each side of the root, so that the order at the top level can be checked as
  // well as the presence of the nodes.
  ASSERT_EQ(quorvel_element_insert_before(node(source.root), quorvel_comment_node_create(d, "before")), QUORVEL_OK);
  ASSERT_NE(quorvel_document_append_pi(d, "after", "x"), nullptr);
  ASSERT_NE(quorvel_document_set_doctype(d, "root", nullptr, "root.dtd"), nullptr);
  ASSERT_EQ(quorvel_document_set_version(d, "1.1"), QUORVEL_OK);
  ASSERT_EQ(quorvel_document_set_encoding(d, "ISO-8859-1"), QUORVEL_OK);
  ASSERT_EQ(quorvel_document_set_standalone(d, 1), QUORVEL_OK);
  ASSERT_EQ(quorvel_document_set_strict(d, 1), QUORVEL_OK);

  DocPtr copy(quorvel_document_copy(d));
  ASSERT_NE(copy, nullptr);
  std::string top;
  for (QuorvelNode *n = quorvel_document_first_child(copy.get()); n; n = quorvel_node_get_next_sibling(n)) {
    if (!top.empty()) add(top, " ");
    // The temporary string from describe lives until the end of this full expression, and add has
    // copied its bytes by then. Keeping the pointer for a later line would leave it dangling.
    add(top, n->kind == QUORVEL_NODE_ELEMENT ? quorvel_element_name(element(n)) : describe(n).c_str());
  }
  EXPECT_EQ(top, "#before root ?after x");
  EXPECT_EQ(describe(quorvel_document_root(copy.get())), std::string("root(").append(kItemWhole).append(")"));
  EXPECT_EQ(quorvel_element_get_document(quorvel_document_root(copy.get())), copy.get());
  // The source does have a document type, set above, so the two null checks show that it was left
  // out and not merely absent.
  EXPECT_EQ(copy->doctype, nullptr);
  EXPECT_EQ(copy->dtd, nullptr);
  EXPECT_STREQ(quorvel_document_version(copy.get()), "1.1");
  EXPECT_STREQ(quorvel_document_encoding(copy.get()), "ISO-8859-1");
  EXPECT_EQ(quorvel_document_standalone(copy.get()), 1);
  EXPECT_EQ(quorvel_document_get_strict(copy.get()), 1);
  // The flag must be set in the copy too, since the copied item has a namespace and declarations.
  EXPECT_NE(copy->namespaces_used, 0);
}

// Attributes whose names merely begin with "xmlns" are ordinary attributes
// to the parser: a copy of a document holding one serializes as its source
// does (it used to write xmlns="" below them).
TEST(DocumentCopy, AttributesNamedLikeDeclarationsStayAttributes) {
  // The first two rows have names that begin like a declaration but declare nothing. The last two
  // hold real declarations, without and with a prefix, which must still reach the child element.
  const struct {
    const char *text;
    const char *child_namespace;  // of <a> in source and copy; NULL for none
  } cases[] = {
      {"<r xmlnsp=\"u\"><a/></r>", nullptr},
      {"<p:r xmlnsfoo=\"u\"><a l:x=\"1\"/></p:r>", nullptr},
      {"<r xmlns=\"u\" xmlnsx=\"v\"><a/></r>", "u"},
      {"<r xmlns:p=\"u\"><p:a/></r>", "u"},
  };
  for (const auto &c : cases) {
    // Read leniently: the second text uses prefixes it never declares.
    DocPtr source(quorvel_parse_string_flags(c.text, std::strlen(c.text), QUORVEL_PARSE_RECOVER, nullptr));
    ASSERT_NE(source, nullptr) << c.text;
    DocPtr copy(quorvel_document_copy(source.get()));
    ASSERT_NE(copy, nullptr) << c.text;
    char *original = quorvel_element_serialize(quorvel_document_root(source.get()), nullptr);
    char *copied = quorvel_element_serialize(quorvel_document_root(copy.get()), nullptr);
    EXPECT_STREQ(copied, original) << c.text;
    quorvel_free_string(original);
    quorvel_free_string(copied);
    // The namespace is checked in the source as well, so that the expected value is known to be
    // what parsing gives and not something the copy introduced.
    for (QuorvelDocument *d : {source.get(), copy.get()}) {
      QuorvelElement *a = element(quorvel_node_first_child(node(quorvel_document_root(d))));
      const char *uri = quorvel_element_namespace(a);
      // No namespace may read as null or as an empty string. In the second branch the message
      // prints uri, and that happens only when the check fails, in which case uri is not null.
      if (c.child_namespace)
        EXPECT_STREQ(uri, c.child_namespace) << c.text;
      else
        EXPECT_TRUE(uri == nullptr || *uri == '\0') << c.text << ": " << uri;
    }
  }
}

// A copied element keeps the bindings its prefixes found outside it, and
// element prefixes have no length limit: one far longer than an attribute
// prefix may be is looked up whole (it overran a fixed buffer).
TEST(ElementCopy, KeepsTheBindingOfALongElementPrefix) {
  // 200 characters, used for the declaration on r and for the elements a and b. The copied element
  // a does not carry the declaration itself; it is on its parent.
  const std::string prefix(200, 'p');
  const std::string text = "<r xmlns:" + prefix + "='urn:long'><" + prefix + ":a><" + prefix + ":b/></" + prefix +
                           ":a></r>";
  DocPtr source(quorvel_parse_string(text.data(), text.size(), nullptr));
  ASSERT_NE(source, nullptr);
  QuorvelElement *a = element(quorvel_node_first_child(node(quorvel_document_root(source.get()))));
  const std::string host = "<host/>";
  // The target document declares nothing, so the copy cannot find the binding there by accident.
  DocPtr target(quorvel_parse_string(host.data(), host.size(), nullptr));
  ASSERT_NE(target, nullptr);
  QuorvelElement *copy = quorvel_element_append_copy(quorvel_document_root(target.get()), a);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(quorvel_element_namespace(copy), "urn:long");
  char *written = quorvel_element_serialize(copy, nullptr);
  // The serialized copy has to write the declaration itself, because in its new place nothing
  // around it binds the prefix.
  EXPECT_NE(std::string(written).find("xmlns:" + prefix + "=\"urn:long\""), std::string::npos) << written;
  quorvel_free_string(written);
}

TEST(DocumentCopy, WithoutRootCopiesInstructionsAndComments) {
  DocPtr doc(quorvel_document_create());
  ASSERT_NE(quorvel_document_add_comment(doc.get(), "c"), nullptr);
  ASSERT_NE(quorvel_document_append_pi(doc.get(), "p", nullptr), nullptr);
  DocPtr copy(quorvel_document_copy(doc.get()));
  ASSERT_NE(copy, nullptr);
  // Having no root is a valid state that the copy reproduces; it must not be taken for a failure,
  // which would give a null document.
  EXPECT_EQ(quorvel_document_root(copy.get()), nullptr);
  EXPECT_EQ(quorvel_document_comment_count(copy.get()), 1);
  EXPECT_STREQ(quorvel_document_pi_target(copy.get(), 0), "p");
}

// The parser keeps the white space after a top-level comment as a text
// node; a copy takes it along (the copy of such a document used to fail).
TEST(DocumentCopy, TheWhiteSpaceKeptBetweenTopLevelNodesIsCopied) {
  // The white space stands before the root in the first text and behind it in the second, where it
  // also comes in different lengths: one line break, then two.
  const char *const texts[] = {"<!--a-->\n<!--b-->\n<r/>", "<r/><!--a-->\n<!--b-->\n\n<?p x?>"};
  for (const char *text : texts) {
    DocPtr source(quorvel_parse_string(text, std::strlen(text), nullptr));
    ASSERT_NE(source, nullptr) << text;
    DocPtr copy(quorvel_document_copy(source.get()));
    ASSERT_NE(copy, nullptr) << text;
    char *original = quorvel_document_serialize(source.get(), nullptr);
    char *copied = quorvel_document_serialize(copy.get(), nullptr);
    // Comparing the serialized texts covers the number, the order and the content of the top-level
    // nodes at once.
    EXPECT_STREQ(copied, original) << text;
    quorvel_free_string(original);
    quorvel_free_string(copied);
  }
}

TEST(DocumentCopy, ATopLevelNodeOfAnotherKindFailsTheCopy) {
  QuorvelElement *root = nullptr;
  DocPtr doc(make_document("root", &root));
  // A text with visible characters beside the root, in contrast to the white space of the test
  // above. The whole copy is refused; the stray node is not silently dropped.
  ASSERT_EQ(quorvel_element_insert_after(node(root), quorvel_text_node_create(doc.get(), "stray")), QUORVEL_OK);
  EXPECT_EQ(quorvel_document_copy(doc.get()), nullptr);
}

// ---------------------------------------------------------------------------
// Depth

constexpr long kChainDepth = 1000000;

// One stack frame per level would need a million frames for this chain, so the test passes only if
// the copies keep their own record of where they are.
TEST(ElementCopyDepth, AMillionNestedElementsAreCopiedWithoutRecursion) {
  // One arena big enough for the chain keeps the builder fast.
  DocPtr doc(quorvel_document_create_with_arena_size(kChainDepth * 64));
  ASSERT_NE(doc, nullptr);
  QuorvelElement *root = qvtest::make_element(doc.get(), "n");
  ASSERT_EQ(quorvel_document_set_root(doc.get(), root), QUORVEL_OK);
  QuorvelElement *deepest = root;
  // Starts at 1 because the root is the first level. Each new element becomes the parent of the
  // next, so the position is kept and the chain is not walked again for each level.
  for (long i = 1; i < kChainDepth; ++i) deepest = qvtest::add_element(doc.get(), deepest, "n");
  ASSERT_NE(deepest, nullptr);
  // Marks the lowest element, so that a copy can be checked for having reached the very end with
  // its attributes.
  ASSERT_EQ(quorvel_element_set_attribute(deepest, "last", "yes"), QUORVEL_OK);

  DocPtr target(quorvel_document_create_with_arena_size(kChainDepth * 64));
  QuorvelElement *detached = quorvel_element_copy(root, target.get());
  DocPtr whole(quorvel_document_copy(doc.get()));
  for (QuorvelElement *copy : {detached, quorvel_document_root(whole.get())}) {
    ASSERT_NE(copy, nullptr);
    // Counts from 1 for the copied root. The loop leaves e at the element without children, which
    // is where the marking attribute is then looked up.
    long depth = 1;
    QuorvelElement *e = copy;
    while (QuorvelElement *child = quorvel_element_first_child_any(e)) {
      e = child;
      ++depth;
    }
    EXPECT_EQ(depth, kChainDepth);
    EXPECT_STREQ(quorvel_element_attribute(e, "last"), "yes");
  }
}

// ---------------------------------------------------------------------------
// Failing allocations

// Builds the fixtures with no failure armed, then arms the run's failure.
template <typename Fixture>
void armed_after_setup(long failing, Fixture &&setup) {
  // Disarmed first because the caller is entered with a failure possibly armed already. Arming
  // again after setup makes the failure fall on the copy under test and not on the fixtures, which
  // have to be complete.
  qv::fault_injection_arm(0);
  setup();
  qv::fault_injection_arm(failing);
}

// A target document whose arena is used up at once, so that every record a
// copy makes is a request that can fail.
QuorvelDocument *small_target(QuorvelElement **root) {
  // The root and its child first are made here, before the failure is armed, so the target is
  // complete when the copy begins.
  QuorvelDocument *doc = quorvel_document_create_with_arena_size(0);
  *root = qvtest::make_element(doc, "target");
  quorvel_document_set_root(doc, *root);
  quorvel_element_create_child(*root, "first");
  return doc;
}

TEST(ElementCopyAllocFailure, PlacingCopiesGiveNullAndLeaveTheTargetAsItWas) {
  // expected is the text of a finished copy; it differs because the append keeps prefix, namespace
  // and leaves up to the reference while the other three do not.
  struct Case {
    const char *what;
    QuorvelElement *(*copy)(QuorvelElement *at, QuorvelElement *source);
    bool below;
    const char *expected;
  } cases[] = {
      {"append", quorvel_element_append_copy, true, kItemThroughEntity},
      {"prepend", quorvel_element_prepend_copy, true, kItemBare},
      {"insert after", quorvel_element_insert_copy_after, false, kItemBare},
      {"insert before", quorvel_element_insert_copy_before, false, kItemBare},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    long points = run_with_alloc_failures([&c](long failing) {
      // Declared outside the setup lambda, which fills them by reference, so that the fixtures
      // live on until the checks at the end of the run.
      std::unique_ptr<SourceDoc> source;
      DocPtr target;
      QuorvelElement *root = nullptr;
      armed_after_setup(failing, [&] {
        // Memory kept for reuse from an earlier run could serve a request without a new
        // allocation, and the points of failure would then shift from run to run.
        slab_recycle_lists_release();
        source = std::make_unique<SourceDoc>();
        target.reset(small_target(&root));
      });
      ASSERT_NE(source->item, nullptr);
      QuorvelElement *first = quorvel_element_first_child_any(root);
      QuorvelElement *copy = c.copy(c.below ? root : first, source->item);
      // Both outcomes are allowed, since the failing request may lie beyond what the copy needs.
      // What must not happen is a half-built copy linked into the target.
      if (!copy) {
        EXPECT_EQ(children(root), "first");
        EXPECT_EQ(quorvel_element_child_count(root), 1);
      } else {
        EXPECT_EQ(describe(copy), c.expected);
        // The element first and the copy. A null result leaves the count at 1.
        EXPECT_EQ(quorvel_element_child_count(root), 2);
        EXPECT_EQ(quorvel_element_parent(copy), root);
      }
      // Checked after success and failure alike: the source is read by the copy and must not be
      // changed by it.
      EXPECT_EQ(describe(source->item), kItemWhole);
    });
    // A lower bound, not an exact number, so that the test survives changes in how many
    // allocations a copy makes but still notices if hardly any were exercised.
    EXPECT_GT(points, 5);
  }
}

TEST(ElementCopyAllocFailure, DetachedAndDocumentCopiesAreWholeOrNull) {
  long points = run_with_alloc_failures([](long failing) {
    std::unique_ptr<SourceDoc> source;
    DocPtr target;
    QuorvelElement *root = nullptr;
    armed_after_setup(failing, [&] {
      source = std::make_unique<SourceDoc>();
      target.reset(small_target(&root));
    });
    ASSERT_NE(source->item, nullptr);
    // A null result is accepted without further checks; any other result must have the full text,
    // including what comes behind the entity reference.
    if (QuorvelElement *copy = quorvel_element_copy(source->item, target.get())) {
      EXPECT_EQ(describe(copy), kItemWhole);
      EXPECT_EQ(quorvel_element_get_document(copy), target.get());
    }
    // The detached copy is linked nowhere, so the target's tree stays the same whether the copy
    // succeeded or not.
    EXPECT_EQ(children(root), "first");
    // Runs under the same armed failure as the element copy above. The result is held in a DocPtr,
    // so a document that was made is freed at the end of the if statement.
    if (DocPtr copy{quorvel_document_copy(source->doc.get())}) {
      EXPECT_EQ(describe(quorvel_document_root(copy.get())), std::string("root(").append(kItemWhole).append(")"));
    }
  });
  // Higher than the bound of the placing copies, as each run makes two copies here, one of them of
  // the whole document.
  EXPECT_GT(points, 10);
}

}  // namespace
