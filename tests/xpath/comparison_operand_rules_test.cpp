// Comparisons, ranges and quantified expressions by the XPath 3.1 rules
// (§3.7.1 general and §3.7.2 value comparisons, §3.3.1 ranges, §3.14
// quantified expressions), and the XPath 1.0 rules the version-1 mode keeps.
// Each row runs as written, compiled, and with its operands reached through
// variables bound by for (sequence items) so that every evaluation path
// gives the same answer.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "quorvel.h"
#include "xpath_fixture.h"

namespace {

constexpr const char *kDoc = "<r><u>false</u><n>3</n><x>three</x><d>PT0S</d></r>";

struct Row {
  const char *expression;
  const char *answer;  // the string value (items joined by a space), or the error code
};

std::string text_of(QuorvelDocument *doc, QuorvelXPathResult *r, const char *fallback_error) {
  if (r == nullptr) return std::string(fallback_error ? fallback_error : "<no message>").substr(0, 8);
  char *s = quorvel_xpath_result_string(r);
  std::string out = s != nullptr ? s : "<null>";
  quorvel_free_string(s);
  quorvel_xpath_result_free(r);
  (void)doc;
  return out;
}

// The expression's items as strings joined by a space.
std::string joined(const std::string &expression) {
  return "string-join(for $item in (" + expression + ") return string($item), ' ')";
}

std::string eval_plain(QuorvelDocument *doc, const std::string &expression) {
  QuorvelXPathResult *r = quorvel_xpath_eval_versioned(doc, nullptr, joined(expression).c_str(), 31, nullptr);
  return text_of(doc, r, r == nullptr ? quorvel_document_last_error(doc) : nullptr);
}

std::string eval_compiled(QuorvelDocument *doc, const std::string &expression) {
  QuorvelXPathCompiled *c = quorvel_xpath_compile_versioned(joined(expression).c_str(), 31, nullptr);
  if (c == nullptr) return std::string(quorvel_last_error()).substr(0, 8);
  QuorvelXPathResult *r = quorvel_xpath_compiled_eval(c, doc, nullptr);
  std::string out = text_of(doc, r, r == nullptr ? quorvel_document_last_error(doc) : nullptr);
  quorvel_xpath_compiled_free(c);
  return out;
}

std::string eval_version1(QuorvelDocument *doc, const std::string &expression) {
  int status = 0;
  QuorvelXPathResult *r = quorvel_xpath_eval_versioned(doc, nullptr, expression.c_str(), 1, &status);
  return text_of(doc, r, r == nullptr ? quorvel_document_last_error(doc) : nullptr);
}

// "A op B" written with both operands bound to items of a for clause:
// `for $a in (A) return for $b in (B) return $a op $b`.
std::string through_items(const Row &row, const char *op) {
  const std::string e = row.expression;
  const size_t at = e.find(op);
  return "for $a in (" + e.substr(0, at) + ") return for $b in (" + e.substr(at + std::strlen(op)) +
         ") return $a" + op + "$b";
}

void check_rows(const Row *rows, size_t count, const char *op) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  ASSERT_NE(doc, nullptr);
  for (size_t i = 0; i < count; ++i) {
    const Row &row = rows[i];
    EXPECT_EQ(eval_plain(doc.get(), row.expression), row.answer) << row.expression;
    EXPECT_EQ(eval_compiled(doc.get(), row.expression), row.answer) << "compiled: " << row.expression;
    if (op != nullptr && std::string(row.answer) != "") {
      const std::string items = through_items(row, op);
      EXPECT_EQ(eval_plain(doc.get(), items), row.answer) << items;
    }
  }
}

