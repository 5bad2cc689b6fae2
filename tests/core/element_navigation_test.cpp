// Element navigation: names, text and typed text, the child cursor,
// siblings and children by name, child arrays and namespace names.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/leaf.h"
#include "core/records/node.h"
#include "core/tree/root_registry.h"
#include "quorvel.h"
#include "support/alloc_failure.h"
#include "support/tree_builder.h"

namespace {

using qvtest::add_comment;
using qvtest::add_element;
using qvtest::add_text;
using qvtest::DocPtr;
using qvtest::make_document;

// Document with a root named "root" that the tests fill in. As root is written through its address
// while doc is initialised, it must remain declared before doc; otherwise its own initialiser
// would reset it to null afterwards.
struct Doc {
  Doc() : doc(make_document("root", &root)) {}
  QuorvelNode *cdata(QuorvelElement *parent, const char *text) {
    // The record comes from the document's pool and is linked in a second step. The returned
    // pointer is the address of its header, which a test can cast back to the record to compare
    // content addresses.
    QuorvelCdataRecord *c = quorvel_cdata_create(text, std::strlen(text), doc->pool);
    quorvel_element_append_child_hint_doc(parent, &c->header, doc.get(), nullptr);
    return &c->header;
  }
  // An element whose only content is the given text.
  QuorvelElement *with_text(const char *text) {
    // Each call adds a new element below the same root, so a table of cases can share one document
    // without one text running into the next.
    QuorvelElement *e = add_element(doc.get(), root, "e");
    // An empty string adds no text node, so the "" rows of the tables below test an element
    // without children.
    if (*text) add_text(doc.get(), e, text);
    return e;
  }
  QuorvelElement *root = nullptr;
  DocPtr doc;
};

// Also used on purpose on nodes that aren't elements, such as text or the document node, to see
// that the calls look at the kind of node before treating it as an element.
QuorvelElement *as_element(QuorvelNode *node) { return reinterpret_cast<QuorvelElement *>(node); }

std::vector<std::string> names(QuorvelElement *const *elements, size_t count) {
  std::vector<std::string> out;
  for (size_t i = 0; i < count; ++i) out.push_back(quorvel_element_name(elements[i]));
  return out;
}

// ---------------------------------------------------------------------------
// Names and text

TEST(ElementName, NeverNullAndLocalPartOnly) {
  // The name is an empty string, not null, in every case without one, so callers can compare it
  // without a check of their own. The prefix "p" isn't declared here and is still split off.
  Doc d;
  QuorvelElement *e = add_element(d.doc.get(), d.root, "p:item");
  QuorvelNode *text = add_text(d.doc.get(), d.root, "t");
  EXPECT_STREQ(quorvel_element_name(e), "item");
  EXPECT_STREQ(quorvel_element_name(nullptr), "");
  EXPECT_STREQ(quorvel_element_name(as_element(text)), "");
  // Zero stands for no name, and the getter has to test for it before it looks for the characters.
  e->local_name = 0;  // an element that lost its name
  EXPECT_STREQ(quorvel_element_name(e), "");
}

TEST(ElementTextAccess, SoleTextOrCdataChildIsAnsweredInPlace) {
  // With a single text or CDATA child no copy is made: the pointer is the content of the child
  // itself, which is why these checks compare addresses and not just characters.
  Doc d;
  QuorvelElement *e = d.with_text("abc");
  const char *first = quorvel_element_text(e);
  EXPECT_STREQ(first, "abc");
  EXPECT_EQ(quorvel_element_text(e), first);
  EXPECT_EQ(first, quorvel_text_node_get_content(element_first_child(e)));

  QuorvelElement *c = add_element(d.doc.get(), d.root, "c");
  QuorvelNode *cdata = d.cdata(c, "<x>");
  EXPECT_EQ(quorvel_element_text(c), reinterpret_cast<QuorvelCdataRecord *>(cdata)->content);
}

// Mixed content is copied into the pool once; a later call on the unchanged
// element answers that copy again (the document does not grow per call),
// and a change of the text makes a new copy while the old one stays valid.
TEST(ElementTextAccess, MixedContentIsOnePoolCopyWhileUnchanged) {
  Doc d;
  QuorvelElement *e = d.with_text("a");
  // The comment keeps "a" and "b" in separate text nodes, which forces the text to be assembled,
  // and adds nothing to the result itself.
  add_comment(d.doc.get(), e, "ignored");
  add_text(d.doc.get(), e, "b");
  const char *first = quorvel_element_text(e);
  const char *second = quorvel_element_text(e);
  EXPECT_STREQ(first, "ab");
  EXPECT_EQ(first, second);
  add_text(d.doc.get(), e, "c");
  const char *third = quorvel_element_text(e);
  EXPECT_STREQ(third, "abc");
  // The earlier copy can't be extended in place, because a caller may still hold it; the next line
  // checks that it still reads "ab".
  EXPECT_NE(third, first);
  EXPECT_STREQ(first, "ab");
}

TEST(ElementTextAccess, DescendantsEmptyElementsDocumentNodeAndOtherKinds) {
  Doc d;
  QuorvelElement *outer = add_element(d.doc.get(), d.root, "outer");
  QuorvelElement *inner = add_element(d.doc.get(), outer, "inner");
  add_text(d.doc.get(), inner, "x");
  // outer has no text of its own; what it answers was gathered from its descendant.
  EXPECT_STREQ(quorvel_element_text(outer), "x");
  EXPECT_STREQ(quorvel_element_text(add_element(d.doc.get(), d.root, "empty")), "");
  EXPECT_STREQ(quorvel_element_text(nullptr), "");
  // Besides testing a text node, this leaves "y" behind as a child of the root, and the document's
  // text below counts on it.
  EXPECT_STREQ(quorvel_element_text(as_element(add_text(d.doc.get(), d.root, "y"))), "");
  // The document node reads the text of its whole content.
  QuorvelNode *document_node = quorvel_document_node(d.doc.get());
  // "x" comes from inside outer, the empty element adds nothing, and "y" is the text node appended
  // just above.
  EXPECT_STREQ(quorvel_element_text(as_element(document_node)), "xy");
}

TEST(ElementTextAccess, WalksAChainOfAMillionElementsWithoutRecursion) {
  Doc d;
  QuorvelElement *deepest = d.root;
  // A recursive walk would need a million stack frames here.
  for (int i = 0; i < 1000000; ++i) deepest = add_element(d.doc.get(), deepest, "n");
  add_text(d.doc.get(), deepest, "deep");
  // Placed after the whole chain, so the walk must climb back from the deepest element to the root
  // before it finds this last piece. "deep" alone would mean that it stopped at the bottom.
  add_text(d.doc.get(), d.root, "!");
  EXPECT_STREQ(quorvel_element_text(d.root), "deep!");
  // Covers the same distance upward, through the parents.
  EXPECT_EQ(quorvel_element_root(deepest), d.root);
}

TEST(ElementChildValue, FirstLeafThroughFirstChildren) {
  Doc d;
  QuorvelElement *e = add_element(d.doc.get(), d.root, "e");
  // The way down takes the first child at each level: from e to inner and on to "5". The text
  // "after" is a later child and isn't reached.
  add_text(d.doc.get(), add_element(d.doc.get(), e, "inner"), "5");
  add_text(d.doc.get(), e, "after");
  EXPECT_STREQ(quorvel_element_child_value(e), "5");

  QuorvelElement *commented = add_element(d.doc.get(), d.root, "c");
  add_comment(d.doc.get(), commented, "first");
  add_text(d.doc.get(), commented, "text");
  // The first child alone decides: a comment there gives null even though text follows it. That
  // differs from quorvel_element_text, which skips comments.
  EXPECT_EQ(quorvel_element_child_value(commented), nullptr);

  QuorvelElement *cdata = add_element(d.doc.get(), d.root, "d");
  d.cdata(cdata, "raw");
  EXPECT_STREQ(quorvel_element_child_value(cdata), "raw");
  // No child means null here, whereas quorvel_element_text answers an empty string for the same
  // element.
  EXPECT_EQ(quorvel_element_child_value(add_element(d.doc.get(), d.root, "empty")), nullptr);
  EXPECT_EQ(quorvel_element_child_value(nullptr), nullptr);
}

// ---------------------------------------------------------------------------
// Typed text

struct IntCase {
  const char *text;
  // Also holds the results of the unsigned cases, converted when they are compared.
  int expected;
};

TEST(ElementTypedText, Integers) {
  // -99 is the fallback passed to the call, so it marks text that is refused. Leading white space
  // is skipped, but trailing space, a plus sign or a lone sign or prefix is refused. 4294967297 is
  // 2^32 + 1 and keeps its low 32 bits, giving 1, while the twenty nines exceed even 64 bits and
  // yield the fallback.
  const IntCase ints[] = {
      {"-0x10", -16}, {"0x1F", 31}, {" 12", 12},  {"\t\n\r 7", 7}, {"12 ", -99},        {"- 5", -99},
      {"", -99},      {"-", -99},   {"0x", -99},  {"abc", -99},  {"4294967297", 1},  {"-2147483648", INT32_MIN},
      {"1.5", -99},   {"+5", -99},  {"--5", -99}, {"0X10", 16},  {"99999999999999999999", -99},
  };
  Doc d;
  for (const IntCase &c : ints) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(quorvel_element_text_int(d.with_text(c.text), -99), c.expected);
  }
  // Here 7 is the fallback, which a minus sign brings about as well. The expected -1 becomes
  // 4294967295 when converted to unsigned, the value of 0xffffffff.
  const IntCase uints[] = {{"0X10", 16}, {" 42", 42}, {"-1", 7}, {"42 ", 7}, {"", 7}, {"0xffffffff", -1}};
  for (const IntCase &c : uints) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(quorvel_element_text_uint(d.with_text(c.text), 7u), static_cast<unsigned>(c.expected));
  }
  EXPECT_EQ(quorvel_element_text_int(nullptr, 3), 3);
  EXPECT_EQ(quorvel_element_text_uint(nullptr, 3u), 3u);
}

