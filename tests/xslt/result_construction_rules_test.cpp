// Rules of result-tree construction and serialization: the W3C error codes
// of names in reserved namespaces and undeclared prefixes, namespace nodes
// (undeclarations make none, copies follow the xsl:namespace rules), the
// focus of xsl:analyze-string, boolean attributes and scoped expand-text,
// the place of the document type declaration and HTML5 prefix
// normalization; with suite cases that once failed.
#include <gtest/gtest.h>

#include <string>

#include "stylesheet_outcome.h"
#include "suite_case_check.h"

namespace {

struct Case {
  const char *what;
  const char *version;
  const char *top;   // top-level declarations
  const char *body;  // of the template matching "/"
  const char *source;
  const char *expected;  // a part of the result, or "ERR CODE"
};

std::string stylesheet(const Case &c) {
  return std::string("<xsl:stylesheet xmlns:xsl='http://www.w3.org/1999/XSL/Transform' version='") + c.version +
         "'>" + c.top + "<xsl:template match='/'>" + c.body + "</xsl:template></xsl:stylesheet>";
}

TEST(ResultConstructionRules, EachStylesheetGivesItsResultOrCode) {
  const Case cases[] = {
      {"an element in the xmlns namespace", "3.0", "",
       "<xsl:element name='p:e' namespace='http://www.w3.org/2000/xmlns/'/>", "<d/>", "ERR XTDE0835"},
      {"an attribute in the xmlns namespace", "3.0", "",
       "<out><xsl:attribute name='p:a' namespace='{\"http://www.w3.org/2000/xmlns/\"}'/></out>", "<d/>",
       "ERR XTDE0865"},
      {"a namespace node for the xmlns namespace", "3.0", "",
       "<out><xsl:namespace name='p' select=\"'http://www.w3.org/2000/xmlns/'\"/></out>", "<d/>", "ERR XTDE0905"},
      {"xml bound to another namespace", "3.0", "", "<out><xsl:namespace name='xml' select=\"'urn:x'\"/></out>",
       "<d/>", "ERR XTDE0925"},
      {"an element prefix nothing declares", "3.0", "", "<xsl:element name=\"{'none:e'}\"/>", "<d/>",
       "ERR XTDE0830"},
      {"an attribute prefix nothing declares", "3.0", "", "<out><xsl:attribute name=\"{'none:a'}\"/></out>", "<d/>",
       "ERR XTDE0860"},
      // Undeclarations are no namespace nodes; they still hide outer bindings.
      {"the namespace axis skips xmlns=''", "3.0", "",
       "<out><xsl:value-of select='count(//i/namespace::*)'/></out>",
       "<d xmlns='urn:a' xmlns:p='urn:p'><i xmlns=''/></d>", "<out>2</out>"},
      {"node-name of a processing instruction", "3.0", "", "<out><xsl:value-of select='node-name(/d/node())'/></out>",
       "<d><?target data?></d>", "<out>target</out>"},
      // A copied namespace node whose prefix the element's computed name
      // uses moves that name to another prefix.
      {"a copied namespace node clashing with a computed name", "3.0", "",
       "<xsl:element name='ns:e' namespace='urn:one'><xsl:copy-of select='/d/namespace::ns'/></xsl:element>",
       "<d xmlns:ns='urn:two'/>", "xmlns:ns=\"urn:two\""},
      {"a copied namespace node clashing with a literal element's prefix", "3.0", "",
       "<ns:e xmlns:ns='urn:one'><xsl:copy-of select='/d/namespace::ns'/></ns:e>", "<d xmlns:ns='urn:two'/>",
       "ERR XTDE0430"},
      {"analyze-string over a number", "3.0", "",
       "<out><xsl:analyze-string select='22' regex='2'><xsl:matching-substring>m</xsl:matching-substring>"
       "</xsl:analyze-string></out>",
       "<d/>", "ERR XPTY0004"},
      {"analyze-string over several strings", "3.0", "",
       "<out><xsl:analyze-string select=\"('a', 'b')\" regex='a'><xsl:matching-substring/></xsl:analyze-string></out>", "<d/>", "ERR XPTY0004"},
      {"analyze-string's focus counts every substring", "3.0", "",
       "<out><xsl:analyze-string select=\"'xaxa'\" regex='a'>"
       "<xsl:matching-substring>[<xsl:value-of select='position(), last()'/>]</xsl:matching-substring>"
       "<xsl:non-matching-substring>(<xsl:value-of select='position(), last()'/>)</xsl:non-matching-substring>"
       "</xsl:analyze-string></out>",
       "<d/>", "<out>(1 4)[2 4](3 4)[4 4]</out>"},
      {"disable-output-escaping='true'", "3.0", "", "<out><xsl:text disable-output-escaping='true'>&lt;b/></xsl:text></out>",
       "<d/>", "<out><b/></out>"},
      {"expand-text on a template", "3.0", "",
       "<xsl:call-template name='t'/></xsl:template><xsl:template name='t' expand-text='yes'><out>{1 + 1}</out>",
       "<d/>", "<out>2</out>"},
      {"expand-text='no' inside an expanding stylesheet part", "3.0", "",
       "<out xsl:expand-text='yes'>{1 + 1}<in xsl:expand-text='no'>{1}</in></out>", "<d/>",
       "<out>2<in>{1}</in></out>"},
      // The document type declaration stands right before the root element.
      {"comments and processing instructions precede the document type", "3.0",
       "<xsl:output doctype-system='s.dtd'/>",
       "<xsl:comment>c</xsl:comment><xsl:processing-instruction name='pi'>x</xsl:processing-instruction><out/>",
       "<d/>", "<!--c--><?pi x?>\n<!DOCTYPE out\n  SYSTEM \"s.dtd\">"},
      {"the html method puts its document type after a comment", "3.0", "<xsl:output method='html' version='5.0'/>",
       "<xsl:comment>c</xsl:comment><html/>", "<d/>", "<!--c-->\n<!DOCTYPE HTML>"},
      // HTML5 prefix normalization: XHTML, SVG and MathML elements lose
      // their prefixes; a prefix an attribute still uses stays declared.
      {"xhtml 5 writes XHTML elements unprefixed", "3.0", "<xsl:output method='xhtml' html-version='5.0'/>",
       "<h:html xmlns:h='http://www.w3.org/1999/xhtml'><h:body><h:p/></h:body></h:html>", "<d/>",
       "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p></p></body></html>"},
      {"html 5 writes SVG unprefixed under its own default namespace", "3.0",
       "<xsl:output method='html' version='5.0'/>",
       "<html><body><s:svg xmlns:s='http://www.w3.org/2000/svg'><s:g s:a='1'><x/></s:g></s:svg></body></html>",
       "<d/>",
       "<svg xmlns=\"http://www.w3.org/2000/svg\"><g xmlns:s=\"http://www.w3.org/2000/svg\" s:a=\"1\">"
       "<x xmlns=\"\"></x></g></svg>"},
      {"xhtml 1.0 keeps prefixes", "3.0", "<xsl:output method='xhtml'/>",
       "<h:html xmlns:h='http://www.w3.org/1999/xhtml'><h:body/></h:html>", "<d/>",
       "<h:html xmlns:h=\"http://www.w3.org/1999/xhtml\"><h:body></h:body></h:html>"},
  };
  for (const Case &c : cases) {
    const std::string outcome = xslttest::stylesheet_outcome(stylesheet(c), c.source);
    EXPECT_NE(outcome.find(c.expected), std::string::npos) << c.what << "\n" << outcome;
  }
}

TEST(ResultConstructionRules, SuiteCasesGiveTheExpectedResults) {
  const char *cases[] = {
      "copy-1201",           // an entity the stylesheet's external DTD subset declares is expanded
      "analyze-string-033",  // position() and last() count every substring of xsl:analyze-string
  };
  for (const char *name : cases) EXPECT_EQ(xslttest::suite_case_differences(name), "");
}

}  // namespace
