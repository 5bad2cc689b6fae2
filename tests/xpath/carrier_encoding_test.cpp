// The item-carrier byte contract: one table of encodings that every writer
// produces and every reader reads back alike.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "xpath/values/atomic_equal.h"
#include "xpath/values/carrier_fields.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/conversions.h"
#include "xpath/values/pseudo_node.h"
#include "xpath_fixture.h"

namespace {

using xptest::ResultPtr;
using xptest::take;

using namespace std::string_literals;

// The views carry their own lengths. The count comes from keys alone, so values needs at least as
// many entries.
std::string map_of(std::vector<std::string_view> keys, std::vector<std::string_view> values) {
  return take(xpath_carrier_map_encode(keys.data(), values.data(), keys.size()));
}
// No keys are passed: the encoder numbers the members from 1, so {"x", "y"} is stored under the
// keys 1 and 2.
std::string array_of(std::vector<std::string_view> members) {
  return take(xpath_carrier_array_encode(members.data(), members.size()));
}
std::string sequence_of(std::vector<std::string_view> items) {
  return take(xpath_carrier_sequence_encode(items.data(), items.size()));
}
// The table below expects 0x0F in front of a text that starts with 0x03 or 0x0F, which keeps it
// from being taken for a marked item, and expects "abc" and the empty text unchanged.
std::string plain(std::string_view text) { return take(xpath_carrier_plain_text(text)); }

struct Encoding {
  // Also a lookup key: shown_publicly() matches it exactly and ResultTypeReportsFunctionItemsOnly
  // searches it for "function", so renaming a row can change what is expected of it.
  const char *item;       // what the row stands for
  std::string text;       // the carrier text (from a writer where there is one)
  std::string expected;   // the exact bytes
  // Typed items lose their mark here, so 0x03 N42 gives "42", but functions, maps, arrays and
  // sequences keep the whole carrier text.
  std::string value;      // the value every reader gives
};

// Literals are split after an escape wherever the next character is a hex digit, since "\x03B"
// would be read as one escape. The letter E serves two rows: alone it is the empty sequence,
// followed by text it is a date. In the nested map the inner separators 0x02 and 0x01 become 0x0E
// 2 and 0x0E 1, so the inner entry ends in 0x0E 1 1: the escaped separator, then the value 1.
std::vector<Encoding> encodings() {
  const std::string fn_inline = "\x03" "FN\x02x\x01y\x02" "00000000000000ab";
  return {
      {"untyped text", plain("abc"), "abc", "abc"},
      {"empty untyped text", plain(""), "", ""},
      {"text that looks like a boolean", plain("\x03" "Btrue"), "\x0F\x03" "Btrue", "\x03" "Btrue"},
      {"text that looks like a reference", plain("\x03P0000000000001000"), "\x0F\x03P0000000000001000",
       "\x03P0000000000001000"},
      {"text starting with the plain mark", plain("\x0F" "x"), "\x0F\x0F" "x", "\x0F" "x"},
      {"boolean true", std::string(kCarrierTrue), "\x03" "Btrue", "true"},
      {"boolean false", std::string(kCarrierFalse), "\x03" "Bfalse", "false"},
      {"boolean true, short form", "\x03" "Bt", "\x03" "Bt", "true"},
      {"boolean false, short form", "\x03" "Bf", "\x03" "Bf", "false"},
      {"number", "\x03N42", "\x03N42", "42"},
      {"decimal", "\x03" "D1.50", "\x03" "D1.50", "1.50"},
      {"float", "\x03" "F2.5", "\x03" "F2.5", "2.5"},
      {"double", "\x03O1.5", "\x03O1.5", "1.5"},
      {"empty sequence", std::string(kCarrierEmptySequence), "\x03" "E", ""},
      {"date", "\x03" "E2024-02-29", "\x03" "E2024-02-29", "2024-02-29"},
      {"time", "\x03t10:00:00Z", "\x03t10:00:00Z", "10:00:00Z"},
      {"duration", "\x03" "dP1DT2H", "\x03" "dP1DT2H", "P1DT2H"},
      {"untyped atomic", "\x03UX", "\x03UX", "X"},
      {"attribute item", "\x03" "Aid\x01x7", "\x03" "Aid\x01x7", "x7"},
      {"attribute item without value", "\x03" "Aid", "\x03" "Aid", ""},
      {"named function", "\x03" "FRconcat#3", "\x03" "FRconcat#3", "\x03" "FRconcat#3"},
      {"inline function", fn_inline, fn_inline, fn_inline},
      {"empty map", map_of({}, {}), "\x03MAP", "\x03MAP"},
      {"map", map_of({"a", "b"}, {"1", ""}), "\x03MAP\x02" "a\x01" "1\x02" "b\x01", "\x03MAP\x02" "a\x01" "1\x02" "b\x01"},
      {"array", array_of({"x", "y"}), "\x03MAR\x02" "1\x01x\x02" "2\x01y", "\x03MAR\x02" "1\x01x\x02" "2\x01y"},
      {"sequence", sequence_of({"x", "\x03N1"}), "\x03SEQ\x02x\x02\x03N1", "\x03SEQ\x02x\x02\x03N1"},
      {"nested map", map_of({"k"}, {"\x03MAP\x02" "a\x01" "1"}),
       "\x03MAP\x02k\x01\x03MAP\x0E" "2a\x0E" "11", "\x03MAP\x02k\x01\x03MAP\x0E" "2a\x0E" "11"},
      {"bare mark", "\x03", "\x03", "\x03"},
  };
}

TEST(CarrierEncoding, WritersProduceTheTableBytes) {
  for (const Encoding &e : encodings()) EXPECT_EQ(e.text, e.expected) << e.item;
}

// What the public result calls show where it differs from the internal
// readers' value: function items, maps, arrays and sequences in the
// adaptive output form, never the carrier bytes.
std::string shown_publicly(const Encoding &e) {
  // Matched on the full item name, so "map" does not catch the "empty map" row. In the sequence
  // the untyped x is quoted, while the number item 0x03 N1 shows as a bare 1.
  static const std::pair<std::string_view, const char *> kShown[] = {
      {"named function", "concat#3"},
      {"inline function", "(anonymous-function)"},
      {"empty map", "map{}"},
      {"map", "map{\"a\":\"1\",\"b\":\"\"}"},
      {"array", "[\"x\",\"y\"]"},
      {"sequence", "(\"x\",1)"},
      {"nested map", "map{\"k\":map{\"a\":\"1\"}}"},
  };
  for (const auto &[item, shown] : kShown)
    if (item == e.item) return shown;
  return e.value;
}

// Each row is read straight from its bytes, then through a node made from them, alone and inside a
// one-item result. Internal readers must give e.value and the public result calls
// shown_publicly(e); for the array row these are the carrier bytes and ["x","y"].
TEST(CarrierEncoding, EveryReaderGivesTheTableValue) {
  for (const Encoding &e : encodings()) {
    SCOPED_TRACE(e.item);
    EXPECT_EQ(std::string(carrier_text_value(e.text.c_str())), e.value);
    QuorvelNode *carrier = as_segment_node(e.text.data(), e.text.size());
    ASSERT_NE(carrier, nullptr);
    EXPECT_EQ(take(get_node_text(carrier)), e.value);
    // The raw text keeps its mark, unlike get_node_text(): the "boolean true" row gives 0x03 Btrue
    // here and "true" there.
    EXPECT_EQ(take(op_node_raw_text(carrier)), e.text);
    ResultPtr r = xptest::node_set({carrier}, true);
    EXPECT_EQ(std::string(quorvel_xpath_result_node_value(r.get(), 0)), shown_publicly(e));
    EXPECT_EQ(take(quorvel_xpath_result_string(r.get())), shown_publicly(e));
    EXPECT_EQ(take(xpath_to_string(r.get())), e.value);
    EXPECT_EQ(quorvel_xpath_result_node_kind(r.get(), 0), QUORVEL_XPATH_ITEM_TEXT);
  }
}

TEST(CarrierEncoding, ResultTypeReportsFunctionItemsOnly) {
  for (const Encoding &e : encodings()) {
    QuorvelNode *carrier = as_segment_node(e.text.data(), e.text.size());
    ResultPtr r = xptest::node_set({carrier}, true);
    // Matches the rows "named function" and "inline function"; the rest, maps and arrays included,
    // must report a node set.
    bool function = std::string(e.item).find("function") != std::string::npos;
    EXPECT_EQ(quorvel_xpath_result_type(r.get()), function ? QUORVEL_XPATH_FUNCTION : QUORVEL_XPATH_NODESET) << e.item;
  }
}

TEST(CarrierEncoding, PlainTextsNeverReadAsTypedItems) {
  // A string from a document or a variable that starts with 0x03 stays a
  // string: it is unequal to the typed item it imitates and its effective
  // boolean value is that of a non-empty string.
  std::string imitation = plain("\x03" "Bfalse");
  // imitation is 0x0F 0x03 Bfalse, so it differs from the typed false yet equals another plain
  // text of the same characters.
  EXPECT_EQ(quorvel_atom_seq_eq_n(imitation.c_str(), "\x03" "Bfalse", 0), 0);
  EXPECT_EQ(quorvel_atom_seq_eq_n(imitation.c_str(), plain("\x03" "Bfalse").c_str(), 0), 1);
  EXPECT_EQ(xpath_item_text_boolean(imitation.c_str(), true), 1);
  EXPECT_EQ(xpath_item_text_boolean("\x03" "Bfalse", true), 0);
  EXPECT_EQ(xpath_carrier_node_of(nullptr, imitation.c_str()), nullptr);
}

// Nesting escapes the inner value's separators once and each reader undoes one level. members[0]
// is therefore byte for byte the inner map and can go straight to xpath_carrier_map_entries().
TEST(CarrierEncoding, NestedValuesRoundTrip) {
  // [map{'a':1}]
  std::string inner = map_of({"a"}, {"\x03N1"});
  std::string outer = array_of({inner});
  ASSERT_TRUE(xpath_carrier_is_array(outer.c_str()));
  char **members = nullptr;
  size_t count = 0;
  ASSERT_EQ(xpath_carrier_array_members(outer.c_str(), &members, &count), 1);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(std::string(members[0]), inner);
  char **keys = nullptr, **values = nullptr;
  size_t entries = 0;
  ASSERT_EQ(xpath_carrier_map_entries(members[0], &keys, &values, &entries), 1);
  ASSERT_EQ(entries, 1u);
  EXPECT_STREQ(keys[0], "a");
  EXPECT_STREQ(values[0], "\x03N1");
  free_items(keys, entries);
  free_items(values, entries);
  // Has to come before the next reader call overwrites the pointer, or the first array of members
  // would be lost.
  free_items(members, count);

  // [[1,2],[3]] keeps its two members, each an array of its own.
  std::string a1 = array_of({"\x03N1", "\x03N2"}), a2 = array_of({"\x03N3"});
  std::string nested = array_of({a1, a2});
  ASSERT_EQ(xpath_carrier_array_members(nested.c_str(), &members, &count), 1);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(std::string(members[0]), a1);
  EXPECT_EQ(std::string(members[1]), a2);
  free_items(members, count);
}

TEST(CarrierEncoding, SeparatorBytesAndDeepNestingSurvive) {
  // The key holds both separators, the escape byte and the plain mark; the value holds 0x0E 1,
  // which already looks like an escaped separator. Both sit three levels deep, map in array in
  // sequence, so an escape missed or undone twice at one level would change them or split the
  // entry.
  const std::string key = "k\x01\x02\x0E\x0F" "2";
  const std::string value = "v\x02\x01\x0E" "1\x0E" "E";
  std::string level1 = map_of({key}, {value});
  std::string level2 = array_of({level1, "\x03N7"});
  std::string level3 = sequence_of({level2, plain("\x03" "Bt"), ""});

  char **items = nullptr;
  size_t n = 0;
  ASSERT_EQ(xpath_carrier_sequence_items(level3.c_str(), &items, &n), 1);
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(std::string(items[0]), level2);
  // Reading the items undoes the separator escapes but leaves the 0x0F mark, so this text stays
  // distinct from the short true item 0x03 Bt.
  EXPECT_EQ(std::string(items[1]), "\x0F\x03" "Bt");
  EXPECT_EQ(std::string(items[2]), "");
  char **members = nullptr;
  size_t m = 0;
  ASSERT_EQ(xpath_carrier_array_members(items[0], &members, &m), 1);
  ASSERT_EQ(m, 2u);
  EXPECT_EQ(std::string(members[0]), level1);
  char **keys = nullptr, **values = nullptr;
  size_t e = 0;
  ASSERT_EQ(xpath_carrier_map_entries(members[0], &keys, &values, &e), 1);
  ASSERT_EQ(e, 1u);
  EXPECT_EQ(std::string(keys[0]), key);
  EXPECT_EQ(std::string(values[0]), value);
  free_items(keys, e);
  free_items(values, e);
  free_items(members, m);
  free_items(items, n);
}

// The same members differ in mark and layout: 0x03 SEQ lists bare items, while 0x03 MAR pairs each
// with its position.
TEST(CarrierEncoding, SequencesAndArraysAreTellable) {
  std::string seq = sequence_of({"a", "b"});
  std::string arr = array_of({"a", "b"});
  EXPECT_NE(seq, arr);
  EXPECT_TRUE(xpath_carrier_is_sequence(seq.c_str()));
  EXPECT_FALSE(xpath_carrier_is_array(seq.c_str()));
  EXPECT_FALSE(xpath_carrier_is_map(seq.c_str()));
  EXPECT_TRUE(xpath_carrier_is_array(arr.c_str()));
  EXPECT_FALSE(xpath_carrier_is_sequence(arr.c_str()));
  char **items = nullptr;
  size_t n = 0;
  EXPECT_EQ(xpath_carrier_array_members(seq.c_str(), &items, &n), 0);
  EXPECT_EQ(xpath_carrier_sequence_items(arr.c_str(), &items, &n), 0);
  // A reader given the wrong kind returns 0 and leaves the pointer null, so there is nothing to
  // free.
  EXPECT_EQ(items, nullptr);
}

TEST(CarrierEncoding, ArrayFormNeedsEachPositionOnce) {
  struct Case {
    // The keys must be exactly 1 to n in plain decimal, in any order: 2,1 passes, 1,1 repeats and
    // 1,3 leaves a gap. +1 and 01 have the right value but the wrong spelling. No keys at all make
    // an empty array.
    std::vector<std::string_view> keys;
    bool array;
  } cases[] = {
      {{"2", "1"}, true}, {{"1", "1"}, false}, {{"1", "3"}, false}, {{"1", "x"}, false},
      {{"+1", "2"}, false}, {{"01", "2"}, false}, {{}, true},
  };
  for (const Case &c : cases) {
    // substr(4) below cuts the four bytes 0x03 M A P off a written map, so its entries stay and
    // only the mark changes. array_of() could not produce these keys, as it takes members only.
    std::vector<std::string_view> values(c.keys.size(), "v");
    // Written with the array mark: the keys still decide.
    std::string text = "\x03MAR" + map_of(c.keys, values).substr(4);
    EXPECT_EQ(xpath_carrier_is_array(text.c_str()), c.array) << text;
    // A map is never an array, whatever its keys.
    EXPECT_FALSE(xpath_carrier_is_array(map_of(c.keys, values).c_str()));
  }
  // Members come back in position order, whatever the entry order.
  std::string swapped = "\x03MAR" + map_of({"2", "1"}, {"second", "first"}).substr(4);
  char **members = nullptr;
  size_t n = 0;
  ASSERT_EQ(xpath_carrier_array_members(swapped.c_str(), &members, &n), 1);
  EXPECT_STREQ(members[0], "first");
  EXPECT_STREQ(members[1], "second");
  free_items(members, n);
}

TEST(CarrierEncoding, MalformedEscapesAreRefused) {
  // The escape byte is followed by nothing, by x and by 0x0F. The whole text is refused: the first
  // one reports no items although an "a" comes before its bad escape.
  for (std::string bad : {"\x03SEQ\x02" "a\x0E", "\x03SEQ\x02\x0Ex", "\x03SEQ\x02\x0E\x0F"}) {
    char **items = nullptr;
    size_t n = 0;
    EXPECT_EQ(xpath_carrier_sequence_items(bad.c_str(), &items, &n), 0);
    EXPECT_EQ(n, 0u);
  }
}

TEST(CarrierEncoding, FamilyTableAndStableNames) {
  struct Case {
    const char *type;
    // Case matters, as T marks dateTime and t time. The three duration types share d, so the
    // letter alone does not tell them apart. 0 means no family letter; xs:float gets its F from
    // xq_number_mark() instead.
    char letter;
  } cases[] = {{"xs:dateTime", 'T'}, {"xs:date", 'E'},        {"xs:time", 't'},
               {"xs:gYear", 'Y'},    {"xs:gYearMonth", 'J'},   {"xs:gMonthDay", 'K'},
               {"xs:gDay", 'Q'},     {"xs:gMonth", 'H'},       {"xs:hexBinary", 'X'},
               {"xs:base64Binary", 'W'}, {"xs:QName", 'Z'},    {"xs:duration", 'd'},
               {"xs:yearMonthDuration", 'd'}, {"xs:dayTimeDuration", 'd'}, {"xs:untypedAtomic", 'U'},
               {"xs:string", 0},     {"xs:float", 0}};
  for (const Case &c : cases) EXPECT_EQ(xq_atomic_family_mark(c.type), c.letter) << c.type;
  std::string copy = "xs:decimal";
  const char *stable = xq_atomic_type_stable(copy.c_str());
  ASSERT_NE(stable, nullptr);
  // The text would match even if the caller's own pointer came back; a different address shows
  // that the result does not depend on the life of copy.
  EXPECT_NE(stable, copy.c_str());
  EXPECT_STREQ(stable, "xs:decimal");
  EXPECT_EQ(xq_atomic_type_stable("xs:string"), nullptr);
  EXPECT_EQ(xq_number_mark("xs:float"), 'F');
  EXPECT_EQ(xq_number_mark("xs:integer"), 'N');
  EXPECT_EQ(xq_number_mark(nullptr), 'N');
}

}  // namespace
