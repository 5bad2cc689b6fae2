// The XPath 1.0 core functions through the public interface, called with
// the fn: prefix so that the function handlers answer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "quorvel.h"
#include "support/alloc_failure.h"
#include "xpath_eval_fixture.h"

namespace {

using qvtest::EvalDoc;

struct TextCase {
  const char *expr;
  const char *expected;
};

TEST(StringFunctions, Table) {
  EvalDoc d("<r>text<s>a</s><s>b</s><s>c</s></r>");
  const TextCase cases[] = {
      {"fn:substring('12345', 1.5, 2.6)", "234"},
      {"fn:substring('12345', 0, 3)", "12"},
      {"fn:substring('12345', 0e0 div 0, 3)", ""},
      {"fn:substring('12345', 1, 0e0 div 0)", ""},
      {"fn:substring('12345', -42, 1e0 div 0)", "12345"},
      {"fn:substring('12345', -1e0 div 0, 1e0 div 0)", ""},
      {"fn:substring('12345', 2.5)", "345"},
      {"fn:substring('a\xC3\xA9" "b', 2, 1)", "\xC3\xA9"},
      {"fn:translate('aab', 'aa', 'xy')", "xxb"},
      {"fn:translate('--aaa--', 'abc-', 'ABC')", "AAA"},
      // ASCII and other characters mixed, in the text and in the tables.
      {"fn:translate('a\xC3\xA9" "z\xC3\xA9" "a', '\xC3\xA9" "a\xC3\xA9', 'e\xC3\x89" "x')", "\xC3\x89" "eze\xC3\x89"},
      {"fn:translate('\xC3\xA9-\x7F', '\x7F\xC3\xA9-', '')", ""},
      {"fn:normalize-space('  a   b  ')", "a b"},
      {"fn:upper-case('stra\xC3\x9F" "e')", "STRASSE"},  // the full mapping of U+00DF
      {"fn:lower-case('AbC')", "abc"},
      {"fn:concat('a', 'b', 'c')", "abc"},
      {"fn:substring-before('abc', 'b')", "a"},
      {"fn:substring-after('abc', 'b')", "c"},
      {"fn:substring-after('abc', '')", "abc"},
      {"fn:substring-before('abc', 'x')", ""},
      {"fn:substring-before('abc', 'b', 'http://www.w3.org/2005/xpath-functions/collation/codepoint')", "a"},
      {"fn:substring-before('abc', 'b', '')", "a"},
      {"fn:string-join((), ',')", ""},
      {"fn:string-join(5, ',')", "5"},
      {"fn:string-join(/r/s, '-')", "a-b-c"},
      {"fn:string-join(/r/s)", "abc"},
      // XPath 3.1 writes an infinite double "INF" (XPath 1.0 "Infinity").
      {"fn:string(1e0 div 0)", "INF"},
      {"fn:string()", "textabc"},
      {"fn:string(/r)", "textabc"},
      // string($arg as item()?) refuses several items (XPath 1.0 took the first).
      {"fn:string(/r/s)", "<null: XPTY0004: string(): the argument is a sequence of more than one item>"},
      {"fn:string((/r/s)[1])", "a"},
  };
  for (const auto &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
}

TEST(StringFunctions, LengthsAndTests) {
  EvalDoc d("<r>abc</r>");
  EXPECT_EQ(d.num("fn:string-length('\xC3\xA9')"), 1);
  // A byte that begins no whole character counts as one.
  d.bind_raw_string("cut", "ab\xE2");
  EXPECT_EQ(d.num("fn:string-length($cut)"), 3);
  EXPECT_EQ(d.num("fn:string-length()", reinterpret_cast<QuorvelNode *>(d.root())), 3);
  const struct {
    const char *expr;
    int expected;
  } cases[] = {
      {"fn:starts-with('abc', '')", 1},
      {"fn:contains('', '')", 1},
      {"fn:ends-with('a', 'abc')", 0},
      {"fn:ends-with('abc', 'bc')", 1},
      {"fn:contains('Hello', 'LL')", 0},
      {"fn:contains('Hello', 'LL', 'http://www.w3.org/2005/xpath-functions/collation/html-ascii-case-insensitive')",
       1},
      {"fn:starts-with('Hello', 'hE', 'http://www.w3.org/2005/xpath-functions/collation/html-ascii-case-insensitive')",
       1},
  };
  for (const auto &c : cases) EXPECT_EQ(d.boolean(c.expr), c.expected) << c.expr;
}

TEST(StringFunctions, Failures) {
  EvalDoc d("<r/>");
  const TextCase cases[] = {
      {"fn:contains('a', 'b', 'urn:nope')", "FOCH0002: unknown collation urn:nope"},
      {"fn:substring-before('abc', 'b', 'http://www.w3.org/2013/collation/UCA?strength=huge;fallback=no')",
       "FOCH0002: unknown collation http://www.w3.org/2013/collation/UCA?strength=huge;fallback=no"},
      {"fn:substring-after('abc', 'b', 'x')", "FOCH0002: unknown collation x"},
      // An argument that fails fails the call with its own message.
      {"fn:concat('a', fn:nosuch())", "XPST0017: Unknown function fn:nosuch#0"},
      {"fn:string-length(fn:nosuch())", "XPST0017: Unknown function fn:nosuch#0"},
      {"fn:translate('a', 'b', fn:nosuch())", "XPST0017: Unknown function fn:nosuch#0"},
  };
  for (const auto &c : cases) EXPECT_EQ(d.failure(c.expr), c.expected) << c.expr;
}

TEST(NumberFunctions, Table) {
  EvalDoc d("<r>  12  </r>");
  EvalDoc items("<r><v>1</v><v>2</v><v>3</v><w>1</w><w>2.5</w><x>1</x><x>x</x><b>1</b><b> </b><b>2</b>"
                "<m>9223372036854775807</m><m>1</m></r>");
  const struct {
    const char *expr;
    double expected;  // NaN: expect NaN
  } cases[] = {
      {"fn:round(-2.5)", -2},     {"fn:round(2.5)", 3},          {"fn:round(0.5)", 1},
      {"fn:round(3.14159, 2)", 3.14}, {"fn:round(1e300, 100)", 1e300}, {"fn:round(1234.5, -2)", 1200},
      {"fn:floor(2.7)", 2},       {"fn:ceiling(2.1)", 3},        {"fn:number('  12  ')", 12},
      {"fn:number('12a')", NAN},  {"fn:number('')", NAN},        {"fn:number('1e3')", 1000},
      {"fn:number('0x10')", NAN},  // not an XPath number (once read as 16)
      {"fn:number('Infinity')", NAN}, {"fn:number('+1')", 1},  // the cast to xs:double reads a leading '+'
 {"fn:number()", 12},           {"fn:number(/r)", 12},
      {"fn:sum(xs:untypedAtomic('5'))", 5}, {"fn:sum(/nothing)", 0}, {"fn:sum(/nothing, 0)", 0},
      {"fn:number('--5')", NAN},  {"fn:number('+-5')", NAN},
      {"fn:number('-5')", -5},
  };
  for (const auto &c : cases) {
    double v = d.num(c.expr);
    if (std::isnan(c.expected))
      EXPECT_TRUE(std::isnan(v)) << c.expr << " gave " << v;
    else
      EXPECT_EQ(v, c.expected) << c.expr;
  }
  const struct {
    const char *expr;
    double expected;
  } sums[] = {{"fn:sum(/r/v)", 6}, {"fn:sum(/r/w)", 3.5}};
  // Untyped values are cast to xs:double (F&O 3.1 §14.4.5): a text that is
  // no number, a blank one included, fails the call.
  EXPECT_EQ(items.failure("fn:sum(/r/x)").substr(0, 8), "FORG0001");
  EXPECT_EQ(items.failure("fn:sum(/r/b)").substr(0, 8), "FORG0001");
  for (const auto &c : sums) {
    double v = items.num(c.expr);
    if (std::isnan(c.expected))
      EXPECT_TRUE(std::isnan(v)) << c.expr << " gave " << v;
    else
      EXPECT_EQ(v, c.expected) << c.expr;
  }
  EXPECT_EQ(items.str("fn:sum(/r/v)"), "6");  // an exact integer
  // Left 64 bits: a double, in the shortest digits that read back to it.
  EXPECT_EQ(items.str("fn:sum(/r/m)"), "9.223372036854776E18");
  // A double keeps the sign of zero; -0.3 is an xs:decimal, whose zero has none.
  QuorvelXPathResult *r = quorvel_xpath_eval(d.doc(), nullptr, "fn:round(-0.3e0)");
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(std::signbit(quorvel_xpath_result_number(r)));
  quorvel_xpath_result_free(r);
  EXPECT_EQ(items.str("fn:round(-0.3)"), "0");
}

TEST(NumberFunctions, TypedAndTextualSums) {
  EvalDoc d("<r><ym>P1Y</ym><ym>P2M</ym><dt>PT1H</dt><dt>P1DT30M</dt><mix>P1Y</mix><mix>PT1H</mix>"
            "<neg>-P1M</neg><neg>P3M</neg></r>");
  const TextCase cases[] = {
      {"fn:sum(/r/ym ! xs:yearMonthDuration(.))", "P1Y2M"},
      {"fn:sum(/r/dt ! xs:dayTimeDuration(.))", "P1DT1H30M"},
      {"fn:sum(/r/neg ! xs:yearMonthDuration(.))", "P2M"},
      {"fn:sum((), 'abc')", "abc"},
      {"fn:sum((), 'PT0S')", "PT0S"},
      {"fn:sum((), 'P0M')", "P0M"},  // the zero is returned as it is given
      {"fn:sum((), 7)", "7"},
  };
  for (const auto &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
  // Nodes are untyped: their values are cast to xs:double, which a duration
  // text is not (F&O 3.1 §14.4.5).
  for (const char *expr : {"fn:sum(/r/ym)", "fn:sum(/r/dt)", "fn:sum(/r/mix)"})
    EXPECT_EQ(d.failure(expr).substr(0, 8), "FORG0001") << expr;
  QuorvelXPathResult *r = quorvel_xpath_eval(d.doc(), nullptr, "fn:sum((), ())");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(quorvel_xpath_result_type(r), 0);
  EXPECT_EQ(quorvel_xpath_result_count(r), 0u);
  quorvel_xpath_result_free(r);
  // Any integer precision is allowed; NaN is no integer.
  EXPECT_EQ(d.str("fn:round(1, 101)"), "1");
  EXPECT_EQ(d.str("fn:round(12345, -101)"), "0");
  EXPECT_EQ(d.failure("fn:round(1, 0e0 div 0)"), "XPTY0004: round(): the precision is not an integer");
  EXPECT_EQ(d.failure("fn:sum(fn:nosuch())"), "XPST0017: Unknown function fn:nosuch#0");
  // A string or a boolean is not summed (it once read as 5 and as NaN).
  EXPECT_EQ(d.failure("fn:sum('5')"), "FORG0006: sum() takes numbers, or durations of one kind");
  EXPECT_EQ(d.failure("fn:sum(fn:true())"), "FORG0006: sum() takes numbers, or durations of one kind");
}

TEST(NodeFunctions, IdTokenOrder) {
  EvalDoc d("<r><a xml:id=\"b\"/><a id=\"a\"/><c><a id=\"x\"/></c></r>");
  QuorvelXPathResult *r = quorvel_xpath_eval(d.doc(), nullptr, "fn:id('a b')");
  ASSERT_NE(r, nullptr) << d.error();
  ASSERT_EQ(quorvel_xpath_result_count(r), 2u);
  EXPECT_STREQ(quorvel_element_attribute(quorvel_xpath_result_get(r, 0), "xml:id"), "b");
  EXPECT_STREQ(quorvel_element_attribute(quorvel_xpath_result_get(r, 1), "id"), "a");
  quorvel_xpath_result_free(r);
  EXPECT_EQ(d.num("fn:count(fn:id('a a'))"), 1);
  EXPECT_EQ(d.num("fn:count(fn:id(' x\tnone\n'))"), 1);
  EXPECT_EQ(d.num("fn:count(fn:id('none'))"), 0);
  EXPECT_EQ(d.num("fn:count(fn:id(''))"), 0);
  QuorvelDocument *empty = quorvel_document_create();
  QuorvelXPathResult *none = quorvel_xpath_eval(empty, nullptr, "fn:id('a')");
  ASSERT_NE(none, nullptr) << quorvel_document_last_error(empty);
  EXPECT_EQ(quorvel_xpath_result_type(none), 0);
  EXPECT_EQ(quorvel_xpath_result_count(none), 0u);
  quorvel_xpath_result_free(none);
  quorvel_document_free(empty);
}

// id() walks the tree without recursion: a very deep document is searched
// to the bottom.
TEST(NodeFunctions, IdOnDeepTree) {
  std::string xml;
  const int depth = 100000;
  for (int i = 0; i < depth; ++i) xml += "<d>";
  xml += "<t id=\"deep\"/>";
  for (int i = 0; i < depth; ++i) xml += "</d>";
  quorvel_set_max_depth(depth + 10);
  {
    EvalDoc d(xml.c_str());
    ASSERT_NE(d.doc(), nullptr);
    EXPECT_EQ(d.num("fn:count(fn:id('deep'))"), 1);
  }
  quorvel_set_max_depth(0);
}

TEST(NodeFunctions, IdDeclaredInTheDtd) {
  EvalDoc d("<!DOCTYPE r [<!ATTLIST a key ID #IMPLIED>]><r><a key=\"k\"/><b key=\"k\"/><a other=\"k\"/></r>");
  ASSERT_NE(d.doc(), nullptr);
  EXPECT_EQ(d.num("fn:count(fn:id('k'))"), 1);
  EXPECT_EQ(d.str("fn:name(fn:id('k'))"), "a");
}

// With an attribute as context node, lang() starts from its element and
// namespace-uri() gives the attribute's namespace URI, as namespace-uri(.)
// does. A namespace node's name has no namespace URI, either way.
TEST(NodeFunctions, AttributeAsContextNode) {
  EvalDoc d("<r xmlns:p=\"urn:p\" xml:lang=\"en\"><x p:a=\"1\"/></r>");
  QuorvelXPathResult *attrs = quorvel_xpath_eval(d.doc(), nullptr, "/r/x/@*");
  ASSERT_NE(attrs, nullptr) << d.error();
  QuorvelNode *attribute = quorvel_xpath_result_get_node(attrs, 0);
  ASSERT_NE(attribute, nullptr);
  EXPECT_EQ(d.boolean("fn:lang('en')", attribute), 1);
  EXPECT_EQ(d.str("fn:namespace-uri()", attribute), "urn:p");
  EXPECT_EQ(d.str("fn:name()", attribute), "p:a");
  EXPECT_EQ(d.str("fn:local-name()", attribute), "a");
  EXPECT_EQ(d.str("fn:namespace-uri(.)", attribute), "urn:p");
  EXPECT_EQ(d.str("fn:string-join(for $a in /r/x/@* return fn:namespace-uri($a), ',')"), "urn:p");
  EXPECT_EQ(d.str("fn:string-join(/r/x/@*/fn:namespace-uri(), ',')"), "urn:p");
  EXPECT_EQ(d.str("fn:namespace-uri(/r/namespace::p)"), "");
  EXPECT_EQ(d.str("fn:string-join(/r/namespace::p/fn:namespace-uri(), ',')"), "");
  EXPECT_EQ(d.str("fn:string-join(/r/namespace::p/fn:name(), ',')"), "p");
  quorvel_xpath_result_free(attrs);
}

TEST(NodeFunctions, LangAndNames) {
  EvalDoc d("<r xmlns:p=\"urn:p\"><x xml:lang=\"EN-us\"><y xml:lang=\"\"><z/></y></x>"
            "<w xml:lang=\"english\"/><p:e p:at=\"1\"/><?pi data?></r>");
  auto *x = reinterpret_cast<QuorvelNode *>(quorvel_element_first_child_any(d.root()));
  QuorvelNode *z = reinterpret_cast<QuorvelNode *>(
      quorvel_element_first_child_any(quorvel_element_first_child_any(reinterpret_cast<QuorvelElement *>(x))));
  auto *w = reinterpret_cast<QuorvelNode *>(quorvel_element_next_sibling_any(reinterpret_cast<QuorvelElement *>(x)));
  EXPECT_EQ(d.boolean("fn:lang('en')", x), 1);
  EXPECT_EQ(d.boolean("fn:lang('en')", z), 0);  // an empty value declares no language
  EXPECT_EQ(d.boolean("fn:lang('en-US')", z), 0);
  EXPECT_EQ(d.boolean("fn:lang('')", z), 0);
  EXPECT_EQ(d.boolean("fn:lang('e')", x), 0);
  EXPECT_EQ(d.boolean("fn:lang('en')", w), 0);
  EXPECT_EQ(d.boolean("fn:lang('en')"), 0);  // no context node
  const TextCase names[] = {
      {"fn:name(/r/*[3])", "p:e"},          {"fn:local-name(/r/*[3])", "e"},
      {"fn:namespace-uri(/r/*[3])", "urn:p"}, {"fn:name(/r/*[3]/@*)", "p:at"},
      {"fn:local-name(/r/*[3]/@*)", "at"},  {"fn:namespace-uri(/r/*[3]/@*)", "urn:p"},
      // An instruction's local name is its target (this once gave "").
      {"fn:local-name(/r/processing-instruction())", "pi"}, {"fn:name(/nothing)", ""},
      {"fn:name(1)", "<null: XPTY0004: the argument must be a single node or the empty sequence>"},
  };
  for (const auto &c : names) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
  QuorvelXPathResult *pi = quorvel_xpath_eval(d.doc(), nullptr, "/r/processing-instruction()");
  ASSERT_NE(pi, nullptr) << d.error();
  QuorvelNode *pi_node = quorvel_xpath_result_get_node(pi, 0);
  quorvel_xpath_result_free(pi);
  ASSERT_NE(pi_node, nullptr);
  EXPECT_EQ(d.str("fn:local-name()", pi_node), "pi");
  EXPECT_EQ(d.str("fn:name()", pi_node), "pi");
  EXPECT_EQ(d.str("fn:namespace-uri()", pi_node), "");
}

TEST(BooleanFunctions, Table) {
  EvalDoc d("<r><a/></r>");
  const struct {
    const char *expr;
    int expected;
  } cases[] = {
      {"fn:boolean(/r/a)", 1}, {"fn:boolean(/r/b)", 0}, {"fn:boolean(0e0 div 0)", 0}, {"fn:boolean('')", 0},
      {"fn:boolean('0')", 1},  {"fn:not(/r/b)", 1},     {"fn:not(1)", 0},           {"fn:true()", 1},
      {"fn:false()", 0},
  };
  for (const auto &c : cases) EXPECT_EQ(d.boolean(c.expr), c.expected) << c.expr;
  EXPECT_EQ(d.num("fn:count('abc')"), 1);
  EXPECT_EQ(d.num("fn:count(5)"), 1);
  EXPECT_EQ(d.num("fn:count(/r/b)"), 0);
  EXPECT_EQ(d.num("fn:count(/r/*)"), 1);
}

}  // namespace

namespace {

// Every handler, run with each of its allocations failing in turn, either
// fails or gives the right answer.
TEST(CoreFunctions, UnderAllocationFailure) {
  EvalDoc d("<r><a id=\"x\" xml:lang=\"en\">1</a><a id=\"y\">2</a><d>P1Y</d><d>P2M</d></r>");
  const TextCase cases[] = {
      {"fn:concat('a', 'b', 1)", "ab1"},
      {"fn:translate('abcabc', 'abc', 'xy')", "xyxy"},
      {"fn:substring('12345', 2, 3)", "234"},
      {"fn:normalize-space('  a  b ')", "a b"},
      {"fn:string-join(/r/a, '+')", "1+2"},
      {"fn:name(/r/a)", "a"},
      {"fn:count(fn:id('y x'))", "2"},
      {"fn:sum(/r/a)", "3"},
      {"fn:sum(/r/d)", "P1Y2M"},
      {"fn:substring-after('abc', 'b')", "c"},
      {"fn:upper-case('ab')", "AB"},
  };
  for (const auto &c : cases) qvtest::check_eval_under_alloc_failures(d, c.expr, c.expected);
}

// A join whose buffer cannot grow part-way fails instead of answering the
// items joined so far.
TEST(CoreFunctions, StringJoinThatCannotGrowFails) {
  const std::string a(100, 'a'), b(100, 'b');
  EvalDoc d(("<r><s>" + a + "</s><s>" + b + "</s></r>").c_str());
  const std::string joined = a + "+" + b;
  qvtest::check_eval_under_alloc_failures(d, "fn:string-join(/r/s, '+')", joined.c_str());
}

}  // namespace
