// The public result accessors for every result kind, with NULL, markers
// and indexes out of range answered by the fixed failure values.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/records/document.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/conversions.h"
#include "xpath/values/pseudo_node.h"
#include "xpath_fixture.h"

namespace {

using xptest::node_of;
using xptest::node_set;
using xptest::ResultPtr;

// Takes over a string the library allocated: the text is copied before it is freed, so callers can
// compare a result without keeping track of it. A NULL becomes "<null>", so a test that expects ""
// fails if the accessor returned NULL instead of an empty string.
std::string str(char *s) {
  std::string out = s ? s : "<null>";
  quorvel_free_string(s);
  return out;
}

// An address that points at no node. It may only be compared or stored in a set; reading through
// it would crash, so the accessors have to recognise it by its value.
QuorvelNode *marker() { return reinterpret_cast<QuorvelNode *>(5); }

// `number` also carries the boolean, where anything but 0 is true. A null `text` leaves the string
// field null, which ScalarKinds uses as a case separate from "".
ResultPtr scalar(int32_t kind, double number = 0, const char *text = nullptr) {
  QuorvelXPathResult *r = xpath_result_new(kind);
  if (kind == QUORVEL_XPATH_NUMBER) r->value.number = number;
  if (kind == QUORVEL_XPATH_BOOLEAN) r->value.boolean = number != 0;
  if (kind == QUORVEL_XPATH_STRING) r->value.string = text ? qv::rt_strdup(text) : nullptr;
  return ResultPtr(r);
}

TEST(ResultAccessors, NullAndOtherKindsGiveTheFailureValues) {
  ResultPtr number = scalar(QUORVEL_XPATH_NUMBER, 2);
  // A missing result and a result that is no node set have to answer the item accessors alike, so
  // both go through the same checks.
  const QuorvelXPathResult *inputs[] = {nullptr, number.get()};
  for (const QuorvelXPathResult *r : inputs) {
    EXPECT_EQ(quorvel_xpath_result_count(r), 0u);
    EXPECT_EQ(quorvel_xpath_result_get(r, 0), nullptr);
    EXPECT_EQ(quorvel_xpath_result_get_node(r, 0), nullptr);
    EXPECT_EQ(quorvel_xpath_result_node_kind(r, 0), QUORVEL_XPATH_ITEM_OTHER);
    EXPECT_EQ(quorvel_xpath_result_node_name(r, 0), nullptr);
    EXPECT_EQ(quorvel_xpath_result_node_value(r, 0), nullptr);
    QuorvelElement *out[2];
    EXPECT_EQ(quorvel_xpath_result_get_nodes(r, out, 2), 0u);
    // With both buffers null this call asks only for the number of items, and even the largest
    // capacity must not turn that into anything but 0.
    EXPECT_EQ(quorvel_xpath_result_get_nodes_ex(r, nullptr, nullptr, static_cast<size_t>(-1)), 0u);
  }
  // Without a result, the whole-value accessors still give usable answers: the string kind, an
  // allocated empty string, NaN and false.
  EXPECT_EQ(quorvel_xpath_result_type(nullptr), QUORVEL_XPATH_STRING);
  EXPECT_EQ(str(quorvel_xpath_result_string(nullptr)), "");
  EXPECT_TRUE(std::isnan(quorvel_xpath_result_number(nullptr)));
  EXPECT_EQ(quorvel_xpath_result_boolean(nullptr), 0);
  // A record in the pool reads as no result of a known kind.
  QuorvelXPathResult *pooled = xpath_result_new(QUORVEL_XPATH_NUMBER);
  // Released by hand and held in a plain pointer, because a ResultPtr would release the record a
  // second time at the end of the scope.
  xpath_result_free(pooled);
  EXPECT_EQ(quorvel_xpath_result_type(pooled), QUORVEL_XPATH_STRING);
}

TEST(ResultAccessors, ScalarKinds) {
  // The expected kinds are plain numbers (1 boolean, 2 number, 3 string), so renumbering the
  // public constants fails here.
  struct Case {
    ResultPtr r;
    int type;
    int boolean;
    double number;  // NaN: not a number
    const char *string;
  };
  // The boolean of a string depends on its length alone, so "42 " is true although its number is
  // NaN. White space is accepted before a number but not after it: " 42" reads as 42. A null
  // string field behaves as "".
  Case cases[] = {
      {scalar(QUORVEL_XPATH_BOOLEAN, 1), 1, 1, 1, "true"},
      {scalar(QUORVEL_XPATH_BOOLEAN, 0), 1, 0, 0, "false"},
      {scalar(QUORVEL_XPATH_NUMBER, 0.5), 2, 1, 0.5, "0.5"},
      {scalar(QUORVEL_XPATH_NUMBER, NAN), 2, 0, NAN, "NaN"},
      {scalar(QUORVEL_XPATH_STRING, 0, " 42"), 3, 1, 42, " 42"},
      {scalar(QUORVEL_XPATH_STRING, 0, "42 "), 3, 1, NAN, "42 "},
      {scalar(QUORVEL_XPATH_STRING, 0, ""), 3, 0, NAN, ""},
      {scalar(QUORVEL_XPATH_STRING, 0, nullptr), 3, 0, NAN, ""},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.string);
    EXPECT_EQ(quorvel_xpath_result_type(c.r.get()), c.type);
    EXPECT_EQ(quorvel_xpath_result_boolean(c.r.get()), c.boolean);
    double n = quorvel_xpath_result_number(c.r.get());
    // NaN is unequal to itself, so EXPECT_EQ could not check it.
    if (std::isnan(c.number)) {
      EXPECT_TRUE(std::isnan(n));
    } else {
      EXPECT_EQ(n, c.number);
    }
    EXPECT_EQ(str(quorvel_xpath_result_string(c.r.get())), c.string);
  }
}