TEST(ElementTypedText, FloatingPointReadsTheWholeTextInAnyLocale) {
  struct Case {
    const char *text;
    double expected;
  };
  // The fallback is -1, given for text that isn't a number to its very end. "0x1p3" is hexadecimal
  // with a binary exponent, 1 * 2^3 = 8. All expected values are exact in both double and float,
  // so they can be compared with ==.
  const Case cases[] = {{"1.5", 1.5},  {" 2e3", 2000}, {"-0.25", -0.25}, {"0x1p3", 8},
                        {"1.5x", -1},  {"1,5", -1},    {"", -1},         {"1.5 ", -1}};
  // A locale with a decimal comma, where one is installed, must not change anything.
  const char *saved = std::setlocale(LC_NUMERIC, nullptr);
  // Copied at once, because the string setlocale returns may be overwritten by the next call to
  // it.
  std::string previous = saved ? saved : "C";
  // If the locale isn't installed the call returns null and changes nothing; the cases then run in
  // the current locale and must give the same results.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  Doc d;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    QuorvelElement *e = d.with_text(c.text);
    EXPECT_EQ(quorvel_element_text_double(e, -1), c.expected);
    EXPECT_EQ(quorvel_element_text_float(e, -1.0f), static_cast<float>(c.expected));
  }
  // The locale belongs to the whole process, so it is put back for later tests. The checks in
  // between are EXPECTs, which don't leave the function early.
  std::setlocale(LC_NUMERIC, previous.c_str());
  EXPECT_EQ(quorvel_element_text_double(nullptr, 2.5), 2.5);
}

