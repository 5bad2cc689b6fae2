// The element index: preorder positions and subtree ends, buckets by local
// name, attribute name and value, growth past the first capacities, a tree
// too deep for recursion, failing allocations, and every change of the tree
// dropping the index a document holds.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "attr_fixture.h"
#include "core/memory/alloc.h"
#include "core/records/attribute.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/element_index.h"
#include "quorvel.h"
#include "support/alloc_failure.h"
#include "support/owned.h"
#include "support/tree_builder.h"

namespace {

using qvtest::DocPtr;
using qvtest::numbered;
using qvtest::make_document;
using qvtest::run_with_alloc_failures;

// The cast holds because an element record begins with its node header, so both pointers share one
// address. It lets the tests pass an element to the tree calls that take any kind of node.
QuorvelNode *node(QuorvelElement *e) { return reinterpret_cast<QuorvelNode *>(e); }

using IndexPtr = qvtest::Owned<ElementIndex, quorvel_element_index_free>;

std::string number(uint64_t n) { return std::to_string(n); }

// Names of a bucket's elements with their positions: "b@1 c@2"; "-" for
// no bucket.
template <typename Bucket>
std::string listing(const Bucket *bucket) {
  // Being a template over the bucket type, this reads name, attribute and value buckets alike, as
  // long as they have count, elements and positions. A bucket with no elements would give an empty
  // string, which stays distinct from the "-" of a null bucket.
  std::string out;
  if (!bucket) return "-";
  for (uint64_t i = 0; i < bucket->count; ++i) {
    if (i) out.append(" ");
    out.append(quorvel_element_name(bucket->elements[i])).append("@").append(number(bucket->positions[i]));
  }
  return out;
}

// a(b(c), d) with attributes: b id="1" empty="", d id="1" raw value x&y
// kept pending as written.
struct SmallTree {
  // make_document writes the root through &a while doc is being initialised. Member a has to stay
  // declared before doc: members are initialised in declaration order, so with a below doc its
  // nullptr initialiser would run later and wipe out the root just stored.
  SmallTree() : doc(make_document("a", &a)) {
    b = quorvel_element_create_child(a, "b");
    c = quorvel_element_create_child(b, "c");
    d = quorvel_element_create_child(a, "d");
    quorvel_element_set_attribute(b, "id", "1");
    quorvel_element_set_attribute(b, "empty", "");
    quorvel_element_set_attribute(d, "id", "1");
    quorvel_element_set_attribute(d, "raw", "");
    // The attribute is first created with an empty value, then its record is fetched and given the
    // undecoded text directly. The pending bit is ORed into the hash so the other bits stay as
    // they were; readers then see "x&y", as the lookups and the reading test below expect.
    QuorvelAttribute *raw = quorvel_element_get_attribute_by_name(d, "raw");
    attribute_store_value(raw, "x&amp;y", doc.get(), doc->pool);
    raw->hash |= kAttributePending;
  }
  QuorvelDocument *d_() const { return doc.get(); }
  QuorvelElement *a = nullptr;
  DocPtr doc;
  QuorvelElement *b = nullptr, *c = nullptr, *d = nullptr;
};

std::string preorder(const ElementIndex *index) {
  // An end is the position of the last element in the subtree, inclusive, so a leaf ends at its
  // own position. In SmallTree, c sits at 2 and prints as "c..2", while a at 0 covers everything
  // and prints as "a..3".
  std::string out;
  for (uint64_t i = 0; i < index->element_count; ++i) {
    if (i) out.append(" ");
    out.append(quorvel_element_name(index->preorder[i])).append("..").append(number(index->subtree_ends[i]));
  }
  return out;
}

// ---------------------------------------------------------------------------
// Build and lookups

TEST(ElementIndex, PreorderSubtreeEndsAndIntervals) {
  SmallTree t;
  IndexPtr index(quorvel_element_index_build(t.doc.get()));
  ASSERT_NE(index, nullptr);
  // b stands at 1 and ends at 2 because c is its last descendant. d follows at 3, outside b's
  // interval, and closes a's interval too.
  EXPECT_EQ(preorder(index.get()), "a..3 b..2 c..2 d..3");

  struct Interval {
    QuorvelElement *e;
    uint64_t position, last;
  } intervals[] = {{t.a, 0, 3}, {t.b, 1, 2}, {t.c, 2, 2}, {t.d, 3, 3}};
  for (const Interval &i : intervals) {
    // With four elements the valid positions are 0 to 3, so 99 can't be mistaken for an answer the
    // call wrote.
    uint64_t position = 99, last = 99;
    ASSERT_EQ(quorvel_element_index_subtree_interval(index.get(), i.e, &position, &last), 1)
        << quorvel_element_name(i.e);
    EXPECT_EQ(position, i.position);
    EXPECT_EQ(last, i.last);
  }
  // Elements the index does not hold: detached, and of another document.
  QuorvelElement *outside = quorvel_element_create(t.doc.get(), "outside");
  // The foreign root has the same name "a" as the indexed root, so a lookup that matched by name
  // instead of by element would wrongly succeed here.
  QuorvelElement *other_root = nullptr;
  DocPtr other(make_document("a", &other_root));
  uint64_t position = 99, last = 99;
  EXPECT_EQ(quorvel_element_index_subtree_interval(index.get(), outside, &position, &last), 0);
  EXPECT_EQ(quorvel_element_index_subtree_interval(index.get(), other_root, &position, &last), 0);
  // A failed lookup leaves its outputs as they were: the 99 set before the two calls is still
  // there.
  EXPECT_EQ(position, 99u);
  EXPECT_EQ(quorvel_element_index_subtree_interval(index.get(), nullptr, &position, &last), 0);
  EXPECT_EQ(quorvel_element_index_subtree_interval(nullptr, t.a, &position, &last), 0);
}

// Looking an element up needs some order of addresses to search in. This tree breaks the match
// between that order and document order in two places, at the first child of the root and below c,
// and then asks for each element in turn.
TEST(ElementIndex, IntervalsAreFoundWhateverTheAddressOrderOfTheElements) {
  SmallTree t;
  // Made last, inserted first: document order no longer follows addresses.
  QuorvelElement *early = quorvel_element_create(t.doc.get(), "early");
  // The new element takes position 1 and pushes b, c and d one place on. With inner added below c
  // the root has six elements, 0 to 5, and both b and c now end at 4, the position of inner.
  ASSERT_EQ(quorvel_element_insert_before(node(t.b), node(early)), QUORVEL_OK);
  QuorvelElement *inner = quorvel_element_create(t.doc.get(), "inner");
  ASSERT_EQ(quorvel_element_prepend_child(t.c, node(inner)), QUORVEL_OK);
  IndexPtr index(quorvel_element_index_build(t.doc.get()));
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(preorder(index.get()), "a..5 early..1 b..4 c..4 inner..4 d..5");
  // The separate address order exists here because preorder alone doesn't rise with addresses; for
  // a parsed tree the next test expects this field to be null.
  EXPECT_NE(index->address_order, nullptr);
  for (uint64_t i = 0; i < index->element_count; ++i) {
    uint64_t position = 99, last = 99;
    ASSERT_EQ(quorvel_element_index_subtree_interval(index.get(), index->preorder[i], &position, &last), 1) << i;
    EXPECT_EQ(position, i);
    EXPECT_EQ(last, index->subtree_ends[i]);
  }
  // Both output pointers are null while the element is unknown to the index, since it was made
  // after the build and isn't linked into the tree. The call has to answer 0 without touching
  // either output.
  EXPECT_EQ(quorvel_element_index_subtree_interval(index.get(), quorvel_element_create(t.doc.get(), "x"), nullptr,
                                                   nullptr),
            0);
}

// The onward search finds what the bisection finds from any previous
// position: in document order (a few steps on), backward, from the end and
// past it, for elements the index does not hold, and over an index whose
// preorder is not in address order.
TEST(ElementIndex, OnwardSearchAgreesWithBisectionFromEveryHint) {
  // A parsed tree lies in address order; 600 elements nested at random.
  std::string text = "<r>";
  // Counts the <e> elements still open, not the surrounding <r>.
  int depth = 0;
  // A fixed start value gives the same tree on every run, so a failure can be repeated. The
  // arithmetic is unsigned, so its overflow wraps in a defined way.
  uint64_t state = 12345;
  for (int i = 0; i < 600; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The shift keeps the upper 31 bits, because the low bits of a generator of this form repeat
    // after short periods and would make the choices below regular.
    const uint64_t pick = state >> 33;
    // A multiple of 3 opens an element that holds text, and other picks add an empty one, so each
    // round adds exactly one element. A pick of 3 leaves its element open and what follows nests
    // in it; a pick of 15 opens and closes at once, giving "<e>t</e>".
    text += pick % 3 == 0 ? "<e>t" : "<e/>";
    depth += pick % 3 == 0;
    // Without the depth test a closing tag could come while no <e> is open and the text would no
    // longer parse.
    if (pick % 5 == 0 && depth > 0) {
      text += "</e>";
      --depth;
    }
  }
  // Closes what is still open, innermost first, so that </r> matches the root.
  for (; depth > 0; --depth) text += "</e>";
  text += "</r>";
  DocPtr doc(quorvel_parse_string(text.data(), text.size(), nullptr));
  ASSERT_NE(doc, nullptr);
  QuorvelElement *root = quorvel_document_root(doc.get());
  // Belongs to the same document but is never inserted, so neither index built below holds it.
  QuorvelElement *outside = quorvel_element_create(doc.get(), "outside");
  // Takes the index as a parameter so that the same checks run on both forms: one with a null
  // address_order and one with a filled one. The hint is both input and output: it says where the
  // search starts and on success receives the position found.
  auto check = [&](const ElementIndex *index) {
    const uint64_t n = index->element_count;
    uint64_t hint = 0;
    for (uint64_t p = 0; p < n; ++p) {  // document order, hint carried
      ASSERT_EQ(element_index_position_onward(index, index->preorder[p], &hint), true) << p;
      ASSERT_EQ(hint, p);
    }
    // The starts are the first element, a third, the middle, the last, one past the end and well
    // past it. For the parsed tree n is 601, so they are 0, 200, 300, 600, 601 and 608; the last
    // two are no positions at all and must still lead to the element.
    for (uint64_t from : {uint64_t{0}, n / 3, n / 2, n - 1, n, n + 7}) {
      for (uint64_t p = 0; p < n; p += 7) {
        // Set again for each target, since a successful search overwrites it and the next one
        // would otherwise start from the previous result.
        uint64_t found = from;
        ASSERT_EQ(element_index_position_onward(index, index->preorder[p], &found), true) << from << " " << p;
        EXPECT_EQ(found, p);
      }
      // An element that isn't held must be reported as such from every start, or a search running
      // onward from a hint could miss its stopping point.
      uint64_t found = from;
      EXPECT_EQ(element_index_position_onward(index, outside, &found), false);
    }
  };
  IndexPtr rising(quorvel_element_index_build(doc.get()));
  ASSERT_NE(rising, nullptr);
  // Asserted before the checks so that they are known to run on the form without a separate
  // address order. If parsing laid elements out differently, the first half of this test would
  // cover the wrong path.
  ASSERT_EQ(rising->address_order, nullptr);
  check(rising.get());
  // Made last, inserted first: the preorder no longer rises with addresses.
  QuorvelElement *first = quorvel_element_create(doc.get(), "first");
  ASSERT_EQ(quorvel_element_prepend_child(root, node(first)), QUORVEL_OK);
  IndexPtr shuffled(quorvel_element_index_build(doc.get()));
  ASSERT_NE(shuffled, nullptr);
  ASSERT_NE(shuffled->address_order, nullptr);
  check(shuffled.get());
}

// Elements in a bucket are listed in document order with their preorder positions. Adding a second
// c below d puts it at position 4, after a, b, c and d at 0 to 3.
TEST(ElementIndex, BucketsByNameAttributeAndValue) {
  SmallTree t;
  // A second "c" under another parent shares the bucket.
  quorvel_element_create_child(t.d, "c");
  IndexPtr index(quorvel_element_index_build(t.doc.get()));
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(listing(quorvel_element_index_lookup(index.get(), "c")), "c@2 c@4");
  EXPECT_EQ(listing(quorvel_element_index_lookup(index.get(), "a")), "a@0");
  EXPECT_EQ(quorvel_element_index_lookup(index.get(), "missing"), nullptr);
  // Five elements but four distinct names, as both c elements share one bucket.
  EXPECT_EQ(index->name_bucket_count, 4u);

  // The attribute bucket holds the elements that carry the name with any value, and the value
  // lookup narrows that same bucket. Both agree here because b and d both have the value "1".
  ElementIndexAttrBucket *id = quorvel_element_index_lookup_attr(index.get(), "id");
  EXPECT_EQ(listing(id), "b@1 d@3");
  EXPECT_EQ(listing(quorvel_element_index_attr_lookup_value(id, "1")), "b@1 d@3");
  EXPECT_EQ(quorvel_element_index_attr_lookup_value(id, "2"), nullptr);

  // An empty value is listed under its name but in no value bucket.
  ElementIndexAttrBucket *empty = quorvel_element_index_lookup_attr(index.get(), "empty");
  EXPECT_EQ(listing(empty), "b@1");
  EXPECT_EQ(empty->value_bucket_count, 0u);
  EXPECT_EQ(quorvel_element_index_attr_lookup_value(empty, ""), nullptr);

  // Values are filed as the getters read them: references decoded.
  ElementIndexAttrBucket *raw = quorvel_element_index_lookup_attr(index.get(), "raw");
  EXPECT_EQ(listing(quorvel_element_index_attr_lookup_value(raw, "x&y")), "d@3");
  EXPECT_EQ(quorvel_element_index_attr_lookup_value(raw, "x&amp;y"), nullptr);

  // Null arguments yield null at every level, so lookups can be chained: the test of tree changes
  // below passes the result of an attribute lookup straight on to a value lookup.
  EXPECT_EQ(quorvel_element_index_lookup(nullptr, "a"), nullptr);
  EXPECT_EQ(quorvel_element_index_lookup(index.get(), nullptr), nullptr);
  EXPECT_EQ(quorvel_element_index_lookup_attr(nullptr, "id"), nullptr);
  EXPECT_EQ(quorvel_element_index_lookup_attr(index.get(), nullptr), nullptr);
  EXPECT_EQ(quorvel_element_index_attr_lookup_value(nullptr, "1"), nullptr);
  EXPECT_EQ(quorvel_element_index_attr_lookup_value(id, nullptr), nullptr);
}

TEST(ElementIndex, LoneRootAndDocumentsWithoutRoot) {
  QuorvelElement *root = nullptr;
  DocPtr doc(make_document("only", &root));
  IndexPtr index(quorvel_element_index_build(doc.get()));
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->element_count, 1u);
  // The root is its own last element, so its end is its own position 0.
  EXPECT_EQ(index->subtree_ends[0], 0u);
  EXPECT_EQ(index->name_bucket_count, 1u);
  EXPECT_EQ(index->attr_bucket_count, 0u);

