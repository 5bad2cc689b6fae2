// Every way an XPath 3.1 expression turns a number into text gives the
// text of the cast to xs:string (F&O 3.1 §19.1.2.1-2): the || operator,
// string-join, concat, the string functions given a number's text node
// (a number itself is no xs:string: XPTY0004), node constructors, map keys, casts to xs:untypedAtomic, through the public
// entry (the machine, handing over to the tree-walker) and the tree-walker
// alone. A table of values of each numeric type with their canonical texts,
// then generated doubles and floats whose texts must agree on every path and
// read back to the same value, and the XPath 1.0 mode that keeps its form.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "eval_fixture.h"
#include "public_render.h"
#include "quorvel.h"
#include "support/seeded_rng.h"
#include "support/stand_in_text.h"
#include "xpath_fixture.h"

namespace {

struct Value {
  const char *expression;
  const char *text;  // the cast to xs:string
};

const Value kValues[] = {
    // xs:double
    {"xs:double('1e300')", "1.0E300"},
    {"xs:double('-1.7976931348623157E308')", "-1.7976931348623157E308"},
    {"xs:double('4.9E-324')", "5.0E-324"},
    {"xs:double('1e22')", "1.0E22"},
    {"xs:double('1e-7')", "1.0E-7"},
    {"xs:double('0.000001')", "0.000001"},
    {"xs:double('999999')", "999999"},
    {"xs:double('1000000')", "1.0E6"},
    {"xs:double('-123456.789')", "-123456.789"},
    {"xs:double('0.1') + xs:double('0.2')", "0.30000000000000004"},
    {"9007199254740993e0", "9.007199254740992E15"},
    {"xs:double('-0')", "-0"},
    {"xs:double('NaN')", "NaN"},
    {"xs:double('INF')", "INF"},
    {"xs:double('-INF')", "-INF"},
    // xs:float: the shortest digits that read back in single precision
    {"xs:float('-3.4028235E38')", "-3.4028235E38"},
    {"xs:float('1.1')", "1.1"},
    {"xs:float(0.1e0)", "0.1"},
    {"xs:float('16777217')", "1.6777216E7"},
    {"xs:float('123456.7')", "123456.7"},
    {"xs:float('1e-45')", "1.0E-45"},
    {"xs:float('-0')", "-0"},
    {"xs:float('-INF')", "-INF"},
    // xs:decimal: never an exponent
    {"xs:decimal('999999999999999999')", "999999999999999999"},
    {"xs:decimal('0.000000000000000000001')", "0.000000000000000000001"},
    {"xs:decimal('-123456789012345678.123456789')", "-123456789012345678.123456789"},
    {"1 div 3", "0.333333333333333333"},
    {"-0.50", "-0.5"},
    {"0.1 + 0.2", "0.3"},
    // xs:integer and its subtypes
    {"9223372036854775807", "9223372036854775807"},
    {"-9223372036854775807 - 1", "-9223372036854775808"},
    {"9007199254740993", "9007199254740993"},
    {"1000000 * 1000000", "1000000000000"},
    {"xs:positiveInteger('1000000')", "1000000"},
    {"xs:byte('-128')", "-128"},
    {"xs:double('1.9e18') cast as xs:integer", "1900000000000000000"},
    {"xs:float('1e10') cast as xs:long", "10000000000"},
};

// A path from a number to text: `V` stands for the value's expression, `E`
// for its expected text; `want` is the answer with the same stand-ins.
struct Path {
  const char *form;
  const char *want;
};

const Path kStringPaths[] = {
    {"string(V)", "E"},
    {"V || ''", "E"},
    {"'<' || V || '>'", "<E>"},
    {"string-join(V, '')", "E"},
    {"string-join((V, V), '|')", "E|E"},
    {"string-join(('a', V), text {V})", "aEE"},
    {"concat(V, '')", "E"},
    {"concat('', V, V)", "EE"},
    {"xs:string(V)", "E"},
    {"string(V cast as xs:untypedAtomic)", "E"},
    {"string(xs:untypedAtomic(V))", "E"},
    {"string(text {V})", "E"},
    {"string(attribute a {V})", "E"},
    {"string(element a {V})", "E"},
    {"substring(text {V}, 1)", "E"},
    {"normalize-space(text {V})", "E"},
    {"translate(text {V}, '', '')", "E"},
    {"substring-before(V || '#', '#')", "E"},
    {"substring-after(text {V}, '')", "E"},
    {"codepoints-to-string(string-to-codepoints(text {V}))", "E"},
    {"string-join(tokenize(V, '#'))", "E"},
    {"replace(V, '#', '')", "E"},
    {"lower-case(upper-case(text {V})) = lower-case('E')", "true"},
    {"(V) ! string()", "E"},
    {"let $v := V return $v || ''", "E"},
    {"for $v in V return concat($v, '')", "E"},
    {"string(map:keys(map {V: 0}))", "E"},
    {"string([V]?1)", "E"},
    {"string(sum((), V))", "E"},
    {"serialize(V)", "E"},
    {"string(map:for-each(map {1: 0}, function($k, $v) {V}))", "E"},
    {"contains(text {V}, 'E')", "true"},
    {"starts-with(text {V}, 'E')", "true"},
    {"ends-with(text {V}, 'E')", "true"},
    {"compare(text {V}, 'E')", "0"},
    {"codepoint-equal(text {V}, 'E')", "true"},
    {"V || '' eq 'E'", "true"},
};

// The value's expression stands in parentheses wherever V stands.
std::string fill(const char *form, const std::string &value, const std::string &text) {
  return qv_test::fill_stand_ins(form, "(" + value + ")", text);
}

std::string public_text(QuorvelDocument *doc, const std::string &expression) {
  return xptest::render_items(doc, quorvel_xpath_eval_versioned(doc, nullptr, expression.c_str(), 31, nullptr));
}

std::string walked_text(QuorvelDocument *doc, const std::string &expression) {
  evaltest::Evaluator walker(doc);
  xptest::ResultPtr result = walker.run(expression);
  if (result == nullptr) return std::string("error: ") + walker.ctx.message;
  return xptest::take(quorvel_xpath_result_string(result.get()));
}

TEST(NumberTextPaths, EveryPathWritesTheCastText) {
  xptest::DocPtr doc = xptest::parse("<r/>");
  for (const Value &v : kValues) {
    for (const Path &path : kStringPaths) {
      const std::string expression = fill(path.form, v.expression, v.text);
      const std::string want = fill(path.want, v.expression, v.text);
      EXPECT_EQ(public_text(doc.get(), expression), want) << expression;
      EXPECT_EQ(walked_text(doc.get(), expression), want) << "tree-walker: " << expression;
    }
    const std::string length = "string-length(text {" + std::string(v.expression) + "})";
    EXPECT_EQ(public_text(doc.get(), length), std::to_string(std::strlen(v.text))) << length;
  }
}

// A cast to an integer type never leaves a double behind: beyond the
// 64-bit range xs:integer holds the double's exact value, a bounded type
// refuses it (FORG0001), and castable as agrees with the cast.
TEST(NumberTextPaths, IntegerCastsBeyondTheRangeAreExactOrRefused) {
  xptest::DocPtr doc = xptest::parse("<r/>");
  const struct {
    const char *expression, *answer;
  } cases[] = {{"xs:double('1e19') cast as xs:integer", "10000000000000000000"},
               {"xs:double('-1e300') cast as xs:long", "FORG0001"},
               {"xs:float('1e20') cast as xs:integer", "100000002004087734272"},
               {"xs:integer(-1.5e25)", "-15000000000000000285212672"},
               {"string-length(string(xs:integer(1e300)))", "301"},
               {"xs:double('1e19') cast as xs:unsignedLong", "10000000000000000000"},
               {"xs:double('1e20') cast as xs:unsignedLong", "FORG0001"},
               {"xs:double('INF') cast as xs:integer", "FOCA0002"}};
  for (const auto &c : cases) {
    const std::string caught = "try { string(" + std::string(c.expression) + ") } catch * { string($err:code) }";
    EXPECT_EQ(public_text(doc.get(), caught), c.answer) << c.expression;
  }
  for (const char *expression : {"xs:double('-1e300') castable as xs:long", "xs:double('INF') castable as xs:integer",
                                 "xs:double('NaN') castable as xs:short", "xs:double('1e20') castable as xs:unsignedLong"})
    EXPECT_EQ(public_text(doc.get(), expression), "false") << expression;
  for (const char *expression : {"xs:double('-1.9e18') castable as xs:integer", "xs:double('1e19') castable as xs:integer",
                                 "xs:float('1e20') castable as xs:integer"})
    EXPECT_EQ(public_text(doc.get(), expression), "true") << expression;
}

// Finite values of type T (double or float) from bit patterns.
template <typename T, typename Bits>
std::vector<T> finite_values(size_t count) {
  std::vector<T> values;
  qv_test::Rng patterns{0x5EEDu};
  while (values.size() < count) {
    T value;
    const Bits bits = static_cast<Bits>(patterns.next() >> (64 - 8 * sizeof(Bits)));
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value)) values.push_back(value);
  }
  return values;
}