// Untyped values (an xs:untypedAtomic item, a node) meeting each kind of
// typed value under =: cast to that type, FORG0001 when they do not cast;
// typed values of kinds without a comparison refuse each other.
TEST(ComparisonOperandRules, GeneralEqualityCastsUntypedToTheOtherType) {
  const Row rows[] = {
      {"xs:untypedAtomic('false') = false()", "true"},
      {"false() = xs:untypedAtomic('false')", "true"},
      {"xs:untypedAtomic('1') = true()", "true"},
      {"xs:untypedAtomic(' 0 ') = false()", "true"},
      {"xs:untypedAtomic('falseERR') = false()", "FORG0001"},
      {"xs:untypedAtomic('three') = 3", "FORG0001"},
      {"3 = xs:untypedAtomic('three')", "FORG0001"},
      {"xs:untypedAtomic(' 3 ') = 3.0", "true"},
      {"xs:untypedAtomic('3') = 4", "false"},
      {"xs:untypedAtomic('0') = xs:dayTimeDuration('PT0S')", "FORG0001"},
      {"xs:untypedAtomic('PT0S') = xs:dayTimeDuration('PT0S')", "true"},
      {"xs:yearMonthDuration('P1999Y') = xs:untypedAtomic('1999')", "FORG0001"},
      {"xs:untypedAtomic('2000-01-01') = xs:date('2000-01-01')", "true"},
      {"xs:untypedAtomic('abc') = 'abc'", "true"},
      {"xs:string('false') = false()", "XPTY0004"},
      {"false() = xs:string('false')", "XPTY0004"},
      {"'false' = false()", "XPTY0004"},
      {"xs:anyURI('example.com/') = false()", "XPTY0004"},
      {"false() = xs:anyURI('example.com/')", "XPTY0004"},
      {"xs:string('3') = 3", "XPTY0004"},
      {"xs:date('2000-01-01') = xs:string('x')", "XPTY0004"},
      {"true() = 1", "XPTY0004"},
      {"xs:double('NaN') = xs:untypedAtomic('NaN')", "false"},
  };
  check_rows(rows, std::size(rows), " = ");
}

// The same casts under the other operators, nodes among the untyped values.
TEST(ComparisonOperandRules, GeneralOrderingAndInequalityCastAlike) {
  const Row rows[] = {
      {"xs:untypedAtomic('false') >= false()", "true"},
      {"true() > xs:untypedAtomic('false')", "true"},
      {"xs:untypedAtomic('false') < true()", "true"},
      {"xs:untypedAtomic('true') <= false()", "false"},
      {"xs:untypedAtomic('false') != false()", "false"},
      {"xs:untypedAtomic('three') != 3", "FORG0001"},
      {"false() != xs:anyURI('example.com/')", "XPTY0004"},
      {"xs:string('false') != false()", "XPTY0004"},
      {"/r/n > 2", "true"},
      {"/r/x = 3", "FORG0001"},
      {"/r/d = xs:dayTimeDuration('PT0S')", "true"},
      {"/r/n = xs:untypedAtomic('3')", "true"},
  };
  check_rows(rows, std::size(rows), nullptr);
}

// Arrays are atomized to their members, flattened, in both kinds of
// comparison; maps and functions have no typed value.
TEST(ComparisonOperandRules, ArraysAtomizeMapsAndFunctionsRefuse) {
  const Row rows[] = {
      {"[3] eq 3", "true"},
      {"3 eq [3]", "true"},
      {"[3] le [3]", "true"},
      {"[3] ne [4]", "true"},
      {"[[3]] eq 3", "true"},
      {"count([] eq 3)", "0"},
      {"count(3 lt [])", "0"},
      {"[3, 4] eq 3", "XPTY0004"},
      {"map{1: 1} eq 1", "FOTY0013"},
      {"1 = map{1: 1}", "FOTY0013"},
      {"abs#1 eq 1", "FOTY0013"},
      {"[3, 4, 5] = 4", "true"},
      {"[[3, 4], 5] < [4, [5, 6]]", "true"},
      {"[] = 1", "false"},
      {"[xs:untypedAtomic('3')] = 3", "true"},
      {"['a', 'b'] = ('x', 'b')", "true"},
  };
  check_rows(rows, std::size(rows), nullptr);
}