  DocPtr empty(quorvel_document_create());
  // A document without a root gives no index at all, rather than one with no elements; callers
  // have to treat null as a normal answer.
  EXPECT_EQ(quorvel_element_index_build(empty.get()), nullptr);
  EXPECT_EQ(quorvel_element_index_build(nullptr), nullptr);
  quorvel_element_index_free(nullptr);
}

TEST(ElementIndex, ManyDistinctNamesAndValuesGrowBucketsAndKeyTables) {
  constexpr int kCount = 300;  // past 8 buckets and past 256 * 0.7 keys
  QuorvelElement *root = nullptr;
  DocPtr doc(make_document("root", &root));
  for (int i = 0; i < kCount; ++i) {
    std::string name = numbered("n", i);
    QuorvelElement *e = quorvel_element_create_child(root, name.c_str());
    // The same string serves as element name, attribute name and value of "shared", so one loop
    // grows the name buckets, the attribute buckets and the value buckets of a single attribute.
    quorvel_element_set_attribute(e, name.c_str(), "v");
    quorvel_element_set_attribute(e, "shared", name.c_str());
  }
  IndexPtr index(quorvel_element_index_build(doc.get()));
  ASSERT_NE(index, nullptr);
  // 301 names: the 300 children and the root. The next line gets the same total from the 300
  // attribute names plus "shared".
  EXPECT_EQ(index->name_bucket_count, static_cast<uint64_t>(kCount + 1));
  EXPECT_EQ(index->attr_bucket_count, static_cast<uint64_t>(kCount + 1));
  ElementIndexAttrBucket *shared = quorvel_element_index_lookup_attr(index.get(), "shared");
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->count, static_cast<uint64_t>(kCount));
  EXPECT_EQ(shared->value_bucket_count, static_cast<uint64_t>(kCount));
  for (int i = 0; i < kCount; ++i) {
    std::string name = numbered("n", i);
    std::string expected = name;
    // The root takes position 0, so child i stands at i + 1.
    expected.append("@").append(std::to_string(i + 1));
    EXPECT_EQ(listing(quorvel_element_index_lookup(index.get(), name.c_str())), expected);
    EXPECT_EQ(listing(quorvel_element_index_lookup_attr(index.get(), name.c_str())), expected);
    EXPECT_EQ(listing(quorvel_element_index_attr_lookup_value(shared, name.c_str())), expected);
  }
}