TEST(ElementTypedText, Booleans) {
  // Blank text is false, as are "0", "no", "off" and "false" in any of the cases shown; other text
  // counts as true. The comparison is by word and not by number, so "00" is true. Surrounding
  // space is ignored, as "  Off " shows.
  const IntCase cases[] = {{"  Off ", 0}, {"yes", 1}, {"2", 1},  {"", 0},     {" \t", 0},
                           {"FALSE", 0},  {"no", 0},  {"0", 0},  {"maybe", 1}, {"00", 1}};
  Doc d;
  for (const IntCase &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(quorvel_element_text_bool(d.with_text(c.text)), c.expected);
  }
  EXPECT_EQ(quorvel_element_text_bool(nullptr), 0);
}

// ---------------------------------------------------------------------------
// Children by index

// A parent with the children e0..e4 of which text and comments sit between.
struct IndexedChildren : ::testing::Test {
  void SetUp() override {
    // Each round adds a text, an element and a comment, so the root gets 15 children of which 5
    // are elements. An index that counted other kinds of node would be wrong from the first
    // element on.
    for (int i = 0; i < 5; ++i) {
      add_text(d.doc.get(), d.root, "t");
      // One digit is enough for the five names.
      const char name[] = {'e', static_cast<char>('0' + i), '\0'};
      kids.push_back(add_element(d.doc.get(), d.root, name));
      add_comment(d.doc.get(), d.root, "c");
    }
  }
  std::vector<std::string> by_index() {
    std::vector<std::string> out;
    // Asks for rising indexes until null, so it checks the end of the list as well. It also leaves
    // a cursor behind on the root, which the next change in a test then has to make invalid.
    for (unsigned i = 0; QuorvelElement *c = quorvel_element_child(d.root, i); ++i) out.push_back(quorvel_element_name(c));
    return out;
  }
  Doc d;
  std::vector<QuorvelElement *> kids;
};

