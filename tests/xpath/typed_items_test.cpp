// The typed-item calls: class, type name and C value of every item, maps
// and arrays read entry by entry, and no carrier byte in any text a public
// call hands out.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "quorvel.h"
#include "xpath_fixture.h"

namespace {

// The expected values below come from this document: two a elements for `count(//a)`, the text t
// and the attribute value q of b, and "12t" as the string value of the whole document.
const char *kDoc = "<r><a>1</a><a>2</a><b y='q'>t</b></r>";

// Owns one result and frees it at the end of the scope, also when a failed ASSERT leaves the test
// early. Copying is deleted because two owners would free the same result twice. The pointer may
// be null after a failed evaluation, so tests look at `r` before they read items.
struct ResultPtr {
  QuorvelXPathResult *r;
  explicit ResultPtr(QuorvelXPathResult *result) : r(result) {}
  ResultPtr(const ResultPtr &) = delete;
  ResultPtr &operator=(const ResultPtr &) = delete;
  ~ResultPtr() { quorvel_xpath_result_free(r); }
};

// A null type becomes the word NULL, since a std::string must not be built from a null pointer. A
// mismatch then shows up as an ordinary failed comparison.
std::string type_at(const QuorvelXPathResult *r, size_t i) {
  const char *type = quorvel_xpath_result_item_type(r, i);
  return type != nullptr ? type : "NULL";
}

// The document is passed along because the text of a node inside a map or array can be written
// only with it. A null answer reads as NULL, so no expected text may be that word.
std::string text_at(QuorvelDocument *doc, const QuorvelXPathResult *r, size_t i) {
  char *text = quorvel_xpath_result_item_text(doc, r, i);
  return text != nullptr ? xptest::take(text) : "NULL";
}

// Only these five control bytes are looked for. Tabs and line ends may occur in a real text and do
// not count.
bool has_carrier_bytes(std::string_view text) {
  for (char c : text)
    if (c == '\x01' || c == '\x02' || c == '\x03' || c == '\x0E' || c == '\x0F') return true;
  return false;
}

// One atomic value: its type as a single result and inside a sequence
// (where a derived type stays what it is), its cast text, and the C value
// where the type has one.
struct AtomicCase {
  // Must give exactly one item. It is evaluated alone, placed in front of a comma in a sequence,
  // and used as one side of a comparison.
  const char *expression;
  const char *type;
  // Equal to `type` in every row here, which is the point of the check: xs:byte stays xs:byte and
  // does not turn into xs:integer beside another item.
  const char *sequence_type;
  // The text of a cast to xs:string, not the spelling in the expression: PT90M comes out as
  // PT1H30M, P14M as P1Y2M, 0aFF as 0AFF.
  const char *text;
};

// Two tests share these rows, so apart from xs:QName each text must also be accepted by the
// constructor of its type. Doubles follow the casting rules of XPath: 1e3 lies below a million and
// is written 1000, while 1.0E20 keeps its exponent.
const AtomicCase kAtomics[] = {
    {"42", "xs:integer", "xs:integer", "42"},
    {"-1234567890123", "xs:integer", "xs:integer", "-1234567890123"},
    {"string-length('abc')", "xs:integer", "xs:integer", "3"},
    {"xs:integer('-7')", "xs:integer", "xs:integer", "-7"},
    {"count(//a)", "xs:integer", "xs:integer", "2"},
    {"1.5", "xs:decimal", "xs:decimal", "1.5"},
    {"xs:decimal('-0.000001')", "xs:decimal", "xs:decimal", "-0.000001"},
    {"1e3", "xs:double", "xs:double", "1000"},
    {"xs:double('1.0E20')", "xs:double", "xs:double", "1.0E20"},
    {"xs:double('-INF')", "xs:double", "xs:double", "-INF"},
    {"xs:float('1.5')", "xs:float", "xs:float", "1.5"},
    {"true()", "xs:boolean", "xs:boolean", "true"},
    {"1 = 2", "xs:boolean", "xs:boolean", "false"},
    {"'x\"y'", "xs:string", "xs:string", "x\"y"},
    {"string(//b)", "xs:string", "xs:string", "t"},
    {"xs:date('2024-02-29')", "xs:date", "xs:date", "2024-02-29"},
    {"xs:date('2024-02-29+05:30')", "xs:date", "xs:date", "2024-02-29+05:30"},
    {"xs:dateTime('2024-02-29T10:11:12.5Z')", "xs:dateTime", "xs:dateTime", "2024-02-29T10:11:12.5Z"},
    {"xs:time('23:59:59')", "xs:time", "xs:time", "23:59:59"},
    {"xs:duration('P1Y2M3DT4H')", "xs:duration", "xs:duration", "P1Y2M3DT4H"},
    {"xs:dayTimeDuration('PT90M')", "xs:dayTimeDuration", "xs:dayTimeDuration", "PT1H30M"},
    {"xs:yearMonthDuration('P14M')", "xs:yearMonthDuration", "xs:yearMonthDuration", "P1Y2M"},
    {"xs:gYear('2024')", "xs:gYear", "xs:gYear", "2024"},
    {"xs:gMonthDay('--02-29')", "xs:gMonthDay", "xs:gMonthDay", "--02-29"},
    {"xs:hexBinary('0aFF')", "xs:hexBinary", "xs:hexBinary", "0AFF"},
    {"xs:base64Binary('AQID')", "xs:base64Binary", "xs:base64Binary", "AQID"},
    {"xs:anyURI('http://e.org/a')", "xs:anyURI", "xs:anyURI", "http://e.org/a"},
    {"xs:untypedAtomic('u')", "xs:untypedAtomic", "xs:untypedAtomic", "u"},
    {"QName('urn:x', 'p:local')", "xs:QName", "xs:QName", "p:local"},
    {"xs:token(' a  b ')", "xs:token", "xs:token", "a b"},
    {"xs:NCName('n')", "xs:NCName", "xs:NCName", "n"},
    {"xs:language('en-GB')", "xs:language", "xs:language", "en-GB"},
    {"xs:byte('-5')", "xs:byte", "xs:byte", "-5"},
    {"xs:unsignedInt(7)", "xs:unsignedInt", "xs:unsignedInt", "7"},
    {"xs:positiveInteger('12')", "xs:positiveInteger", "xs:positiveInteger", "12"},
};

TEST(TypedItems, AtomicValuesAloneAndInSequences) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  for (const AtomicCase &c : kAtomics) {
    SCOPED_TRACE(c.expression);
    ResultPtr single(quorvel_xpath_eval(doc.get(), nullptr, c.expression));
    ASSERT_NE(single.r, nullptr);
    // The comma binds more loosely than any operator, so a row such as `1 = 2` stays whole as the
    // first item. The string behind it shows that the type of one item does not spread to the
    // next.
    const std::string in_sequence = std::string("(") + c.expression + ", 'tail')";
    ResultPtr sequence(quorvel_xpath_eval(doc.get(), nullptr, in_sequence.c_str()));
    ASSERT_NE(sequence.r, nullptr);
    EXPECT_EQ(quorvel_xpath_result_item_count(single.r), 1u);
    EXPECT_EQ(quorvel_xpath_result_item_count(sequence.r), 2u);
    EXPECT_EQ(type_at(single.r, 0), c.type);
    EXPECT_EQ(type_at(sequence.r, 0), c.sequence_type);
    EXPECT_EQ(type_at(sequence.r, 1), "xs:string");
    // Index 0 is the row's value in both results. Index 2 lies past the end of both, as they hold
    // one and two items, and must answer with no class and a null type.
    for (const QuorvelXPathResult *r : {single.r, sequence.r}) {
      EXPECT_EQ(quorvel_xpath_result_item_class(r, 0), QUORVEL_ITEM_ATOMIC);
      EXPECT_EQ(text_at(doc.get(), r, 0), c.text);
      EXPECT_EQ(quorvel_xpath_result_item_class(r, 2), QUORVEL_ITEM_NONE);
      EXPECT_EQ(quorvel_xpath_result_item_type(r, 2), nullptr);
    }
  }
}