TEST(ElementIndexDepth, AMillionNestedElementsAreIndexedWithoutRecursion) {
  constexpr uint64_t kDepth = 1000000;
  DocPtr doc(quorvel_document_create_with_arena_size(kDepth * 64));
  QuorvelElement *root = qvtest::make_element(doc.get(), "top");
  ASSERT_EQ(quorvel_document_set_root(doc.get(), root), QUORVEL_OK);
  QuorvelElement *e = root;
  // Starts at 1 because the root already counts as one element; the chain is then exactly kDepth
  // long.
  for (uint64_t i = 1; i < kDepth; ++i) e = qvtest::add_element(doc.get(), e, "n");
  IndexPtr index(quorvel_element_index_build(doc.get()));
  ASSERT_NE(index, nullptr);
  ASSERT_EQ(index->element_count, kDepth);
  // In a chain every subtree reaches down to the deepest element, so all ends are 999,999. ASSERT
  // stops at the first wrong one instead of reporting up to a million.
  for (uint64_t i = 0; i < kDepth; ++i) ASSERT_EQ(index->subtree_ends[i], kDepth - 1) << i;
  // One less than the depth, as the root is named "top".
  EXPECT_EQ(quorvel_element_index_lookup(index.get(), "n")->count, kDepth - 1);
  EXPECT_EQ(count_elements(root), kDepth);
}