TEST_F(IndexedChildren, ReturnsChildElementsInOrderSkippingOtherKinds) {
  EXPECT_EQ(by_index(), (std::vector<std::string>{"e0", "e1", "e2", "e3", "e4"}));
  EXPECT_EQ(quorvel_element_child(d.root, 5), nullptr);
  EXPECT_EQ(quorvel_element_child(nullptr, 0), nullptr);
  // Falling indexes restart the scan and still answer correctly.
  for (unsigned i = 5; i-- > 0;) EXPECT_EQ(quorvel_element_child(d.root, i), kids[i]) << i;
}

TEST_F(IndexedChildren, CursorContinuesFromTheLastIndex) {
  ASSERT_EQ(quorvel_element_child(d.root, 3), kids[3]);
  // The record that keeps the cursor is looked at directly, since a lookup that rescanned from the
  // start would give the same children and hide a cursor that wasn't stored.
  ElementExtension *extension = element_extension_link(d.root);
  ASSERT_NE(extension, nullptr);
  EXPECT_EQ(extension->cursor_index, 3u);
  EXPECT_EQ(extension->cursor_child, kids[3]);
  // The stamp is the parent's flags word with its two lowest bits masked off, so those two bits
  // take no part in it.
  EXPECT_EQ(extension->cursor_stamp, d.root->header.flags & ~3u);
}

TEST_F(IndexedChildren, ReflectsRemovalsAndMoves) {
  // Puts the cursor on index 3 before the removal. Afterwards e3 is at index 2 and index 3 is e4,
  // so a cursor that was still believed would answer with the wrong child.
  ASSERT_EQ(quorvel_element_child(d.root, 3), kids[3]);
  ASSERT_EQ(quorvel_element_remove_child(d.root, &kids[1]->header), QUORVEL_OK);
  EXPECT_EQ(by_index(), (std::vector<std::string>{"e0", "e2", "e3", "e4"}));

  // Moved into another parent, by the splicing calls and by the builders' append.
  QuorvelElement *other = add_element(d.doc.get(), d.root, "other");
  // Moves the cursor to the last child, index 4 of e0, e2, e3, e4 and other, before e3 is taken
  // away in front of it.
  ASSERT_EQ(quorvel_element_child(d.root, 4), other);
  // e3 is still a child of the root; the call itself takes it out there, which the shorter list
  // below confirms.
  ASSERT_EQ(quorvel_element_prepend_child(other, &kids[3]->header), QUORVEL_OK);
  EXPECT_EQ(by_index(), (std::vector<std::string>{"e0", "e2", "e4", "other"}));
  quorvel_element_append_child_internal(other, &kids[0]->header);
  EXPECT_EQ(by_index(), (std::vector<std::string>{"e2", "e4", "other"}));
  // e1 was removed earlier, and here it goes back in: a removed element remains usable and can be
  // linked again.
  ASSERT_EQ(quorvel_element_insert_before(&kids[2]->header, &kids[1]->header), QUORVEL_OK);
  EXPECT_EQ(by_index(), (std::vector<std::string>{"e1", "e2", "e4", "other"}));
}

