// The type errors XPath 3.1 raises for operands and arguments of the wrong
// type (XPTY0004), on every path an expression may take: date, time and
// duration arithmetic against the operator table of F&O 3.1, string
// parameters given numbers, booleans, dates or several items, set
// operators on atomic values, lookups on items that are neither maps nor
// arrays. The XPath 1.0 mode keeps its conversions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eval_fixture.h"
#include "quorvel.h"

namespace {

// The string value of a result (items joined by a space), or the error
// code found at the start of the message when the evaluation fails.
std::string answer_of(QuorvelDocument *doc, const std::string &expression, int version = 31) {
  int status = 0;
  xptest::ResultPtr r(quorvel_xpath_eval_versioned(doc, nullptr, expression.c_str(), version, &status));
  if (r == nullptr) return std::string(quorvel_document_last_error(doc)).substr(0, 8);
  char *s = quorvel_xpath_result_string(r.get());
  std::string out = s != nullptr ? s : "<null>";
  quorvel_free_string(s);
  return out;
}

struct Row {
  const char *expression;
  const char *answer;  // the string value, or the error code expected
};

template <size_t N>
void expect_answers(QuorvelDocument *doc, const Row (&rows)[N], int version = 31) {
  for (const Row &row : rows) EXPECT_EQ(answer_of(doc, row.expression, version), row.answer) << row.expression;
}

bool is_error_code(const std::string &answer) {
  return answer.size() == 8 && answer[0] >= 'A' && answer[0] <= 'Z' && answer[1] >= 'A' && answer[1] <= 'Z' &&
         answer[4] >= '0' && answer[4] <= '9';
}

// ---- date, time and duration arithmetic ----

enum Kind { kDate, kDateTime, kTime, kYearMonth, kDayTime, kInteger, kDouble };

struct Operand {
  Kind kind;
  const char *literal;
};

constexpr Operand kOperands[] = {
    {kDate, "xs:date('2000-03-01')"},
    {kDateTime, "xs:dateTime('2000-03-01T10:00:00')"},
    {kTime, "xs:time('10:00:00')"},
    {kYearMonth, "xs:yearMonthDuration('P1Y2M')"},
    {kDayTime, "xs:dayTimeDuration('P1DT2H')"},
    {kInteger, "2"},
    {kDouble, "2.5e0"},
};

constexpr const char *kOperators[] = {"+", "-", "*", "div", "idiv", "mod"};

bool moment(Kind k) { return k == kDate || k == kDateTime || k == kTime; }
bool duration(Kind k) { return k == kYearMonth || k == kDayTime; }
bool number(Kind k) { return k == kInteger || k == kDouble; }

// The operator table of F&O 3.1 §B.1 (the backing functions of +, -, *,
// div, idiv and mod): whether the pair of operand types has an operator.
bool defined(Kind a, const std::string &op, Kind b) {
  if (number(a) && number(b)) return true;
  const bool additive = op == "+" || op == "-";
  if (duration(a) && a == b) return additive || op == "div";
  if (duration(a) && number(b)) return op == "*" || op == "div";
  if (number(a) && duration(b)) return op == "*";
  if (moment(a) && a == b) return op == "-";
  if (moment(a) && duration(b)) return additive && !(a == kTime && b == kYearMonth);
  if (duration(a) && moment(b)) return op == "+" && !(b == kTime && a == kYearMonth);
  return false;
}

// Every pair of operand types under every operator, written as literals
// and bound to variables: a pair the table defines gives a value, any
// other pair XPTY0004.
TEST(TypedOperandErrors, ArithmeticFollowsTheOperatorTable) {
  xptest::DocPtr doc = xptest::parse("<r/>");
  ASSERT_NE(doc, nullptr);
  int compared = 0;
  for (const Operand &a : kOperands)
    for (const char *op : kOperators)
      for (const Operand &b : kOperands) {
        const std::string direct = std::string(a.literal) + " " + op + " " + b.literal;
        const std::string bound =
            std::string("let $a := ") + a.literal + ", $b := " + b.literal + " return $a " + op + " $b";
        const std::string iterated =
            std::string("for $a in ") + a.literal + " return $a " + op + " " + b.literal;
        for (const std::string &text : {direct, bound, iterated}) {
          const std::string got = answer_of(doc.get(), text);
          if (defined(a.kind, op, b.kind))
            EXPECT_FALSE(is_error_code(got)) << text << " gave " << got;
          else
            EXPECT_EQ(got, "XPTY0004") << text;
          ++compared;
        }
      }
  EXPECT_EQ(compared, 7 * 6 * 7 * 3);
}

TEST(TypedOperandErrors, ArithmeticOnBoundStringsAndUntypedValues) {
  xptest::DocPtr doc = xptest::parse("<r><a>3</a></r>");
  ASSERT_NE(doc, nullptr);
  const Row rows[] = {
      {"for $foo in 'foo' return 1 + $foo", "XPTY0004"},
      {"for $s in ('a', 'b') return 1 + subsequence($s, 1, 1)", "XPTY0004"},
      {"1 + subsequence('a string', 1, 1)", "XPTY0004"},
      {"let $s := xs:anyURI('1') return $s + 1", "XPTY0004"},
      // Untyped values and nodes are cast to xs:double.
      {"for $u in xs:untypedAtomic('2') return $u * 3", "6"},
      {"for $a in /r/a return $a + 1", "4"},
      {"for $a in data(/r/a) return $a + 1", "4"},
  };
  expect_answers(doc.get(), rows);
}

// ---- string parameters ----

// Calls whose first parameter is xs:string?, with `$` for the argument.
constexpr const char *kStringCalls[] = {
    "upper-case($)",        "lower-case($)",          "string-length($)",     "normalize-space($)",
    "translate($, 'a', 'b')", "substring($, 1)",        "contains($, 'a')",     "starts-with($, 'a')",
    "ends-with($, 'a')",    "substring-before($, 'a')", "substring-after($, 'a')", "string-to-codepoints($)",
    "encode-for-uri($)",    "iri-to-uri($)",          "escape-html-uri($)",   "compare($, 'a')",
    "codepoint-equal($, 'a')", "doc-available($)",    "concat('x', $)",
};

struct Argument {
  const char *text;
  bool accepted;  // by xs:string? (concat takes any single atomic value)
  bool atomic;    // a single atomic value or the empty sequence
};

constexpr Argument kArguments[] = {
    {"'ab'", true, true},
    {"xs:token('ab')", true, true},
    {"xs:NCName('ab')", true, true},
    {"xs:untypedAtomic('ab')", true, true},
    {"xs:anyURI('ab')", true, true},
    {"/r/a[1]", true, true},
    {"()", true, true},
    {"[ 'ab' ]", true, true},
    {"12", false, true},
    {"1.5", false, true},
    {"true()", false, true},
    {"xs:date('2000-01-01')", false, true},
    {"('a', 'b')", false, false},
    {"/r/a", false, false},
};

TEST(TypedOperandErrors, StringParametersRefuseOtherTypes) {
  xptest::DocPtr doc = xptest::parse("<r><a>x</a><a>y</a></r>");
  ASSERT_NE(doc, nullptr);
  for (const char *call : kStringCalls) {
    const std::string pattern = call;
    const bool any_atomic = pattern.rfind("concat", 0) == 0;
    for (const Argument &arg : kArguments) {
      std::string text = pattern;
      text.replace(text.find('$'), 1, arg.text);
      const bool accepted = any_atomic ? arg.atomic : arg.accepted;
      // Bound to a variable first, the argument keeps its type.
      const std::string bound = std::string("let $v := ") + arg.text + " return " +
                                std::string(pattern).replace(pattern.find('$'), 1, "$v");
      for (const std::string &expression : {text, bound}) {
        const std::string got = answer_of(doc.get(), expression);
        if (accepted)
          EXPECT_FALSE(is_error_code(got)) << expression << " gave " << got;
        else
          EXPECT_EQ(got, "XPTY0004") << expression;
      }
    }
  }
}

// The XPath 1.0 rules convert any argument with string().
TEST(TypedOperandErrors, XPath10ConvertsStringArguments) {
  xptest::DocPtr doc = xptest::parse("<r><a>x</a><a>y</a></r>");
  ASSERT_NE(doc, nullptr);
  const Row rows[] = {
      {"translate(12, '1', 'x')", "x2"},
      {"substring(12345, 2, 2)", "23"},
      {"contains(true(), 'ru')", "true"},
      {"string-length(/r/a)", "1"},
      {"normalize-space(/r/a)", "x"},
      {"concat(1, true(), /r/a)", "1truex"},
      {"starts-with(12, 1)", "true"},
      {"string(/r/a)", "x"},
  };
  expect_answers(doc.get(), rows, 1);
}

TEST(TypedOperandErrors, RequiredStringParametersRefuseTheEmptySequence) {
  xptest::DocPtr doc = xptest::parse("<r/>");
  ASSERT_NE(doc, nullptr);
  const Row rows[] = {
      {"translate('arg', (), 'x')", "XPTY0004"},
      {"translate('arg', 'a', ())", "XPTY0004"},
      {"translate((), 'a', 'b')", ""},
      {"string-join('a string', ())", "XPTY0004"},
      {"string-join(('a', 'b'), 1)", "XPTY0004"},
      {"string-join(('a', 'b'), '-')", "a-b"},
      {"environment-variable(())", "XPTY0004"},
      {"environment-variable(1)", "XPTY0004"},
      {"format-number(931.45, 931.45)", "XPTY0004"},
      {"unparsed-text-available('x', ())", "XPTY0004"},
      {"unparsed-text-available('x', 1)", "XPTY0004"},
      {"string((1, 2))", "XPTY0004"},
      {"string(((1, 2))[1])", "1"},
  };
  expect_answers(doc.get(), rows);
}

// The resource functions answer the empty sequence (or false) for ().
TEST(TypedOperandErrors, ResourceFunctionsOfTheEmptySequence) {
  xptest::DocPtr doc = xptest::parse("<r/>");
  ASSERT_NE(doc, nullptr);
  const Row rows[] = {
      {"count(doc(()))", "0"},
      {"count(parse-xml(()))", "0"},
      {"count(parse-xml('<a/>'[false()]))", "0"},
      {"count(parse-xml-fragment(()))", "0"},
      {"count(json-doc(()))", "0"},
      {"count(unparsed-text(()))", "0"},
      {"count(unparsed-text-lines(()))", "0"},
      {"doc-available(())", "false"},
      {"unparsed-text-available(())", "false"},
      {"count(base-uri(()))", "0"},
      {"count(path(()))", "0"},
      {"doc(1)", "XPTY0004"},
      {"doc-available(xs:integer(2))", "XPTY0004"},
      {"uri-collection()", "FODC0002"},
      {"uri-collection('nowhere')", "FODC0002"},
  };
  expect_answers(doc.get(), rows);
}

// ---- node operators, node accessors and lookups ----

TEST(TypedOperandErrors, NodeOperatorsAndLookupsRefuseOtherItems) {
  xptest::DocPtr doc = xptest::parse("<r><a/><b/></r>");
  ASSERT_NE(doc, nullptr);
  const Row rows[] = {
      {"(1, 2, 3) union (1, 2, 3)", "XPTY0004"},
      {"(1, 2, 3) intersect (1, 2, 3)", "XPTY0004"},
      {"(1, 2, 3) except (1, 2, 3)", "XPTY0004"},
      {"//a | 1", "XPTY0004"},
      {"let $v := (//a, 'x') return $v except //a", "XPTY0004"},
      {"count(//a union //b)", "2"},
      {"count((//a, //b) except //b)", "1"},
      {"(1 to 3)[local-name()]", "XPTY0004"},
      {"(1 to 3)[namespace-uri()]", "XPTY0004"},
      {"(1 to 3)[name()]", "XPTY0004"},
      {"(1 to 3)[base-uri()]", "XPTY0004"},
      {"local-name(//a)", "a"},
      {"(1 to 10)?1", "XPTY0004"},
      {"(1 to 10)[?1 = 3]", "XPTY0004"},
      {"(1 to 10)[.?1 = 3]", "XPTY0004"},
      {"/r?a", "XPTY0004"},
      {"(['a', 'b'], ['c', 'd'])?(1.0)", "XPTY0004"},
      {"['a', 'b']?('1')", "XPTY0004"},
      {"string-join((['a', 'b'], ['c', 'd'])?(1), ' ')", "a c"},
      {"['a', 'b']?(xs:untypedAtomic('2'))", "b"},
      {"map{1.5: 'x'}?(1.5)", "x"},
      {"string-join((map{1: 'x'}, ['y'])?1, ' ')", "x y"},
  };
  expect_answers(doc.get(), rows);
}

}  // namespace