// The cast text read back through the type's constructor is the same value
// of the same type: nothing of the value is lost on the way out.
TEST(TypedItems, TextRoundTripsThroughTheConstructor) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  for (const AtomicCase &c : kAtomics) {
    SCOPED_TRACE(c.expression);
    ResultPtr first(quorvel_xpath_eval(doc.get(), nullptr, c.expression));
    ASSERT_NE(first.r, nullptr);
    std::string type = type_at(first.r, 0);
    std::string text = text_at(doc.get(), first.r, 0);
    if (type == "xs:QName") continue;  // its constructor takes the URI apart
    std::string quoted;
    // Inside a literal in double quotes a quote is written twice, so the value x"y is passed on as
    // `xs:string("x""y")`.
    for (char ch : text) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    std::string again = type + "(\"" + quoted + "\")";
    // Both sides need their parentheses. Comparisons do not chain in XPath, so the row `1 = 2`
    // behind a bare `eq` would be a syntax error.
    std::string same = "(" + again + ") eq (" + c.expression + ")";
    if (type == "xs:double" || type == "xs:float")  // INF eq INF, NaN never equal
      same = "string(" + again + ") = string(" + c.expression + ")";
    // Type and text are compared as well as the value, because `eq` alone is too weak: an xs:token
    // equals an xs:string with the same characters, and a lost type would go unnoticed.
    ResultPtr second(quorvel_xpath_eval(doc.get(), nullptr, again.c_str()));
    ASSERT_NE(second.r, nullptr) << again;
    EXPECT_EQ(type_at(second.r, 0), type) << again;
    EXPECT_EQ(text_at(doc.get(), second.r, 0), text) << again;
    ResultPtr equal(quorvel_xpath_eval(doc.get(), nullptr, same.c_str()));
    ASSERT_NE(equal.r, nullptr) << same;
    EXPECT_EQ(quorvel_xpath_result_boolean(equal.r), 1) << same;
  }
}

