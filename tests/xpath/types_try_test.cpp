// Sequence types, casts, typeswitch, lexical checks and try/catch.
#include <gtest/gtest.h>

#include "forms_fixture.h"
#include "xpath/eval/binding_sets.h"
#include "xpath/values/lexical_checks.h"

namespace {

using formstest::Case;
using formstest::eval;

// The rows count on this shape: //a selects two elements, so the typeswitch over it returns 2,
// while //b selects one element that is not an a and falls through to element(*). Adding or
// renaming elements changes those answers.
const char *kDoc = "<r><a>1</a><a>2</a><b/></r>";

// Each row is evaluated on its own and its result compared as text. An expected text starting with
// "NULL: " stands for a failed evaluation followed by its error message, so rewording a message in
// the evaluator breaks these rows too.
TEST(TypeOperators, Table) {
  // The type of the source decides as much as its text. The number 2.9 cast to xs:integer is cut
  // to 2, but the string '2.9' is refused because it is not written as an integer. Casts between
  // date types keep the zone, and casts between duration types drop the part the target cannot
  // hold: -P14M3DT10H30M23.5S loses its 14 months as an xs:dayTimeDuration but keeps its sign, and
  // PT10H becomes P0M as an xs:yearMonthDuration.
  const Case cases[] = {
      {"(1, 2) instance of xs:integer+", "true"},
      {"() instance of xs:integer?", "true"},
      {"() instance of xs:integer", "false"},
      {"(1, 2) instance of xs:integer", "false"},
      {"(1, 2.5) instance of xs:integer*", "false"},
      {"//a instance of element()*", "true"},
      {"//a/text() instance of text()+", "true"},
      {"1 instance of xs:integer", "true"},
      {"1.5 instance of xs:integer", "false"},
      {"'x' instance of xs:string", "true"},
      {"1 instance of xs:string", "false"},
      {"true() instance of xs:boolean", "true"},
      {"(true(), false()) instance of xs:boolean+", "true"},
      {"'x' instance of node()", "false"},
      {"(/) instance of node()", "true"},
      {"'12' castable as xs:integer", "true"},
      // White space at the ends collapses for every non-string type.
      {"' 12' castable as xs:integer", "true"},
      {"'12 ' castable as xs:integer", "true"},
      {"'1 2' castable as xs:integer", "false"},
      {"'1.5' castable as xs:integer", "false"},
      {"1.5 castable as xs:integer", "true"},
      {"'1e3' castable as xs:double", "true"},
      {"'' castable as xs:double", "false"},
      {"'2024-02-30' castable as xs:date", "false"},
      {"'2024-13-01' castable as xs:date", "false"},
      {"'2024-01-01+05:00' castable as xs:date", "true"},
      {"'2024-01-01+15:00' castable as xs:date", "false"},
      {"'yes' castable as xs:boolean", "false"},
      {"'p:x' castable as xs:QName", "true"},
      {"'x' castable as xs:QName", "true"},
      {"'0A1f' castable as xs:hexBinary", "true"},
      {"'0A1' castable as xs:hexBinary", "false"},
      {"'QUJD' castable as xs:base64Binary", "true"},
      {"'QU=D' castable as xs:base64Binary", "false"},
      {"'P1Y2M' castable as xs:yearMonthDuration", "true"},
      {"'anything' castable as xs:string", "true"},
      {"'2.9' cast as xs:integer", "NULL: Cannot cast '2.9' to xs:integer"},
      {"'-2.9' cast as xs:integer", "NULL: Cannot cast '-2.9' to xs:integer"},
      {"2.9 cast as xs:integer", "2"},
      {"'1' cast as xs:boolean", "true"},
      {"'yes' cast as xs:boolean", "NULL: FORG0001: 'yes' is not a valid xs:boolean"},
      {"'x' cast as xs:date", "NULL: FORG0001: 'x' is not a valid xs:date"},
      {"' true ' cast as xs:boolean", "true"},
      // The casting table: typed sources convert or are refused.
      {"xs:dateTime('-1999-05-31T13:20:00+14:00') cast as xs:gMonthDay", "--05-31+14:00"},
      {"xs:dateTime('1999-05-31T13:20:00.5Z') cast as xs:time", "13:20:00.5Z"},
      {"xs:dateTime('1999-05-31T13:20:00') cast as xs:gYearMonth", "1999-05"},
      {"xs:date('1999-05-31Z') cast as xs:dateTime", "1999-05-31T00:00:00Z"},
      {"xs:date('-0012-12-03-05:00') cast as xs:gYear", "-0012-05:00"},
      {"xs:date('1999-05-31') cast as xs:gDay", "---31"},
      {"xs:time('10:00:00') castable as xs:date", "false"},
      {"xs:date('1999-05-31') castable as xs:time", "false"},
      {"xs:gYear('1999') castable as xs:date", "false"},
      {"xs:float('1e5') cast as xs:boolean", "true"},
      {"xs:double('NaN') cast as xs:boolean", "false"},
      {"0 cast as xs:boolean", "false"},
      {"true() cast as xs:integer", "1"},
      {"true() cast as xs:date", "NULL: XPTY0004: a value of type xs:boolean cannot be cast to xs:date"},
      {"xs:duration('P1Y2M3DT10H30M23S') cast as xs:yearMonthDuration", "P1Y2M"},
      {"xs:duration('-P14M3DT10H30M23.5S') cast as xs:dayTimeDuration", "-P3DT10H30M23.5S"},
      {"xs:duration('P24M') cast as xs:yearMonthDuration", "P2Y"},
      {"xs:duration('PT10H') cast as xs:yearMonthDuration", "P0M"},
      {"xs:yearMonthDuration('P1Y') cast as xs:dayTimeDuration", "PT0S"},
      {"'P1Y2M3DT10H30M23S' castable as xs:duration", "true"},
      {"'-P1Y1M1DT1H1M1.123S' castable as xs:duration", "true"},
      {"'P1D2Y' castable as xs:duration", "false"},
      {"'PT' castable as xs:duration", "false"},
      {"'P1.5Y' castable as xs:duration", "false"},
      {"xs:hexBinary('0a1F') cast as xs:base64Binary", "Ch8="},
      {"xs:base64Binary('Ch8=') cast as xs:hexBinary", "0A1F"},
      {"xs:hexBinary('0a') castable as xs:integer", "false"},
      {"'abc' cast as xs:integer", "NULL: Cannot cast 'abc' to xs:integer"},
      {"'abc' cast as xs:double", "NULL: Cannot cast 'abc' to xs:double"},
      {"7 cast as xs:string", "7"},
      {"'3' treat as xs:string", "3"},
      {"typeswitch (()) case xs:integer return 'int' default return 'd'", "int"},
      {"typeswitch (5) case xs:string return 's' case $n as xs:integer return $n + 1 default return 'd'", "6"},
      {"typeswitch ('t') case xs:integer return 'int' default return 'd'", "d"},
      {"typeswitch (//a) case $e as element(a) return count($e) default return 0", "2"},
      {"typeswitch (//b) case element(a) return 'a' case element(*) return 'any' default return 0", "any"},
  };
  xptest::DocPtr doc = xptest::parse(kDoc);
  // EXPECT_EQ lets the loop go on after a mismatch, and the printed expression tells which row
  // failed. All rows share one document, so a row that fails to evaluate must not disturb those
  // after it.
  for (const Case &c : cases) EXPECT_EQ(eval(doc.get(), c.expression), c.expected) << c.expression;
}

// Reads the result structure directly, since the string value alone cannot show the type: xs:int,
// xs:float and xs:decimal all come back as QUORVEL_XPATH_NUMBER and differ only in type_name.
TEST(TypeOperators, CastResultsCarryTheirTypes) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  struct Typed {
    const char *expression;
    int kind;
    // Null means the result must carry no type name at all, as for a plain xs:string; the derived
    // xs:token does have one.
    const char *type_name;
  } cases[] = {
      {"'2024-01-01' cast as xs:date", QUORVEL_XPATH_STRING, "xs:date"},
      {"'x' cast as xs:token", QUORVEL_XPATH_STRING, "xs:token"},
      {"'x' cast as xs:string", QUORVEL_XPATH_STRING, nullptr},
      {"'http://a/' cast as xs:anyURI", QUORVEL_XPATH_STRING, "xs:anyURI"},
      {"'7' cast as xs:int", QUORVEL_XPATH_NUMBER, "xs:int"},
      {"'1.5' cast as xs:float", QUORVEL_XPATH_NUMBER, "xs:float"},
      {"'1.5' cast as xs:decimal", QUORVEL_XPATH_NUMBER, "xs:decimal"},
      {"'1.5' cast as xs:untypedAtomic", QUORVEL_XPATH_STRING, "xs:untypedAtomic"},
  };
  for (const Typed &c : cases) {
    QuorvelXPathResult *r = quorvel_xpath_eval(doc.get(), nullptr, c.expression);
    // Ends the test on a failed evaluation, because the checks below dereference r.
    ASSERT_NE(r, nullptr) << c.expression;
    EXPECT_EQ(r->kind, c.kind) << c.expression;
    if (c.type_name == nullptr)
      EXPECT_EQ(r->type_name, nullptr) << c.expression;
    else
      EXPECT_STREQ(r->type_name, c.type_name) << c.expression;
    // The result is a raw pointer, so each round frees its own. The checks above are EXPECT ones,
    // which do not leave the loop, so this line is reached even after a mismatch.
    quorvel_xpath_result_free(r);
  }
}