// One value is written in different ways depending on the flags: 1e20 is "1e+20" untyped, "1.0E20"
// as xs:double, and "1E20" when it is typed but has no type name.
TEST(ResultAccessors, NumberStringsHonourIntegerAndTypedFlags) {
  ResultPtr integer = scalar(QUORVEL_XPATH_NUMBER, 5);
  integer->integer_flag = 1;
  integer->exact_integer = 5;
  EXPECT_EQ(str(quorvel_xpath_result_string(integer.get())), "5");
  ResultPtr big = scalar(QUORVEL_XPATH_NUMBER, 1e20);
  EXPECT_EQ(str(quorvel_xpath_result_string(big.get())), "1e+20");
  big->typed_flag = 1;
  big->type_name = "xs:double";
  // An xs:double is written as XPath 3.1 casts it to a string.
  EXPECT_EQ(str(quorvel_xpath_result_string(big.get())), "1.0E20");
  big->type_name = nullptr;
  EXPECT_EQ(str(quorvel_xpath_result_string(big.get())), "1E20");
  // Widening the float 0.1 to double gives 0.10000000149011612. As xs:float the shortest digits
  // that identify the float are enough, hence "0.1"; relabelled xs:double, the same stored value
  // shows its full digits.
  ResultPtr single = scalar(QUORVEL_XPATH_NUMBER, static_cast<float>(0.1));
  single->typed_flag = 1;
  single->type_name = "xs:float";
  EXPECT_EQ(str(quorvel_xpath_result_string(single.get())), "0.1");
  single->type_name = "xs:double";
  EXPECT_EQ(str(quorvel_xpath_result_string(single.get())), "0.10000000149011612");
}