// Doubles of every magnitude: bit patterns, powers of ten and the values
// next to the 1e-6 and 1e6 bounds of the exponent form.
std::vector<double> generated_doubles() {
  std::vector<double> values = finite_values<double, uint64_t>(150);
  for (int e = -320; e <= 308; e += 7) values.push_back(std::pow(10.0, e) * (e % 2 ? -1.5 : 1.0));
  for (double bound : {1e-6, 1e6, 1e18, 1e-18, 9007199254740992.0}) {
    values.push_back(std::nextafter(bound, 0.0));
    values.push_back(bound);
    values.push_back(std::nextafter(bound, 1e300));
  }
  return values;
}

std::vector<float> generated_floats() {
  std::vector<float> values = finite_values<float, uint32_t>(150);
  for (float bound : {1e-6f, 1e6f, 16777216.0f, 3.4028235e38f}) {
    values.push_back(std::nextafter(bound, 0.0f));
    values.push_back(bound);
    values.push_back(-std::nextafter(bound, 0.0f));
  }
  return values;
}

// The shape of the cast text: plain digits for 1e-6 <= |x| < 1e6 (and
// zero), else one digit, a fraction of at least one digit and an exponent;
// never more significant digits than the type holds.
void expect_cast_shape(const std::string &text, double value, size_t most_digits) {
  const double magnitude = std::fabs(value);
  const bool plain = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e6);
  const size_t e = text.find('E');
  EXPECT_EQ(e == std::string::npos, plain) << text;
  size_t digits = 0;
  for (size_t i = 0; i < (e == std::string::npos ? text.size() : e); ++i) digits += std::isdigit(text[i]) != 0;
  EXPECT_LE(digits, most_digits + 6) << text;  // plain small values carry leading zeros
  if (e != std::string::npos) {
    const size_t start = text[0] == '-' ? 1 : 0;
    ASSERT_GE(e, start + 3) << text;
    EXPECT_TRUE(std::isdigit(text[start]) && text[start] != '0' && text[start + 1] == '.') << text;
    EXPECT_LE(digits, most_digits) << text;
  }
}