// Calls the checks straight on C strings, without a document or an evaluation. A 1 from
// xq_valid_date speaks for the form of the text and not for the calendar: 2024-01-39 is accepted
// here, while 2024-1-01 is refused for its one-digit month.
TEST(LexicalChecks, Table) {
  struct Check {
    // The result is compared for equality with 1 or 0, so a check that reported success with
    // another nonzero value would fail the table.
    int (*check)(const char *);
    const char *text;
    int expected;
  } cases[] = {
      {xq_valid_gyear, "2024", 1},       {xq_valid_gyear, "-2024Z", 1},     {xq_valid_gyear, "202", 0},
      {xq_valid_gyearmonth, "2024-12", 1}, {xq_valid_gyearmonth, "2024-13", 0},
      {xq_valid_gmonthday, "--02-29", 1}, {xq_valid_gmonthday, "--02-00", 0},
      {xq_valid_gday, "---31", 1},       {xq_valid_gday, "---40", 0},       {xq_valid_gmonth, "--12+14:00", 1},
      {xq_valid_gmonth, "--12+14:60", 0}, {xq_valid_date, "2024-01-39", 1}, {xq_valid_date, "2024-1-01", 0},
      {xq_valid_datetime, "2024-01-01T10:00:00Z", 1}, {xq_valid_datetime, "2024-01-01", 0},
      {xq_valid_hex, "", 1},             {xq_valid_base64, "QUI=", 1},      {xq_valid_base64, "Q===", 0},
      {xq_numeric_lexical, " 12 ", 1},   {xq_numeric_lexical, "", 0},       {xq_numeric_lexical, "1x", 0},
  };
  // The message shows only the input text, so find the check in the table; the empty text, for
  // one, is valid for xq_valid_hex and invalid for xq_numeric_lexical.
  for (const Check &c : cases) EXPECT_EQ(c.check(c.text), c.expected) << c.text;
}

