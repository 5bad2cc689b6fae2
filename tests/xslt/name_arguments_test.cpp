// The functions that take a name as a string (system-property(),
// function-available(), element-available(), type-available()) read a
// QName in the scope of the expression or an EQName; a text that is
// neither, or a prefix without a binding, is the function's dynamic error
// (XTDE1390, XTDE1400, XTDE1440, XTDE1428), also in use-when.
#include <gtest/gtest.h>

#include <string>

#include "out_case_table.h"
#include "xsltproc_oracle.h"

namespace {

using Case = xslttest::OutCase;

void run_cases(const Case *cases, size_t count) {
  xslttest::expect_out_cases(cases, count, "<doc/>");
}

TEST(NameArguments, EQNamesNameTheirNamespace) {
  const Case cases[] = {
      {"<xsl:value-of select=\"system-property('Q{http://www.w3.org/1999/XSL/Transform}version')\"/>", "3.0"},
      {"<xsl:value-of select=\"xs:decimal(system-property('Q{http://www.w3.org/1999/XSL/Transform}version')) ge 2\"/>",
       "true"},
      {"<xsl:value-of select=\"system-property('Q{}version')\"/>", ""},
      {"<xsl:value-of select=\"type-available('Q{http://www.w3.org/2001/XMLSchema}date')\"/>", "true"},
      {"<xsl:value-of select=\"function-available('Q{http://www.w3.org/2005/xpath-functions}concat')\"/>", "true"},
  };
  run_cases(cases, std::size(cases));
}

TEST(NameArguments, NamesOutOfScopeAreErrors) {
  const Case cases[] = {
      {"<xsl:value-of select=\"system-property('nope:version')\"/>", "XTDE1390"},
      {"<xsl:value-of select=\"system-property('1version')\"/>", "XTDE1390"},
      {"<xsl:value-of select=\"function-available('nope:f')\"/>", "XTDE1400"},
      {"<xsl:value-of select=\"function-available('xs:f?')\"/>", "XTDE1400"},
      {"<xsl:value-of select=\"element-available('nope:e')\"/>", "XTDE1440"},
      {"<xsl:value-of select=\"type-available('nope:t')\"/>", "XTDE1428"},
      {"<xsl:value-of select=\"'no' \" use-when=\"function-available('nope:f')\"/>", "XTDE1400"},
      // Bound prefixes and plain names are fine.
      {"<xsl:value-of select=\"function-available('xs:date'), element-available('xsl:if'), system-property('vendor')\"/>",
       "true true "},
  };
  run_cases(cases, std::size(cases));
}

}  // namespace