TEST(ElementChild, WithoutCursorRecordWhenNoneCanBeMade) {
  // The body is run again and again with failing allocations, so it must cope with null at every
  // step and free what it made. It therefore holds the document by a plain pointer and creates a
  // new one in each run.
  long points = qvtest::run_with_alloc_failures([](long n) {
    QuorvelDocument *doc = quorvel_document_create_with_arena_size(0);
    if (!doc) return;
    QuorvelElement *root = qvtest::make_element(doc, "root");
    // Each step depends on the one before, so after a failure the rest is skipped and control goes
    // straight to the free at the end.
    QuorvelElement *a = root ? add_element(doc, root, "a") : nullptr;
    QuorvelElement *b = a ? add_element(doc, root, "b") : nullptr;
    if (b) {
      // A failed extension record only costs the cursor.
      EXPECT_EQ(quorvel_element_child(root, 0), a);
      // Must be right whether or not the cursor of the previous call could be kept.
      EXPECT_EQ(quorvel_element_child(root, 1), b);
      EXPECT_EQ(quorvel_element_child(root, 2), nullptr);
      // Mixed text is assembled in the pool: "" when that fails.
      if (add_text(doc, a, "x") && add_text(doc, b, "y")) {
        std::string text = quorvel_element_text(root);
        // An empty string is accepted only when n is not zero; in a run with n equal to 0 the full
        // "xy" is required. A partial text such as "x" is wrong in every run.
        EXPECT_TRUE(text == "xy" || (n && text.empty())) << text;
      }
    }
    quorvel_document_free(doc);
  });
  // More than three points of failure must have been met, so that the test can't pass by hardly
  // allocating anything.
  EXPECT_GT(points, 3);
}

// ---------------------------------------------------------------------------
// Parent, root, siblings and children by name

struct Family : ::testing::Test {
  // The children in order are text, a1, b1, comment, a2, b2, text: seven nodes, four of them
  // elements. Text at both ends and a comment in the middle mean that first, last and sibling
  // steps all have to pass over other nodes.
  void SetUp() override {
    add_text(d.doc.get(), d.root, "lead");
    a1 = add_element(d.doc.get(), d.root, "a");
    b1 = add_element(d.doc.get(), d.root, "b");
    add_comment(d.doc.get(), d.root, "between");
    a2 = add_element(d.doc.get(), d.root, "a");
    b2 = add_element(d.doc.get(), d.root, "b");
    add_text(d.doc.get(), d.root, "tail");
  }
  Doc d;
  QuorvelElement *a1 = nullptr, *b1 = nullptr, *a2 = nullptr, *b2 = nullptr;
};

TEST_F(Family, SiblingsAndChildrenOfAnyName) {
  EXPECT_EQ(quorvel_element_first_child_any(d.root), a1);
  EXPECT_EQ(quorvel_element_last_child_any(d.root), b2);
  // The comment lies between b1 and a2 and has to be stepped over.
  EXPECT_EQ(quorvel_element_next_sibling_any(b1), a2);
  EXPECT_EQ(quorvel_element_next_sibling_any(b2), nullptr);
  EXPECT_EQ(quorvel_element_previous_sibling_any(a2), b1);
  EXPECT_EQ(quorvel_element_previous_sibling_any(a1), nullptr);
  EXPECT_EQ(quorvel_element_previous_sibling_any(d.root), nullptr);  // no parent
  EXPECT_EQ(quorvel_element_first_child_any(a1), nullptr);
}

TEST_F(Family, ByLocalName) {
  EXPECT_EQ(quorvel_element_first_child(d.root, "b"), b1);
  // In the calls for first, last, next and previous, a null name means any name.
  // quorvel_element_find_child differs: for it a null name finds nothing, as the last check shows.
  EXPECT_EQ(quorvel_element_first_child(d.root, nullptr), a1);
  EXPECT_EQ(quorvel_element_first_child(d.root, "zz"), nullptr);
  EXPECT_EQ(quorvel_element_last_child(d.root, "a"), a2);
  EXPECT_EQ(quorvel_element_last_child(d.root, nullptr), b2);
  EXPECT_EQ(quorvel_element_next_sibling(a1, "a"), a2);
  EXPECT_EQ(quorvel_element_next_sibling(a1, nullptr), b1);
  // No wrap-around: only b2 and text follow a2, so there is no further "a".
  EXPECT_EQ(quorvel_element_next_sibling(a2, "a"), nullptr);
  EXPECT_EQ(quorvel_element_previous_sibling(b2, "b"), b1);
  EXPECT_EQ(quorvel_element_previous_sibling(b2, nullptr), a2);
  EXPECT_EQ(quorvel_element_previous_sibling(b1, "b"), nullptr);
  EXPECT_EQ(quorvel_element_find_child(d.root, "b"), b1);
  EXPECT_EQ(quorvel_element_find_child(d.root, nullptr), nullptr);
}