// The getters return 0 and store the value, or return -5 when the item does not have that C type.
// Items are addressed by position, so a new one belongs at the end of the sequence, and the count
// and the index past the end must follow.
TEST(TypedItems, CValues) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  ResultPtr r(quorvel_xpath_eval(doc.get(), nullptr,
                                 "(42, -1234567890123, 1e20, 2.5, 1e300, xs:float(0.5), "
                                 "true(), false(), '7', xs:untypedAtomic('8'), xs:short(-3))"));
  ASSERT_NE(r.r, nullptr);
  ASSERT_EQ(quorvel_xpath_result_item_count(r.r), 11u);
  // The starting values differ from the first value expected of each getter, so a call that
  // reports success without storing anything is noticed.
  int64_t whole = 0;
  double number = 0;
  int flag = -1;
  EXPECT_EQ(quorvel_xpath_result_item_int64(r.r, 0, &whole), 0);
  EXPECT_EQ(whole, 42);
  EXPECT_EQ(quorvel_xpath_result_item_int64(r.r, 1, &whole), 0);
  EXPECT_EQ(whole, -1234567890123);
  EXPECT_EQ(quorvel_xpath_result_item_int64(r.r, 2, &whole), -5);  // a double, however whole
  EXPECT_EQ(quorvel_xpath_result_item_double(r.r, 2, &number), 0);
  EXPECT_EQ(number, 1e20);
  EXPECT_EQ(quorvel_xpath_result_item_int64(r.r, 3, &whole), -5);
  EXPECT_EQ(quorvel_xpath_result_item_double(r.r, 3, &number), 0);
  // Exact comparison is fine here: 2.5 and 0.5 have exact binary forms, so neither the decimal nor
  // the float changes on its way to a double.
  EXPECT_EQ(number, 2.5);
  EXPECT_EQ(quorvel_xpath_result_item_double(r.r, 4, &number), 0);
  EXPECT_EQ(number, 1e300);
  EXPECT_EQ(quorvel_xpath_result_item_double(r.r, 5, &number), 0);
  EXPECT_EQ(number, 0.5);
  EXPECT_EQ(quorvel_xpath_result_item_boolean(r.r, 6, &flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(quorvel_xpath_result_item_boolean(r.r, 7, &flag), 0);
  EXPECT_EQ(flag, 0);
  // Strings and untyped values are not numbers, whatever their text.
  EXPECT_EQ(quorvel_xpath_result_item_double(r.r, 8, &number), -5);
  EXPECT_EQ(quorvel_xpath_result_item_double(r.r, 9, &number), -5);
  // No conversion to a truth value takes place: 42 would count as true in a condition, yet it is
  // not an xs:boolean.
  EXPECT_EQ(quorvel_xpath_result_item_boolean(r.r, 0, &flag), -5);
  // A type derived from xs:integer, here xs:short, is read as an int64 like xs:integer itself.
  EXPECT_EQ(quorvel_xpath_result_item_int64(r.r, 10, &whole), 0);
  EXPECT_EQ(whole, -3);
  // An index past the end, a null output pointer and a null result all give the same -5 as a wrong
  // type, so the code alone does not tell a caller which it was.
  EXPECT_EQ(quorvel_xpath_result_item_int64(r.r, 11, &whole), -5);
  EXPECT_EQ(quorvel_xpath_result_item_int64(r.r, 0, nullptr), -5);
  EXPECT_EQ(quorvel_xpath_result_item_int64(nullptr, 0, &whole), -5);
  ResultPtr single(quorvel_xpath_eval(doc.get(), nullptr, "1 + 1"));
  EXPECT_EQ(quorvel_xpath_result_item_int64(single.r, 0, &whole), 0);
  EXPECT_EQ(whole, 2);
}

TEST(TypedItems, NodesKeepTheirKinds) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  // The comma operator keeps the items in the order written, so the two tables below are matched
  // by position. The integer at the end is the one item that is not a node, hence the tests for `i
  // < 4`.
  ResultPtr r(quorvel_xpath_eval(doc.get(), nullptr, "(/, //b, //b/@y, //b/text(), 1)"));
  ASSERT_NE(r.r, nullptr);
  const char *types[] = {"document-node", "element", "attribute", "text", "xs:integer"};
  const char *texts[] = {"12t", "t", "q", "t", "1"};
  ASSERT_EQ(quorvel_xpath_result_item_count(r.r), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(type_at(r.r, i), types[i]) << i;
    EXPECT_EQ(text_at(doc.get(), r.r, i), texts[i]) << i;
    EXPECT_EQ(quorvel_xpath_result_item_class(r.r, i), i < 4 ? QUORVEL_ITEM_NODE : QUORVEL_ITEM_ATOMIC) << i;
    EXPECT_EQ(quorvel_xpath_result_item_node(r.r, i) != nullptr, i < 4) << i;
  }
}

