// The document's index made by name on request: every bucket it makes (by
// local name, attribute name and value) lists what the index built whole
// lists, on parsed documents with prefixes, long and non-ASCII names,
// entity references and more elements than its first arrays hold, and on
// built trees whose elements do not lie in document order; names absent
// from the document give no bucket; failing allocations give a failed
// lookup or the whole answer, never a partial one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/records/document.h"
#include "core/tree/element_index.h"
#include "quorvel.h"
#include "support/alloc_failure.h"
#include "support/owned.h"
#include "attr_fixture.h"
#include "support/tree_builder.h"

namespace {

using qvtest::DocPtr;
using qvtest::run_with_alloc_failures;

using IndexPtr = qvtest::Owned<ElementIndex, quorvel_element_index_free>;

template <typename Bucket>
std::string listing(const Bucket *bucket) {
  if (!bucket) return "-";
  std::string out;
  for (uint64_t i = 0; i < bucket->count; ++i)
    out.append(quorvel_element_name(bucket->elements[i])).append("@").append(std::to_string(bucket->positions[i])).append(" ");
  return out;
}

std::string values(const ElementIndexAttrBucket *bucket) {
  if (!bucket) return "-";
  std::string out;
  for (uint64_t i = 0; i < bucket->value_bucket_count; ++i)
    out.append(bucket->value_buckets[i].key).append("=").append(listing(&bucket->value_buckets[i])).append("; ");
  return out;
}

std::string order(QuorvelElement *const *preorder, const uint64_t *subtree_ends, uint64_t count) {
  std::string out;
  for (uint64_t i = 0; i < count; ++i)
    out.append(std::to_string(reinterpret_cast<uintptr_t>(preorder[i]) % 100000))
        .append("..")
        .append(std::to_string(subtree_ends[i]))
        .append(" ");
  return out;
}

std::string order(const ElementIndex *index) {
  return order(index->preorder, index->subtree_ends, index->element_count);
}

const std::string kLong(300, 'L');
const std::vector<std::string> kNames = {"a", "b", "item", "p:item", "q:item", "x.y", "\xC3\xA9t\xC3\xA9", kLong,
                                         "absent", "p:absent", ""};
const std::vector<std::string> kAttributes = {"id", "p:id", "k", "empty", "absent", ""};

// A parsed document of `count` elements nested up to five deep, named and
// attributed from the tables in turn.
std::string generated_document(int count) {
  std::string text = "<root xmlns:p='urn:p' xmlns:q='urn:q'>";
  std::vector<std::string> open;
  auto close = [&text](const std::string &name) { text.append("</").append(name).append(">"); };
  for (int i = 0; i < count; ++i) {
    const std::string &name = kNames[static_cast<size_t>(i * 7) % 8];
    text.append("<").append(name).append(" id='v").append(std::to_string(i % 13)).append("'");
    if (i % 3 == 0) text.append(" p:id='&amp;").append(std::to_string(i % 5)).append("'");
    if (i % 4 == 0) text.append(" empty=''");
    if (i % 5 == 0) text.append(" k='k").append(std::to_string(i % 7)).append("'");
    text.append(">t");
    if (open.size() < 4 && i % 3 != 2) {
      open.push_back(name);
      continue;
    }
    close(name);
    if (i % 4 == 3 && !open.empty()) {
      close(open.back());
      open.pop_back();
    }
  }
  for (; !open.empty(); open.pop_back()) close(open.back());
  return text.append("</root>");
}

DocPtr parse(const std::string &text) {
  DocPtr doc(quorvel_parse_string(text.data(), text.size(), nullptr));
  EXPECT_NE(doc, nullptr) << text.substr(0, 200);
  return doc;
}

// Every lookup of the lazily made index against the index built whole.
void expect_same_as_whole(QuorvelDocument *doc) {
  IndexPtr whole(quorvel_element_index_build(doc));
  IndexPtr lazy(element_index_build_lazy(doc));
  ASSERT_NE(whole, nullptr);
  ASSERT_NE(lazy, nullptr);
  EXPECT_EQ(order(lazy.get()), order(whole.get()));
  EXPECT_EQ(lazy->address_order == nullptr, whole->address_order == nullptr);
  for (int round = 0; round < 2; ++round) {
    for (const std::string &name : kNames) {
      SCOPED_TRACE(name.substr(0, 20));
      const std::string local = name.find(':') == std::string::npos ? name : name.substr(name.find(':') + 1);
      EXPECT_EQ(listing(quorvel_element_index_lookup(lazy.get(), local.c_str())),
                listing(quorvel_element_index_lookup(whole.get(), local.c_str())));
    }
    for (const std::string &attribute : kAttributes) {
      SCOPED_TRACE(attribute);
      ElementIndexAttrBucket *mine = quorvel_element_index_lookup_attr(lazy.get(), attribute.c_str());
      ElementIndexAttrBucket *theirs = quorvel_element_index_lookup_attr(whole.get(), attribute.c_str());
      EXPECT_EQ(listing(mine), listing(theirs));
      EXPECT_EQ(values(mine), values(theirs));
      for (const char *value : {"v1", "&1", "nothing", ""})
        EXPECT_EQ(listing(quorvel_element_index_attr_lookup_value(mine, value)),
                  listing(quorvel_element_index_attr_lookup_value(theirs, value)));
    }
  }
  // A bucket once made is the one every later lookup gives.
  EXPECT_EQ(quorvel_element_index_lookup(lazy.get(), "item"), quorvel_element_index_lookup(lazy.get(), "item"));
  EXPECT_EQ(quorvel_element_index_lookup(lazy.get(), nullptr), nullptr);
  EXPECT_EQ(quorvel_element_index_lookup_attr(lazy.get(), nullptr), nullptr);
}

TEST(ElementIndexLazy, BucketsMatchTheIndexBuiltWhole) {
  for (int count : {0, 1, 40, 1023, 1024, 5000}) {
    SCOPED_TRACE(count);
    DocPtr doc = parse(generated_document(count));
    if (doc) expect_same_as_whole(doc.get());
  }
}

// Elements inserted before older ones and renamed: the preorder does not
// rise with the addresses, and the names are set by the editing calls.
TEST(ElementIndexLazy, BuiltAndEditedTreesMatchTheIndexBuiltWhole) {
  QuorvelElement *root = nullptr;
  DocPtr doc(qvtest::make_document("root", &root));
  std::vector<QuorvelElement *> made;
  const std::string names[] = {"a", "b", "item", "x.y", "\xC3\xA9t\xC3\xA9", kLong};
  for (int i = 0; i < 1500; ++i) {
    const std::string &name = names[i % 6];
    QuorvelElement *e = quorvel_element_create(doc.get(), name.c_str());
    ASSERT_NE(e, nullptr) << name.substr(0, 20);
    QuorvelElement *parent = made.empty() || i % 4 == 0 ? root : made[static_cast<size_t>(i) / 2];
    QuorvelNode *first = quorvel_node_first_child(reinterpret_cast<QuorvelNode *>(parent));
    if (first && i % 2)
      quorvel_element_insert_before(first, reinterpret_cast<QuorvelNode *>(e));
    else
      quorvel_element_append_child(parent, reinterpret_cast<QuorvelNode *>(e));
    const std::string value = qvtest::numbered("v", i % 13);
    quorvel_element_set_attribute(e, "id", value.c_str());
    if (i % 9 == 0) quorvel_element_set_name(e, "x.y");
    made.push_back(e);
  }
  expect_same_as_whole(doc.get());
}

// The preorder and subtree ends read through the public navigation, which
// steps over every child and trusts no count.
std::string reference_order(QuorvelDocument *doc) {
  std::vector<QuorvelElement *> preorder;
  std::vector<uint64_t> ends;
  struct Open {
    QuorvelNode *next_child;
    uint64_t position;
  };
  std::vector<Open> stack;
  auto enter = [&](QuorvelNode *node) {
    preorder.push_back(quorvel_node_as_element(node));
    ends.push_back(0);
    stack.push_back({quorvel_node_first_child(node), preorder.size() - 1});
  };
  if (QuorvelElement *root = quorvel_document_root(doc)) enter(quorvel_element_as_node(root));
  while (!stack.empty()) {
    QuorvelNode *child = stack.back().next_child;
    while (child && quorvel_node_get_type(child) != QUORVEL_NODE_ELEMENT) child = quorvel_node_next_sibling(child);
    if (!child) {
      ends[stack.back().position] = preorder.size() - 1;
      stack.pop_back();
      continue;
    }
    stack.back().next_child = quorvel_node_next_sibling(child);
    enter(child);
  }
  return order(preorder.data(), ends.data(), preorder.size());
}

// Text, comments, instructions and CDATA around, between and after child
// elements: the walk that trusts the parser's child counts skips the text
// of childless elements and whatever follows a last child, and must still
// meet every element, as parsed and after edits that change the counts.
TEST(ElementIndexLazy, PreorderMeetsEveryElementWhateverLiesBetween) {
  std::string nested;
  for (int i = 0; i < 200; ++i) nested.append("<d>x");
  for (int i = 0; i < 200; ++i) nested.append("</d> ");
  const std::string documents[] = {
      "<r/>",
      "<r>text only</r>",
      "<r> <a/> <b> <c/> </b> tail </r>",
      "<r><a>t<b/>t<c>u</c>t</a><!-- after --><?pi after?><![CDATA[ after ]]></r>",
      "<r><a/><b/><c/></r>",
      "<r>\n  <a>\n    <b>one</b>\n    <b>two</b>\n  </a>\n  <a><b/></a>\n</r>",
      "<r><a><b><c><d/></c></b></a><e/></r>",
      "<r><!--x--><a/><?p?><a/><![CDATA[y]]><a/>z</r>",
      "<r>" + nested + "<last/></r>",
  };
  for (const std::string &text : documents) {
    SCOPED_TRACE(text.substr(0, 60));
    DocPtr doc = parse(text);
    ASSERT_NE(doc, nullptr);
    IndexPtr lazy(element_index_build_lazy(doc.get()));
    ASSERT_NE(lazy, nullptr);
    EXPECT_EQ(order(lazy.get()), reference_order(doc.get()));
    // Edits: a new last child after the text, and a first child unlinked.
    QuorvelElement *root = quorvel_document_root(doc.get());
    QuorvelElement *added = quorvel_element_create(doc.get(), "added");
    ASSERT_EQ(quorvel_element_append_child(root, quorvel_element_as_node(added)), QUORVEL_OK);
    IndexPtr appended(element_index_build_lazy(doc.get()));
    ASSERT_NE(appended, nullptr);
    EXPECT_EQ(order(appended.get()), reference_order(doc.get()));
    QuorvelNode *first = quorvel_node_first_child(quorvel_element_as_node(root));
    while (first && quorvel_node_get_type(first) != QUORVEL_NODE_ELEMENT) first = quorvel_node_next_sibling(first);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(quorvel_node_unlink(first), QUORVEL_OK);
    IndexPtr unlinked(element_index_build_lazy(doc.get()));
    ASSERT_NE(unlinked, nullptr);
    EXPECT_EQ(order(unlinked.get()), reference_order(doc.get()));
  }
}

// An index given back leaves a block larger than the next document needs:
// documents after a larger one, and after a smaller one, match the index
// built whole.
TEST(ElementIndexLazy, DocumentsAfterLargerAndSmallerOnesMatchTheWholeIndex) {
  for (int count : {5000, 40, 3000, 1, 9000, 1024}) {
    SCOPED_TRACE(count);
    DocPtr doc = parse(generated_document(count));
    ASSERT_NE(doc, nullptr);
    expect_same_as_whole(doc.get());
    IndexPtr lazy(element_index_build_lazy(doc.get()));
    ASSERT_NE(lazy, nullptr);
    EXPECT_EQ(order(lazy.get()), reference_order(doc.get()));
  }
}

TEST(ElementIndexLazy, AFailedAllocationFailsTheLookupNeverPartOfIt) {
  DocPtr doc = parse(generated_document(1500));
  ASSERT_NE(doc, nullptr);
  IndexPtr whole(quorvel_element_index_build(doc.get()));
  ASSERT_NE(whole, nullptr);
  const std::string names = listing(quorvel_element_index_lookup(whole.get(), "item"));
  ElementIndexAttrBucket *ids = quorvel_element_index_lookup_attr(whole.get(), "p:id");
  const std::string id_values = values(ids);
  long failures = run_with_alloc_failures([&](long) {
    IndexPtr lazy(element_index_build_lazy(doc.get()));
    if (!lazy) return;
    ElementIndexBucket *bucket = nullptr;
    if (element_index_find_name(lazy.get(), "item", &bucket)) {
      EXPECT_EQ(listing(bucket), names);
    }
    ElementIndexAttrBucket *attribute = nullptr;
    if (element_index_find_attr(lazy.get(), "p:id", &attribute)) {
      EXPECT_EQ(values(attribute), id_values);
    }
  });
  EXPECT_GE(failures, 3);
}

}  // namespace