TEST_F(Family, ByAttributeValue) {
  ASSERT_EQ(quorvel_element_set_attribute(a1, "id", "1"), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_set_attribute(b1, "id", "2"), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_set_attribute(a2, "id", "2"), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_set_attribute(b2, "id", "a&amp;b"), QUORVEL_OK);
  // Both b1 and a2 have the value 2; the first in document order wins. With the name "a" given,
  // the next line passes over b1 and gets a2.
  EXPECT_EQ(quorvel_element_find_child_by_attr(d.root, nullptr, "id", "2"), b1);
  EXPECT_EQ(quorvel_element_find_child_by_attr(d.root, "a", "id", "2"), a2);
  EXPECT_EQ(quorvel_element_find_child_by_attr(d.root, "b", "id", "1"), nullptr);
  // Values are compared exactly, so a trailing space is enough to miss.
  EXPECT_EQ(quorvel_element_find_child_by_attr(d.root, nullptr, "id", "2 "), nullptr);
  // Searches for the value just as the getter returns it, so the two calls have to agree on how
  // they read the same attribute.
  EXPECT_EQ(quorvel_element_find_child_by_attr(d.root, nullptr, "id", quorvel_element_attribute(b2, "id")), b2);
  EXPECT_EQ(quorvel_element_find_child_by_attr(d.root, nullptr, nullptr, "1"), nullptr);
  EXPECT_EQ(quorvel_element_find_child_by_attr(d.root, nullptr, "id", nullptr), nullptr);
  EXPECT_EQ(quorvel_element_find_child_by_attr(nullptr, nullptr, "id", "1"), nullptr);
}

TEST_F(Family, ParentAndRoot) {
  QuorvelElement *deep = add_element(d.doc.get(), add_element(d.doc.get(), b1, "mid"), "deep");
  EXPECT_EQ(quorvel_element_parent(deep)->header.kind, static_cast<uint32_t>(QUORVEL_NODE_ELEMENT));
  EXPECT_EQ(quorvel_element_parent(quorvel_element_parent(deep)), b1);
  // The root element has no parent element, although quorvel_document_node shows that the document
  // has a node of its own.
  EXPECT_EQ(quorvel_element_parent(d.root), nullptr);
  EXPECT_EQ(quorvel_element_root(deep), d.root);
  EXPECT_EQ(quorvel_element_root(d.root), d.root);
  EXPECT_EQ(quorvel_element_root(nullptr), nullptr);
  // Element navigation does not answer for other kinds of node.
  QuorvelElement *text = as_element(element_first_child(d.root));
  // This text node does have a parent and siblings in the tree, yet null is the answer, because it
  // isn't an element.
  EXPECT_EQ(quorvel_element_parent(text), nullptr);
  EXPECT_EQ(quorvel_element_next_sibling_any(text), nullptr);
}