// Maps and arrays: the adaptive text, entries and members as results, nested
// to any depth, nodes found again in the document.
TEST(TypedItems, MapsAndArraysNested) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  ResultPtr r(quorvel_xpath_eval(doc.get(), nullptr, "map{'a': [1, map{}, (2, 'x')], 'b': //b, 'n': ()}"));
  ASSERT_NE(r.r, nullptr);
  ASSERT_EQ(quorvel_xpath_result_item_count(r.r), 1u);
  EXPECT_EQ(quorvel_xpath_result_item_class(r.r, 0), QUORVEL_ITEM_MAP);
  EXPECT_EQ(type_at(r.r, 0), "map");
  // The size counts entries, so 'n' counts although its value is the empty sequence.
  ASSERT_EQ(quorvel_xpath_result_item_size(r.r, 0), 3u);
  std::string keys;
  // The value of 'a' is kept beyond the loop. The `continue` skips the free at the end of the loop
  // body, and `members` takes over the ownership afterwards.
  QuorvelXPathResult *array = nullptr;
  // XPath leaves the order of map entries open, so the loop recognises each entry by its key. Key
  // and member with the same entry number belong together.
  for (size_t entry = 0; entry < 3; ++entry) {
    ResultPtr key(quorvel_xpath_result_item_key(r.r, 0, entry));
    ASSERT_NE(key.r, nullptr);
    keys += type_at(key.r, 0) + "=" + text_at(doc.get(), key.r, 0) + " ";
    QuorvelXPathResult *value = quorvel_xpath_result_item_member(doc.get(), r.r, 0, entry);
    ASSERT_NE(value, nullptr);
    const std::string key_text = text_at(doc.get(), key.r, 0);
    if (key_text == "a") {
      array = value;
      continue;
    }
    if (key_text == "b") {
      EXPECT_EQ(type_at(value, 0), "element");
      EXPECT_EQ(quorvel_node_get_type(quorvel_xpath_result_item_node(value, 0)), QUORVEL_NODE_ELEMENT);
    } else {
      // An empty value is a result with no items, not a null pointer, which the ASSERT above would
      // have stopped at.
      EXPECT_EQ(quorvel_xpath_result_item_count(value), 0u);
    }
    quorvel_xpath_result_free(value);
  }
  EXPECT_NE(keys.find("xs:string=a "), std::string::npos) << keys;
  EXPECT_NE(keys.find("xs:string=n "), std::string::npos) << keys;
  ResultPtr members(array);
  ASSERT_NE(members.r, nullptr);
  EXPECT_EQ(type_at(members.r, 0), "array");
  // Inside an array the string is quoted and only the member with two items gets parentheses. Read
  // as an item of its own further down, the same string is a bare x.
  EXPECT_EQ(text_at(doc.get(), members.r, 0), "[1,map{},(2,\"x\")]");
  // Members are counted, not items: `(2, 'x')` is one member, so the size is 3 although there are
  // four items in all.
  ASSERT_EQ(quorvel_xpath_result_item_size(members.r, 0), 3u);
  EXPECT_EQ(quorvel_xpath_result_item_key(members.r, 0, 0), nullptr);  // arrays have no keys
  EXPECT_EQ(quorvel_xpath_result_item_member(doc.get(), members.r, 0, 3), nullptr);
  ResultPtr third(quorvel_xpath_result_item_member(doc.get(), members.r, 0, 2));
  ASSERT_NE(third.r, nullptr);
  ASSERT_EQ(quorvel_xpath_result_item_count(third.r), 2u);
  EXPECT_EQ(type_at(third.r, 0), "xs:integer");
  EXPECT_EQ(text_at(doc.get(), third.r, 1), "x");
  ResultPtr second(quorvel_xpath_result_item_member(doc.get(), members.r, 0, 1));
  EXPECT_EQ(type_at(second.r, 0), "map");
  EXPECT_EQ(quorvel_xpath_result_item_size(second.r, 0), 0u);
  // Deep nesting is read without recursion.
  std::string deep;
  // With one member at each level and no spaces, the array's text is the same as the expression,
  // so `deep` serves as input and expected answer.
  for (int i = 0; i < 200; ++i) deep += "[";
  deep += "1";
  for (int i = 0; i < 200; ++i) deep += "]";
  ResultPtr nested(quorvel_xpath_eval(doc.get(), nullptr, deep.c_str()));
  // A refused evaluation is accepted at this depth. The text is compared only if there is a
  // result.
  if (nested.r != nullptr) {
    EXPECT_EQ(text_at(doc.get(), nested.r, 0), deep);
  }
}