// An empty operand of a value comparison, from any source, gives the empty
// sequence; a constructor function given the empty sequence returns it.
TEST(ComparisonOperandRules, EmptyOperandsFromAnySourceGiveEmpty) {
  const Row rows[] = {
      {"count('abc' eq xs:string(/r/missing))", "0"},
      {"count(xs:string(/r/@id) ne 'abc')", "0"},
      {"count(40 eq xs:integer(/r/missing))", "0"},
      {"count(xs:double(/r/missing) eq 40e0)", "0"},
      {"count(xs:boolean(()) eq true())", "0"},
      {"count(xs:long(()) lt 1)", "0"},
      {"count(xs:float(/r/missing) gt 1)", "0"},
      {"count(xs:QName(()) eq xs:QName('a'))", "0"},
      {"count(head(()) eq 1)", "0"},
      {"count((1)[2] eq 1)", "0"},
      {"not('abc' ne xs:string(/r/missing))", "true"},
      {"for $s in ('false', ' 1 ', 0, true(), xs:untypedAtomic('0')) return string(xs:boolean($s))",
       "false true false true false"},
      {"for $s in ('x') return xs:boolean($s)", "FORG0001"},
  };
  check_rows(rows, std::size(rows), nullptr);
}

// After every token that ends an operand, an operator word is an operator
// whatever operand starts after it: an array constructor, a lookup, a sign.
TEST(ComparisonOperandRules, OperatorWordsAfterEveryClosingToken) {
  const char *lefts[] = {"[3]", "(3)", "map{1: 3}?1", "3", "$v", "[3]?1", "array{3}", "[3](1)"};
  const char *rights[] = {"[3]", "(3)", "3", "$v", "array{3}", "[3]?1", "map{1: 3}?*"};
  struct Op {
    const char *word;
    const char *answer;
  };
  const Op ops[] = {{"eq", "true"}, {"le", "true"}, {"ge", "true"}, {"ne", "false"}, {"=", "true"}, {"to", "3"}};
  xptest::DocPtr doc = xptest::parse(kDoc);
  ASSERT_NE(doc, nullptr);
  for (const char *l : lefts)
    for (const char *r : rights)
      for (const Op &op : ops) {
        const std::string e = std::string("let $v := 3 return ") + l + " " + op.word + " " + r;
        EXPECT_EQ(eval_plain(doc.get(), e), op.answer) << e;
      }
  xptest::DocPtr nodes = xptest::parse("<r><a/><b/></r>");
  ASSERT_NE(nodes, nullptr);
  const Row set_rows[] = {
      {"count(//a union [//b]?*)", "2"},
      {"count(//* intersect [//b]?*)", "1"},
      {"count(//* except [//b]?*)", "2"},
      {"count(//a union -1)", "XPTY0004"},
  };
  for (const Row &row : set_rows) EXPECT_EQ(eval_plain(nodes.get(), row.expression), row.answer) << row.expression;
}

// Range bounds are single xs:integer values (untyped values cast to one);
// beyond 64 bits the range is refused rather than miscounted.
TEST(ComparisonOperandRules, RangeBoundsAreIntegers) {
  const Row rows[] = {
      {"1.1 to 3", "XPTY0004"},
      {"3 to 1.1", "XPTY0004"},
      {"1 + 1.1 to 5", "XPTY0004"},
      {"1e3 to 3", "XPTY0004"},
      {"1 to 0e0 div 0", "XPTY0004"},
      {"2.7 to 3.2", "XPTY0004"},
      {"3 to 1e3", "XPTY0004"},
      {"'1' to 3", "XPTY0004"},
      {"(1, 2) to 3", "XPTY0004"},
      {"xs:untypedAtomic('2') to 4", "2 3 4"},
      {"/r/n to 4", "3 4"},
      {"/r/x to 4", "FORG0001"},
      {"count(() to 3)", "0"},
      {"count(/r/missing to 3)", "0"},
      {"5 to 1", ""},
      {"-2 to 0", "-2 -1 0"},
      {"xs:integer(1.0) to 2", "1 2"},
      {"1 to 6 idiv 3", "1 2"},
      {"xs:short(2) to xs:long(3)", "2 3"},
      {"count(9223372036854775806 to 9223372036854775807)", "2"},
      {"count(1000000000000000000000 to 1000000000000000000003)", "4"},
      {"(-1000000000000000000003 to -1000000000000000000000)[2]", "-1000000000000000000002"},
  };
  check_rows(rows, std::size(rows), nullptr);
}