// string(V), V || '', string-join(V, ''), concat(V, '') and the text of a
// text node agree, and the text reads back to the same value.
void check_generated(QuorvelDocument *doc, const std::string &value, const char *type, double number,
                     size_t most_digits) {
  const std::string text = public_text(doc, "string(" + value + ")");
  expect_cast_shape(text, number, most_digits);
  const std::string agree = "let $s := string(" + value + ") return (" + value + " || '' eq $s, string-join(" + value +
                            ", '') eq $s, concat(" + value + ", '') eq $s, string(text {" + value + "}) eq $s, " +
                            type + "($s) eq " + value + ")";
  EXPECT_EQ(public_text(doc, agree), "true true true true true") << value << " -> " << text;
  EXPECT_EQ(walked_text(doc, value + " || ''"), text) << "tree-walker: " << value;
}

TEST(NumberTextPaths, GeneratedDoublesAgreeAndReadBack) {
  xptest::DocPtr doc = xptest::parse("<r/>");
  for (double d : generated_doubles()) {
    char literal[40];
    std::snprintf(literal, sizeof literal, "xs:double('%.17g')", d);
    check_generated(doc.get(), literal, "xs:double", d, 17);
  }
}

TEST(NumberTextPaths, GeneratedFloatsAgreeInSinglePrecision) {
  xptest::DocPtr doc = xptest::parse("<r/>");
  for (float f : generated_floats()) {
    char literal[40];
    std::snprintf(literal, sizeof literal, "xs:float('%.9g')", static_cast<double>(f));
    check_generated(doc.get(), literal, "xs:float", static_cast<double>(f), 9);
  }
}

// The XPath 1.0 mode keeps its own number text on every path.
TEST(NumberTextPaths, XPath10ModeKeepsItsForm) {
  const Value kOne[] = {
      {"10000000000 * 10000000000", "1e+20"},
      {"1 div 3", "0.333333333333333"},
      {"0.000001 div 10", "1e-07"},
      {"-0.0", "0"},
      {"1 div 0", "Infinity"},
      {"0 div 0", "NaN"},
  };
  const char *const kForms[] = {"string(V)", "concat(V, '')", "substring(V, 1)", "translate(V, '', '')"};
  xptest::DocPtr doc = xptest::parse("<r/>");
  for (const Value &v : kOne)
    for (const char *form : kForms) {
      const std::string expression = fill(form, v.expression, v.text);
      xptest::ResultPtr result(quorvel_xpath_eval_versioned(doc.get(), nullptr, expression.c_str(), 1, nullptr));
      char *text = result != nullptr ? quorvel_xpath_result_string(result.get()) : nullptr;
      EXPECT_EQ(std::string(text != nullptr ? text : "error"), v.text) << expression;
      quorvel_free_string(text);
    }
}

}  // namespace
