// The `as` attribute of xsl:template: the body makes a sequence that the
// function conversion rules turn into the declared type (atomized, untyped
// values cast, numbers promoted) before it is written where the call
// stands, and a result that does not fit raises XTTE0505 when the template
// runs. Expected results are Saxon-HE's.
#include <gtest/gtest.h>

#include <vector>

#include "result_table.h"

namespace {

using xslttest::ResultCase;

// Runs small stylesheets through the shared table helper and compares the written output, or the
// raised error, with an expected string. A row holds a label, a template with an `as` attribute,
// the content that invokes it and the outcome. The first test covers results that fit after
// conversion, the second those that do not, where the expected string is ERR and the code. Rows
// that check a converted type or a count catch the result in an item()* variable, because written
// output would show only text.
TEST(TemplateResultTypes, ResultsAreConvertedAndWritten) {
  // The items 1, 2.5 and xs:float(3) start as an integer, a decimal and a float, and all must come
  // back as doubles, which gives 3 true. Rows that match i count on two such elements holding a
  // and b. Each rule run is converted alone, so two runs may each return one xs:string, and the
  // written strings are joined by a space as "a b". The abc row passes although its text is no
  // integer, because nothing calls the template.
  const std::vector<ResultCase> cases = {
      {"untyped content cast to the declared atomic type",
       "<xsl:template xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" name=\"t\" as=\"xs:double\">7</xsl:template>",
       "<out><xsl:variable name=\"w\" as=\"item()*\"><xsl:call-template name=\"t\"/></xsl:variable><xsl:value-of xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" select=\"$w instance of xs:double, $w\"/></out>",
       "<out>true 7</out>"},
      {"numbers promoted to xs:double",
       "<xsl:template xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" name=\"t\" as=\"xs:double*\"><xsl:sequence select=\"1, 2.5, xs:float(3)\"/></xsl:template>",
       "<out><xsl:variable name=\"w\" as=\"item()*\"><xsl:call-template name=\"t\"/></xsl:variable><xsl:value-of xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" select=\"count($w), every $x in $w satisfies $x instance of xs:double\"/></out>",
       "<out>3 true</out>"},
      {"a node atomized",
       "<xsl:template xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" match=\"i\" as=\"xs:string\"><xsl:sequence select=\".\"/></xsl:template>",
       "<out><xsl:variable name=\"w\" as=\"item()*\"><xsl:apply-templates select=\"//i\"/></xsl:variable><xsl:value-of xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" select=\"count($w), $w instance of xs:string+\"/></out>",
       "<out>2 true</out>"},
      {"elements pass and are written",
       "<xsl:template match=\"i\" as=\"element()+\"><a><xsl:value-of xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" select=\".\"/></a><b/></xsl:template>",
       "<out><xsl:apply-templates select=\"//i\"/></out>",
       "<out><a>a</a><b/><a>b</a><b/></out>"},
      {"each rule a value of its own",
       "<xsl:template xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" match=\"i\" as=\"xs:string\"><xsl:sequence select=\"string(.)\"/></xsl:template>",
       "<out><xsl:apply-templates select=\"//i\"/></out>",
       "<out>a b</out>"},
      {"an optional type takes nothing",
       "<xsl:template xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" name=\"t\" as=\"xs:integer?\"/>",
       "<out><xsl:variable name=\"w\" as=\"item()*\"><xsl:call-template name=\"t\"/></xsl:variable><xsl:value-of xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" select=\"count($w)\"/></out>",
       "<out>0</out>"},
      {"an attribute result joins the element",
       "<xsl:template name=\"t\" as=\"attribute()\"><xsl:attribute name=\"x\" select=\"1\"/></xsl:template>",
       "<out><xsl:call-template name=\"t\"/></out>",
       "<out x=\"1\"/>"},
      {"document-node(E) with the element asked for",
       "<xsl:template name=\"t\" as=\"document-node(element(d))\"><xsl:document><d/></xsl:document></xsl:template>",
       "<out><xsl:call-template name=\"t\"/></out>",
       "<out><d/></out>"},
      {"an element named like an operator",
       "<xsl:template name=\"t\" as=\"element(div)+\"><div/><div/></xsl:template>",
       "<out><xsl:call-template name=\"t\"/></out>",
       "<out><div/><div/></out>"},
      {"parameters bound before the body",
       "<xsl:template xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" name=\"t\" as=\"xs:string\"><xsl:param name=\"p\" as=\"xs:integer\"/><xsl:sequence select=\"string($p * 2)\"/></xsl:template>",
       "<out><xsl:call-template name=\"t\"><xsl:with-param name=\"p\" select=\"21\"/></xsl:call-template></out>",
       "<out>42</out>"},
      {"a template never called raises nothing",
       "<xsl:template xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" name=\"t\" as=\"xs:integer\">abc</xsl:template>",
       "<out/>",
       "<out/>"},
  };
  xslttest::expect_result_table(cases);
}

// Each template here is invoked, since a result is checked only once the body has run. The abc row
// has the same template as the last row of the first test, and the call alone turns it into an
// error.
TEST(TemplateResultTypes, ResultsThatDoNotFitRaiseXTTE0505) {
  // The boolean rule fails on the i that holds a: the test . = 'b' is false, the body makes an
  // empty sequence, and xs:boolean needs exactly one value. element()* allows any number of items,
  // so there the kind of the text node is what does not fit. document-node(element(d)) asks for
  // one element child named d, so a q has the wrong name and two d elements are one too many.
  const std::vector<ResultCase> cases = {
      {"a rule that makes nothing for a required value",
       "<xsl:template xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" match=\"i\" as=\"xs:boolean\"><xsl:if test=\". = 'b'\"><xsl:sequence select=\"true()\"/></xsl:if></xsl:template>",
       "<out><xsl:apply-templates select=\"//i\"/></out>",
       "ERR XTTE0505"},
      {"two elements for one",
       "<xsl:template name=\"t\" as=\"element()\"><a/><b/></xsl:template>",
       "<out><xsl:call-template name=\"t\"/></out>",
       "ERR XTTE0505"},
      {"text that does not cast",
       "<xsl:template xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" name=\"t\" as=\"xs:integer\">abc</xsl:template>",
       "<out><xsl:call-template name=\"t\"/></out>",
       "ERR XTTE0505"},
      {"a text node among elements",
       "<xsl:template name=\"t\" as=\"element()*\"><a/>text</xsl:template>",
       "<out><xsl:call-template name=\"t\"/></out>",
       "ERR XTTE0505"},
      {"document-node(E) with another element",
       "<xsl:template name=\"t\" as=\"document-node(element(d))\"><xsl:document><q/></xsl:document></xsl:template>",
       "<out><xsl:call-template name=\"t\"/></out>",
       "ERR XTTE0505"},
      {"a document with two elements",
       "<xsl:template name=\"t\" as=\"document-node(element(d))\"><xsl:document><d/><d/></xsl:document></xsl:template>",
       "<out><xsl:call-template name=\"t\"/></out>",
       "ERR XTTE0505"},
  };
  xslttest::expect_result_table(cases);
}

}  // namespace
