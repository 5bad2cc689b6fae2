// Element records: names and prefixes, namespaces, child lists and the
// append cache, text content, source positions and string views.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/records/compact_link.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/last_child_table.h"
#include "core/records/leaf.h"
#include "core/records/node.h"
#include "core/memory/pool.h"
#include "core/tree/root_registry.h"
#include "parser/dtd/dtd.h"
#include "support/alloc_failure.h"
#include "support/tree_builder.h"

namespace {

using qvtest::add_comment;
using qvtest::add_element;
using qvtest::add_text;
using qvtest::make_document;
using qvtest::make_element;
using qvtest::take_string;

// A page-mode pool, optionally with an intern table, for elements that
// belong to no document.
struct StandalonePool {
  explicit StandalonePool(bool intern = false) : pool(quorvel_pool_create_with_page_size(4096)) {
    // The intern table is built on the same pool, so the pool has to exist first, and the
    // destructor below has just the pool to destroy.
    if (intern) pool->intern_table = quorvel_hash_table_create(64, pool);
  }
  // Elements and strings taken from the pool end with it, so a test must not use their pointers
  // once this object has gone out of scope.
  ~StandalonePool() { quorvel_pool_destroy(pool); }
  QuorvelElement *element(const char *name) {
    return quorvel_element_create_with_view(name, std::strlen(name), pool);
  }
  QuorvelPool *pool;
};

// A document with a root element, freed at the end of the test.
struct DocFixture {
  // The default member initializers run before this body, so root is already null when its address
  // is handed over for make_document to fill in.
  DocFixture() { doc = make_document("root", &root); }
  ~DocFixture() { quorvel_document_free(doc); }
  QuorvelElement *root = nullptr;
  QuorvelDocument *doc = nullptr;
};

// Collects the children by following the sibling links from the first child. It does not consult
// the last-child table, so the tests can use its result to check what that table and
// quorvel_elem_last_child report.
std::vector<QuorvelNode *> children(const QuorvelElement *parent) {
  std::vector<QuorvelNode *> out;
  for (QuorvelNode *c = element_first_child(parent); c; c = quorvel_node_get_next_sibling(c)) out.push_back(c);
  return out;
}

// The kind must be tested before the cast, because the header alone does not tell which record it
// starts. An element gives its local name and a text node its content, so "a,t" in an expected
// list can mix both.
std::string name_of(const QuorvelNode *node) {
  if (node->kind == QUORVEL_NODE_ELEMENT)
    return quorvel_element_get_name(reinterpret_cast<const QuorvelElement *>(node));
  if (node->kind == QUORVEL_NODE_TEXT)
    return quorvel_text_get_content(reinterpret_cast<const QuorvelTextRecord *>(node));
  return "?";
}

// Joins the names in sibling order, which lets one string comparison check membership and order
// together: children a, b and c give "a,b,c", and a parent without children gives an empty string.
std::string child_names(const QuorvelElement *parent) {
  std::string out;
  for (QuorvelNode *c : children(parent)) {
    if (!out.empty()) out.push_back(',');
    out.append(name_of(c));
  }
  return out;
}

// ---------------------------------------------------------------------------
// Construction and names

struct NameCase {
  const char *name;
  const char *prefix;  // nullptr = none
  const char *local;
};

// The parameter says whether the pool gets an intern table; the same name cases have to hold in
// both modes.
class ElementNames : public ::testing::TestWithParam<bool> {};

TEST_P(ElementNames, SplitsPrefixOnlyWithBytesOnBothSidesOfTheColon) {
  // The split happens at the first colon, so "a:b:c" becomes "a" and "b:c". A colon at either end
  // has no bytes on one side, and then the whole name, colon included, stays the local name.
  const NameCase cases[] = {
      {"p:x", "p", "x"},     {"ab:", nullptr, "ab:"},  {"a:", nullptr, "a:"},     {"plain", nullptr, "plain"},
      {"a:b:c", "a", "b:c"}, {":ab", nullptr, ":ab"},  {"xs:element", "xs", "element"},
  };
  StandalonePool pool(GetParam());
  for (const NameCase &c : cases) {
    SCOPED_TRACE(c.name);
    QuorvelElement *e = pool.element(c.name);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->header.kind, static_cast<uint32_t>(QUORVEL_NODE_ELEMENT));
    EXPECT_STREQ(quorvel_element_get_name(e), c.local);
    if (c.prefix) {
      EXPECT_STREQ(quorvel_element_get_prefix(e), c.prefix);
    } else {
      EXPECT_EQ(quorvel_element_get_prefix(e), nullptr);
    }
    // Length and hash cover the local part alone: "xs:element" stores 7, not 10. Code that
    // compares names by these fields must therefore leave the prefix out of both.
    EXPECT_EQ(e->name_length, std::strlen(c.local));
    EXPECT_EQ(e->name_hash, element_name_hash(c.local, std::strlen(c.local)));
    EXPECT_EQ(element_parent(e), nullptr);
    EXPECT_EQ(element_first_child(e), nullptr);
    EXPECT_EQ(quorvel_element_get_document(e), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutInternTable, ElementNames, ::testing::Bool());

TEST(ElementCreate, InternedPrefixedNameSplitsEachElementsOwnCopy) {
  StandalonePool pool(true);
  QuorvelElement *a = pool.element("p:x");
  QuorvelElement *b = pool.element("p:x");
  // Both elements exist before either is checked. If the split wrote into interned bytes that the
  // two share, the damage would show here as a wrong prefix or name.
  for (QuorvelElement *e : {a, b}) {
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(quorvel_element_get_prefix(e), "p");
    EXPECT_STREQ(quorvel_element_get_name(e), "x");
  }
  // Names without a prefix share the interned string.
  EXPECT_EQ(quorvel_element_get_name(pool.element("x")), quorvel_element_get_name(pool.element("x")));
}

TEST(ElementCreate, LongNameKeepsFullNameAndCapsTheLengthField) {
  StandalonePool pool;
  std::string name(300, 'n');
  QuorvelElement *e = pool.element(name.c_str());
  ASSERT_NE(e, nullptr);
  // The field stops at 255 while the stored string keeps all 300 bytes, so a field value of 255
  // means "255 or more" and the real length has to come from the string itself.
  EXPECT_EQ(e->name_length, 255);
  EXPECT_EQ(std::strlen(quorvel_element_get_name(e)), 300u);
}

TEST(ElementCreate, RefusesMissingArguments) {
  StandalonePool pool;
  EXPECT_EQ(quorvel_element_create_with_view(nullptr, 3, pool.pool), nullptr);
  // A zero length is refused even though the pointer is good, so no element with an empty name
  // comes out of this call.
  EXPECT_EQ(quorvel_element_create_with_view("abc", 0, pool.pool), nullptr);
  EXPECT_EQ(quorvel_element_create_with_view("abc", 3, nullptr), nullptr);
  EXPECT_EQ(quorvel_element_get_name(nullptr), nullptr);
  EXPECT_EQ(quorvel_element_get_prefix(nullptr), nullptr);
  EXPECT_EQ(quorvel_element_child_count(nullptr), 0);
  // Only the first bytes of a longer buffer are the name.
  QuorvelElement *e = quorvel_element_create_with_view("abcdef", 3, pool.pool);
  // The length argument decides where the name ends, and the stored copy gets its own terminator
  // after "abc".
  EXPECT_STREQ(quorvel_element_get_name(e), "abc");
}

TEST(ElementCreate, NameHashFollowsTheDocumentedRecurrence) {
  // With no bytes to mix in, the result is the starting value of the recurrence.
  EXPECT_EQ(element_name_hash("", 0), 0x811C);
  // In numbers: 0x811C ^ 0x61 is 0x817D, or 33149; times 403 gives 13359047, and its low 16 bits
  // are 55239, which is 0xD7C7.
  EXPECT_EQ(element_name_hash("a", 1), 0xD7C7);  // ((0x811C ^ 'a') * 403) & 0xFFFF
}

TEST(ElementCreate, UnderAllocationFailures) {
  qvtest::run_with_alloc_failures([](long n) {
    QuorvelDocument *doc = quorvel_document_create();
    if (!doc) {
      // A null result is accepted just for a nonzero n; the run with n equal to 0 has to succeed.
      // The other allocation failure tests here follow the same rule.
      EXPECT_NE(n, 0);
      return;
    }
    QuorvelElement *e = quorvel_element_create_with_view("p:x", 3, doc->pool);
    // There is no half-built outcome: the call gives either null or an element whose prefix and
    // name are both complete.
    if (e) {
      EXPECT_STREQ(quorvel_element_get_prefix(e), "p");
      EXPECT_STREQ(quorvel_element_get_name(e), "x");
    } else {
      EXPECT_NE(n, 0);
    }
    quorvel_document_free(doc);
  });
}

// ---------------------------------------------------------------------------
// Prefix and namespace-URI storage

TEST(ElementNamespaceUri, DocumentElementStoresPoolCopiesAndMarksNamespaces) {
  DocFixture f;
  ASSERT_NE(f.doc, nullptr);
  EXPECT_EQ(f.doc->namespaces_used, 0);
  std::string uri = "urn:one";
  quorvel_element_set_namespace_uri(f.root, uri.c_str());
  // Changing the caller's buffer after the call shows whether a copy was made; a stored pointer
  // would now read "urn:Xne".
  uri[4] = 'X';
  EXPECT_STREQ(quorvel_element_get_namespace_uri(f.root), "urn:one");
  EXPECT_EQ(f.doc->namespaces_used, 1);

  quorvel_element_set_prefix(f.root, "p");
  EXPECT_STREQ(quorvel_element_get_prefix(f.root), "p");
  // An empty prefix clears the stored one, and the getter then reports null rather than an empty
  // string.
  quorvel_element_set_prefix(f.root, "");
  EXPECT_EQ(quorvel_element_get_prefix(f.root), nullptr);

  // The view is cut at 7 bytes, so the trailing "XYZ" must not reach the stored URI.
  quorvel_element_set_namespace_uri_view(f.root, "urn:twoXYZ", 7);
  EXPECT_STREQ(quorvel_element_get_namespace_uri(f.root), "urn:two");
  // A zero length clears the URI whatever the pointer refers to, in line with the empty prefix
  // above.
  quorvel_element_set_namespace_uri_view(f.root, "urn:two", 0);
  EXPECT_EQ(quorvel_element_get_namespace_uri(f.root), nullptr);
}

TEST(ElementNamespaceUri, ViewOnElementWithoutDocumentIsCopiedAndTerminated) {
  StandalonePool pool;
  QuorvelElement *e = pool.element("p:x");  // has an extension record
  char bytes[] = "urn:abcXYZ";
  quorvel_element_set_namespace_uri_view(e, bytes, 7);
  // The source is changed after the call, so the check below passes just when the element holds
  // its own bytes.
  bytes[0] = '#';
  EXPECT_STREQ(quorvel_element_get_namespace_uri(e), "urn:abc");
  quorvel_element_set_prefix(e, "q");
  EXPECT_STREQ(quorvel_element_get_prefix(e), "q");

  // Without document and without extension record there is nowhere to
  // store: nothing changes.
  QuorvelElement *bare = pool.element("x");
  quorvel_element_set_namespace_uri_view(bare, bytes, 7);
  quorvel_element_set_prefix(bare, "q");
  EXPECT_EQ(quorvel_element_get_namespace_uri(bare), nullptr);
  EXPECT_EQ(quorvel_element_get_prefix(bare), nullptr);
}

// ---------------------------------------------------------------------------
// Namespace declarations and lookup

TEST(ElementNamespaces, LookupClimbsToTheNearestDeclaration) {
  DocFixture f;
  QuorvelElement *parent = add_element(f.doc, f.root, "parent");
  QuorvelElement *child = add_element(f.doc, parent, "child");
  // A null prefix declares the default namespace, which is the one found by a lookup with a null
  // prefix.
  ASSERT_EQ(quorvel_element_add_namespace(f.root, quorvel_namespace_new_pooled(nullptr, "urn:g", f.doc->pool)), 0);
  ASSERT_EQ(quorvel_element_add_namespace(f.root, quorvel_namespace_new_pooled("p", "urn:p-root", f.doc->pool)), 0);
  ASSERT_EQ(quorvel_element_add_namespace(parent, quorvel_namespace_new_pooled("p", "urn:p-parent", f.doc->pool)), 0);
  EXPECT_EQ(f.doc->namespaces_used, 1);

  // Neither child nor parent declares a default namespace, so the search climbs two levels to the
  // root.
  EXPECT_STREQ(quorvel_element_lookup_namespace(child, nullptr), "urn:g");
  // The declaration on parent hides the one on root, because the climb stops at the first match.
  EXPECT_STREQ(quorvel_element_lookup_namespace(child, "p"), "urn:p-parent");
  // The search begins at the element itself and goes upwards, so what parent declares further down
  // has no effect on root.
  EXPECT_STREQ(quorvel_element_lookup_namespace(f.root, "p"), "urn:p-root");
  EXPECT_EQ(quorvel_element_lookup_namespace(child, "zz"), nullptr);

  // The resolved URI is cached in the element's own extension.
  const char *uri = quorvel_element_get_namespace_uri(child);
  EXPECT_STREQ(uri, "urn:g");
  // This compares pointers, not text: the second call has to hand back the very string that the
  // first one stored.
  EXPECT_EQ(quorvel_element_get_namespace_uri(child), uri);

  QuorvelElement *prefixed = quorvel_element_create_with_view("p:leaf", 6, f.doc->pool);
  // The element must be linked before its URI is asked for, since the lookup for "p" reaches the
  // declaration through the parent chain: leaf, child, parent.
  quorvel_element_append_child_hint_doc(child, &prefixed->header, f.doc, nullptr);
  EXPECT_STREQ(quorvel_element_get_namespace_uri(prefixed), "urn:p-parent");
}

TEST(ElementNamespaces, InScopeUriAnsweredWithoutDocumentOrExtension) {
  StandalonePool pool;
  // The prefix gives top an extension record, and that is what lets it hold a declaration without
  // a document.
  QuorvelElement *top = pool.element("p:top");
  QuorvelElement *child = pool.element("child");
  ASSERT_EQ(quorvel_element_add_namespace(top, quorvel_namespace_new_pooled(nullptr, "urn:d", pool.pool)), 0);
  quorvel_element_append_child_hint_doc(top, &child->header, nullptr, nullptr);
  ASSERT_EQ(quorvel_element_get_document(child), nullptr);
  // Passing false asks for the record without creating one, so the check does not disturb the
  // state it looks at.
  ASSERT_EQ(element_extension(child, false), nullptr);
  EXPECT_STREQ(quorvel_element_get_namespace_uri(child), "urn:d");
  // Still no record after the lookup: the URI was answered from the ancestor's declaration and
  // nothing was cached on child.
  EXPECT_EQ(element_extension(child, false), nullptr);
}

TEST(ElementNamespaces, DeclarationsKeepOrderAndAReAddDoesNotCycle) {
  DocFixture f;
  QuorvelNamespace *a = quorvel_namespace_new_pooled("a", "urn:a", f.doc->pool);
  QuorvelNamespace *b = quorvel_namespace_new_pooled("a", "urn:b", f.doc->pool);
  QuorvelNamespace *c = quorvel_namespace_new_pooled("c", "urn:c", f.doc->pool);
  // The final a is already in the list. Linking it again behind c would make the list a, b, c, a
  // and so on without end; the call must leave the list as it is and still return 0.
  for (QuorvelNamespace *ns : {a, b, c, a}) EXPECT_EQ(quorvel_element_add_namespace(f.root, ns), 0);
  std::vector<QuorvelNamespace *> listed;
  // The limit of 10 ends the walk if the list does contain a cycle, so the test fails on the
  // comparison instead of hanging.
  for (QuorvelNamespace *ns = element_extension(f.root, false)->namespaces; ns && listed.size() < 10; ns = ns->next)
    listed.push_back(ns);
  EXPECT_EQ(listed, (std::vector<QuorvelNamespace *>{a, b, c}));
  EXPECT_STREQ(quorvel_element_lookup_namespace(f.root, "a"), "urn:a");  // first declaration wins
}

TEST(ElementNamespaces, RefusalsAndFailures) {
  StandalonePool pool;
  QuorvelElement *bare = pool.element("x");
  QuorvelNamespace *ns = quorvel_namespace_new_pooled("p", "urn:p", pool.pool);
  // A URI is required, whereas a missing prefix is accepted and means the default namespace.
  EXPECT_EQ(quorvel_namespace_new_pooled("p", nullptr, pool.pool), nullptr);
  EXPECT_EQ(quorvel_namespace_new_pooled("p", "urn:p", nullptr), nullptr);
  EXPECT_EQ(quorvel_element_add_namespace(nullptr, ns), -1);
  EXPECT_EQ(quorvel_element_add_namespace(bare, nullptr), -1);
  EXPECT_EQ(quorvel_element_add_namespace(bare, ns), -1);  // no document, no extension
  EXPECT_EQ(quorvel_element_lookup_namespace(nullptr, nullptr), nullptr);
  EXPECT_EQ(quorvel_element_get_namespace_uri(nullptr), nullptr);

  qvtest::run_with_alloc_failures([](long n) {
    QuorvelElement *root = nullptr;
    QuorvelDocument *doc = make_document("r", &root);
    if (!doc) {
      EXPECT_NE(n, 0);
      return;
    }
    QuorvelNamespace *d = quorvel_namespace_new_pooled("q", "urn:q", doc->pool);
    if (d) {
      // Once the declaration exists, adding it and finding it again are expected to work for
      // whichever n the run has.
      EXPECT_EQ(quorvel_element_add_namespace(root, d), 0);
      EXPECT_STREQ(quorvel_element_lookup_namespace(root, "q"), "urn:q");
    } else {
      EXPECT_NE(n, 0);
    }
    quorvel_document_free(doc);
  });
}

// ---------------------------------------------------------------------------
// Child lists

TEST(ElementChildren, HundredThousandAppendsKeepOrderAndTheCacheTracksTheLastChild) {
  DocFixture f;
  // If every append walked the list from its first child, this many would take about 5 billion
  // steps, which is why appends go through the last-child table.
  constexpr int kCount = 100000;
  QuorvelNode *last = nullptr;
  for (int i = 0; i < kCount; ++i) {
    last = add_text(f.doc, f.root, "t");
    ASSERT_NE(last, nullptr);
    // A parent takes a place in the table from its second child on.
    if (i > 0) {
      // The entry is checked after each append, not just at the end, so the first append that
      // leaves it behind is the one that stops the test.
      ASSERT_EQ(last_child_table_get(f.doc, f.root), last);
    }
  }
  EXPECT_EQ(children(f.root).size(), static_cast<size_t>(kCount));
  EXPECT_EQ(quorvel_elem_last_child(f.root), last);
  EXPECT_EQ(quorvel_element_child_count(f.root), 0);  // text nodes are not counted
}

// Cases where the cached last child of `root` went stale; each must still
// append behind the true last child without losing a node.
TEST(ElementChildren, StaleCacheEntriesAreNotTrusted) {
  struct Case {
    const char *what;
    // Receives the fixture when root holds a and b and the table names b as the last child. The
    // lambdas capture nothing, so they convert to plain function pointers and get their state
    // through these parameters.
    void (*disturb)(DocFixture &f, QuorvelElement *a, QuorvelElement *b);
    const char *expected;
  };
  const Case cases[] = {
      {"node inserted behind the cached last child",
       [](DocFixture &f, QuorvelElement *, QuorvelElement *b) {
         QuorvelElement *x = quorvel_element_create_with_view("x", 1, f.doc->pool);
         // The link is set by hand, past the append functions, so the table still names b.
         // Appending straight behind b would drop x from the list.
         quorvel_node_set_next_sibling(&b->header, &x->header);
         node_set_parent(&x->header, &f.root->header);
       },
       "a,b,x,c"},
      {"cached last child moved away and prepended back",
       [](DocFixture &f, QuorvelElement *, QuorvelElement *b) {
         QuorvelElement *other = quorvel_element_create_with_view("other", 5, f.doc->pool);
         quorvel_element_append_child_hint_doc(other, &b->header, f.doc, nullptr);
         quorvel_element_prepend_child_internal(f.root, &b->header);
         // Puts b back as the cached last child although the list is now b, a. Its parent is root,
         // so a check of the parent alone would accept the entry; its next sibling shows that it
         // is not last.
         last_child_table_put(f.doc, f.root, &b->header);
       },
       "b,a,c"},
      {"cached last child unlinked",
       [](DocFixture &, QuorvelElement *, QuorvelElement *b) { EXPECT_EQ(quorvel_node_unlink(&b->header), 0); },
       "a,c"},
      {"cached last child moved to another parent",
       [](DocFixture &f, QuorvelElement *a, QuorvelElement *b) {
         // After this b is a child of a, so appending behind it would put c in the wrong list. For
         // root, a is the true last child.
         quorvel_element_append_child_hint_doc(a, &b->header, f.doc, nullptr);
       },
       "a,c"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    DocFixture f;
    QuorvelElement *a = add_element(f.doc, f.root, "a");
    QuorvelElement *b = add_element(f.doc, f.root, "b");
    c.disturb(f, a, b);
    // This is the append under test: it meets the stale entry, and both checks below compare its
    // result with the links themselves.
    add_element(f.doc, f.root, "c");
    EXPECT_EQ(child_names(f.root), c.expected);
    EXPECT_EQ(quorvel_elem_last_child(f.root), children(f.root).back());
  }
}

TEST(ElementChildren, StaleHintFallsBackToTheTrueLastChild) {
  DocFixture f;
  QuorvelElement *a = add_element(f.doc, f.root, "a");
  add_element(f.doc, f.root, "b");
  QuorvelElement *c = quorvel_element_create_with_view("c", 1, f.doc->pool);
  // The hint names a, but b already follows it. Using the hint unchecked would overwrite the link
  // from a and lose b.
  quorvel_element_append_child_hint_doc(f.root, &c->header, f.doc, &a->header);
  EXPECT_EQ(child_names(f.root), "a,b,c");
}

TEST(ElementChildren, ChildCountCountsElementsOnlyAndDoesNotWrap) {
  DocFixture f;
  add_element(f.doc, f.root, "e1");
  add_text(f.doc, f.root, "t1");
  add_text(f.doc, f.root, "t2");
  add_element(f.doc, f.root, "e2");
  add_comment(f.doc, f.root, "c");
  // Two elements among five children: the two text nodes and the comment do not count.
  EXPECT_EQ(quorvel_element_child_count(f.root), 2);

  QuorvelElement *wide = add_element(f.doc, f.root, "wide");
  // More than 16 bits can hold: a counter of that width would wrap to 70000 - 65536 = 4464.
  constexpr int kCount = 70000;
  for (int i = 0; i < kCount; ++i) ASSERT_NE(add_element(f.doc, wide, "e"), nullptr);
  EXPECT_EQ(quorvel_element_child_count(wide), kCount);
  EXPECT_EQ(children(wide).size(), static_cast<size_t>(kCount));
}

TEST(ElementChildren, AppendMovesANodeFromItsOldParent) {
  DocFixture f;
  QuorvelElement *from = add_element(f.doc, f.root, "from");
  QuorvelElement *to = add_element(f.doc, f.root, "to");
  QuorvelElement *moved = add_element(f.doc, from, "moved");
  add_element(f.doc, from, "stays");
  // The caller does not unlink first; the append takes the node out of its old list. As moved is
  // the first of two children, the old parent's first-child link has to advance to "stays".
  quorvel_element_append_child_internal(to, &moved->header);
  EXPECT_EQ(child_names(from), "stays");
  EXPECT_EQ(child_names(to), "moved");
  EXPECT_EQ(quorvel_element_child_count(from), 1);
  EXPECT_EQ(quorvel_element_child_count(to), 1);
  EXPECT_EQ(element_parent(moved), to);
}

TEST(ElementChildren, PrependPutsTheNodeFirstAndMovesTheStamp) {
  DocFixture f;
  add_text(f.doc, f.root, "t");
  // The whole flags word is saved because the stamp is kept inside it, next to other bits that the
  // prepend must leave alone.
  uint32_t stamp = f.root->header.flags;
  QuorvelElement *first = quorvel_element_create_with_view("first", 5, f.doc->pool);
  quorvel_element_prepend_child_internal(f.root, &first->header);
  EXPECT_EQ(child_names(f.root), "first,t");
  EXPECT_EQ(element_parent(first), f.root);
  EXPECT_EQ(quorvel_element_child_count(f.root), 1);
  // Exactly one step apart means the stamp advanced once and no other bit changed. The subtraction
  // is unsigned, so it also holds if the stamp wraps round.
  EXPECT_EQ(f.root->header.flags - stamp, kElementStampStep);
  // An append after the prepend must still go behind t; the new first child must not be taken for
  // the last one.
  add_text(f.doc, f.root, "u");
  EXPECT_EQ(child_names(f.root), "first,t,u");
}

TEST(ElementChildren, IgnoresUnusableArguments) {
  DocFixture f;
  QuorvelDoctypeRecord *doctype = quorvel_doctype_create("d", 1, f.doc->pool);
  // A doctype record cannot be the child of an element, so the call leaves the list unchanged.
  quorvel_element_append_child_hint_doc(f.root, &doctype->header, f.doc, nullptr);
  // An element linked under itself would close a cycle that tree walks could not leave, so both
  // append and prepend ignore it.
  quorvel_element_append_child_hint_doc(f.root, &f.root->header, f.doc, nullptr);
  quorvel_element_prepend_child_internal(f.root, &f.root->header);
  quorvel_element_append_child_hint_doc(nullptr, &doctype->header, f.doc, nullptr);
  quorvel_element_append_child_internal(f.root, nullptr);
  EXPECT_EQ(element_first_child(f.root), nullptr);
  EXPECT_EQ(quorvel_elem_last_child(f.root), nullptr);
  EXPECT_EQ(quorvel_elem_last_child(nullptr), nullptr);
}

// ---------------------------------------------------------------------------
// Text content

TEST(ElementText, JoinsTextCdataAndResolvedReferencesSkippingComments) {
  DocFixture f;
  QuorvelElement *e = add_element(f.doc, f.root, "e");
  add_text(f.doc, e, "a");
  add_comment(f.doc, e, "no");
  quorvel_element_append_child_internal(e, &quorvel_cdata_create("b", 1, f.doc->pool)->header);
  // This reference resolves to a single "&", so it adds one byte to the text and not the three of
  // its name.
  quorvel_element_append_child_internal(e, &quorvel_entity_ref_create("amp", 3, f.doc->pool)->header);
  quorvel_element_append_child_internal(e, &quorvel_pi_create("t", 1, "no", 2, f.doc->pool)->header);
  // A reference that cannot be resolved adds nothing to the text, neither its name nor a
  // placeholder.
  quorvel_element_append_child_internal(e, &quorvel_entity_ref_create("undeclared", 10, f.doc->pool)->header);
  QuorvelElement *inner = add_element(f.doc, e, "inner");
  add_text(f.doc, inner, "cd");
  add_text(f.doc, e, "e");

  EXPECT_EQ(take_string(quorvel_element_get_text_content(&e->header)), "ab&cde");
  EXPECT_EQ(calculate_text_length_recursive(&e->header), 6u);
  char buffer[8] = "-------";
  // Starting at 1 shows that the copy begins at the given offset and leaves byte 0 alone. The six
  // bytes of text then move the position to 7.
  size_t position = 1;
  copy_text_content_recursive(&e->header, buffer, &position);
  EXPECT_EQ(position, 7u);
  // Built from an explicit length, so the check does not depend on the copy writing a terminator.
  EXPECT_EQ(std::string(buffer, 7), "-ab&cde");
}

TEST(ElementText, DocumentNodeCoversTopLevelNodesAndOtherKindsGiveEmpty) {
  DocFixture f;
  add_text(f.doc, f.root, "root text");
  // The record lives on the stack and just points at the document; its text is gathered from the
  // document's top-level nodes, here the root element.
  QuorvelDocumentNodeRecord node{{QUORVEL_NODE_DOCUMENT, 0, 0}, f.doc};
  EXPECT_EQ(take_string(quorvel_element_get_text_content(&node.header)), "root text");

  QuorvelTextRecord *loose = quorvel_text_create("loose", 5, f.doc->pool, f.doc);
  // Passing the text node itself gives an empty string, not "loose". Null is kept for a null
  // argument or a failed allocation.
  EXPECT_EQ(take_string(quorvel_element_get_text_content(&loose->header)), "");
  EXPECT_EQ(quorvel_element_get_text_content(nullptr), nullptr);
  EXPECT_EQ(take_string(quorvel_element_get_text_content(&add_element(f.doc, f.root, "empty")->header)), "");
}

TEST(ElementText, MillionDeepChainIsWalkedWithoutRecursion) {
  DocFixture f;
  QuorvelElement *parent = f.root;
  for (int i = 0; i < 1000000; ++i) {
    // Each new element becomes the parent of the next, so the depth grows by one per round; a
    // recursive walk would need a stack frame for each level.
    parent = add_element(f.doc, parent, "d");
    ASSERT_NE(parent, nullptr);
  }
  add_text(f.doc, parent, "deep");
  // This text follows the whole chain in document order, so the walk has to climb from the deepest
  // element back to root to reach it.
  add_text(f.doc, f.root, "!");
  EXPECT_EQ(take_string(quorvel_element_get_text_content(&f.root->header)), "deep!");
}

TEST(ElementText, UnderAllocationFailures) {
  // The document is built before failures are injected, so they can hit just the text call.
  DocFixture f;
  add_text(f.doc, f.root, "xyz");
  qvtest::run_with_alloc_failures([&](long n) {
    char *text = quorvel_element_get_text_content(&f.root->header);
    if (text) {
      EXPECT_STREQ(text, "xyz");
    } else {
      EXPECT_NE(n, 0);
    }
    quorvel_free_string(text);
  });
}

// ---------------------------------------------------------------------------
// Source positions

TEST(ElementPositions, LookupsSwitchToTheTableAfterThirtyTwoRecords) {
  DocFixture f;
  std::vector<QuorvelElement *> elements;
  for (int i = 0; i < 100; ++i) elements.push_back(quorvel_element_create_with_view("e", 1, f.doc->pool));
  uint32_t first = 0;
  uint32_t second = 0;
  for (int i = 0; i < 100; ++i) {
    // The return value is the index of the new record. The two numbers are derived from i, which
    // lets a lookup that finds the wrong record be told apart.
    ASSERT_EQ(quorvel_elem_pos_record(f.doc, elements[i], 10u * i, 10u * i + 5), i);
    // These are the moments with 32, 33 and 100 records: the last one without the table, the first
    // one with it, and the end.
    if (i == 31 || i == 32 || i == 99) {
      SCOPED_TRACE(i);
      // Looking up every record so far also proves that the first 32 were carried into the table
      // when it was created.
      for (int j = 0; j <= i; ++j) {
        ASSERT_EQ(quorvel_elem_pos_lookup(f.doc, elements[j], &first, &second), 1);
        EXPECT_EQ(first, 10u * j);
        EXPECT_EQ(second, 10u * j + 5);
      }
      EXPECT_EQ(f.doc->positions.hash != nullptr, i >= 32);
    }
  }
  // At least two slots for each of the 100 records, so the table is no more than half full.
  EXPECT_GE(f.doc->positions.hash_capacity, 200u);
  EXPECT_EQ(quorvel_elem_pos_lookup(f.doc, f.root, &first, &second), 0);

  // A later record of the same element wins.
  ASSERT_EQ(quorvel_elem_pos_record(f.doc, elements[3], 7, 8), 100);
  ASSERT_EQ(quorvel_elem_pos_lookup(f.doc, elements[3], &first, &second), 1);
  EXPECT_EQ(first, 7u);
  EXPECT_EQ(second, 8u);
}

TEST(ElementPositions, RefusesNullArguments) {
  DocFixture f;
  EXPECT_EQ(quorvel_elem_pos_record(nullptr, f.root, 1, 2), -1);
  EXPECT_EQ(quorvel_elem_pos_record(f.doc, nullptr, 1, 2), -1);
  EXPECT_EQ(quorvel_elem_pos_lookup(f.doc, f.root, nullptr, nullptr), 0);
  // Success here returns index 0, so callers have to test for -1 and must not treat zero as
  // failure.
  EXPECT_EQ(quorvel_elem_pos_record(f.doc, f.root, 1, 2), 0);
  // The output pointers are optional: with both null the call still reports whether a record
  // exists.
  EXPECT_EQ(quorvel_elem_pos_lookup(f.doc, f.root, nullptr, nullptr), 1);
}

// ---------------------------------------------------------------------------
// String views

TEST(StringView, EqualsComparesLengthAndBytes) {
  const std::string long_text = "0123456789abcdefghij";
  std::string differs_late = long_text;
  // The first 17 bytes stay equal, so a comparison that looks at just the start of a long string
  // would wrongly report a match.
  differs_late[17] = 'X';
  struct Case {
    const char *data;
    uint64_t length;
    const char *text;
    int expected;
  };
  // A null data pointer equals "" when the length is 0 and matches nothing at length 3; a null
  // text matches nothing. "abcdef" with length 3 equals "abc", since bytes past the view do not
  // count.
  const Case cases[] = {
      {"abc", 3, "abc", 1},
      {"abcdef", 3, "abc", 1},
      {"abc", 3, "ab", 0},
      {"ab", 2, "abc", 0},
      {"abd", 3, "abc", 0},
      {nullptr, 0, "", 1},
      {"x", 0, "", 1},
      {"x", 0, "x", 0},
      {nullptr, 3, "abc", 0},
      {"abc", 3, nullptr, 0},
      {long_text.c_str(), long_text.size(), long_text.c_str(), 1},
      {long_text.c_str(), long_text.size(), differs_late.c_str(), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.data ? c.data : "(null)");
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(quorvel_sv_equals_cstr(QuorvelStringView{c.data, c.length}, c.text), c.expected);
  }
}

TEST(StringView, CopiesAreInternedPooledOrHeap) {
  StandalonePool interned(true);
  StandalonePool plain;
  // The view covers "name" inside a longer literal, so there is no terminator at its end and each
  // copy has to add one.
  QuorvelStringView view{"name-and-more", 4};
  char *a = quorvel_sv_to_cstr_pooled(view, interned.pool);
  EXPECT_STREQ(a, "name");
  // With an intern table, equal text comes back as the same pointer, so the result is shared and
  // must not be modified.
  EXPECT_EQ(quorvel_sv_to_cstr_pooled(view, interned.pool), a);
  char *b = quorvel_sv_to_cstr_pooled(view, plain.pool);
  EXPECT_STREQ(b, "name");
  // Without the table each call makes a new copy, so pointer comparison says nothing about equal
  // text here.
  EXPECT_NE(quorvel_sv_to_cstr_pooled(view, plain.pool), b);
  // Null data counts as empty even with a length of 5; the length must not be trusted to read from
  // it.
  EXPECT_STREQ(quorvel_sv_to_cstr_pooled(QuorvelStringView{nullptr, 5}, plain.pool), "");
  EXPECT_EQ(take_string(quorvel_sv_to_cstr_pooled(QuorvelStringView{nullptr, 0}, nullptr)), "");

  qvtest::run_with_alloc_failures([&](long n) {
    // With no pool the copy comes from the heap, which makes it the caller's to release, unlike
    // the pooled copies above that go with their pools.
    char *heap = quorvel_sv_to_cstr_pooled(view, nullptr);
    if (heap) {
      EXPECT_STREQ(heap, "name");
    } else {
      EXPECT_NE(n, 0);
    }
    quorvel_free_string(heap);
  });
}

}  // namespace