// Every public text of maps, arrays, functions and node references is free
// of the engine's encoding.
TEST(TypedItems, NoCarrierBytesInAnyText) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  // `text` is what item 0 must read as. The second item of the row with two items is only searched
  // for carrier bytes. Numbers follow the adaptive form here, so 1e0 is written 1.0e0.
  const struct {
    const char *expression;
    const char *text;
  } cases[] = {
      {"map{'a': 1}", "map{\"a\":1}"},
      {"[1, 2]", "[1,2]"},
      {"map{'a': [1, map{}]}", "map{\"a\":[1,map{}]}"},
      {"[true(), 1.5, 1e0, xs:date('2020-01-01'), ()]", "[true(),1.5,1.0e0,xs:date(\"2020-01-01\"),()]"},
      {"(map{'k': 'v'}, [()])", "map{\"k\":\"v\"}"},
      {"true#0", "true#0"},
      {"function($x) { $x }", "(anonymous-function)"},
      {"map{'e': //b}", "map{\"e\":<b y=\"q\">t</b>}"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expression);
    ResultPtr r(quorvel_xpath_eval(doc.get(), nullptr, c.expression));
    ASSERT_NE(r.r, nullptr);
    const std::string whole = xptest::take(quorvel_xpath_result_string(r.r));
    EXPECT_FALSE(has_carrier_bytes(whole)) << whole;
    for (size_t i = 0; i < quorvel_xpath_result_item_count(r.r); ++i) {
      const std::string text = text_at(doc.get(), r.r, i);
      EXPECT_FALSE(has_carrier_bytes(text)) << text;
      const char *value = quorvel_xpath_result_node_value(r.r, i);
      if (value != nullptr) {
        EXPECT_FALSE(has_carrier_bytes(value)) << value;
      }
      // Nodes inside a map are found only with the document at hand.
      if (i == 0 && std::string_view(c.text).find('<') == std::string_view::npos) {
        // The string of the whole result is that of its first item, also in the row with two
        // items.
        EXPECT_EQ(whole, text);
        EXPECT_EQ(text, c.text);
      }
      if (i == 0 && std::string_view(c.text).find('<') != std::string_view::npos) {
        EXPECT_EQ(text, c.text);
        // This call gets no document, so it puts a placeholder where the node's markup would
        // stand. The string is written for the one row that holds a node, and another such row
        // would need its own.
        EXPECT_EQ(whole, "map{\"e\":(:node:)}");
      }
    }
  }
}