// ---------------------------------------------------------------------------
// Changes of the tree drop the document's index

struct Change {
  // Shown by SCOPED_TRACE, so a failure names the change that caused it.
  const char *what;
  std::function<void(SmallTree &)> run;
  // May also take the form "@id=1", which asks for the elements whose attribute id has the value
  // 1.
  const char *name;       // a local name to look up afterwards
  // In the form listing() prints, with "-" when the bucket should be gone.
  const char *expected;   // its bucket in the new index
};

TEST(ElementIndexDrop, EveryChangeOfWhatTheIndexRecordsDropsIt) {
  // The expected buckets follow from the new preorder. Removing b takes c along, so d moves from 3
  // to 1. A new c before b gives a, c, b, c, d, hence c@1 c@3. Copying b below d appends b and c
  // at 4 and 5, hence c@2 c@5. Setting text on b replaces its child c, so no bucket is left.
  const Change changes[] = {
      {"set_name", [](SmallTree &t) { quorvel_element_set_name(t.c, "z"); }, "z", "z@2"},
      {"set_attribute new",
       [](SmallTree &t) { quorvel_element_set_attribute(t.c, "id", "1"); }, "@id=1", "b@1 c@2 d@3"},
      {"set_attribute value",
       [](SmallTree &t) { quorvel_element_set_attribute(t.b, "id", "2"); }, "@id=1", "d@3"},
      {"remove_attribute",
       [](SmallTree &t) { quorvel_element_remove_attribute(t.d, "id"); }, "@id=1", "b@1"},
      {"remove_all_attributes",
       [](SmallTree &t) { quorvel_element_remove_all_attributes(t.b); }, "@id=1", "d@3"},
      {"set_text", [](SmallTree &t) { quorvel_element_set_text(t.b, "text"); }, "c", "-"},
      {"append_child", [](SmallTree &t) { quorvel_element_create_child(t.d, "c"); }, "c", "c@2 c@4"},
      {"remove_child", [](SmallTree &t) { quorvel_element_remove_child(t.a, node(t.b)); }, "d", "d@1"},
      {"insert_before",
       [](SmallTree &t) { quorvel_element_insert_before(node(t.b), node(quorvel_element_create(t.d_(), "c"))); },
       "c", "c@1 c@3"},
      {"set_root",
       [](SmallTree &t) { quorvel_document_set_root(t.d_(), quorvel_element_create(t.d_(), "fresh")); }, "fresh",
       "fresh@0"},
      {"append_copy", [](SmallTree &t) { quorvel_element_append_copy(t.d, t.b); }, "c", "c@2 c@5"},
  };
  for (const Change &change : changes) {
    SCOPED_TRACE(change.what);
    // A fresh tree per change keeps the expected positions independent of the order of the table.
    SmallTree t;
    // Stored in the document and not in an IndexPtr, because the document is the holder the change
    // has to clear. The second index, built after the change, stays with the test.
    t.doc->element_index = quorvel_element_index_build(t.doc.get());
    ASSERT_NE(t.doc->element_index, nullptr);
    change.run(t);
    EXPECT_EQ(t.doc->element_index, nullptr);

    IndexPtr index(quorvel_element_index_build(t.doc.get()));
    ASSERT_NE(index, nullptr);
    std::string key = change.name;
    if (key[0] == '@') {
      // For "@id=1" the sign is at 3, so the name is the 2 characters from 1, "id", and the value
      // is what follows from 4, "1".
      size_t equals = key.find('=');
      ElementIndexAttrBucket *bucket = quorvel_element_index_lookup_attr(index.get(), key.substr(1, equals - 1).c_str());
      EXPECT_EQ(listing(quorvel_element_index_attr_lookup_value(bucket, key.substr(equals + 1).c_str())),
                change.expected);
    } else {
      EXPECT_EQ(listing(quorvel_element_index_lookup(index.get(), change.name)), change.expected);
    }
  }
}

