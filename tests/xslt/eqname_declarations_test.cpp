// Declarations named by EQName (XSLT 3.0 §5.1.1): a name written
// Q{uri}local, whose URI holds colons of its own, names the same template,
// attribute set, mode, key, decimal format, character map, accumulator,
// output definition or variable as a prefixed name bound to that URI, and
// Q{}local the same as the plain local name. Each expected text is
// Saxon-HE's but where a row says otherwise.
#include <gtest/gtest.h>

#include <string>

#include "stylesheet_outcome.h"

namespace {

struct Case {
  const char *declarations;  // inside the stylesheet element, which binds e to http://e.org/ns
  const char *expected;      // the <out> element, the text output, or ERR and the code
};

const Case kCases[] = {
    // a named template called by EQName
    {R"x(<xsl:template name="e:t"><t/></xsl:template><xsl:template match="/"><out><xsl:call-template name="Q{http://e.org/ns}t"/></out></xsl:template>)x",
     R"x(<out><t/></out>)x"},
    // a template named by EQName, called by prefix
    {R"x(<xsl:template name="Q{http://e.org/ns}t"><t/></xsl:template><xsl:template match="/"><out><xsl:call-template name="e:t"/></out></xsl:template>)x",
     R"x(<out><t/></out>)x"},
    // white space around a name attribute does not count
    {R"x(<xsl:template name="e:t"><t/></xsl:template><xsl:template match="/"><out><xsl:call-template name=" Q{http://e.org/ns}t "/></out></xsl:template>)x",
     R"x(<out><t/></out>)x"},
    // Q{}local names the same as the plain local name
    {R"x(<xsl:template name="Q{}t"><t/></xsl:template><xsl:key name="Q{}k" match="c" use="@n"/><xsl:attribute-set name="Q{}s"><xsl:attribute name="a">1</xsl:attribute></xsl:attribute-set><xsl:template match="/"><out xsl:use-attribute-sets="s"><xsl:call-template name="t"/><xsl:value-of select="count(key('k', '1'))"/></out></xsl:template>)x",
     R"x(<out a="1"><t/>1</out>)x"},
    // an attribute set used by EQName from a literal element
    {R"x(<xsl:attribute-set name="e:s"><xsl:attribute name="a">1</xsl:attribute></xsl:attribute-set><xsl:template match="/"><out xsl:use-attribute-sets="Q{http://e.org/ns}s"/></xsl:template>)x",
     R"x(<out a="1"/>)x"},
    // an attribute set named by EQName, used by prefix from xsl:element
    {R"x(<xsl:attribute-set name="Q{http://e.org/ns}s"><xsl:attribute name="a">1</xsl:attribute></xsl:attribute-set><xsl:template match="/"><xsl:element name="out" use-attribute-sets="e:s"/></xsl:template>)x",
     R"x(<out a="1"/>)x"},
    // an attribute set used by EQName from xsl:copy
    {R"x(<xsl:attribute-set name="Q{http://e.org/ns}s"><xsl:attribute name="a">1</xsl:attribute></xsl:attribute-set><xsl:template match="/"><out><xsl:for-each select="r/c[1]"><xsl:copy use-attribute-sets="Q{http://e.org/ns}s"/></xsl:for-each></out></xsl:template>)x",
     R"x(<out><c a="1"/></out>)x"},
    // an attribute set used by EQName from another set
    {R"x(<xsl:attribute-set name="Q{http://e.org/ns}s"><xsl:attribute name="a">1</xsl:attribute></xsl:attribute-set><xsl:attribute-set name="u" use-attribute-sets="Q{http://e.org/ns}s"><xsl:attribute name="b">2</xsl:attribute></xsl:attribute-set><xsl:template match="/"><xsl:copy><out xsl:use-attribute-sets="u"/></xsl:copy></xsl:template>)x",
     R"x(<out a="1" b="2"/>)x"},
    // a mode given by EQName
    {R"x(<xsl:template match="c" mode="e:m"><m/></xsl:template><xsl:template match="/"><out><xsl:apply-templates select="r/c" mode="Q{http://e.org/ns}m"/></out></xsl:template>)x",
     R"x(<out><m/><m/></out>)x"},
    // a mode declared by EQName
    {R"x(<xsl:mode name="Q{http://e.org/ns}m" on-no-match="shallow-skip"/><xsl:template match="c" mode="Q{http://e.org/ns}m"><m/></xsl:template><xsl:template match="/"><out><xsl:apply-templates select="r" mode="e:m"/></out></xsl:template>)x",
     R"x(<out><m/><m/></out>)x"},
    // a key named by EQName, looked up by prefix and by EQName
    {R"x(<xsl:key name="Q{http://e.org/ns}k" match="c" use="@n"/><xsl:template match="/"><out><xsl:value-of select="count(key('e:k', '2')), count(key('Q{http://e.org/ns}k', '1'))"/></out></xsl:template>)x",
     R"x(<out>1 1</out>)x"},
    // a decimal format named by EQName, chosen by prefix and by EQName
    {R"x(<xsl:decimal-format name="Q{http://e.org/ns}d" decimal-separator="," grouping-separator="."/><xsl:template match="/"><out><xsl:value-of select="format-number(1234.5, '#.##0,0', 'e:d'), format-number(1.5, '0,0', 'Q{http://e.org/ns}d')"/></out></xsl:template>)x",
     R"x(<out>1.234,5 1,5</out>)x"},
    // two prefixes of one namespace declare one decimal format
    {R"x(<xsl:decimal-format name="e:d" decimal-separator=","/><xsl:decimal-format xmlns:g="http://e.org/ns" name="g:d" grouping-separator="."/><xsl:template match="/"><out><xsl:value-of select="format-number(1234.5, '#.##0,0', 'Q{http://e.org/ns}d')"/></out></xsl:template>)x",
     R"x(<out>1.234,5</out>)x"},
    // a character map named by EQName
    {R"x(<xsl:character-map name="Q{http://e.org/ns}c"><xsl:output-character character="x" string="Y"/></xsl:character-map><xsl:output use-character-maps="e:c" omit-xml-declaration="yes"/><xsl:template match="/"><out>x</out></xsl:template>)x",
     R"x(<out>Y</out>)x"},
    // a character map used by EQName from another map (Saxon-HE rejects the EQName there, which XSLT 3.0 §20.1 allows)
    {R"x(<xsl:character-map name="e:c"><xsl:output-character character="x" string="Y"/></xsl:character-map><xsl:character-map name="d" use-character-maps="Q{http://e.org/ns}c"/><xsl:output use-character-maps="d" omit-xml-declaration="yes"/><xsl:template match="/"><out>x</out></xsl:template>)x",
     R"x(<out>Y</out>)x"},
    // a character map used by EQName from xsl:output
    {R"x(<xsl:character-map name="e:c"><xsl:output-character character="x" string="Y"/></xsl:character-map><xsl:output use-character-maps="Q{http://e.org/ns}c" omit-xml-declaration="yes"/><xsl:template match="/"><out>x</out></xsl:template>)x",
     R"x(<out>Y</out>)x"},
    // an accumulator named by EQName, read by prefix and by EQName
    {R"x(<xsl:accumulator name="Q{http://e.org/ns}a" initial-value="0"><xsl:accumulator-rule match="c" select="$value + 1"/></xsl:accumulator><xsl:mode use-accumulators="e:a"/><xsl:template match="/"><out><xsl:value-of select="accumulator-after('e:a'), accumulator-after('Q{http://e.org/ns}a')"/></out></xsl:template>)x",
     R"x(<out>2 2</out>)x"},
    // an accumulator read under another prefix of its namespace
    {R"x(<xsl:accumulator name="e:a" initial-value="0"><xsl:accumulator-rule match="c" select="$value + 1"/></xsl:accumulator><xsl:mode use-accumulators="Q{http://e.org/ns}a"/><xsl:template match="/"><out xmlns:g="http://e.org/ns"><xsl:value-of select="accumulator-after('g:a')"/></out></xsl:template>)x",
     R"x(<out>2</out>)x"},
    // an output definition named by EQName, chosen by prefix
    {R"x(<xsl:output name="Q{http://e.org/ns}o" method="text"/><xsl:template match="/"><xsl:result-document format="e:o"><out>t</out></xsl:result-document></xsl:template>)x",
     R"x(t)x"},
    // an output definition chosen by EQName
    {R"x(<xsl:output name="e:o" method="text"/><xsl:template match="/"><xsl:result-document format="Q{{http://e.org/ns}}o"><out>t</out></xsl:result-document></xsl:template>)x",
     R"x(t)x"},
    // xsl:element takes a lexical QName, not an EQName
    {R"x(<xsl:template match="/"><out><xsl:element name="Q{{http://e.org/ns}}x"/></out></xsl:template>)x",
     R"x(ERR XTDE0820)x"},
    // nor xsl:attribute (Saxon-HE writes no attribute and raises nothing)
    {R"x(<xsl:template match="/"><out><xsl:attribute name="Q{{http://e.org/ns}}x">v</xsl:attribute></out></xsl:template>)x",
     R"x(ERR XTDE0850)x"},
    // the names system-property, element-available and function-available take
    {R"x(<xsl:template match="/"><out><xsl:value-of select="system-property('Q{http://www.w3.org/1999/XSL/Transform}version'), element-available('Q{http://www.w3.org/1999/XSL/Transform}if'), function-available('Q{http://www.w3.org/2005/xpath-functions}concat')"/></out></xsl:template>)x",
     R"x(<out>3.0 true true</out>)x"},
    // a variable named by EQName; white space inside the braces does not count
    {R"x(<xsl:variable name="Q{http://e.org/ns}v" select="3"/><xsl:template match="/"><out><xsl:value-of select="$e:v, $Q{http://e.org/ns}v, $Q{ http://e.org/ns }v"/></out></xsl:template>)x",
     R"x(<out>3 3 3</out>)x"},
    // a parameter given by EQName
    {R"x(<xsl:template name="t"><xsl:param name="e:p"/><xsl:value-of select="$e:p"/></xsl:template><xsl:template match="/"><out><xsl:call-template name="t"><xsl:with-param name="Q{http://e.org/ns}p" select="5"/></xsl:call-template></out></xsl:template>)x",
     R"x(<out>5</out>)x"},
    // name tests with white space inside the braces
    {R"x(<xsl:template match="/"><out><xsl:variable name="d"><e:x/></xsl:variable><xsl:value-of select="count($d/Q{ http://e.org/ns }x), count($d/Q{ http://e.org/ns }*)"/></out></xsl:template>)x",
     R"x(<out>1 1</out>)x"},
};

TEST(EQNameDeclarations, NameTheSameAsPrefixedNames) {
  for (const Case &c : kCases) {
    const std::string text = xslttest::stylesheet(c.declarations, "3.0",
                                                  "xmlns:e=\"http://e.org/ns\" exclude-result-prefixes=\"e\"");
    const std::string outcome = xslttest::stylesheet_outcome(text, "<r><c n='1'/><c n='2'/></r>");
    EXPECT_EQ(xslttest::outcome_element(outcome, "out"), c.expected) << c.declarations;
  }
}

// xsl:strip-space names elements by EQName too, Q{} for no namespace.
TEST(EQNameDeclarations, StripSpaceNamesElementsByEQName) {
  const struct {
    const char *elements;
    const char *expected;
  } cases[] = {
      {"Q{http://e.org/ns}x Q{}y", "<out>0</out>"},
      {"Q{http://e.org/ns}x", "<out>1</out>"},
      {"Q{}y", "<out>1</out>"},
  };
  for (const auto &c : cases) {
    const std::string text = xslttest::stylesheet(std::string("<xsl:strip-space elements=\"") + c.elements +
                                                      "\"/><xsl:template match=\"/\"><out><xsl:value-of "
                                                      "select=\"string-length(/)\"/></out></xsl:template>",
                                                  "3.0");
    const std::string outcome =
        xslttest::stylesheet_outcome(text, "<r><e:x xmlns:e=\"http://e.org/ns\"> </e:x><y> </y></r>");
    EXPECT_EQ(xslttest::outcome_element(outcome, "out"), c.expected) << c.elements;
  }
}

}  // namespace
