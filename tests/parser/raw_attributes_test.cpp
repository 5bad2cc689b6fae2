// The raw attributes of parsed elements: every attribute as the source gave
// it, namespace declarations included, whether the parser kept them as a list
// of their own or lets the attribute records answer; and they stay as parsed
// whatever later happens to the element's attributes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>

#include "quorvel.h"
#include "support/alloc_failure.h"
#include "support/tree_builder.h"

namespace {

using qvtest::DocPtr;

// "name=value;" for each raw attribute, read both ways the call offers.
std::string raw_of(QuorvelElement *e) {
  size_t n = quorvel_element_attributes_raw(e, nullptr, nullptr, 0);
  const char *names[16] = {};
  const char *values[16] = {};
  size_t written = quorvel_element_attributes_raw(e, names, values, 16);
  std::string out;
  if (written != n) out += "count mismatch;";
  for (size_t i = 0; i < written; ++i) out += std::string(names[i]) + "=" + values[i] + ";";
  // Names alone, and a short capacity.
  const char *only[16] = {};
  if (n && quorvel_element_attributes_raw(e, only, nullptr, 1) != 1) out += "capacity ignored;";
  if (n && std::string(only[0]) != names[0]) out += "names differ;";
  return out;
}

TEST(RawAttributes, AsTheSourceGaveThem) {
  const struct {
    const char *input;
    const char *raw;
  } cases[] = {
      {"<r/>", ""},
      {"<r a='1' b=\"two\"/>", "a=1;b=two;"},
      {"<r a='' b='x'/>", "a=;b=x;"},
      // Normalised, pending and decoded values: the raw text.
      {"<r a='1' b='x\ty' c='3'/>", "a=1;b=x\ty;c=3;"},
      {"<r a='1' b='&amp;' c='3'/>", "a=1;b=&amp;;c=3;"},
      {"<!DOCTYPE r [<!ENTITY e 'v'>]><r a='1' b='&e;'/>", "a=1;b=&e;;"},
      // Declarations among the attributes, in source order.
      {"<r a='1' xmlns='u' b='2' xmlns:p='v'/>", "a=1;xmlns=u;b=2;xmlns:p=v;"},
      {"<p:r xmlns:p='v' p:a='1'/>", "xmlns:p=v;p:a=1;"},
      // A repeated attribute (read leniently): the first one.
      {"<r a='1' a='2' b='3'/>", "a=1;b=3;"},
  };
  for (const auto &c : cases) {
    const bool repeated = std::strstr(c.input, "a='2'") != nullptr;
    DocPtr doc(quorvel_parse_string_flags(c.input, std::strlen(c.input), repeated ? QUORVEL_PARSE_RECOVER : 0, nullptr));
    ASSERT_NE(doc, nullptr) << c.input;
    EXPECT_EQ(raw_of(quorvel_document_root(doc.get())), c.raw) << c.input;
  }
}

// Every change of the attributes, on elements of each kind, leaves the raw
// list as parsed; attribute defaults of the DTD are no raw attributes.
TEST(RawAttributes, UnchangedByAttributeOperations) {
  const std::function<QuorvelStatus(QuorvelElement *)> changes[] = {
      [](QuorvelElement *e) { return quorvel_element_set_attribute(e, "a", "changed"); },
      [](QuorvelElement *e) { return quorvel_element_set_attribute(e, "new", "added"); },
      [](QuorvelElement *e) { return quorvel_element_set_attribute_int(e, "n", 7); },
      [](QuorvelElement *e) { return quorvel_element_remove_attribute(e, "a"); },
      [](QuorvelElement *e) { return quorvel_element_remove_all_attributes(e); },
  };
  const char *inputs[] = {"<r a='1' b='2'/>", "<r a='1' b='x\ny'/>", "<r xmlns='u' a='1'/>"};
  for (const char *input : inputs) {
    for (size_t i = 0; i < std::size(changes); ++i) {
      DocPtr doc(quorvel_parse_string(input, std::strlen(input), nullptr));
      ASSERT_NE(doc, nullptr);
      QuorvelElement *root = quorvel_document_root(doc.get());
      std::string before = raw_of(root);
      EXPECT_EQ(changes[i](root), QUORVEL_OK) << input << " change " << i;
      EXPECT_EQ(raw_of(root), before) << input << " change " << i;
    }
  }
  const char defaults[] = "<!DOCTYPE r [<!ATTLIST r d CDATA 'x'>]><r a='1'/>";
  DocPtr doc(quorvel_parse_string_flags(defaults, sizeof defaults - 1, QUORVEL_PARSE_DTD_DEFAULTS, nullptr));
  ASSERT_NE(doc, nullptr);
  QuorvelElement *root = quorvel_document_root(doc.get());
  EXPECT_STREQ(quorvel_element_attribute(root, "d"), "x");
  EXPECT_EQ(raw_of(root), "a=1;");
}

// A copy is no parsed element: it has no raw attributes.
TEST(RawAttributes, CopiesHaveNone) {
  DocPtr doc(quorvel_parse_string("<r><e a='1'/></r>", 17, nullptr));
  ASSERT_NE(doc, nullptr);
  QuorvelElement *e = quorvel_node_as_element(quorvel_node_first_child(
      reinterpret_cast<QuorvelNode *>(quorvel_document_root(doc.get()))));
  ASSERT_EQ(raw_of(e), "a=1;");
  QuorvelElement *copy = quorvel_element_copy(e, doc.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(quorvel_element_attributes_raw(copy, nullptr, nullptr, 0), 0u);
}

// When the list cannot be made before a change, the change is refused and
// the element keeps both its attributes and its raw list.
TEST(RawAttributes, ChangeRefusedWhenTheListCannotBeMade) {
  qvtest::run_with_alloc_failures([](long) {
    DocPtr doc(quorvel_parse_string("<r a='1' b='2'/>", 16, nullptr));
    if (!doc) return;
    QuorvelElement *root = quorvel_document_root(doc.get());
    QuorvelStatus status = quorvel_element_remove_attribute(root, "a");
    if (status == QUORVEL_OK) {
      EXPECT_EQ(quorvel_element_attribute(root, "a"), nullptr);
    } else {
      EXPECT_EQ(status, QUORVEL_ERROR_MEMORY);
      EXPECT_TRUE(qvtest::alloc_failure_fired());
      EXPECT_STREQ(quorvel_element_attribute(root, "a"), "1");
    }
    EXPECT_EQ(raw_of(root), "a=1;b=2;");
  });
}

}  // namespace
