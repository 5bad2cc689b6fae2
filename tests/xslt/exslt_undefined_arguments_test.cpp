// Calls of EXSLT functions whose arguments fall outside the rules EXSLT
// documents for them are dynamic errors (XSLT 3.0 XTDE1420); calls whose
// result EXSLT defines for odd input (an invalid date gives "", NaN in
// arithmetic stays NaN) keep that result. xsltproc gives NaN for the
// undefined math:constant calls: see the known differences of
// exslt_peer_test.cpp.
#include <gtest/gtest.h>

#include <string>

#include "tests/xslt/stylesheet_outcome.h"

namespace {

struct Row {
  const char *select;
  const char *expected;  // the <r> element, or "ERR " and the code
};

constexpr Row kRows[] = {
    // math:constant knows PI, E, SQRRT2, LN2, LN10, LOG2E and SQRT1_2 only.
    {"math:constant('FOO', 4)", "ERR XTDE1420"},
    {"math:constant('pi', 4)", "ERR XTDE1420"},                // names are case-sensitive
    {"math:constant('', 4)", "ERR XTDE1420"},
    {"math:constant(1, 'PI')", "ERR XTDE1420"},                // the arguments swapped
    {"math:constant('PI', 'four')", "ERR XTDE1420"},           // a precision that is no number
    {"math:constant('E', number('x'))", "ERR XTDE1420"},
    {"math:constant('PI', 4)", "<r>3.14</r>"},
    {"math:constant('SQRRT2', 4)", "<r>1.41</r>"},
    {"math:constant('PI', 0)", "<r>NaN</r>"},                  // no digit asked for
    {"math:constant('LN2', -3)", "<r>NaN</r>"},
    // Defined answers for odd input stay as they are.
    {"math:power(2, 'a')", "<r>NaN</r>"},
    {"math:sqrt(-1)", "<r>NaN</r>"},
    {"date:add('xx', 'P1D')", "<r></r>"},
    {"date:year('2024-13-01')", "<r>NaN</r>"},
    {"str:padding(-1, 'a')", "<r></r>"},
};

TEST(ExsltUndefinedArguments, AreDynamicErrorsWhereEsxltLeavesThemUndefined) {
  for (const char *version : {"1.0", "3.0"}) {
    for (const Row &row : kRows) {
      const std::string text = xslttest::stylesheet(
          std::string("<xsl:template match='/'><r><xsl:value-of select=\"") + row.select +
              "\"/></r></xsl:template>",
          version,
          "xmlns:math='http://exslt.org/math' xmlns:date='http://exslt.org/dates-and-times' "
          "xmlns:str='http://exslt.org/strings' exclude-result-prefixes='math date str'");
      std::string got = xslttest::outcome_element(xslttest::stylesheet_outcome(text, "<a/>"), "r");
      if (got == "<r/>") got = "<r></r>";
      EXPECT_EQ(got, row.expected) << row.select << " (version " << version << ")";
    }
  }
}

// The message names the function and the argument.
TEST(ExsltUndefinedArguments, TheMessageNamesTheCall) {
  const std::string text = xslttest::stylesheet(
      "<xsl:template match='/'><r><xsl:value-of select=\"math:constant('TAU', 3)\"/></r></xsl:template>", "1.0",
      "xmlns:math='http://exslt.org/math'");
  EXPECT_EQ(xslttest::stylesheet_outcome(text, "<a/>"), "ERR XTDE1420");
  const std::string message = quorvel_last_error() ? quorvel_last_error() : "";
  EXPECT_NE(message.find("math:constant"), std::string::npos) << message;
  EXPECT_NE(message.find("TAU"), std::string::npos) << message;
}

}  // namespace