TEST_F(Family, ChildArrays) {
  QuorvelElement *elements[8] = {};
  EXPECT_EQ(quorvel_element_children(d.root, elements, 8), 4u);
  EXPECT_EQ(names(elements, 4), (std::vector<std::string>{"a", "b", "a", "b"}));
  // The result is the number written, not the number there are: with room for 2 of the 4 elements
  // it is 2. A caller who gets back its full capacity can't tell whether more follow.
  EXPECT_EQ(quorvel_element_children(d.root, elements, 2), 2u);
  EXPECT_EQ(quorvel_element_children(d.root, nullptr, 8), 0u);
  EXPECT_EQ(quorvel_element_children(d.root, elements, 0), 0u);

  QuorvelNode *root = &d.root->header;
  // Unlike the element call above, a null array here asks for the number of children, text and
  // comments included, so it can be used to size the array first.
  EXPECT_EQ(quorvel_node_children(root, nullptr, 0), 7u);
  QuorvelNode *nodes[8] = {};
  QuorvelNodeKind kinds[8] = {};
  EXPECT_EQ(quorvel_node_children(root, nodes, 2), 2u);
  EXPECT_EQ(nodes[1], &a1->header);
  // The kinds are written in parallel with the nodes, so kinds[i] describes nodes[i].
  EXPECT_EQ(quorvel_node_children_ex(root, nodes, kinds, 8), 7u);
  const QuorvelNodeKind expected[] = {QUORVEL_NODE_TEXT,    QUORVEL_NODE_ELEMENT, QUORVEL_NODE_ELEMENT,
                                      QUORVEL_NODE_COMMENT, QUORVEL_NODE_ELEMENT, QUORVEL_NODE_ELEMENT,
                                      QUORVEL_NODE_TEXT};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(kinds[i], expected[i]) << i;
  EXPECT_EQ(quorvel_node_children(nodes[0], nodes, 8), 0u);  // a text node has none

  // The document node's children are its top-level nodes.
  QuorvelNode *document_node = quorvel_document_node(d.doc.get());
  quorvel_document_add_comment(d.doc.get(), "end");
  // The root element and the comment just added after it.
  EXPECT_EQ(quorvel_node_children_ex(document_node, nodes, kinds, 8), 2u);
  EXPECT_EQ(nodes[0], root);
  EXPECT_EQ(kinds[1], QUORVEL_NODE_COMMENT);
}

// ---------------------------------------------------------------------------
// Namespace names

TEST(ElementNamespaceNames, ExpandedNameAndPrefixLookup) {
  Doc d;
  ASSERT_EQ(quorvel_element_add_namespace_definition(d.root, "p", "urn:p"), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_set_default_namespace(d.root, "urn:default"), QUORVEL_OK);
  // The element lies two levels below the root and declares nothing itself, so both namespaces
  // must be found by going up through its ancestors.
  QuorvelElement *e = add_element(d.doc.get(), add_element(d.doc.get(), d.root, "mid"), "p:item");

  // Filled with a string that is neither an expected result nor null, so an output the call failed
  // to write would show.
  const char *local = "x", *prefix = "x", *uri = "x";
  quorvel_element_expanded_name(e, &local, &prefix, &uri);
  EXPECT_STREQ(local, "item");
  EXPECT_STREQ(prefix, "p");
  EXPECT_STREQ(uri, "urn:p");
  EXPECT_STREQ(quorvel_element_prefix(e), "p");
  EXPECT_STREQ(quorvel_element_namespace(e), "urn:p");
  EXPECT_STREQ(quorvel_element_namespace(d.root), "urn:default");
  EXPECT_STREQ(quorvel_element_namespace_for_prefix(e, "p"), "urn:p");
  // A null prefix asks for the default namespace. An undeclared prefix, by contrast, gives null on
  // the next line.
  EXPECT_STREQ(quorvel_element_namespace_for_prefix(e, nullptr), "urn:default");
  EXPECT_EQ(quorvel_element_namespace_for_prefix(e, "q"), nullptr);

  // The outputs still hold the values of the previous call, so this shows that a null element sets
  // them to null and doesn't leave them alone.
  quorvel_element_expanded_name(nullptr, &local, &prefix, &uri);
  EXPECT_EQ(local, nullptr);
  EXPECT_EQ(prefix, nullptr);
  EXPECT_EQ(uri, nullptr);
  quorvel_element_expanded_name(e, nullptr, nullptr, nullptr);  // every output optional
  EXPECT_EQ(quorvel_element_namespace(nullptr), nullptr);
  EXPECT_EQ(quorvel_element_prefix(nullptr), nullptr);
  EXPECT_EQ(quorvel_element_namespace_for_prefix(nullptr, "p"), nullptr);

  const char *ns = quorvel_element_namespace(e);
  // The namespace handed back is already the URI string, so this returns its argument unchanged,
  // at the same address. It carries no prefix, hence the null below.
  EXPECT_EQ(quorvel_namespace_uri(ns), ns);
  EXPECT_EQ(quorvel_namespace_prefix(ns), nullptr);
  // The hash is the element's address: distinct for elements that exist at the same time, but not
  // the same from one run to the next.
  EXPECT_EQ(quorvel_element_hash_value(e), reinterpret_cast<uintptr_t>(e));
}

}  // namespace