namespace {

// Attribute values that still hold references when the index is made: a
// decode that fails for want of memory fails the index (whole build) or the
// lookup (made on request), never files the raw value with its references.
TEST(ElementIndexLazy, AFailedDecodeOfAPendingValueIsNoKey) {
  const std::string text =
      "<r><a k='x&amp;y'/><b k='&lt;&#65;&gt;'/><c k='plain'/><d k='x&amp;y'/><e k='&#x10000;&quot;'/></r>";
  DocPtr reference_doc = parse(text);
  ASSERT_NE(reference_doc, nullptr);
  IndexPtr reference(quorvel_element_index_build(reference_doc.get()));
  ASSERT_NE(reference, nullptr);
  const std::string expected = values(quorvel_element_index_lookup_attr(reference.get(), "k"));
  ASSERT_NE(expected.find("x&y="), std::string::npos);
  long failures = run_with_alloc_failures([&](long) {
    DocPtr doc(quorvel_parse_string(text.data(), text.size(), nullptr));
    if (!doc) return;
    IndexPtr whole(quorvel_element_index_build(doc.get()));
    if (whole) {
      EXPECT_EQ(values(quorvel_element_index_lookup_attr(whole.get(), "k")), expected);
    }
  });
  EXPECT_GE(failures, 3);
  failures = run_with_alloc_failures([&](long) {
    DocPtr doc(quorvel_parse_string(text.data(), text.size(), nullptr));
    if (!doc) return;
    IndexPtr lazy(element_index_build_lazy(doc.get()));
    if (!lazy) return;
    ElementIndexAttrBucket *attribute = nullptr;
    if (element_index_find_attr(lazy.get(), "k", &attribute)) {
      EXPECT_EQ(values(attribute), expected);
    }
  });
  EXPECT_GE(failures, 3);
}

}  // namespace
