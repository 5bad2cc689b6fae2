// Static rules of xsl:iterate: a parameter must be able to start without a
// caller (its type admits the empty sequence, or it has a default), and an
// element misplaced inside the iteration is reported as misplaced before
// what it does to the tail position of its neighbours.
#include <gtest/gtest.h>

#include <string>

#include "compile_outcome.h"

namespace {

constexpr xslttest::StylesheetCase kCases[] = {
    // Parameters of xsl:iterate.
    {"", "<xsl:iterate select='1 to 3'><xsl:param name='p' as='xs:decimal'/><xsl:value-of select='.'/></xsl:iterate>",
     "XTSE3520"},
    {"", "<xsl:iterate select='1 to 3'><xsl:param name='p' as='xs:integer+'></xsl:param></xsl:iterate>", "XTSE3520"},
    {"", "<xsl:iterate select='1 to 3'><xsl:param name='p' as='element()'/></xsl:iterate>", "XTSE3520"},
    {"", "<xsl:iterate select='1 to 3'><xsl:param name='p' as='xs:decimal?'/></xsl:iterate>", nullptr},
    {"", "<xsl:iterate select='1 to 3'><xsl:param name='p' as='xs:decimal*'/></xsl:iterate>", nullptr},
    {"", "<xsl:iterate select='1 to 3'><xsl:param name='p' as='empty-sequence()'/></xsl:iterate>", nullptr},
    {"", "<xsl:iterate select='1 to 3'><xsl:param name='p' as='xs:decimal' select='0'/></xsl:iterate>", nullptr},
    {"", "<xsl:iterate select='1 to 3'><xsl:param name='p' as='xs:string'>a</xsl:param></xsl:iterate>", nullptr},
    {"", "<xsl:iterate select='1 to 3'><xsl:param name='p'/></xsl:iterate>", nullptr},
    // A template's parameter of the same kind is the caller's to give.
    {"<xsl:template name='t'><xsl:param name='p' as='xs:decimal'/></xsl:template>", "", nullptr},
    // A misplaced xsl:on-completion is named as such, though it also stands
    // after the xsl:next-iteration before it.
    {"",
     "<xsl:iterate select='1 to 3'><xsl:param name='n' select='0'/><xsl:choose><xsl:when test='. = 1'>"
     "<xsl:next-iteration><xsl:with-param name='n' select='1'/></xsl:next-iteration></xsl:when></xsl:choose>"
     "<xsl:if test='true()'><xsl:on-completion/></xsl:if></xsl:iterate>",
     "XTSE0010"},
    // Without the misplaced element the tail-position rule holds.
    {"",
     "<xsl:iterate select='1 to 3'><xsl:next-iteration/><xsl:value-of select='.'/></xsl:iterate>", "XTSE3120"},
};

TEST(IterationStaticRules, NameTheFault) {
  for (const xslttest::StylesheetCase &c : kCases) {
    std::string text = xslttest::stylesheet_with("3.0", c.declarations, c.body);
    text.insert(text.find(" version="), " xmlns:xs='http://www.w3.org/2001/XMLSchema'");
    std::string error;
    std::string code = xslttest::compile_code(xslttest::parse(text), &error);
    EXPECT_EQ(code, c.code ? c.code : "compiles") << c.declarations << c.body << ": " << error;
  }
}

}  // namespace
