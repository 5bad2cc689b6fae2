// The EXSLT functions against xsltproc: each expression of the table is the
// select of a value-of in a stylesheet of its own, run by this library and
// by xsltproc over the same document; the texts must agree (numbers to the
// fifteen digits xsltproc writes), or both runs fail. date:date-time(),
// math:random() and the functions read without argument give the current
// time or chance, so they are only checked for their shape.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "peer_process.h"
#include "quorvel.h"
#include "xslt_fixture.h"

namespace {

// Two namespaces are bound twice, dates to date and d, strings to str and s. Rows such as
// d:year(...) and s:padding(...) thereby check that a function is found by its namespace and not
// by the usual prefix. A new function namespace in the table needs its binding here, since
// stylesheet_for puts this string on every stylesheet root.
constexpr const char *kNamespaces =
    "xmlns:date=\"http://exslt.org/dates-and-times\" xmlns:str=\"http://exslt.org/strings\" "
    "xmlns:math=\"http://exslt.org/math\" xmlns:set=\"http://exslt.org/sets\" "
    "xmlns:exsl=\"http://exslt.org/common\" xmlns:dyn=\"http://exslt.org/dynamic\" "
    "xmlns:d=\"http://exslt.org/dates-and-times\" xmlns:s=\"http://exslt.org/strings\"";

// The values are picked for ties and bad input. The repeated 1 and 5 give set:distinct something
// to drop and math:highest(//b) two nodes; x3 is no number, so it spoils math:min(//a); the d
// elements add up to P1D + PT2H - PT30M = P1DT1H30M, while the e elements hold a month and an
// invalid duration. Many rows depend on these exact values and on their document order. Both
// processors read the same string, so a change here moves both sides of the comparison.
constexpr const char *kSource =
    "<r><a>1</a><a>2</a><a>1</a><a>x3</a><b>5</b><b>5</b><b>2</b><c>3</c><c>-1.5</c>"
    "<d>P1D</d><d>PT2H</d><d>-PT30M</d><e>P1M</e><e>x</e><n>b</n><z/></r>";

// The expressions: arguments of every shape each function takes, edge
// cases (empty strings, NaN, invalid dates, negative durations, time zones,
// years before 1) included.
constexpr const char *kExpressions[] = {
    // Strings.
    "str:concat(//a)", "str:concat(//nothing)",
    "str:padding(5, 'ab')", "str:padding(0, 'ab')", "str:padding(3)", "str:padding(-1)", "str:padding(number('x'))",
    "str:padding(2.7, '\xC3\xA9')", "str:padding(4, '')",
    "str:concat(str:tokenize('a b\tc  d'))", "count(str:tokenize('a,,b', ','))", "count(str:tokenize(''))",
    "count(str:tokenize('abc', ''))", "str:concat(str:tokenize('2001-06-03T11:40:23', '-T:'))",
    "count(str:tokenize('  '))", "str:tokenize('x;y', ';')[2]",
    "count(str:split('a b  c'))", "count(str:split(''))", "count(str:split('abc', ''))",
    "count(str:split('aXbxc', 'x'))", "count(str:split('a--b---c', '--'))", "str:split('a, b, c', ', ')[3]",
    "str:align('abc', '-----', 'center')", "str:align('abcdefg', '-----', 'right')", "str:align('ab', '-----')",
    "str:align('abc', '')", "str:align('', '---', 'center')", "str:align('ab', '-----', 'center')",
    "str:align('ab', '-----', 'bogus')", "str:align('\xC3\xA9', '\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94', 'right')",
    "str:encode-uri('a b/\xC3\xA9?x=1&y#%', true())", "str:encode-uri('a b/\xC3\xA9?x=1&y#%', false())",
    "str:encode-uri('a b', true(), 'UTF-8')", "str:encode-uri('~-_.!*()[]', true())",
    "str:encode-uri('~-_.!*()[]', false())", "str:encode-uri('', true())",
    "str:decode-uri('a%20b%C3%A9%zz%4')", "str:decode-uri('%C3')", "str:decode-uri('%41%2f%e9')",
    "str:decode-uri('a+b')", "str:decode-uri('')",
    "str:replace('aaa', 'a', 'bb')", "str:replace('abc', '', 'x')", "str:replace('', 'a', 'b')",
    "str:replace('a.b.c', '.', '')", "s:padding(2, 'xy')",
    // Node sets of search and replacement strings, paired by position: the
    // longest match wins, replaced text is not searched again, a search
    // without a replacement is removed.
    "str:replace('1 2 5 x3 aab', //a, //b)", "str:replace('abab', //n, //c)", "str:replace('15 52', //b, //a)",
    "str:replace('P1DPT2H', //d, 'Q')", "str:replace('x1x', //nothing, //a)", "str:replace('125', //a | //b, //c)",
    "str:replace('1x3', 'x', //a)", "str:replace('ab', //z, 'y')",
    // Sets.
    "str:concat(set:leading(//a, //z))", "str:concat(set:leading(//a, //nothing))",
    "str:concat(set:trailing(//a, //z))", "str:concat(set:trailing(//a, //nothing))",
    "str:concat(set:leading(//a, //a[3]))", "str:concat(set:trailing(//a, //a[2] | //a[3]))",
    "str:concat(set:distinct(//a))", "count(set:distinct(//b | //c))", "count(set:distinct(//nothing))",
    "set:has-same-node(//a, //a[2])", "set:has-same-node(//a, //z)", "set:has-same-node(//nothing, //a)",
    "count(set:intersection(//a | //b, //b | //c))", "count(set:difference(//a | //b, //b))",
    "str:concat(set:difference(//*, //a | //b | //c | //d | //e))",
    // Math.
    "math:min(//a)", "math:max(//b)", "math:min(//b)", "math:min(//nothing)", "math:max(//c)",
    "count(math:highest(//b))", "count(math:lowest(//b))", "count(math:lowest(//a))", "count(math:highest(//nothing))",
    "math:abs(-2.5)", "math:abs(-0)", "math:sqrt(2)", "math:sqrt(-1)", "math:power(2, 0.5)", "math:power(-8, 1 div 3)",
    "math:power(2, 10)", "math:log(0)", "math:log(-1)", "math:log(10)", "math:exp(1)", "math:exp(number('x'))",
    "math:sin(1)", "math:cos(0)", "math:tan(1)", "math:asin(2)", "math:asin(0.5)", "math:acos(0.5)", "math:atan(1)",
    "math:atan2(1, 0)", "math:atan2(0, -1)", "math:atan2(-1, -1)",
    "math:constant('PI', 4)", "math:constant('PI', 0)", "math:constant('PI', 2.9)", "math:constant('E', 100)",
    "math:constant('SQRRT2', 5)", "math:constant('LN10', 3)", "math:constant('LN2', 8)", "math:constant('LOG2E', 6)",
    "math:constant('SQRT1_2', 7)", "math:constant('foo', 3)", "math:constant('PI', number('x'))",
    // Common and dynamic.
    "exsl:object-type(1)", "exsl:object-type('')", "exsl:object-type(true())", "exsl:object-type(/)",
    "exsl:object-type(//nothing)", "exsl:object-type(str:split('a b'))",
    "dyn:evaluate('1 + 2')", "count(dyn:evaluate('//a'))", "dyn:evaluate(concat('//', name(/r/n)))",
    "count(dyn:evaluate(''))", "count(dyn:evaluate('1 +'))", "str:concat(dyn:map(//b, '. * 2'))",
    "count(dyn:map(//a, '.'))", "str:concat(dyn:map(//c, 'string(. > 0)'))", "count(dyn:map(//nothing, '1'))",
    "dyn:evaluate('math:max(//b)')",
    // Dates: the parts.
    "date:year('2024-01-15T10:00:00')", "date:year('2024')", "date:year('-0044-03-15')", "date:year('--01-15')",
    "date:year('2024-13-01')", "date:year('2024-02-30')", "date:year('2023-02-29')", "date:year(' 2024')",
    "date:year('24')", "date:year('12345-01-01')", "date:year('0000-01-01')", "date:year('')",
    "date:year('2024-01-15T10:00:00+14:00')", "date:year('2024-01-15T10:00:00+24:00')",
    "date:year('2024-01-15T10:00:00+01:60')", "date:year('2024-01-15T1:00:00')", "date:year('2024-1-15')",
    "date:year('02024')", "date:year('2024-01')", "d:year('2001-12-31Z')",
    "date:month-in-year('--03')", "date:month-in-year('--03--')", "date:month-in-year('--03-15')",
    "date:month-in-year('---15')", "date:month-in-year('--13--')", "date:month-in-year('2024-07-04-05:00')",
    "date:day-in-month('---15')", "date:day-in-month('--02-29')", "date:day-in-month('---32')",
    "date:day-in-month('2024-02-29T00:00:00')", "date:day-in-month('2024-02')",
    "date:month-name('2024-05-01')", "date:month-abbreviation('2024-09')", "date:month-name('2024')",
    "date:month-name('--12--')", "date:month-abbreviation('x')",
    "date:day-name('2024-01-15')", "date:day-abbreviation('2024-01-14')", "date:day-in-week('2024-01-14')",
    "date:day-name('0001-01-01')", "date:day-in-week('-0001-12-31')", "date:day-name('2024-01')",
    "date:week-in-year('2024-01-01')", "date:week-in-year('2021-01-01')", "date:week-in-year('2020-12-31')",
    "date:week-in-year('2024-12-30')", "date:week-in-year('0001-01-01')", "date:week-in-year('-0001-01-01')",
    "date:week-in-year('2027-01-03T23:00:00')", "date:day-in-year('2024-12-31')", "date:day-in-year('2023-03-01')",
    "date:day-of-week-in-month('2024-01-29')", "date:day-of-week-in-month('2024-01-07')",
    "date:leap-year('2024')", "date:leap-year('1900-05-01')", "date:leap-year('2000')", "date:leap-year('x')",
    "date:leap-year('-0001')", "date:leap-year('-0005')", "date:leap-year('--02-29')",
    "date:hour-in-day('2024-01-15T23:59:60')", "date:hour-in-day('24:00:00')", "date:hour-in-day('2024-01-15')",
    "date:hour-in-day('23:10:00-03:00')", "date:second-in-minute('10:11:12.75')",
    "date:minute-in-hour('2024-01-15T10:11:12')", "date:second-in-minute('10:11:12.')",
    "date:second-in-minute('10:11:60')",
    "date:time('10:00:00')", "date:time('10:00:00Z')", "date:time('10:00:00.5+01:30')",
    "date:time('2024-01-15T10:00:00')", "date:time('2024-01-15')", "date:time('10:11:12.500')",
    "date:date('2024-01-15T10:00:00')", "date:date('2024-01-15T10:00:00-05:00')", "date:date('2024-01-15')",
    "date:date('2024-01-15Z')", "date:date('2024-01')", "date:date('2024-01-15T10:00:00+00:00')",
    // Dates: arithmetic.
    "date:add('2024-01-31', 'P1M')", "date:add('2024-01', 'P1M')", "date:add('2024-01-15', '-P1D')",
    "date:add('2023-03-01', 'P1Y2M10DT5H')", "date:add('2024-01-01', 'X')", "date:add('2024', 'P1D')",
    "date:add('2024', 'P1M')", "date:add('2024-01-15T10:00:00', '-P1DT11H')",
    "date:add('2024-01-15T10:00:00+02:00', 'PT30M')", "date:add('2024-01', 'P31D')", "date:add('2024-01-15', 'PT24H')",
    "date:add('2024-01-15', 'PT1H')", "date:add('2024-01-15T10:00:00.25', 'PT0.5S')", "date:add('-0001-12-31', 'P1D')",
    "date:add('2024-02-29', 'P1Y')", "date:add('2024-01-15', 'P1.5D')", "date:add('2024-01-15', 'PT')",
    "date:add('2024-01-15', 'P')", "date:add('2024-01-15Z', 'P1D')", "date:add('10:00:00', 'PT1H')",
    "date:add('--01-15', 'P1D')", "date:add('2024-03-31', '-P1M')", "date:add('2024-01-15', '-PT1S')",
    "date:add('2024-01-15T23:59:59Z', 'PT1S')", "date:add('2024', '-P1D')", "date:add('2024', 'P1Y')",
    "date:add('2024-01-31T10:00:00-05:00', 'P1M')", "date:add('999999999999-12-31', 'P1D')", "date:add('2024-02-28', 'P1W')", "date:add('', 'P1D')",
    "date:add-duration('P1D', 'PT12H')", "date:add-duration('P1M', '-P1D')", "date:add-duration('P1Y', '-P1M')",
    "date:add-duration('-P1D', 'PT1H')", "date:add-duration('P1D', '-P1D')", "date:add-duration('x', 'P1D')",
    "date:add-duration('P1Y2M', 'P3M')", "date:add-duration('PT36H', 'PT36H')", "date:add-duration('-P1DT1H', 'P0D')",
    "date:add-duration('P1W', 'P1D')", "date:add-duration('PT0.5S', 'PT0.25S')",
    "date:difference('2024-01-01', '2024-03-01')", "date:difference('2024-03-01', '2024-01-01')",
    "date:difference('2024-01-01T00:00:00', '2024-01-01T01:30:00')", "date:difference('2024', '2026-05')",
    "date:difference('2024-01', '2024-03-15')", "date:difference('2024-01-01T00:00:00Z', '2024-01-01T00:00:00+01:00')",
    "date:difference('10:00:00', '11:00:00')", "date:difference('x', '2024')", "date:difference('-0001', '0001')",
    "date:difference('2024-01-15', '2024-01-14T12:00:00')",
    "date:difference('2024-01-15T00:00:00', '2024-03-15T06:30:00.5')", "date:difference('2024-01-15', '2024-01-15')",
    "date:duration(90061)", "date:duration(-90061.5)", "date:duration(0)", "date:duration('x')",
    "date:duration(31536000000)", "date:duration(0.5)", "date:duration(-0.5)", "date:duration(3600)",
    "date:seconds('P1D')", "date:seconds('-PT1M30.5S')", "date:seconds('P1M')", "date:seconds('1970-01-02')",
    "date:seconds('1970-01-01T00:00:00+01:00')", "date:seconds('2024')", "date:seconds('x')",
    "date:seconds('10:00:00')", "date:seconds('-P1D')", "date:seconds('2024-01')", "date:seconds('P')",
    "date:seconds('1969-12-31T23:59:59Z')", "date:seconds('2024-01-15T10:00:00.5-01:00')",
    "date:sum(//d)", "date:sum(//e)", "date:sum(//nothing)", "date:sum(//d[1] | //e[1])",
    // Availability.
    "function-available('date:week-in-year')", "function-available('d:sum')", "function-available('dyn:map')",
    "function-available('exsl:object-type')", "function-available('str:encode-uri')",
    "function-available('math:atan2')", "function-available('set:has-same-node')",
    "function-available('math:nothing')", "element-available('exsl:document')", "element-available('exsl:nothing')",
};

// Where xsltproc's text differs from this library's: the expression, and
// why the library keeps its answer.
struct KnownDifference {
  // Has to be spelled exactly as in kExpressions, because known_reason compares the whole strings.
  // An entry that equals no row of that table has no effect.
  const char *expression;
  // For the reader only: the test checks whether a reason exists and does not print it.
  const char *reason;
};
// Expressions listed here stay in kExpressions and still run through both processors. The test
// then demands that the texts differ, so an entry has to go once the two agree.
constexpr KnownDifference kKnownDifferences[] = {
    {"date:add('999999999999-12-31', 'P1D')",
     "xsltproc writes the thirteen-digit year 1000000000000; the library keeps years to twelve digits, so that "
     "every day number stays exact, and gives \"\" for a sum beyond them"},
    {"math:constant('foo', 3)",
     "EXSLT defines math:constant for its listed constants only; xsltproc gives NaN for another name, the library "
     "raises XTDE1420 (XSLT 3.0: arguments outside the rules of an extension function are a dynamic error)"},
    {"math:constant('PI', number('x'))",
     "a precision that is no number leaves math:constant undefined: xsltproc gives NaN, the library XTDE1420"},
};

// The fallback for texts that are not identical: true when both are complete numbers that differ
// by no more than rounding. It is symmetric in its arguments. Two NaN texts would give false here,
// but equal texts have already matched before this is called.
bool numbers_agree(const std::string &a, const std::string &b) {
  char *end_a = nullptr, *end_b = nullptr;
  double x = std::strtod(a.c_str(), &end_a), y = std::strtod(b.c_str(), &end_b);
  // An empty string needs its own test: strtod stops at once on it, leaves the end pointer on the
  // terminating zero and returns 0, so "" would otherwise pass for the number 0. A non-zero
  // character at either end pointer means trailing text, as in "5 apples" or a date.
  if (a.empty() || b.empty() || *end_a || *end_b) return false;
  // Settles equal infinities, whose difference is NaN and would fail the comparison below, and two
  // zeros, for which the tolerance is 0.
  if (x == y) return true;
  // The tolerance is relative to the larger magnitude. For 0.333333333333333 against
  // 0.3333333333333333 the difference is about 3.3e-16 and the limit about 3.3e-15, so they agree;
  // 2 against 2.0001 do not. Against an exact 0 a tiny non-zero value still counts as different.
  return std::fabs(x - y) <= 1e-14 * std::fmax(std::fabs(x), std::fabs(y));
}

// Builds a whole stylesheet around one expression, so that an expression that fails to compile
// spoils its own row and no other. It is version 1.0, where value-of writes just the first node of
// a node set; rows that care about all the nodes therefore wrap the call in str:concat or count.
std::string stylesheet_for(const std::string &expression) {
  std::string escaped;
  // The expression lands in a double-quoted attribute, so these three characters must be escaped:
  // the & in 'x=1&y' becomes &amp; and would otherwise make the stylesheet ill-formed. Single
  // quotes may stay. Bytes of multi-byte UTF-8 characters match none of the cases and pass through
  // unchanged.
  for (char c : expression) {
    if (c == '"') escaped += "&quot;";
    else if (c == '&') escaped += "&amp;";
    else if (c == '<') escaped += "&lt;";
    else escaped += c;
  }
  // The brackets mark where the value begins and ends. An empty result reads "[]", which can't be
  // mistaken for "<failed>", and blanks at the edges of a value stay visible. The comparison in
  // the test strips them again before it reads numbers.
  return std::string("<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" ") +
         kNamespaces + "><xsl:output method=\"text\"/><xsl:template match=\"/\">[<xsl:value-of select=\"" +
         escaped + "\"/>]</xsl:template></xsl:stylesheet>";
}

// The library's text, or "<failed>".
std::string library_text(const std::string &sheet) {
  xslttest::XsltPtr xslt = xslttest::parse(sheet);
  // A stylesheet that doesn't compile and one that fails while running give the same marker, since
  // the two processors may notice the same error at different stages.
  if (!xslt) return "<failed>";
  xslttest::DocumentPtr doc = xslttest::parse_document(kSource);
  char *text = quorvel_xslt_apply_string(xslt.get(), doc.get());
  if (!text) return "<failed>";
  // The text is copied before it is released; the buffer belongs to the caller and goes back
  // through quorvel_free_string.
  std::string result(text);
  quorvel_free_string(text);
  return result;
}

// Writes the sheet to e.xsl, replacing that of the previous expression, and runs xsltproc on it
// with s.xml. The caller must have written s.xml into the same directory first.
std::string peer_text(const xslttest::ScratchDirectory &dir, const std::string &sheet) {
  xslttest::write_text_file(dir.path() + "/e.xsl", sheet);
  int status = 0;
  std::string text = xslttest::command_output(std::string(xslttest::kXsltprocPath) + " --nonet '" + dir.path() +
                                                  "/e.xsl' '" + dir.path() + "/s.xml' 2>/dev/null",
                                              &status);
  // The exit status decides, not the text: output written before an error is dropped, so a partial
  // result can't be compared with the library's.
  return status == 0 ? text : "<failed>";
}

const char *known_reason(const std::string &expression) {
  for (const KnownDifference &known : kKnownDifferences)
    if (expression == known.expression) return known.reason;
  return nullptr;
}

// Each expression goes through one stylesheet text given to both processors. The texts are
// compared as they stand first and as numbers second, and the list of known differences then
// decides which outcome is wanted. Two "<failed>" texts count as agreement. The checks don't stop
// the loop, so one run reports every row that disagrees.
TEST(ExsltPeer, EveryExpressionAsXsltproc) {
  if (!xslttest::xsltproc_available()) GTEST_SKIP() << "xsltproc is not installed";
  xslttest::ScratchDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  xslttest::write_text_file(dir.path() + "/s.xml", kSource);
  for (const char *expression : kExpressions) {
    std::string sheet = stylesheet_for(expression);
    std::string expected = peer_text(dir, sheet);
    std::string actual = library_text(sheet);
    bool same = expected == actual;
    // Both texts must be bracketed and hold at least one character, which keeps "<failed>" and
    // "[]" out of the numeric comparison. Dropping one character at each end turns "[2.5]" into
    // "2.5".
    if (!same && expected.size() > 2 && actual.size() > 2 && expected.front() == '[' && actual.front() == '[')
      same = numbers_agree(expected.substr(1, expected.size() - 2), actual.substr(1, actual.size() - 2));
    const char *reason = known_reason(expression);
    if (reason) {
      // A known difference has to stay one, so that the list can't keep entries that no longer
      // apply. The continue is needed because the check below expects agreement and would fail for
      // such a row.
      EXPECT_FALSE(same) << expression << " now agrees with xsltproc: drop it from the known differences";
      continue;
    }
    EXPECT_TRUE(same) << expression << "\n  xsltproc: " << expected << "\n  library:  " << actual;
  }
}

// The values read from the clock or chance: their form only.
TEST(ExsltPeer, ClockAndChanceHaveTheirShape) {
  // Lengths stand in for values that change: a date-time such as 2024-01-15T10:00:00Z has 20
  // characters and a date such as 2024-01-15Z has 11, so both counts include the Z. The six
  // comparisons after them each write true. This runs the library alone and needs no xsltproc.
  std::string sheet = stylesheet_for(
      "concat(string-length(date:date-time()), ' ', string-length(date:date()), ' ', date:year() > 2000, ' ', "
      "math:random() >= 0 and math:random() < 1, ' ', date:seconds() > 1700000000, ' ', "
      "starts-with(date:duration(), 'P'), ' ', date:month-in-year() >= 1, ' ', string-length(date:time()) >= 8)");
  EXPECT_EQ(library_text(sheet), "[20 11 true true true true true true]");
}

}  // namespace

namespace {

// The standard math namespace keeps its own functions beside EXSLT math:
// each prefix reaches the functions of the namespace it is bound to.
TEST(ExsltPeer, StandardAndExsltMathStayApart) {
  // Here math is the standard namespace and e is EXSLT's, the reverse of what the prefixes suggest
  // in the rest of the file. sqrt exists in both, while pi and exp10 belong to the standard one
  // and max and constant to EXSLT. The NaN of e:sin(//nothing) tells the two apart: the standard
  // sin gives an empty sequence for an empty argument, which concat would write as nothing.
  std::string sheet = xslttest::stylesheet(
      "<xsl:template match=\"/\"><out><xsl:value-of select=\"concat(math:pi() > 3, ' ', e:sin(//nothing), ' ', "
      "e:sqrt(4), ' ', math:sqrt(4), ' ', math:exp10(2), ' ', e:max(//a), ' ', "
      "function-available('e:constant'), ' ', function-available('math:pi'))\"/></out></xsl:template>",
      "3.0", "xmlns:math=\"http://www.w3.org/2005/xpath-functions/math\" xmlns:e=\"http://exslt.org/math\"");
  xslttest::XsltPtr xslt = xslttest::parse(sheet);
  ASSERT_NE(xslt, nullptr);
  xslttest::DocumentPtr doc = xslttest::parse_document("<r><a>2</a><a>7</a></r>");
  char *text = quorvel_xslt_apply_string(xslt.get(), doc.get());
  ASSERT_NE(text, nullptr) << quorvel_last_error();
  // The search starts at the closing ">" of the start tag, since the math and e prefixes are not
  // excluded and <out> may carry their declarations.
  EXPECT_NE(std::string(text).find(">true NaN 2 2 100 7 true true</out>"), std::string::npos) << text;
  quorvel_free_string(text);
}

}  // namespace