TEST(ElementIndexDrop, ReadingTheTreeKeepsTheIndex) {
  SmallTree t;
  t.doc->element_index = quorvel_element_index_build(t.doc.get());
  ASSERT_NE(t.doc->element_index, nullptr);
  // This value is still pending, so reading it has to decode the reference. That work must not
  // count as a change, since the index already files the value in its decoded form.
  EXPECT_STREQ(quorvel_element_attribute(t.d, "raw"), "x&y");
  EXPECT_EQ(quorvel_element_child_count(t.a), 2);
  EXPECT_NE(t.doc->element_index, nullptr);
}

// ---------------------------------------------------------------------------
// Failing allocations

std::string summary(const ElementIndex *index) {
  // Covers the preorder with its ends and all three kinds of bucket in their stored order, so two
  // builds compare equal only if they also made their buckets in the same order.
  std::string out = preorder(index);
  for (uint64_t i = 0; i < index->name_bucket_count; ++i) out.append(" | ").append(listing(&index->name_buckets[i]));
  for (uint64_t i = 0; i < index->attr_bucket_count; ++i) {
    const ElementIndexAttrBucket &bucket = index->attr_buckets[i];
    out.append(" | ").append(bucket.name).append(":").append(listing(&bucket));
    for (uint64_t j = 0; j < bucket.value_bucket_count; ++j)
      out.append(" =").append(bucket.value_buckets[j].key).append(":").append(listing(&bucket.value_buckets[j]));
  }
  return out;
}

