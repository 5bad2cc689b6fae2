// How parameters reach templates in XSLT 2.0 and later: tunnel and
// non-tunnel values kept apart, both carried through the built-in rules,
// required parameters and the static and dynamic errors around them; and
// function-available() with an arity. Expected results are Saxon-HE's.
#include <gtest/gtest.h>

#include <string>

#include "case_result_check.h"
#include "xsltproc_oracle.h"

namespace {

struct Case {
  const char *version;
  const char *templates;  // every template of the stylesheet
  const char *expected;   // the serialized result after the declaration, or an error code
};

constexpr const char *kSource = "<doc><a><b><c><d>t</d></c></b></a></doc>";

void run_cases(const Case *cases, size_t count) {
  xslttest::ScratchFolder folder;
  std::string source = folder.write("in.xml", kSource);
  for (size_t i = 0; i < count; ++i) {
    const Case &c = cases[i];
    std::string path = folder.write(
        "style.xsl", std::string("<xsl:stylesheet version=\"") + c.version +
                         "\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">" + c.templates + "</xsl:stylesheet>");
    std::string result = xslttest::library_result(path, source, folder.path());
    // The declaration ends its line for a 1.0 stylesheet (as xsltproc
    // writes it), not from 2.0 (as Saxon-HE writes it).
    const char *declaration_end = std::string(c.version) == "1.0" ? "?>\n" : "?>";
    std::string expected = xslttest::is_error_code(c.expected) ? c.expected : declaration_end + std::string(c.expected);
    xslttest::expect_case_result(result, expected, c.templates);
  }
}

TEST(ParameterPassing, TunnelAndPlainParametersStayApart) {
  const Case cases[] = {
      // A plain with-param never binds a tunnel parameter, whatever its name.
      {"3.0",
       "<xsl:template match=\"/\"><out><xsl:apply-templates select=\"doc\"><xsl:with-param name=\"p\" select=\"'foo'\"/>"
       "<xsl:with-param name=\"q\" select=\"'bar'\" tunnel=\"false\"/></xsl:apply-templates></out></xsl:template>"
       "<xsl:template match=\"doc\"><xsl:param name=\"p\" select=\"'x'\" tunnel=\"true\"/>"
       "<xsl:param name=\"q\" select=\"'y'\" tunnel=\"1\"/><xsl:value-of select=\"$p, $q\"/></xsl:template>",
       "<out>x y</out>"},
      // The boolean forms true, 1 and yes all make a tunnel.
      {"3.0",
       "<xsl:template match=\"/\"><out><xsl:apply-templates select=\"doc\"><xsl:with-param name=\"p\" select=\"'foo'\""
       " tunnel=\" true \"/></xsl:apply-templates></out></xsl:template>"
       "<xsl:template match=\"doc\"><xsl:param name=\"p\" select=\"'x'\" tunnel=\"1\"/><xsl:value-of select=\"$p\"/>"
       "</xsl:template>",
       "<out>foo</out>"},
      // Tunnel values pass through the built-in rules and through templates
      // that do not mention them.
      {"2.0",
       "<xsl:template match=\"/\"><xsl:apply-templates><xsl:with-param name=\"t\" select=\"17\" tunnel=\"yes\"/>"
       "</xsl:apply-templates></xsl:template>"
       "<xsl:template match=\"b\"><b><xsl:apply-templates/></b></xsl:template>"
       "<xsl:template match=\"d\"><xsl:param name=\"t\" tunnel=\"yes\" select=\"23\"/><d><xsl:value-of select=\"$t\"/></d>"
       "</xsl:template>",
       "<b><d>17</d></b>"},
      // So do plain parameters from XSLT 2.0 on, to the next template only.
      {"2.0",
       "<xsl:template match=\"/\"><xsl:apply-templates><xsl:with-param name=\"p\" select=\"5\"/></xsl:apply-templates>"
       "</xsl:template>"
       "<xsl:template match=\"b\"><xsl:param name=\"p\" select=\"0\"/><b p=\"{$p}\"><xsl:apply-templates/></b>"
       "</xsl:template>"
       "<xsl:template match=\"d\"><xsl:param name=\"p\" select=\"0\"/><d p=\"{$p}\"/></xsl:template>",
       "<b p=\"5\"><d p=\"0\"/></b>"},
      // In XSLT 1.0 a call may pass a parameter the template does not declare.
      {"1.0",
       "<xsl:template match=\"/\"><out><xsl:call-template name=\"t\"><xsl:with-param name=\"x\" select=\"1\"/>"
       "</xsl:call-template></out></xsl:template><xsl:template name=\"t\">t</xsl:template>",
       "<out>t</out>"},
  };
  run_cases(cases, sizeof cases / sizeof *cases);
}

TEST(ParameterPassing, RequiredParametersAndTheirErrors) {
  const Case cases[] = {
      {"2.0",
       "<xsl:template match=\"/\"><out><xsl:call-template name=\"t\"><xsl:with-param name=\"x\" select=\"1\"/>"
       "</xsl:call-template></out></xsl:template><xsl:template name=\"t\">t</xsl:template>",
       "XTSE0680"},
      // A tunnel parameter is not what a plain with-param of a call names.
      {"2.0",
       "<xsl:template match=\"/\"><out><xsl:call-template name=\"t\"><xsl:with-param name=\"x\" select=\"1\"/>"
       "</xsl:call-template></out></xsl:template>"
       "<xsl:template name=\"t\"><xsl:param name=\"x\" tunnel=\"yes\"/></xsl:template>",
       "XTSE0680"},
      {"2.0",
       "<xsl:template match=\"/\"><out><xsl:call-template name=\"t\"/></out></xsl:template>"
       "<xsl:template name=\"t\"><xsl:param name=\"x\" required=\"yes\"/></xsl:template>",
       "XTSE0690"},
      {"2.0",
       "<xsl:template match=\"/\"><out><xsl:call-template name=\"t\"><xsl:with-param name=\"x\" select=\"1\"/>"
       "</xsl:call-template></out></xsl:template>"
       "<xsl:template name=\"t\"><xsl:param name=\"x\" required=\"yes\" select=\"2\"/></xsl:template>",
       "XTSE0010"},
      {"2.0",
       "<xsl:template match=\"/\"><out><xsl:apply-templates select=\"doc\"/></out></xsl:template>"
       "<xsl:template match=\"doc\"><xsl:param name=\"x\" required=\"yes\"/><xsl:value-of select=\"$x\"/>"
       "</xsl:template>",
       "XTDE0700"},
      {"2.0",
       "<xsl:param name=\"g\" required=\"yes\"/>"
       "<xsl:template match=\"/\"><out><xsl:value-of select=\"$g\"/></out></xsl:template>",
       "XTDE0050"},
      // Given, a required parameter is an ordinary one.
      {"2.0",
       "<xsl:template match=\"/\"><out><xsl:call-template name=\"t\"><xsl:with-param name=\"x\" select=\"1\"/>"
       "</xsl:call-template></out></xsl:template>"
       "<xsl:template name=\"t\"><xsl:param name=\"x\" required=\"yes\"/><xsl:value-of select=\"$x + 1\"/>"
       "</xsl:template>",
       "<out>2</out>"},
  };
  run_cases(cases, sizeof cases / sizeof *cases);
}

TEST(ParameterPassing, FunctionAvailableTakesAnArity) {
  const Case cases[] = {
      {"3.0",
       "<xsl:template match=\"/\"><out><xsl:value-of xmlns:m=\"http://www.w3.org/2005/xpath-functions/math\""
       " xmlns:fn=\"http://www.w3.org/2005/xpath-functions\" select=\"function-available('concat', 3), function-available('concat', 1),"
       " function-available('fn:string', 1), function-available('abs', 2),"
       " function-available('Q{http://www.w3.org/2005/xpath-functions}abs', 1), function-available('m:pi', 0),"
       " function-available('m:pi', 1), function-available('no-such-function')\"/></out></xsl:template>",
       "<out>true false true false true true false false</out>"},
      {"3.0",
       "<xsl:template match=\"/\"><out><xsl:value-of select=\"system-property('xsl:xpath-version')\"/></out>"
       "</xsl:template>",
       "<out>3.1</out>"},
  };
  run_cases(cases, sizeof cases / sizeof *cases);
}

}  // namespace
