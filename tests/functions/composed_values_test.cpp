// Values that are passed on (through let, for, a fold, a map entry, a
// function item or a result) keep their items, kinds and namespaces. Each
// expression is evaluated as strict XPath 3.1 (version 31), compiled once
// and evaluated several times, and as an XQuery query; all must give the
// answer written beside it (the W3C answer).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "quorvel.h"

namespace {

// The l values repeat 'a', so counting gives 3 but distinct values give 2. The ids 1 to 3 are
// distinct map keys and also serve as day numbers in dates built by the rows.
constexpr const char *kDoc =
    "<r><i id=\"1\"><l>a</l></i><i id=\"2\"><l>b</l></i><i id=\"3\"><l>a</l></i></r>";

// The compared text carries no type, so a row that cares about an item's type asks with "instance
// of" or uses a value whose written form gives it away.
struct Case {
  const char *expr;
  const char *expected;  // the string value, or the items joined by '|'
};

// The items of a result joined by '|', or its string value when it is not
// a sequence of several items; "<null: message>" when it failed.
std::string shown(QuorvelXPathResult *r, const char *message) {
  // There is no result to release on this path, so returning early is enough.
  if (r == nullptr) return std::string("<null: ") + (message ? message : "") + ">";
  std::string out;
  // Only a result of type 0 is asked for its count; any other type leaves n at 0. Results of zero
  // or one item therefore take the string branch below, and only two or more are joined.
  size_t n = quorvel_xpath_result_type(r) == 0 ? quorvel_xpath_result_count(r) : 0;
  if (n > 1) {
    for (size_t i = 0; i < n; ++i) {
      const char *v = quorvel_xpath_result_node_value(r, i);
      QuorvelNode *node = quorvel_xpath_result_get_node(r, i);
      if (i > 0) out += "|";
      // The item's own value comes first. An item without one shows as a node if it has a node,
      // and otherwise as nothing between the bars, so its position still shows.
      out += v != nullptr ? v : node != nullptr ? "<node>" : "";
    }
  } else {
    char *text = quorvel_xpath_result_string(r);
    out = text != nullptr ? text : "<no memory>";
    // The text was copied into out just above, so the library's string can be released here.
    quorvel_free_string(text);
  }
  // This function takes over the result: callers pass the evaluation call straight in and never
  // free it. The release comes last because the item values are read from r.
  quorvel_xpath_result_free(r);
  return out;
}

class ComposedValues : public ::testing::Test {
 protected:
  // The document is parsed anew for each test. A fatal failure here makes the framework skip the
  // test body, so the rows never run without a document.
  void SetUp() override {
    int status = 0;
    doc_ = quorvel_parse_string(kDoc, std::strlen(kDoc), &status);
    ASSERT_NE(doc_, nullptr);
  }
  void TearDown() override { quorvel_document_free(doc_); }

  // Runs one row by three routes that share the document but not the prepared expression: direct
  // evaluation, a compiled XPath and a parsed query. Each route reports under its own label, so a
  // failure tells which of them differs.
  void check_all_paths(const Case &c) {
    EXPECT_EQ(shown(quorvel_xpath_eval_ns_versioned(doc_, nullptr, c.expr, nullptr, 31, nullptr),
                    quorvel_document_last_error(doc_)),
              c.expected)
        << "xpath: " << c.expr;
    // Compiling takes no document, so its error is read from the library-wide message and not from
    // the document's.
    QuorvelXPathCompiled *compiled = quorvel_xpath_compile_versioned(c.expr, 31, nullptr);
    // The assertion leaves only this function; the calling loop goes on with the next row.
    ASSERT_NE(compiled, nullptr) << c.expr << ": " << quorvel_last_error();
    // One compiled expression is evaluated repeatedly, so anything a run leaves behind in it would
    // show as a different answer in a later run.
    for (int run = 0; run < 3; ++run)
      EXPECT_EQ(shown(quorvel_xpath_compiled_eval(compiled, doc_, nullptr), quorvel_document_last_error(doc_)),
                c.expected)
          << "compiled, run " << run << ": " << c.expr;
    quorvel_xpath_compiled_free(compiled);
    QuorvelXQuery *query = quorvel_xquery_parse(c.expr, std::strlen(c.expr));
    ASSERT_NE(query, nullptr) << c.expr << ": " << quorvel_last_error();
    // The parsed query is reused for the same reason as the compiled expression.
    for (int run = 0; run < 2; ++run)
      EXPECT_EQ(shown(quorvel_xquery_eval(query, doc_, nullptr), quorvel_last_error()), c.expected)
          << "xquery, run " << run << ": " << c.expr;
    quorvel_xquery_free(query);
  }