TEST(ResultAccessors, ItemsOfANodeSet) {
  xptest::DocPtr doc = xptest::parse("<r xmlns:p='urn:p'><a>one</a><!--note--><?go now?><b>two</b><c/>tail</r>");
  QuorvelElement *r = quorvel_document_root(doc.get());
  QuorvelElement *a = xptest::element_named(doc.get(), "a");
  QuorvelElement *b = xptest::element_named(doc.get(), "b");
  QuorvelElement *c = xptest::element_named(doc.get(), "c");
  QuorvelNode *comment = quorvel_node_next_sibling(node_of(a));
  QuorvelNode *pi = quorvel_node_next_sibling(comment);
  QuorvelNode *tail = quorvel_node_next_sibling(node_of(c));
  QuorvelNode *one = quorvel_node_first_child(node_of(a));
  QuorvelNode *attribute = xpath_attribute_node_new("p:id", "x7", "urn:p", a);
  QuorvelNode *ns = xpath_namespace_node_new("p", "urn:p", r);
  QuorvelNode *default_ns = xpath_namespace_node_new(nullptr, "urn:d", r);
  // The length 5 covers the \x03 byte, the letter and "1.5". The item's value is expected without
  // the first two bytes.
  QuorvelNode *carrier = as_segment_node("\x03" "O1.5", 5);
  QuorvelNode *document_node = quorvel_document_get_node(doc.get());

  ResultPtr set = node_set({node_of(a), node_of(b), marker(), attribute, ns, default_ns, carrier, comment, pi, tail,
                            one, document_node, node_of(c)});
  // The attribute, namespace and carrier nodes were built for this test and belong to no document,
  // so the set is made their owner. The other nodes stay with `doc`.
  set->value.nodes->owns_attributes = set->value.nodes->owns_namespaces = set->value.nodes->owns_carriers = 1;
  const QuorvelXPathResult *res = set.get();
  EXPECT_EQ(quorvel_xpath_result_type(res), QUORVEL_XPATH_NODESET);
  EXPECT_EQ(quorvel_xpath_result_count(res), 13u);

  // Kinds are 0 element, 1 attribute, 2 text and 3 anything else. Index 13 is one past the end and
  // must answer exactly like the marker at index 2. Elements report a name but no value.
  struct Row {
    size_t index;
    QuorvelNode *node;
    int kind;
    const char *name;   // NULL: none
    const char *value;  // NULL: none
  } rows[] = {
      {0, node_of(a), 0, "a", nullptr},  {1, node_of(b), 0, "b", nullptr},   {2, nullptr, 3, nullptr, nullptr},
      {3, attribute, 1, "p:id", "x7"},   {4, ns, 3, "p", "urn:p"},            {5, default_ns, 3, nullptr, "urn:d"},
      {6, carrier, 2, nullptr, "1.5"},   {7, comment, 3, nullptr, "note"},    {8, pi, 3, nullptr, "now"},
      {9, tail, 2, nullptr, "tail"},     {10, one, 2, nullptr, "one"},       {11, document_node, 3, nullptr, nullptr},
      {12, node_of(c), 0, "c", nullptr}, {13, nullptr, 3, nullptr, nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.index);
    EXPECT_EQ(quorvel_xpath_result_get_node(res, row.index), row.node);
    EXPECT_EQ(quorvel_xpath_result_get(res, row.index),
              row.kind == 0 ? quorvel_node_as_element(row.node) : nullptr);
    EXPECT_EQ(quorvel_xpath_result_node_kind(res, row.index), row.kind);
    const char *name = quorvel_xpath_result_node_name(res, row.index);
    EXPECT_EQ(std::string(name ? name : "<none>"), std::string(row.name ? row.name : "<none>"));
    const char *value = quorvel_xpath_result_node_value(res, row.index);
    EXPECT_EQ(std::string(value ? value : "<none>"), std::string(row.value ? row.value : "<none>"));
  }

  // Lists: elements only, or every item but the marker with its kind.
  QuorvelElement *elements[8];
  // The three elements are a, b and c, the last taken from index 12 of the set. A smaller capacity
  // cuts the list short, and a null buffer gives 0 here, whereas the _ex form then counts.
  EXPECT_EQ(quorvel_xpath_result_get_nodes(res, elements, 8), 3u);
  EXPECT_EQ(elements[2], c);
  EXPECT_EQ(quorvel_xpath_result_get_nodes(res, elements, 2), 2u);
  EXPECT_EQ(quorvel_xpath_result_get_nodes(res, nullptr, 8), 0u);
  // Thirteen items less the marker make 12. Leaving it out moves later items down by one, so the
  // attribute at index 3 of the set comes out at position 2.
  size_t n = quorvel_xpath_result_get_nodes_ex(res, nullptr, nullptr, static_cast<size_t>(-1));
  EXPECT_EQ(n, 12u);
  std::vector<QuorvelNode *> items(n);
  std::vector<int> kinds(n);
  EXPECT_EQ(quorvel_xpath_result_get_nodes_ex(res, items.data(), kinds.data(), n), n);
  EXPECT_EQ(kinds, (std::vector<int>{0, 0, 1, 3, 3, 2, 3, 3, 2, 2, 3, 0}));
  EXPECT_EQ(items[2], attribute);
  std::vector<int> only_kinds(4);
  // Either output array may be null on its own, and the capacity still limits the count.
  EXPECT_EQ(quorvel_xpath_result_get_nodes_ex(res, nullptr, only_kinds.data(), 4), 4u);
  EXPECT_EQ(only_kinds, (std::vector<int>{0, 0, 1, 3}));
  EXPECT_EQ(quorvel_xpath_result_get_nodes_ex(res, items.data(), nullptr, 0), 0u);

  // The first item decides the string and number of a set.
  EXPECT_EQ(str(quorvel_xpath_result_string(res)), "one");
  // A document node's string joins the text below it, "one", "two" and "tail"; the comment and the
  // processing instruction add nothing.
  EXPECT_EQ(str(quorvel_xpath_result_string(node_set({document_node}).get())), "onetwotail");
  // A marker in first place is not skipped in favour of the element after it: the string is empty
  // and the number NaN.
  EXPECT_EQ(str(quorvel_xpath_result_string(node_set({marker(), node_of(a)}).get())), "");
  EXPECT_TRUE(std::isnan(quorvel_xpath_result_number(node_set({marker(), node_of(a)}).get())));
  EXPECT_EQ(str(quorvel_xpath_result_string(node_set({}).get())), "");
  EXPECT_TRUE(std::isnan(quorvel_xpath_result_number(node_set({}).get())));
  // A reference carrier has no text of its own to show here; its string is that of the node it
  // refers to, b.
  QuorvelNode *reference = xpath_carrier_node_ref_new(node_of(b));
  EXPECT_EQ(str(quorvel_xpath_result_string(node_set({reference}, true).get())), "two");
}

