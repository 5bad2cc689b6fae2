// Static errors of single XSLT elements, each raised when the stylesheet
// compiles with its code first in the message: required attributes, the
// children that must come first, xsl:fallback out of place, component
// names that are no QNames or use an undeclared prefix or the XSLT
// namespace, select beside content, names given twice. The rows that must
// compile guard against refusing what the language allows. A 1.0 module
// keeps 1.0 processors' leniency on these rules.
#include <gtest/gtest.h>

#include <string>

#include "compile_outcome.h"
#include "xsltproc_oracle.h"

namespace {

constexpr xslttest::StylesheetCase kCases[] = {
    // Required attributes.
    {"", "<xsl:if>x</xsl:if>", "XTSE0010"},
    {"", "<xsl:for-each/>", "XTSE0010"},
    {"", "<xsl:variable select=\"1\"/>", "XTSE0010"},
    {"", "<xsl:call-template/>", "XTSE0010"},
    {"", "<xsl:element>x</xsl:element>", "XTSE0010"},
    {"", "<xsl:copy-of/>", "XTSE0010"},
    {"<xsl:key name=\"k\" use=\"1\"/>", "", "XTSE0010"},
    {"<xsl:attribute-set><xsl:attribute name=\"a\"/></xsl:attribute-set>", "", "XTSE0010"},
    {"<xsl:template/>", "", "XTSE0500"},
    // Leading children.
    {"", "<out/><xsl:param name=\"p\"/>", "XTSE0010"},
    {"", "<xsl:for-each select=\"*\"><xsl:value-of select=\".\"/><xsl:sort select=\".\"/></xsl:for-each>",
     "XTSE0010"},
    {"", "<xsl:perform-sort select=\"1\">x<xsl:sort select=\".\"/></xsl:perform-sort>", "XTSE0010"},
    {"<xsl:template name=\"t\"><xsl:param name=\"a\"/>\n  <xsl:param name=\"b\"/><r/></xsl:template>", "", nullptr},
    {"", "<xsl:for-each select=\"*\"><xsl:sort select=\".\"/>\n<xsl:sort select=\"@a\"/>x</xsl:for-each>", nullptr},
    // xsl:fallback.
    {"", "<xsl:choose><xsl:when test=\"1\">a</xsl:when><xsl:fallback/></xsl:choose>", "XTSE0010"},
    {"<xsl:template match=\"a\"/>", "<xsl:apply-templates><xsl:fallback/></xsl:apply-templates>", "XTSE0010"},
    {"", "<xsl:if test=\"1\"><xsl:fallback/>x</xsl:if>", nullptr},
    // Placement inside a body.
    {"", "<out><xsl:on-empty select=\"1\"/><xsl:copy-of select=\"/none\"/></out>", "XTSE0010"},
    {"", "<out><xsl:copy-of select=\"/none\"/>\n<xsl:on-empty select=\"1\"/>\n</out>", nullptr},
    {"<xsl:template name=\"c\"><xsl:next-iteration/></xsl:template>", "", "XTSE0010"},
    {"", "<xsl:if test=\"1\"><xsl:break/></xsl:if>", "XTSE0010"},
    {"", "<xsl:iterate select=\"1 to 3\"><xsl:param name=\"n\" select=\"0\"/><xsl:choose><xsl:when test=\". = 2\">"
         "<xsl:break/></xsl:when><xsl:otherwise><xsl:next-iteration><xsl:with-param name=\"n\" select=\"$n + 1\"/>"
         "</xsl:next-iteration></xsl:otherwise></xsl:choose></xsl:iterate>",
     nullptr},
    // xsl:break followed by another instruction is not in a tail position.
    {"", "<xsl:iterate select=\"1 to 3\"><xsl:if test=\". = 2\"><xsl:break/></xsl:if><xsl:next-iteration/></xsl:iterate>",
     "XTSE3120"},
    // Component names.
    {"<xsl:template name=\"a/b\"/>", "", "XTSE0020"},
    {"<xsl:variable name=\"1v\" select=\"1\"/>", "", "XTSE0020"},
    {"<xsl:decimal-format name=\"{concat('f', 'f')}\"/>", "", "XTSE0020"},
    {"<xsl:key name=\"no:k\" match=\"a\" use=\".\"/>", "", "XTSE0280"},
    {"<xsl:template name=\"xsl:mine\"/>", "", "XTSE0080"},
    {"<xsl:template name=\"p:t\" xmlns:p=\"urn:p\"/>", "", nullptr},
    {"<xsl:param name=\"p\" tunnel=\"yes\"/>", "", "XTSE0020"},
    // Modes.
    {"<xsl:template match=\"a\" mode=\"m!1\"/>", "", "XTSE0550"},  // a template's mode list: XTSE0550
    {"", "<xsl:apply-templates mode=\"{$x}\"/>", "XTSE0020"},
    {"", "<xsl:apply-templates mode=\"no:m\"/>", "XTSE0280"},
    {"<xsl:template match=\"a\" mode=\"#default m #unnamed\"/>", "<xsl:apply-templates mode=\"#current\"/>", nullptr},
    // Prefix lists.
    {"<xsl:template match=\"a\" exclude-result-prefixes=\"nowhere\"/>", "", "XTSE0808"},
    {"<xsl:template match=\"a\" exclude-result-prefixes=\"#all\"/>", "", nullptr},
    // select beside content.
    {"", "<xsl:variable name=\"x\" select=\"1\">text</xsl:variable>", "XTSE0620"},
    {"<xsl:template name=\"t\"><xsl:param name=\"p\"/></xsl:template>",
     "<xsl:call-template name=\"t\"><xsl:with-param name=\"p\" select=\"1\"><a/></xsl:with-param></xsl:call-template>",
     "XTSE0620"},
    {"", "<xsl:variable name=\"x\" select=\"1\">\n  </xsl:variable>", nullptr},
    // Names given twice.
    {"<xsl:template name=\"t\"><xsl:param name=\"p\"/><xsl:param name=\"p\"/></xsl:template>", "", "XTSE0580"},
    {"<xsl:template name=\"t\"><xsl:param name=\"p\"/></xsl:template>",
     "<xsl:call-template name=\"t\"><xsl:with-param name=\"p\"/><xsl:with-param name=\"p\"/></xsl:call-template>",
     "XTSE0670"},
    {"<xsl:variable name=\"v\"/><xsl:param name=\"v\"/>", "", "XTSE0630"},
    {"<xsl:template name=\"t\"/><xsl:template name=\"t\"/>", "", "XTSE0660"},
    {"<xsl:template name=\"t\" version=\"1.0\"/><xsl:template name=\"u\" version=\"1.0\"><out/><xsl:param name=\"p\"/>"
     "</xsl:template>",
     "", nullptr},
    {"<xsl:template name=\"t\"/><xsl:variable name=\"t\"/><xsl:template match=\"t\"/>", "", nullptr},
};

TEST(ElementRules, RaisedAtCompileTimeWithTheirCode) {
  for (const xslttest::StylesheetCase &c : kCases) {
    std::string error;
    std::string code =
        xslttest::compile_code(xslttest::parse(xslttest::stylesheet_with("2.0", c.declarations, c.body)), &error);
    EXPECT_EQ(code, c.code ? c.code : "compiles") << c.declarations << c.body << ": " << error;
    if (c.code) {
      EXPECT_NE(error.find("line "), std::string::npos) << error;
    }
  }
}

// Copies of suite cases that compiled before: each must be refused with
// its code.
TEST(ElementRules, SuiteCaseCopiesAreRefused) {
  const struct {
    const char *name;
    const char *code;
  } cases[] = {
      {"error-0010a", "XTSE0010"},    // xsl:param after a literal result element
      {"error-0630b", "XTSE0630"},    // two global variables of one name
      {"error-0660b", "XTSE0660"},    // two templates of one name
      {"sequence-0138", "XTSE0010"},  // xsl:sort after the content of xsl:perform-sort
  };
  for (const auto &c : cases) EXPECT_EQ(xslttest::suite_case_compile_code(c.name), c.code) << c.name;
}

}  // namespace