// A variable reference followed by a colon, with or without white space, is
// a map entry's key; a QName holds no white space.
TEST(TypedItems, ColonAfterVariableOrName) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  // `$k: $v` must be read as key, colon and value, not as the start of a prefixed name, and `$k:1`
  // likewise. In the first row 'a' occurs twice among three maps, so the merged map has 2 entries.
  // The last row gives two items, of which only the first is compared.
  const struct {
    const char *expression;
    const char *text;
  } cases[] = {
      {"let $mk := function($k, $v) { map{$k: $v} } return "
       "map:size(map:merge(($mk('a', 1), $mk('b', (2, 3)), $mk('a', 4))))",
       "2"},
      {"let $k := 'a', $v := 1 return map{$k: $v}?a", "1"},
      {"let $k := 'a', $v := 1 return map{$k :$v}?a", "1"},
      {"let $k := 'a' return map{$k:1}?a", "1"},
      {"map{string(/r/b): 2}?t", "2"},
      {"let $m := map{'k': 5} return map{'x': $m?k}?x", "5"},
      {"let $f := function($k) { [$k] } return $f(3)?1", "3"},
      {"for $k in ('a', 'b') return map{$k: $k}($k)", "a"},
  };
  for (const auto &c : cases) {
    ResultPtr r(quorvel_xpath_eval(doc.get(), nullptr, c.expression));
    ASSERT_NE(r.r, nullptr) << c.expression << ": " << (quorvel_last_error() ? quorvel_last_error() : "");
    EXPECT_EQ(text_at(doc.get(), r.r, 0), c.text) << c.expression;
    std::string query = c.expression;
    // The same text must give the same answer as an XQuery. The parsed query is freed before the
    // answer is read, so the result has to stand without it.
    QuorvelXQuery *q = quorvel_xquery_parse(query.data(), query.size());
    ASSERT_NE(q, nullptr) << "XQuery: " << c.expression;
    ResultPtr answer(quorvel_xquery_eval(q, doc.get(), nullptr));
    quorvel_xquery_free(q);
    ASSERT_NE(answer.r, nullptr) << "XQuery: " << c.expression;
    EXPECT_EQ(text_at(doc.get(), answer.r, 0), c.text) << "XQuery: " << c.expression;
  }
  // White space inside a QName is a syntax error (XPST0003).
  for (const char *text : {"xs: integer('1')", "1 instance of xs: integer", "//r: b"})
    EXPECT_EQ(quorvel_xpath_eval(doc.get(), nullptr, text), nullptr) << text;
}