// Atomic items travel as text nodes with a prefix: they have a node and a text kind but no
// element, and their value drops the prefix. The number of the sequence is that of its first item.
TEST(ResultAccessors, TwoCarriersOfASequence) {
  ResultPtr r = node_set({as_segment_node("\x03N1", 3), as_segment_node("\x03N2", 3)}, true);
  EXPECT_EQ(quorvel_xpath_result_type(r.get()), QUORVEL_XPATH_NODESET);
  EXPECT_EQ(quorvel_xpath_result_count(r.get()), 2u);
  EXPECT_EQ(quorvel_xpath_result_get(r.get(), 0), nullptr);
  EXPECT_NE(quorvel_xpath_result_get_node(r.get(), 0), nullptr);
  EXPECT_EQ(quorvel_xpath_result_node_kind(r.get(), 0), QUORVEL_XPATH_ITEM_TEXT);
  EXPECT_STREQ(quorvel_xpath_result_node_value(r.get(), 0), "1");
  EXPECT_EQ(quorvel_xpath_result_number(r.get()), 1);
  EXPECT_EQ(quorvel_xpath_result_boolean(r.get()), 1);
}

TEST(ResultAccessors, EffectiveBooleanValueOfOneItem) {
  // Literals are split after \x03 where the next letter is B, D or E, since those are hex digits
  // and would be read as part of the escape. The empty text is false in a sequence but true in a
  // plain node set, where the node's existence counts. With \x0F in front, "Bf" is no longer read
  // as false and the item is true.
  struct Case {
    const char *text;
    bool sequence;
    int expected;
  } cases[] = {
      {"\x03" "Bf", true, 0},     {"\x03" "Bfalse", true, 0}, {"\x03" "Btrue", true, 1}, {"\x03O0", true, 0},
      {"\x03ONaN", true, 0},      {"\x03N-0", true, 0},      {"\x03" "D0.5", true, 1}, {"", true, 0},
      {"", false, 1},             {"x", true, 1},            {"\x03" "E", true, 0},    {"\x03" "E2024-01-01", true, 1},
      {"\x03MAP", true, 1},       {"\x03tnoon", true, 1},    {"\x0F\x03" "Bf", true, 1},
  };
  for (const Case &c : cases) {
    ResultPtr r = node_set({xpath_carrier_plain_new("")}, true);
    // The text is swapped in after construction so that the carrier holds exactly the bytes of the
    // case. The old text is freed first, and the copy comes from the same allocator family.
    qv::rt_free(as_carrier(r->value.nodes->items[0])->text);
    as_carrier(r->value.nodes->items[0])->text = qv::rt_strdup(c.text);
    r->value.nodes->sequence = c.sequence;
    EXPECT_EQ(quorvel_xpath_result_boolean(r.get()), c.expected) << c.text << " sequence " << c.sequence;
    // The internal conversion must agree with the public accessor on every row.
    EXPECT_EQ(xpath_to_boolean(r.get()), c.expected) << c.text;
  }
  xptest::DocPtr doc = xptest::parse("<r/>");
  // An element without content is still true, because a node set is judged by whether it holds a
  // node.
  EXPECT_EQ(quorvel_xpath_result_boolean(node_set({node_of(quorvel_document_root(doc.get()))}).get()), 1);
  EXPECT_EQ(quorvel_xpath_result_boolean(node_set({}).get()), 0);
}

}  // namespace

#include "xpath/values/member_markup.h"

namespace {

// An element is written with its attributes and children, in double quotes whatever the source
// used, and stops before the text that follows it. Text and attribute nodes give their bare value.
TEST(MemberMarkup, ElementsSerializedOtherNodesByValue) {
  xptest::DocPtr doc = xptest::parse("<r><a k='v'>x<b/></a>tail</r>");
  QuorvelElement *a = xptest::element_named(doc.get(), "a");
  EXPECT_EQ(str(ctor_member_markup(node_of(a))), "<a k=\"v\">x<b/></a>");
  EXPECT_EQ(str(ctor_member_markup(quorvel_node_next_sibling(node_of(a)))), "tail");
  QuorvelNode *attribute = xpath_attribute_node_new("k", "v", nullptr, a);
  EXPECT_EQ(str(ctor_member_markup(attribute)), "v");
  // No set owns this attribute, so it is disposed of here, after its last use.
  xpath_nodeset_dispose_node(attribute);
  EXPECT_EQ(str(ctor_member_markup(nullptr)), "");
}

}  // namespace
