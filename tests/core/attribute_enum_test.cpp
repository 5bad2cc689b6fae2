// Attribute enumeration: by index, along the chain, into caller arrays and
// into the flat snapshot buffers, also past 255 attributes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attr_fixture.h"

namespace {

using qvtest::AttrDoc;

// Sets a few attributes on a fresh element and checks that the ways of reading them agree: by
// position, along the chain, as pointers copied into caller arrays, and as strings packed into
// flat buffers with offsets. Most snapshot tests go through the Snapshot helper, which asks for
// the size, allocates and then fills, so it has to be built after the attributes are set. Other
// cases pass null elements, text nodes, short buffers and a count that disagrees with the chain.
TEST(AttributeEnum, IndexAndChainAccessorsFollowChainOrder) {
  AttrDoc t;
  QuorvelElement *e = t.element;
  EXPECT_EQ(quorvel_element_first_attribute(e), nullptr);
  quorvel_element_set_attribute(e, "a", "1");
  quorvel_element_set_attribute(e, "b", "");
  quorvel_element_set_attribute(e, "c", "3");
  EXPECT_EQ(quorvel_element_attribute_count(e), 3u);
  EXPECT_EQ(qvtest::chain_names(e), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(quorvel_element_get_first_attribute(e), quorvel_element_first_attribute(e));
  EXPECT_STREQ(quorvel_element_attribute_name_at(e, 1), "b");
  EXPECT_STREQ(quorvel_element_attribute_value_at(e, 1), "");
  EXPECT_STREQ(quorvel_element_attribute_value_at(e, 2), "3");
  EXPECT_EQ(quorvel_element_attribute_name_at(e, 3), nullptr);
  EXPECT_EQ(quorvel_element_attribute_value_at(e, 3), nullptr);
  EXPECT_EQ(quorvel_element_attribute_count(nullptr), 0u);
  EXPECT_EQ(quorvel_attribute_next(nullptr), nullptr);
  EXPECT_STREQ(quorvel_attribute_get_name(nullptr), "");
  EXPECT_STREQ(quorvel_attribute_get_value(e, nullptr), "");
  QuorvelNode *text = quorvel_text_node_create(t.d(), "x");
  // A text node passed as an element has to read like an element without attributes.
  EXPECT_EQ(quorvel_element_first_attribute(reinterpret_cast<QuorvelElement *>(text)), nullptr);
  EXPECT_EQ(quorvel_element_attribute_count(reinterpret_cast<QuorvelElement *>(text)), 0u);
}

TEST(AttributePairs, AskingWithoutArraysGivesTheLengthAndFillsStopAtTheCapacity) {
  AttrDoc t;
  QuorvelElement *e = t.element;
  for (const char *name : {"a", "b", "c", "d", "e"}) quorvel_element_set_attribute(e, name, name);
  // With no array given the capacity of 0 is ignored and the total comes back. The call further
  // down that passes names with capacity 0 gets 0 instead, because there the result is the number
  // of entries filled.
  EXPECT_EQ(quorvel_element_attribute_pairs(e, nullptr, nullptr, nullptr, 0), 5u);

  // One slot more than the capacity of 2 passed below, so a write past the capacity would replace
  // the third "untouched".
  const char *names[3] = {"untouched", "untouched", "untouched"};
  const char *values[3] = {};
  QuorvelAttribute *records[3] = {};
  EXPECT_EQ(quorvel_element_attribute_pairs(e, names, values, records, 2), 2u);
  EXPECT_STREQ(names[0], "a");
  EXPECT_STREQ(values[1], "b");
  EXPECT_EQ(records[1], quorvel_attribute_next(quorvel_element_first_attribute(e)));
  EXPECT_STREQ(names[2], "untouched");

  EXPECT_EQ(quorvel_element_attribute_pairs(e, names, nullptr, nullptr, 0), 0u);
  EXPECT_EQ(quorvel_element_attribute_pairs(nullptr, names, values, records, 3), 0u);
  std::vector<const char *> all(5);
  // The vector holds only five entries although 100 is passed. That works because filling ends
  // with the chain, so the count is enough room whatever the capacity says.
  EXPECT_EQ(quorvel_element_attribute_pairs(e, nullptr, all.data(), nullptr, 100), 5u);
  EXPECT_STREQ(all[4], "e");
}

// The four groups of a snapshot, sized as a caller sizes them: buffers from
// the query, offsets from the attribute count.
struct Snapshot {
  explicit Snapshot(QuorvelElement *e, bool with_namespaces = true) : element(e), namespaces(with_namespaces) {
    // The result is the size in bytes of the largest group, terminators included, so one number is
    // enough to size all four buffers.
    needed = quorvel_element_attributes_snapshot(e, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr,
                                                 nullptr, 0, nullptr);
    size_t count = quorvel_element_attribute_count(e);
    // At least one byte is allocated, so data() gives a real pointer even when there is nothing to
    // store. The filler is not zero, so a string written without its terminator would show up as
    // wrong text.
    for (auto &group : buffers) group.assign(static_cast<size_t>(needed > 0 ? needed : 1), '\x7f');
    // One start offset for each attribute plus a final entry for the end of the group. The filler
    // -2 differs from -1, which means that the attribute has no such string.
    for (auto &group : offsets) group.assign(count + 1, -2);
  }
  // Only the capacity of the names varies, so a test can make that one group too small while the
  // others keep their full size.
  int64_t fill(size_t names_capacity) {
    size_t capacity = buffers[0].size();
    // Null buffers leave the prefix and URI groups out of the snapshot.
    char *p = namespaces ? buffers[2].data() : nullptr;
    char *u = namespaces ? buffers[3].data() : nullptr;
    return quorvel_element_attributes_snapshot(element, buffers[0].data(), names_capacity, offsets[0].data(),
                                               buffers[1].data(), capacity, offsets[1].data(), p, capacity,
                                               offsets[2].data(), u, capacity, offsets[3].data());
  }
  // The string of group g for attribute i; "<none>" for offset -1.
  std::string at(int g, size_t i) const {
    int64_t offset = offsets[g][i];
    return offset < 0 ? "<none>" : std::string(buffers[g].data() + offset);
  }
  QuorvelElement *element;
  bool namespaces;
  int64_t needed = 0;
  std::vector<char> buffers[4];
  std::vector<int64_t> offsets[4];
};

TEST(AttributeSnapshot, QueryThenFillWritesWhatWasReported) {
  AttrDoc t;
  QuorvelElement *e = t.element;
  t.declare(t.root, "p", "urn:p");
  quorvel_element_set_attribute(e, "id", "x1");
  quorvel_element_set_attribute(e, "p:a", "a long value here");
  // A prefix bound nowhere is refused.
  EXPECT_EQ(quorvel_element_set_attribute(e, "q:b", "unbound"), QUORVEL_ERROR_INVALID);
  quorvel_element_set_attribute(e, "xml:lang", "en");

  Snapshot s(e);
  // The URIs are the largest group: 6 + 37.
  EXPECT_EQ(s.needed, 43);
  ASSERT_EQ(s.fill(s.buffers[0].size()), 0);
  const char *names[] = {"id", "p:a", "xml:lang"};
  const char *values[] = {"x1", "a long value here", "en"};
  const char *prefixes[] = {"<none>", "p", "xml"};
  const char *uris[] = {"<none>", "urn:p", "http://www.w3.org/XML/1998/namespace"};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(s.at(0, i), names[i]);
    EXPECT_EQ(s.at(1, i), values[i]);
    EXPECT_EQ(s.at(2, i), prefixes[i]);
    EXPECT_EQ(s.at(3, i), uris[i]);
  }
  // The last offset is the total of the group: "id", "p:a" and "xml:lang" take 3, 4 and 9 bytes
  // with their terminators.
  EXPECT_EQ(s.offsets[0][3], 3 + 4 + 9);
  // The values take 3 + 18 + 3 bytes.
  EXPECT_EQ(s.offsets[1][3], 24);
  // "id" has no prefix and adds no bytes, so only "p" and "xml" count.
  EXPECT_EQ(s.offsets[2][3], 2 + 4);
  EXPECT_EQ(s.offsets[3][3], 6 + 37);
}

TEST(AttributeSnapshot, RefusesTooSmallBuffersAndMissingOffsets) {
  AttrDoc t;
  quorvel_element_set_attribute(t.element, "name", "value");
  Snapshot s(t.element, false);
  EXPECT_EQ(s.fill(4), -1);  // "name" needs 5 bytes
  char buffer[16];
  int64_t offsets[2];
  // A names buffer without an offsets array is refused, although 16 bytes are plenty for "name".
  EXPECT_EQ(quorvel_element_attributes_snapshot(t.element, buffer, 16, nullptr, buffer, 16, offsets, nullptr, 0,
                                                nullptr, nullptr, 0, nullptr),
            -1);
  char prefixes[16];
  // Names and values fit here. What is refused is a prefix buffer without offsets, even though the
  // attribute has no prefix to store.
  EXPECT_EQ(quorvel_element_attributes_snapshot(t.element, buffer, 16, offsets, buffer + 8, 8, offsets, prefixes, 16,
                                                nullptr, nullptr, 0, nullptr),
            -1);
  // A null element counts as one without attributes, so the answer is 0 and not -1.
  EXPECT_EQ(quorvel_element_attributes_snapshot(nullptr, buffer, 16, offsets, buffer, 16, offsets, nullptr, 0,
                                                nullptr, nullptr, 0, nullptr),
            0);
}

TEST(AttributeSnapshot, AnElementWithoutAttributesFillsTheEndOffsets) {
  AttrDoc t;
  EXPECT_EQ(quorvel_element_attributes_snapshot(t.element, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, 0,
                                                nullptr, nullptr, 0, nullptr),
            0);
  char names[1], values[1], prefixes[1];
  // The three entries serve as three offset arrays of length one, which is count + 1 for a count
  // of 0. Starting from -2 shows that the 0 was really written.
  int64_t offsets[3] = {-2, -2, -2};
  EXPECT_EQ(quorvel_element_attributes_snapshot(t.element, names, 1, &offsets[0], values, 1, &offsets[1], prefixes, 1,
                                                &offsets[2], nullptr, 0, nullptr),
            0);
  EXPECT_EQ(offsets[0], 0);
  EXPECT_EQ(offsets[1], 0);
  EXPECT_EQ(offsets[2], 0);
}

TEST(AttributeSnapshot, CountsAndFillsPastTwoHundredAndFiftyFiveAttributes) {
  AttrDoc t;
  const size_t n = 1000;
  for (size_t i = 0; i < n; ++i)
    ASSERT_EQ(quorvel_element_set_attribute(t.element, qvtest::numbered("a", static_cast<long>(i)).c_str(), qvtest::numbered("", static_cast<long>(i)).c_str()),
              QUORVEL_OK);
  EXPECT_EQ(quorvel_element_attribute_count(t.element), n);
  EXPECT_EQ(quorvel_element_attribute_pairs(t.element, nullptr, nullptr, nullptr, 0), n);
  Snapshot s(t.element);
  ASSERT_EQ(s.fill(s.buffers[0].size()), 0);
  EXPECT_EQ(s.at(0, 999), "a999");
  EXPECT_EQ(s.at(1, 300), "300");
  EXPECT_EQ(s.offsets[2][999], -1);
  // Names are the largest group here, since "a7" is one byte longer than its value "7". They take
  // 10 * 3 + 90 * 4 + 900 * 5 = 4890 bytes.
  EXPECT_EQ(s.offsets[0][n], s.needed);
  EXPECT_STREQ(quorvel_element_attribute_name_at(t.element, 256), "a256");
}

TEST(AttributeSnapshot, NeverWritesMoreOffsetsThanTheCountAllows) {
  // A chain longer than the count (a builder that did not count) must not
  // make the snapshot write past offsets sized from the count.
  AttrDoc t;
  for (const char *name : {"a", "b", "c"}) quorvel_element_set_attribute(t.element, name, "v");
  // The chain still has three records, but the helper now sizes its offsets for two attributes
  // plus the end.
  t.element->attribute_count = 2;
  Snapshot s(t.element, false);
  for (auto &group : s.offsets) group.push_back(-7);  // guard entry after count + 1
  ASSERT_EQ(s.fill(s.buffers[0].size()), 0);
  // Only "a" and "b" are written, at two bytes each, so the end offset 4 lands in entry 2 and the
  // guard behind it keeps its -7.
  EXPECT_EQ(s.offsets[0][2], 4);
  EXPECT_EQ(s.offsets[0][3], -7);
  EXPECT_EQ(s.offsets[1][3], -7);
  // The count matches the chain again before the document is torn down.
  t.element->attribute_count = 3;
}

}  // namespace
