// xpath-default-namespace (XSLT 3.0 §5.1.2): unprefixed element names in
// expressions and patterns stand for elements in the namespace the nearest
// enclosing attribute names; "" puts them back in no namespace. Attribute
// names stay in no namespace. Expected outputs were worked out by hand and
// agree with Saxon-HE on the same stylesheets.
#include <gtest/gtest.h>

#include <string>

#include "tests/xslt/transform_helpers.h"

namespace {

// Runs small stylesheets over one source in which the name item occurs in two namespaces, and
// compares the whole output. Two item elements are in urn:h; a third, inside plain, is in none
// because of the empty xmlns. A count of //item therefore tells which namespace the name stood
// for: 2 for urn:h, 1 for no namespace.
constexpr char kSource[] =
    "<doc xmlns='urn:h'><item attr='1'><sub>a</sub></item><item attr='2'/>"
    "<plain xmlns=''><item>n</item></plain></doc>";

struct DefaultCase {
  const char *what;
  const char *stylesheet_attributes;  // on xsl:stylesheet
  const char *templates;
  const char *expected;
};

// The pattern rows apply templates to every element, and the empty template for * swallows those
// the tested pattern does not match; without it the built-in rules would copy their text into the
// result. The item in no namespace falls to it too, so [1][2] has no third pair of brackets. In
// the key row the value a is the sub of the first item, whose attr is 1.
constexpr DefaultCase kCases[] = {
    {"paths select the namespaced elements", "xpath-default-namespace='urn:h'",
     "<xsl:template match='/'><xsl:value-of select='count(doc/item)'/>,<xsl:value-of select='doc/item[1]/sub'/>"
     "</xsl:template>",
     "2,a"},
    {"attribute names stay in no namespace", "xpath-default-namespace='urn:h'",
     "<xsl:template match='/'><xsl:value-of select='doc/item/@attr' separator=';'/></xsl:template>", "1;2"},
    {"// and the name index see the namespace", "xpath-default-namespace='urn:h'",
     "<xsl:template match='/'><xsl:value-of select='count(//item)'/></xsl:template>", "2"},
    {"patterns match in the namespace", "xpath-default-namespace='urn:h'",
     "<xsl:template match='/'><xsl:apply-templates select='//*'/></xsl:template>"
     "<xsl:template match='item'>[<xsl:value-of select='@attr'/>]</xsl:template>"
     "<xsl:template match='*'/>",
     "[1][2]"},
    {"a rooted pattern with steps", "xpath-default-namespace='urn:h'",
     "<xsl:template match='/'><xsl:apply-templates select='//*'/></xsl:template>"
     "<xsl:template match='/doc/item'>+</xsl:template><xsl:template match='*'/>",
     "++"},
    {"an inner declaration overrides the outer one", "xpath-default-namespace='urn:h'",
     "<xsl:template match='/'><xsl:value-of select='count(//item)'/>,"
     "<xsl:value-of xpath-default-namespace='' select='count(//item)'/></xsl:template>",
     "2,1"},
    {"a literal result element carries it with the XSLT prefix", "",
     "<xsl:template match='/'><r xsl:xpath-default-namespace='urn:h'><xsl:value-of select='count(//item)'/></r>"
     "</xsl:template>",
     "<r>2</r>"},
    {"without it unprefixed names are in no namespace", "",
     "<xsl:template match='/'><xsl:value-of select='count(//item)'/></xsl:template>", "1"},
    {"key match and use", "xpath-default-namespace='urn:h'",
     "<xsl:key name='k' match='item' use='sub'/>"
     "<xsl:template match='/'><xsl:value-of select='key(\"k\", \"a\")/@attr'/></xsl:template>",
     "1"},
};

TEST(XsltXPathDefaultNamespace, UnprefixedElementNamesTakeTheDeclaredNamespace) {
  for (const DefaultCase &c : kCases) {
    // Without the XML declaration the output is just the expected text, so it can be compared for
    // equality.
    std::string templates = std::string("<xsl:output method='xml' omit-xml-declaration='yes'/>") + c.templates;
    // A run that yields no value compares as a text no row expects, so it fails under its own
    // label and the loop goes on.
    EXPECT_EQ(xslttest::run_templates(templates, kSource, "2.0", c.stylesheet_attributes).value_or("<failed>"),
              c.expected)
        << c.what;
  }
}

}  // namespace
