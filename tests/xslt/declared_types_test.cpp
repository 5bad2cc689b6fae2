// The `as` attribute of xsl:variable, xsl:param and xsl:with-param: values
// are converted by the function conversion rules (atomized, untyped values
// cast, numbers promoted), content becomes a sequence of items rather than
// a temporary tree, and a value that does not fit raises the type error of
// the binding. Expected results are Saxon-HE's.
#include <gtest/gtest.h>

#include <string>

#include "case_result_check.h"
#include "suite_case_check.h"
#include "xsltproc_oracle.h"

namespace {

struct Case {
  const char *declarations;  // top-level, before the template
  const char *body;          // inside <out> of the template for "/"
  const char *expected;      // content of <out>, or an error code ("XTTE0570")
};

constexpr const char *kSource = "<doc><n>42</n><item attr=\"a\" b=\"c\">x</item><item>y</item></doc>";

std::string stylesheet(const Case &c) {
  return std::string(
             "<xsl:stylesheet version=\"3.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\""
             " xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" exclude-result-prefixes=\"xs\">") +
         c.declarations + "<xsl:template match=\"/\"><out>" + c.body + "</out></xsl:template></xsl:stylesheet>";
}

void run_cases(const Case *cases, size_t count) {
  xslttest::ScratchFolder folder;
  std::string source = folder.write("in.xml", kSource);
  for (size_t i = 0; i < count; ++i) {
    const Case &c = cases[i];
    std::string path = folder.write("style.xsl", stylesheet(c));
    std::string result = xslttest::library_result(path, source, folder.path());
    std::string expected = xslttest::is_error_code(c.expected) ? c.expected
                           : *c.expected                       ? std::string("<out>") + c.expected + "</out>"
                                                               : "<out/>";
    xslttest::expect_case_result(result, expected, std::string(c.declarations) + c.body);
  }
}

TEST(DeclaredTypes, SelectedValuesAreConverted) {
  const Case cases[] = {
      // Attributes and elements are atomized; untyped values are cast.
      {"", "<xsl:variable name=\"u\" select=\"//@attr\" as=\"xs:untypedAtomic\"/>"
           "<xsl:value-of select=\"$u instance of xs:untypedAtomic, $u\"/>",
       "true a"},
      {"", "<xsl:variable name=\"i\" select=\"//n\" as=\"xs:integer\"/>"
           "<xsl:value-of select=\"$i instance of xs:integer, $i + 1\"/>",
       "true 43"},
      {"<xsl:variable name=\"g\" select=\"/doc/n\" as=\"xs:decimal\"/>",
       "<xsl:value-of select=\"$g instance of xs:decimal, $g instance of xs:integer\"/>", "true false"},
      {"", "<xsl:variable name=\"s\" select=\"//item/@*\" as=\"xs:string*\"/>"
           "<xsl:value-of select=\"count($s), $s instance of xs:string+\"/>",
       "2 true"},
      // Numbers are promoted to the double or float the type asks for.
      {"", "<xsl:variable name=\"d\" select=\"xs:integer(3)\" as=\"xs:double\"/>"
           "<xsl:value-of select=\"$d instance of xs:double, $d instance of xs:integer\"/>",
       "true false"},
      {"", "<xsl:variable name=\"f\" select=\"xs:decimal(1.5)\" as=\"xs:float\"/>"
           "<xsl:value-of select=\"$f instance of xs:float\"/>",
       "true"},
      // A value already of the type stays as it is; optional types take ().
      {"", "<xsl:variable name=\"e\" select=\"()\" as=\"xs:decimal?\"/>"
           "<xsl:value-of select=\"count($e)\"/>",
       "0"},
      {"", "<xsl:variable name=\"x\" select=\"//item[1]\" as=\"element(item)\"/>"
           "<xsl:value-of select=\"$x is (//item)[1], name($x/..)\"/>",
       "true doc"},
      {"", "<xsl:variable name=\"u\" select=\"xs:anyURI('a/b')\" as=\"xs:anyURI\"/>"
           "<xsl:value-of select=\"$u, $u = xs:anyURI('a/b')\"/>",
       "a/b true"},
      {"", "<xsl:variable name=\"q\" select=\"xs:date('2020-01-02')\" as=\"xs:anyAtomicType\"/>"
           "<xsl:value-of select=\"$q instance of xs:date\"/>",
       "true"},
  };
  run_cases(cases, sizeof cases / sizeof *cases);
}

TEST(DeclaredTypes, ContentIsASequence) {
  const Case cases[] = {
      // An element made in the content is the value, not a document node.
      {"", "<xsl:variable name=\"e\" as=\"element()\"><a><b/></a></xsl:variable>"
           "<xsl:value-of select=\"$e instance of element(), name($e), count($e/b)\"/>",
       "true a 1"},
      {"", "<xsl:variable name=\"e\" as=\"element()*\"><a/><b/><c/></xsl:variable>"
           "<xsl:value-of select=\"count($e), name($e[2])\"/>",
       "3 b"},
      // Atomic values keep their identity as items.
      {"", "<xsl:variable name=\"s\" as=\"xs:string*\"><xsl:sequence select=\"'a', 'b'\"/></xsl:variable>"
           "<xsl:value-of select=\"count($s), $s[2]\"/>",
       "2 b"},
      {"", "<xsl:variable name=\"n\" as=\"xs:integer+\"><xsl:for-each select=\"1 to 3\">"
           "<xsl:sequence select=\". * 2\"/></xsl:for-each></xsl:variable>"
           "<xsl:value-of select=\"count($n), sum($n)\"/>",
       "3 12"},
      // Nodes given by xsl:sequence stay the nodes they are.
      {"", "<xsl:variable name=\"v\" as=\"node()*\"><xsl:sequence select=\"//item\"/></xsl:variable>"
           "<xsl:value-of select=\"count($v), $v[2] is (//item)[2]\"/>",
       "2 true"},
      // Text made by the content is a text node atomized to the type.
      {"", "<xsl:variable name=\"t\" as=\"xs:integer\">7</xsl:variable>"
           "<xsl:value-of select=\"$t instance of xs:integer, $t * 2\"/>",
       "true 14"},
      {"", "<xsl:variable name=\"m\" as=\"item()*\"/><xsl:value-of select=\"count($m)\"/>", "0"},
      // xsl:attribute at the top level makes a parentless attribute.
      {"", "<xsl:variable name=\"a\" as=\"attribute()\"><xsl:attribute name=\"p:y\" namespace=\"urn:q\">v</xsl:attribute>"
           "</xsl:variable><xsl:value-of select=\"$a instance of attribute(), local-name($a), namespace-uri($a), string($a),"
           " count($a/..)\"/>",
       "true y urn:q v 0"},
      // Without `as` the content is still a temporary tree.
      {"", "<xsl:variable name=\"d\"><a/></xsl:variable>"
           "<xsl:value-of select=\"$d instance of document-node(), count($d/a)\"/>",
       "true 1"},
  };
  run_cases(cases, sizeof cases / sizeof *cases);
}

TEST(DeclaredTypes, ParametersAreConverted) {
  const Case cases[] = {
      {"<xsl:template name=\"t\"><xsl:param name=\"p\" as=\"xs:integer\"/>"
       "<xsl:value-of select=\"$p instance of xs:integer, $p + 1\"/></xsl:template>",
       "<xsl:call-template name=\"t\"><xsl:with-param name=\"p\" select=\"//n\"/></xsl:call-template>", "true 43"},
      {"<xsl:template name=\"t\"><xsl:param name=\"p\" as=\"xs:double*\"/>"
       "<xsl:value-of select=\"count($p), $p instance of xs:double+\"/></xsl:template>",
       "<xsl:call-template name=\"t\"><xsl:with-param name=\"p\" select=\"1, 2.5\"/></xsl:call-template>",
       "2 true"},
      // Absent, an optional parameter is the empty sequence.
      {"<xsl:template name=\"t\"><xsl:param name=\"p\" as=\"xs:integer?\"/>"
       "<xsl:value-of select=\"count($p)\"/></xsl:template>",
       "<xsl:call-template name=\"t\"/>", "0"},
      // The default is converted too.
      {"<xsl:template name=\"t\"><xsl:param name=\"p\" as=\"xs:integer\" select=\"//n\"/>"
       "<xsl:value-of select=\"$p * 2\"/></xsl:template>",
       "<xsl:call-template name=\"t\"/>", "84"},
      {"<xsl:template match=\"item\"><xsl:param name=\"p\" as=\"element()\"><z/></xsl:param>"
       "<xsl:value-of select=\"name($p)\"/></xsl:template>",
       "<xsl:apply-templates select=\"//item[1]\"/>", "z"},
      // xsl:with-param converts by its own type first.
      {"<xsl:template name=\"t\"><xsl:param name=\"p\"/>"
       "<xsl:value-of select=\"$p instance of xs:untypedAtomic\"/></xsl:template>",
       "<xsl:call-template name=\"t\"><xsl:with-param name=\"p\" select=\"//@attr\" as=\"xs:untypedAtomic\"/>"
       "</xsl:call-template>",
       "true"},
      // A tunnel parameter is converted where it is received.
      {"<xsl:template match=\"item\"><xsl:param name=\"p\" tunnel=\"yes\" as=\"xs:integer\"/>"
       "<xsl:value-of select=\"$p + 1\"/></xsl:template>",
       "<xsl:apply-templates select=\"//item[1]\"><xsl:with-param name=\"p\" tunnel=\"yes\" select=\"//n\"/>"
       "</xsl:apply-templates>",
       "43"},
  };
  run_cases(cases, sizeof cases / sizeof *cases);
}

TEST(DeclaredTypes, ValuesThatDoNotFitRaiseTypeErrors) {
  const Case cases[] = {
      {"", "<xsl:variable name=\"v\" select=\"'abc'\" as=\"xs:integer\"/><xsl:value-of select=\"$v\"/>", "XTTE0570"},
      {"", "<xsl:variable name=\"v\" select=\"//@attr\" as=\"element()\"/><xsl:value-of select=\"$v\"/>",
       "XTTE0570"},
      {"", "<xsl:variable name=\"v\" select=\"1, 2\" as=\"xs:integer\"/><xsl:value-of select=\"$v\"/>", "XTTE0570"},
      {"", "<xsl:variable name=\"v\" select=\"()\" as=\"xs:integer+\"/><xsl:value-of select=\"$v\"/>", "XTTE0570"},
      {"", "<xsl:variable name=\"v\" as=\"attribute()\"><a/></xsl:variable><xsl:value-of select=\"$v\"/>",
       "XTTE0570"},
      {"<xsl:variable name=\"g\" select=\"2.5\" as=\"xs:integer\"/>", "<xsl:value-of select=\"$g\"/>", "XTTE0570"},
      // An untyped value that is no integer fails in its cast.
      {"", "<xsl:variable name=\"v\" select=\"//@attr\" as=\"xs:integer\"/><xsl:value-of select=\"$v\"/>",
       "XTTE0570"},
      // A supplied parameter value raises the parameter's error.
      {"<xsl:template name=\"t\"><xsl:param name=\"p\" as=\"xs:integer\"/><xsl:value-of select=\"$p\"/>"
       "</xsl:template>",
       "<xsl:call-template name=\"t\"><xsl:with-param name=\"p\" select=\"'x'\"/></xsl:call-template>", "XTTE0590"},
      {"<xsl:template match=\"item\"><xsl:param name=\"p\" as=\"xs:boolean\"/><xsl:value-of select=\"$p\"/>"
       "</xsl:template>",
       "<xsl:apply-templates select=\"//item\"><xsl:with-param name=\"p\" select=\"1\"/></xsl:apply-templates>",
       "XTTE0590"},
      {"<xsl:template name=\"t\"><xsl:param name=\"p\"/><xsl:value-of select=\"$p\"/></xsl:template>",
       "<xsl:call-template name=\"t\"><xsl:with-param name=\"p\" select=\"'x'\" as=\"xs:date\"/>"
       "</xsl:call-template>",
       "XTTE0590"},
      // A parameter whose type needs a value and that has no default.
      {"<xsl:template match=\"item\"><xsl:param name=\"p\" as=\"xs:integer\"/><xsl:value-of select=\"$p\"/>"
       "</xsl:template>",
       "<xsl:apply-templates select=\"//item\"/>", "XTDE0700"},
  };
  run_cases(cases, sizeof cases / sizeof *cases);
}

}  // namespace

namespace {

// Copies of suite cases whose typed variables once held a temporary tree.
TEST(DeclaredTypes, SuiteCaseCopies) {
  const char *cases[] = {
      "variable-0109",  // element()* content: a sequence of three elements, filtered by a predicate
      "param-0104",     // two xsl:sequence results joined into one xs:double* sequence
  };
  const std::string folder = std::string(QUORVEL_TEST_DATA_DIR) + "/xslt/suite_cases/";
  for (const char *name : cases) xslttest::expect_suite_case(folder, name);
}

}  // namespace