// Quantified bindings nest: a later domain sees the earlier variables; the
// test's effective boolean value is read, errors included.
TEST(ComparisonOperandRules, QuantifiedBindingsNestAndTestsHaveBooleanValues) {
  const Row rows[] = {
      {"every $a in (1, 2, 3), $b in ($a, 4) satisfies $b gt 0", "true"},
      {"some $a in (1, 2, 3), $b in ($a, 4) satisfies $b gt 0", "true"},
      {"every $a in (1, 2), $b in $a satisfies $b", "true"},
      {"some $x in (1, 2, 3), $y in ($x + 1, $x + 2) satisfies $x + $y eq 7", "true"},
      {"some $x in (1, 2, 3), $y in ($x + 10) satisfies $y eq 14", "false"},
      {"every $x in (1, 2), $x in ($x * 10) satisfies $x ge 10", "true"},
      {"every $x in ('true', 'false'), $y in ('false', 'true') satisfies xs:boolean($x) = xs:boolean($y)", "false"},
      {"some $x in ('true', 'false'), $y in ('false', 'true') satisfies xs:boolean($x) = xs:boolean($y)", "true"},
      {"every $x in () satisfies false()", "true"},
      {"some $x in (1, 2), $y in () satisfies true()", "false"},
      {"every $x in (1, 2), $y in () satisfies false()", "true"},
      {"some $x in (1, 2), $y in (if ($x eq 2) then 5 else ()) satisfies $y eq 5", "true"},
      {"some $foo in 1 satisfies QName('example.com/', 'ncname')", "FORG0006"},
      {"every $foo in 1 satisfies QName('example.com/', 'ncname')", "FORG0006"},
      {"every $v in (true(), xs:hexBinary('FF')) satisfies $v", "FORG0006"},
      {"some $v in (false(), xs:hexBinary('FF'), true()) satisfies $v", "FORG0006"},
      {"some $i in (1, 2, 3) satisfies ($i, $i)", "FORG0006"},
      {"some $i in (1, 2) satisfies $i div 0 eq 1", "FOAR0001"},
      {"some $n in //n satisfies $n", "true"},
  };
  check_rows(rows, std::size(rows), nullptr);
}

// The XPath 1.0 mode keeps the 1.0 rules: booleans and strings compare with
// anything, node sets by their members, no range or quantifier syntax.
TEST(ComparisonOperandRules, VersionOneModeKeepsTheOneRules) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  ASSERT_NE(doc, nullptr);
  const Row rows[] = {
      {"'false' = false()", "false"},
      {"'' = false()", "true"},
      {"'3' = 3", "true"},
      {"true() = 1", "true"},
      {"/r/x = true()", "true"},
      {"/r/u = false()", "false"},
      {"/r/x = 3", "false"},
      {"/r/n = '3'", "true"},
      {"'abc' < 'abd'", "false"},
      {"/r/n > '2'", "true"},
      {"1 = 1 = true()", "true"},
  };
  for (const Row &row : rows) EXPECT_EQ(eval_version1(doc.get(), row.expression), row.answer) << row.expression;
}

}  // namespace