  QuorvelDocument *doc_ = nullptr;
};

// The reported cases, one per row.
TEST_F(ComposedValues, ReportedRows) {
  // The fold starts from the empty sequence and grows to (10), (10, 20), (10, 20, 30), so losing
  // items in the accumulator shows at once. 9007199254740993 is 2 to the 53rd plus 1, which a
  // double cannot hold, and 830993497117024304 has no exact double either; a detour through double
  // would change their digits.
  const Case cases[] = {
      {"fn:fold-left((1, 2, 3), (), function($acc, $x) { ($acc, $x * 10) })", "10|20|30"},
      {"sum(fn:fold-left((1, 2, 3), (), function($acc, $x) { ($acc, $x * 10) }))", "60"},
      {"let $m := map{'a': (1, 2)} return count($m?a)", "2"},
      {"map:size(map:merge(for $i in //i return map{string($i/@id): string($i/l)}))", "3"},
      {"count(distinct-values(//i/l))", "2"},
      {"string-join(distinct-values(//l), ',')", "a,b"},
      {"let $q := fn:QName('urn:a', 'p:x'), $r := fn:QName('urn:b', 'q:y') return fn:namespace-uri-from-QName($q)",
       "urn:a"},
      {"string(max(xs:integer('830993497117024304')))", "830993497117024304"},
      {"string(xs:integer('9007199254740993') + 0)", "9007199254740993"},
      {"string(1 div 3)", "0.333333333333333333"},  // integer div gives a decimal
      {"string(xs:double('0.1') + xs:double('0.2'))", "0.30000000000000004"},
      {"string(-0.0e0)", "-0"},
      {"string(xs:date('2020-01-02') - xs:date('2020-01-01'))", "P1D"},
      {"xs:dateTime('2020-01-01T00:00:00') instance of xs:dateTime", "true"},
      {"fn:serialize(map{'a': fn:codepoints-to-string((9, 127))}, map{'method':'json'})", "{\"a\":\"\\t\\u007F\"}"},
      {"fn:serialize([1, 2], map{'method':'json'})", "[1,2]"},
  };
  for (const Case &c : cases) check_all_paths(c);
}

// The rows composed with each other.
TEST_F(ComposedValues, Compositions) {
  // In the first row each id n maps to the pair 2020-01-01 and 2020-01-0n, so the differences are
  // 0, 1 and 2 days. The expected text also relies on map:keys giving the keys in the order 1, 2,
  // 3. In the row with $f, three l elements are each returned twice, which makes 6.
  const Case cases[] = {
      // a map of sequences of dates through a fold
      {"let $m := fold-left(//i, map{}, function($m, $i) { map:put($m, string($i/@id), "
       "(xs:date('2020-01-01'), xs:date('2020-01-0' || $i/@id))) }) "
       "return string-join(for $k in map:keys($m) return string(map:get($m, $k)[2] - map:get($m, $k)[1]), ',')",
       "PT0S,P1D,P2D"},
      {"let $s := map{'d': (xs:dateTime('2020-01-01T00:00:00'), 1)}?d return ($s[1] instance of xs:dateTime, "
       "$s[2] instance of xs:integer)",
       "true|true"},
      {"fold-left((xs:integer('9007199254740993'), 1), 0, function($a, $x) { $a + $x })", "9007199254740994"},
      {"let $qs := for $u in ('urn:a', 'urn:b') return QName($u, 'p:x') return "
       "string-join(for $q in $qs return namespace-uri-from-QName($q), ' ')",
       "urn:a urn:b"},
      {"serialize(map{'n': fold-left((1, 2), [], function($a, $x) { array:append($a, $x * 10) })}, "
       "map{'method':'json'})",
       "{\"n\":[10,20]}"},
      {"count(map{'l': distinct-values(//l)}?l)", "2"},
      {"let $f := function($x) { ($x, $x) } return count($f(//l))", "6"},
      {"count(reverse(//l)/self::l)", "3"},
      {"array:size(fold-left((1, 2), [], function($a, $x) { array:append($a, $x) }))", "2"},
      {"let $d := xs:double('0.1') return string(map{'x': $d + xs:double('0.2')}?x)", "0.30000000000000004"},
      {"max(for $i in (1, 2) return xs:integer('830993497117024304') + $i) - 2", "830993497117024304"},
      {"map:contains(map{'k': ()}, 'k')", "true"},
      {"for $d in (xs:date('2020-03-01')) return string($d - xs:date('2020-02-01'))", "P29D"},
  };
  for (const Case &c : cases) check_all_paths(c);
}

// XPath 3.1 expressions with the answers the W3C recommendations give
// (as every conforming processor answers them), written beside them.
TEST_F(ComposedValues, WrittenW3CAnswers) {
  // Operand types decide the digits: 1e0 div 3e0 is a double with 16 digits, where the integer
  // division in ReportedRows gives a decimal with 18. The sum row adds 2 to the 62nd and 2 to the
  // 62nd minus 1, landing exactly on the largest signed 64-bit value. In distinct-values 1 and 1.0
  // are equal but '1' is a string, hence 2.
  const Case cases[] = {
      {"string(0.1e0 + 0.2e0)", "0.30000000000000004"},
      {"string(1e0 div 3e0)", "0.3333333333333333"},
      {"string(1 div 0e0)", "INF"},
      {"string(xs:double('NaN'))", "NaN"},
      {"string(100 idiv 7)", "14"},
      {"string(-7 mod 3)", "-1"},
      {"string(xs:integer('9223372036854775807'))", "9223372036854775807"},
      {"string(abs(xs:integer('-9223372036854775807')))", "9223372036854775807"},
      {"string(sum((xs:integer('4611686018427387904'), xs:integer('4611686018427387903'))))", "9223372036854775807"},
      {"string(max((1, 2.5, 2)))", "2.5"},
      {"string(avg((1, 2)))", "1.5"},
      {"string-join(for $i in 1 to 3 return string($i * $i), ',')", "1,4,9"},
      {"string(xs:dateTime('2020-03-01T00:00:00Z') - xs:dateTime('2020-02-01T00:00:00Z'))", "P29D"},
      {"string(xs:date('2021-01-01') - xs:date('2020-01-01'))", "P366D"},
      {"string(xs:time('10:00:00') - xs:time('09:30:00.5'))", "PT29M59.5S"},
      {"string(xs:date('2020-01-01') - xs:date('2020-01-01'))", "PT0S"},
      {"1 instance of xs:integer", "true"},
      {"'a' instance of xs:string", "true"},
      {"xs:date('2020-01-01') instance of xs:dateTime", "false"},
      {"xs:date('2020-01-01') instance of xs:string", "false"},
      {"count(distinct-values((1, 1.0, '1')))", "2"},
      {"count(map{'a': (1, 2, 3)}?a)", "3"},
      {"array:size([1, (2, 3), 4])", "3"},
      {"count([1, (2, 3), 4]?2)", "2"},
      {"string(fold-left(1 to 5, 0, function($a, $b) { $a + $b }))", "15"},
      {"string(fold-right(('a', 'b', 'c'), '', function($x, $a) { $x || $a }))", "abc"},
      {"serialize(map{'k': [true(), ()]}, map{'method':'json'})", "{\"k\":[true,null]}"},
      {"serialize('a\"b', map{'method':'json'})", "\"a\\\"b\""},
      {"local-name-from-QName(QName('urn:x', 'p:loc'))", "loc"},
      {"prefix-from-QName(QName('urn:x', 'p:loc'))", "p"},
      {"map:contains(map{'k': ''}, 'k')", "true"},
  };
  for (const Case &c : cases) check_all_paths(c);
}

// Exact integers go on beyond 64 bits with every digit, never a rounded
// value, on every path.
TEST_F(ComposedValues, IntegersBeyondSixtyFourBitsKeepEveryDigit) {
  // The additions and subtractions step just past the signed 64-bit limits: the largest value plus
  // 1, and one below the smallest. The product is 2 to the 32nd squared, 2 to the 64th, which
  // overflows unsigned 64-bit arithmetic as well and would wrap to 0.
  const Case cases[] = {
      {"xs:integer('99999999999999999999')", "99999999999999999999"},
      {"xs:integer('9223372036854775807') + 1", "9223372036854775808"},
      {"xs:integer('-9223372036854775807') - 2", "-9223372036854775809"},
      {"xs:integer('4294967296') * xs:integer('4294967296')", "18446744073709551616"},
  };
  for (const Case &c : cases) check_all_paths(c);
}

}  // namespace