// Adds `count` children named e0..e11 in turn below b and d, each with an
// attribute "k" of its own name and one "u" of a value of its own.
void add_children(SmallTree *t, int count) {
  for (int i = 0; i < count; ++i) {
    // Names repeat after 12, so 20 children already use all of them. Raising the count further
    // adds elements and distinct "u" values but no new names, which is what the comparison of
    // allocation requests below depends on.
    std::string name = numbered("e", i % 12);
    // Even numbers go below d and odd ones below b.
    QuorvelElement *e = quorvel_element_create_child(i % 2 ? t->b : t->d, name.c_str());
    quorvel_element_set_attribute(e, "k", name.c_str());
    quorvel_element_set_attribute(e, "u", numbered("v", i).c_str());
  }
}

// Runs the build under every allocation failure; each build is whole (the
// summary of a build without failures) or NULL. Returns the failure points.
long build_under_failures(SmallTree *t) {
  // Built before any allocation is made to fail, so it can serve as the whole result to compare
  // with.
  IndexPtr reference(quorvel_element_index_build(t->doc.get()));
  EXPECT_NE(reference, nullptr);
  // ASSERT can't be used in a function that returns a value, so the missing reference is handled
  // by hand after the failed EXPECT.
  if (!reference) return 0;
  const std::string expected = summary(reference.get());
  return run_with_alloc_failures([&](long) {
    IndexPtr index(quorvel_element_index_build(t->doc.get()));
    // A null index is an accepted outcome of a failed allocation; an index that is returned must
    // match the reference in full.
    if (index) {
      EXPECT_EQ(summary(index.get()), expected);
    }
  });
}

TEST(ElementIndexAllocFailure, ABuildIsWholeOrNull) {
  SmallTree t;
  add_children(&t, 20);
  // Guards against a run that passes without having failed anything: a build must offer at least
  // three points of failure.
  EXPECT_GE(build_under_failures(&t), 3);
}

// The index is laid out in blocks sized from counts: a hundred times the
// elements and distinct values make no more allocation requests.
TEST(ElementIndexAllocFailure, RequestsDoNotGrowWithTheElementsOrValues) {
  SmallTree few;
  add_children(&few, 20);
  SmallTree many;
  add_children(&many, 2000);
  // The number of failure points stands for the number of allocation requests. SmallTree adds 4
  // elements of its own, so this compares 2004 elements with 24.
  EXPECT_EQ(build_under_failures(&many), build_under_failures(&few));
}

}  // namespace