// Covers which catch clause takes an error and what the $err variables hold there. The code is
// kept apart from the message: the failed cast reports FORG0001 in $err:code although its
// description does not mention it.
TEST(TryCatch, Table) {
  // The undefined $nope raises an error with an empty code, hence "[]", and a clause naming a code
  // passes it on to "*". When no clause matches, the original error leaves the try unchanged. In
  // the last row the inner catch returns the empty sequence, which adds no item, so just the outer
  // code and description remain, joined by "|".
  const Case cases[] = {
      {"try {'abc' cast as xs:integer} catch err:FORG0001 {$err:description}", "Cannot cast 'abc' to xs:integer"},
      {"try {'abc' cast as xs:integer} catch err:FORG0001 {$err:code}", "FORG0001"},
      {"try {'abc' cast as xs:integer} catch * {$err:value}", ""},
      {"try {$nope} catch * {concat('[', $err:code, ']')}", "[]"},
      {"try {1 + 1} catch * {'caught'}", "2"},
      {"try {$nope} catch XPTY0004 {1} catch * {2}", "2"},
      {"try {'a' cast as xs:integer} catch err :* {'any in err'}", "any in err"},
      {"try {'abc' cast as xs:integer} catch XPTY0004 {'wrong'}", "NULL: Cannot cast 'abc' to xs:integer"},
      // Inside a catch body the code is cleared, so an inner error without
      // a code is caught only by "*".
      {"try {'a' cast as xs:integer} catch * {try {$nope} catch FORG0001 {'no'} catch * {'inner'}}", "inner"},
      // A nested try/catch leaves the outer $err variables as they were.
      {"try {'a' cast as xs:integer} catch * {(try {$nope} catch * {()}, $err:code, $err:description)}",
       "FORG0001|Cannot cast 'a' to xs:integer"},
  };
  xptest::DocPtr doc = xptest::parse(kDoc);
  for (const Case &c : cases) EXPECT_EQ(eval(doc.get(), c.expression), c.expected) << c.expression;
}

// The catch body must shadow a caller's variable named err:code only while it runs.
TEST(TryCatch, CallerVariablesOfTheSameNameComeBack) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  QuorvelXPathVariableSet *vars = quorvel_xpath_variable_set_new();
  ASSERT_EQ(quorvel_xpath_variable_set_string(vars, "err:code", "mine"), 0);
  // The first item is read inside the catch and gives the error's code; the second is read after
  // it, in the same evaluation, and must give the caller's value again.
  EXPECT_EQ(eval(doc.get(), "(try {'a' cast as xs:integer} catch * {$err:code}, $err:code)", vars),
            "FORG0001|mine");
  // The set must also end at its old size: a leftover binding for another $err variable, such as
  // err:description, would raise the count above 1.
  EXPECT_EQ(vars->count, 1u);
  quorvel_xpath_variable_set_free(vars);
}

}  // namespace