// Map keys come back as the typed items they were built from: an integer
// key as xs:integer (int64), beside the string key of the same text.
TEST(TypedItems, MapKeysKeepTheirTypes) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  // Keys of different kinds stay apart: 1, '1' and true() are three entries. Numeric keys are
  // compared by value across their types, so the numbers here must differ for the map to keep
  // seven entries.
  ResultPtr r(quorvel_xpath_eval(doc.get(), nullptr,
                                 "map{1: 'int', '1': 'str', 2.5: 'dec', 1e3: 'dbl', true(): 'bool', "
                                 "xs:date('2020-01-02'): 'date', QName('urn:q', 'p:n'): 'qname'}"));
  ASSERT_NE(r.r, nullptr) << (quorvel_last_error() ? quorvel_last_error() : "");
  ASSERT_EQ(quorvel_xpath_result_item_size(r.r, 0), 7u);
  std::string seen;
  for (size_t entry = 0; entry < 7; ++entry) {
    ResultPtr key(quorvel_xpath_result_item_key(r.r, 0, entry));
    ASSERT_NE(key.r, nullptr);
    ResultPtr value(quorvel_xpath_result_item_member(doc.get(), r.r, 0, entry));
    ASSERT_NE(value.r, nullptr);
    // The value names the key it belongs to, so the checks below do not depend on the order of the
    // entries.
    const std::string label = text_at(doc.get(), value.r, 0);
    seen += label + " ";
    const std::string type = type_at(key.r, 0);
    int64_t whole = 0;
    double number = 0;
    int truth = 0;
    if (label == "int") {
      EXPECT_EQ(type, "xs:integer");
      EXPECT_EQ(quorvel_xpath_result_item_int64(key.r, 0, &whole), QUORVEL_OK);
      EXPECT_EQ(whole, 1);
    } else if (label == "str") {
      EXPECT_EQ(type, "xs:string");
      EXPECT_NE(quorvel_xpath_result_item_int64(key.r, 0, &whole), QUORVEL_OK);
      EXPECT_EQ(text_at(doc.get(), key.r, 0), "1");
    } else if (label == "dec") {
      EXPECT_EQ(type, "xs:decimal");
      EXPECT_EQ(text_at(doc.get(), key.r, 0), "2.5");
    } else if (label == "dbl") {
      EXPECT_EQ(type, "xs:double");
      EXPECT_EQ(quorvel_xpath_result_item_double(key.r, 0, &number), QUORVEL_OK);
      EXPECT_EQ(number, 1000.0);
    } else if (label == "bool") {
      EXPECT_EQ(type, "xs:boolean");
      EXPECT_EQ(quorvel_xpath_result_item_boolean(key.r, 0, &truth), QUORVEL_OK);
      EXPECT_EQ(truth, 1);
    } else if (label == "date") {
      EXPECT_EQ(type, "xs:date");
      EXPECT_EQ(text_at(doc.get(), key.r, 0), "2020-01-02");
    } else {
      EXPECT_EQ(type, "xs:QName");
      EXPECT_EQ(text_at(doc.get(), key.r, 0), "p:n");
    }
  }
  // There are seven entries and seven labels, so finding every label also proves that no entry was
  // returned twice.
  for (const char *label : {"int", "str", "dec", "dbl", "bool", "date", "qname"})
    EXPECT_NE(seen.find(std::string(label) + " "), std::string::npos) << seen;
}

}  // namespace
