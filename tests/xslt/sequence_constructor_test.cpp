// Content of a variable or parameter declared with `as` is a sequence
// constructor: its value is the sequence of items the content makes (text
// items apart, atomic values as they are, parentless attributes, nodes
// returned by xsl:sequence keeping their identity), not one temporary
// tree. Expected results are Saxon-HE's; every result must parse again
// (namespace-aware, with libxml2).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markup_normalise.h"
#include "support/alloc_failure.h"
#include "suite_case_check.h"
#include "transform_helpers.h"
#include "xsltproc_oracle.h"

namespace {

constexpr const char *kSource = "<doc><a n=\"1\">x</a><a n=\"2\">y</a><a n=\"3\">z</a></doc>";

struct Case {
  const char *body;  // the template body matching the document node
  const char *expected;
};

void run_cases(const Case *cases, size_t count, const char *declarations = "") {
  xslttest::ScratchFolder folder;
  std::string source = folder.write("in.xml", kSource);
  for (size_t i = 0; i < count; ++i) {
    const Case &c = cases[i];
    std::string path = folder.write(
        "style.xsl", std::string("<xsl:stylesheet version=\"2.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\""
                                 " xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" exclude-result-prefixes=\"xs\">") +
                         declarations + "<xsl:template match=\"/\">" + c.body + "</xsl:template></xsl:stylesheet>");
    std::string result = xslttest::library_result(path, source, folder.path());
    std::string error;
    auto got = xslttest::normalised_markup(result, false, &error);
    auto want = xslttest::normalised_markup(c.expected, false);
    ASSERT_FALSE(want.empty()) << c.expected;
    EXPECT_FALSE(got.empty()) << c.body << ": does not parse again: " << result << error;
    EXPECT_EQ(xslttest::markup_differences(want, got), "") << c.body << ": " << result;
  }
}

TEST(SequenceConstructor, TextInstructionsMakeItemsOfTheirOwn) {
  const Case cases[] = {
      {"<xsl:variable name=\"q\" as=\"item()*\"><xsl:text>a</xsl:text><xsl:text>b</xsl:text>"
       "<xsl:text>c</xsl:text></xsl:variable><z n=\"{count($q)}\"><xsl:value-of select=\"$q\" separator=\",\"/></z>",
       // value-of joins adjacent text nodes before it places separators.
       "<z n=\"3\">abc</z>"},
      {"<xsl:variable name=\"q\" as=\"text()*\"><xsl:value-of select=\"'p'\"/><xsl:value-of select=\"'q'\"/>"
       "</xsl:variable><z><xsl:value-of select=\"reverse($q)\" separator=\"-\"/></z>",
       "<z>qp</z>"},
      // Without `as` the content is one tree: its text is one node.
      {"<xsl:variable name=\"q\"><xsl:text>a</xsl:text><xsl:text>b</xsl:text></xsl:variable>"
       "<z n=\"{count($q/node())}\"><xsl:value-of select=\"$q\"/></z>",
       "<z n=\"1\">ab</z>"},
  };
  run_cases(cases, std::size(cases));
}

TEST(SequenceConstructor, AtomicValuesStayApart) {
  const Case cases[] = {
      {"<xsl:variable name=\"q\" as=\"xs:integer*\"><xsl:sequence select=\"1 to 4\"/></xsl:variable>"
       "<z n=\"{count($q)}\"><xsl:value-of select=\"$q\" separator=\",\"/></z>",
       "<z n=\"4\">1,2,3,4</z>"},
      {"<xsl:variable name=\"q\" as=\"xs:integer*\"><xsl:for-each select=\"1 to 5\"><xsl:sequence select=\".*.\"/>"
       "</xsl:for-each></xsl:variable><z><xsl:value-of select=\"$q\" separator=\",\"/></z>",
       "<z>1,4,9,16,25</z>"},
      {"<xsl:variable name=\"q\" as=\"item()*\"><xsl:sequence select=\"(3, 1, 2)\"/></xsl:variable>"
       "<z><xsl:value-of select=\"reverse($q)\"/>|<xsl:value-of select=\"$q[2]\"/>|"
       "<xsl:value-of select=\"sum($q)\"/></z>",
       "<z>2 1 3|1|6</z>"},
      // Nodes of an atomic type are atomized: one value per node.
      {"<xsl:variable name=\"q\" as=\"xs:string*\"><xsl:for-each select=\"//a\"><xsl:sequence select=\".\"/>"
       "</xsl:for-each></xsl:variable><z><xsl:value-of select=\"$q\" separator=\"|\"/></z>",
       "<z>x|y|z</z>"},
      {"<xsl:variable name=\"q\" as=\"xs:double*\"><xsl:for-each select=\"//a\"><xsl:sequence select=\"@n\"/>"
       "</xsl:for-each></xsl:variable><z><xsl:value-of select=\"sum($q)\"/></z>",
       "<z>6</z>"},
      {"<xsl:variable name=\"q\" as=\"item()*\"/><z n=\"{count($q)}\"/>", "<z n=\"0\"/>"},
  };
  run_cases(cases, std::size(cases));
}

TEST(SequenceConstructor, NodesInTheOrderMade) {
  const Case cases[] = {
      // Elements built and elements returned interleave in order.
      {"<xsl:variable name=\"q\" as=\"element()*\"><e/><xsl:sequence select=\"//a[2]\"/><f/>"
       "<xsl:sequence select=\"//a[1]\"/></xsl:variable><z><xsl:for-each select=\"$q\">"
       "<xsl:value-of select=\"name()\"/>;</xsl:for-each></z>",
       "<z>e;a;f;a;</z>"},
      // A node xsl:sequence returns keeps its identity.
      {"<xsl:variable name=\"q\" as=\"node()*\"><xsl:sequence select=\"//a[2]\"/></xsl:variable>"
       "<z><xsl:value-of select=\"$q is //a[2]\"/>,<xsl:value-of select=\"$q/@n\"/></z>",
       "<z>true,2</z>"},
      {"<xsl:variable name=\"q\" as=\"element()*\"><a y=\"1\"/><b y=\"2\"/><c y=\"3\"/></xsl:variable>"
       "<z><xsl:for-each select=\"$q\"><xsl:copy/></xsl:for-each></z>",
       "<z><a/><b/><c/></z>"},
      {"<xsl:variable name=\"q\" as=\"item()*\"><xsl:comment>c</xsl:comment><xsl:text>t</xsl:text>"
       "<xsl:processing-instruction name=\"pi\">d</xsl:processing-instruction></xsl:variable>"
       "<z><xsl:for-each select=\"$q\"><i k=\"{name()}\"><xsl:value-of select=\".\"/></i></xsl:for-each></z>",
       "<z><i k=\"\">c</i><i k=\"\">t</i><i k=\"pi\">d</i></z>"},
      // xsl:document makes a document node item.
      {"<xsl:variable name=\"v\" as=\"document-node()\"><xsl:document><e k=\"1\"/><f/></xsl:document>"
       "</xsl:variable><z n=\"{count($v)}\"><xsl:value-of select=\"$v/e/@k, name($v/*[2]), $v instance of document-node()\"/>"
       "</z>",
       "<z n=\"1\">1 f true</z>"},
      // Temporary trees made inside the loop live as long as the sequence.
      {"<xsl:variable name=\"q\" as=\"element()*\"><xsl:for-each select=\"//a\"><xsl:variable name=\"t\">"
       "<w><xsl:value-of select=\".\"/></w></xsl:variable><v/><xsl:sequence select=\"$t/w\"/></xsl:for-each>"
       "</xsl:variable><z><xsl:copy-of select=\"$q\"/></z>",
       "<z><v/><w>x</w><v/><w>y</w><v/><w>z</w></z>"},
  };
  run_cases(cases, std::size(cases));
}

TEST(SequenceConstructor, AttributesAreParentless) {
  const Case cases[] = {
      {"<xsl:variable name=\"q\" as=\"attribute()*\"><xsl:attribute name=\"a\">1</xsl:attribute>"
       "<xsl:attribute name=\"b\">2</xsl:attribute><xsl:attribute name=\"a\">4</xsl:attribute></xsl:variable>"
       "<zzz n=\"{count($q)}\"><xsl:copy-of select=\"$q\"/></zzz>",
       "<zzz n=\"3\" a=\"4\" b=\"2\"/>"},
      {"<xsl:variable name=\"q\" as=\"xs:integer*\"><xsl:attribute name=\"a\">1</xsl:attribute>"
       "<xsl:attribute name=\"b\">2</xsl:attribute></xsl:variable><z><xsl:value-of select=\"$q\" separator=\",\"/></z>",
       "<z>1,2</z>"},
      {"<xsl:variable name=\"q\" as=\"attribute()\"><xsl:attribute name=\"p:k\" namespace=\"urn:p\">v</xsl:attribute>"
       "</xsl:variable><z><xsl:copy-of select=\"$q\"/><xsl:value-of select=\"local-name($q)\"/></z>",
       "<z xmlns:p=\"urn:p\" p:k=\"v\">k</z>"},
  };
  run_cases(cases, std::size(cases));
}

TEST(SequenceConstructor, ParametersAndGlobals) {
  const Case cases[] = {
      {"<xsl:call-template name=\"t\"><xsl:with-param name=\"p\" as=\"xs:integer*\"><xsl:sequence select=\"1 to 3\"/>"
       "</xsl:with-param></xsl:call-template>",
       "<t>3:1,2,3</t>"},
      {"<xsl:call-template name=\"t\"/>", "<t>2:de</t>"},
      {"<g><xsl:value-of select=\"$g[3]\"/>:<xsl:value-of select=\"count($g)\"/></g>", "<g>3:4</g>"},
  };
  run_cases(cases, std::size(cases),
            "<xsl:variable name=\"g\" as=\"xs:integer*\"><xsl:sequence select=\"(1, 2, 3, 4)\"/></xsl:variable>"
            "<xsl:template name=\"t\"><xsl:param name=\"p\" as=\"item()*\"><xsl:text>d</xsl:text>"
            "<xsl:text>e</xsl:text></xsl:param><t><xsl:value-of select=\"count($p)\"/>:"
            "<xsl:value-of select=\"$p\" separator=\",\"/></t></xsl:template>");
}

// xsl:for-each runs over an atomic value as over a sequence of one item.
TEST(SequenceConstructor, ForEachRunsOverAtomicValues) {
  const Case cases[] = {
      {"<z><xsl:for-each select=\"some $a in //a satisfies $a = 'y'\"><xsl:value-of select=\".\"/>|</xsl:for-each></z>",
       "<z>true|</z>"},
      {"<z><xsl:for-each select=\"count(//a) * 2\"><xsl:value-of select=\". + 1, position(), last()\"/></xsl:for-each></z>",
       "<z>7 1 1</z>"},
      {"<z><xsl:for-each select=\"name(/*)\"><xsl:value-of select=\"upper-case(.)\"/></xsl:for-each></z>",
       "<z>DOC</z>"},
      {"<z><xsl:for-each select=\"1 to 3\"><xsl:sort select=\".\" order=\"descending\"/>"
       "<xsl:value-of select=\".\"/></xsl:for-each></z>",
       "<z>321</z>"},
  };
  run_cases(cases, std::size(cases));
}

// From XSLT 2.0 on, an attribute made after the element's children is a
// dynamic error (XSLT 1.0 let a processor ignore it).
TEST(SequenceConstructor, AttributeAfterChildrenFails) {
  const char *bodies[] = {
      "<out><e/><xsl:attribute name=\"a\">1</xsl:attribute></out>",
      "<out><xsl:comment>c</xsl:comment><xsl:attribute name=\"a\">1</xsl:attribute></out>",
      "<out><xsl:processing-instruction name=\"p\"/><xsl:attribute name=\"a\">1</xsl:attribute></out>",
      "<out>text<xsl:if test=\"true()\"><xsl:attribute name=\"a\">1</xsl:attribute></xsl:if></out>",
  };
  xslttest::DocumentPtr doc = xslttest::parse_document(kSource);
  for (const char *body : bodies) {
    std::string sheet = std::string("<xsl:template match=\"/\">") + body + "</xsl:template>";
    xslttest::XsltPtr later = xslttest::parse(xslttest::stylesheet(sheet, "2.0"));
    ASSERT_NE(later, nullptr) << body;
    char *text = quorvel_xslt_apply_string(later.get(), doc.get());
    EXPECT_EQ(text, nullptr) << body << ": " << (text ? text : "");
    quorvel_free_string(text);
    EXPECT_NE(std::string(quorvel_last_error()).find("XTDE0410"), std::string::npos) << quorvel_last_error();
    // The same stylesheet as XSLT 1.0 leaves the attribute out.
    xslttest::XsltPtr old = xslttest::parse(xslttest::stylesheet(sheet, "1.0"));
    text = quorvel_xslt_apply_string(old.get(), doc.get());
    ASSERT_NE(text, nullptr) << body;
    EXPECT_EQ(std::string(text).find(" a=\"1\""), std::string::npos) << text;
    quorvel_free_string(text);
  }
  // Before the children, attributes made in any way are kept.
  const Case kept[] = {
      {"<out><xsl:if test=\"true()\"><xsl:attribute name=\"a\">1</xsl:attribute></xsl:if><e/></out>",
       "<out a=\"1\"><e/></out>"},
  };
  run_cases(kept, std::size(kept));
}

// Every failing allocation while a sequence is built gives NULL or a
// result that parses (and leaks nothing: the sanitizer build checks).
TEST(SequenceConstructor, SurvivesAllocationFailures) {
  xslttest::XsltPtr xslt = xslttest::parse(xslttest::stylesheet(
      "<xsl:template match=\"/\"><xsl:variable name=\"q\" as=\"item()*\"><e/><xsl:text>t</xsl:text>"
      "<xsl:for-each select=\"//a\"><xsl:variable name=\"w\"><w/></xsl:variable><v/>"
      "<xsl:sequence select=\"., $w/w, 1\"/></xsl:for-each><xsl:attribute name=\"k\">1</xsl:attribute>"
      "<xsl:document><d/></xsl:document></xsl:variable><xsl:variable name=\"n\" as=\"xs:string*\">"
      "<xsl:sequence select=\"//a\"/></xsl:variable><out n=\"{count($q)}\"><xsl:copy-of select=\"$q[not(. instance of attribute())]\"/>"
      "<xsl:value-of select=\"$n\"/></out></xsl:template>",
      "2.0", "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\""));
  xslttest::DocumentPtr doc = xslttest::parse_document(kSource);
  ASSERT_NE(xslt, nullptr);
  ASSERT_NE(doc, nullptr);
  std::vector<std::string> texts;
  long points = qvtest::run_with_alloc_failures([&](long) {
    char *text = quorvel_xslt_apply_string(xslt.get(), doc.get());
    if (text) texts.emplace_back(text);
    quorvel_free_string(text);
  });
  EXPECT_GT(points, 10) << points;
  ASSERT_FALSE(texts.empty());
  EXPECT_NE(texts.back().find("<out xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" n=\"16\"><e/>t<v/>"), std::string::npos) << texts.back();
  for (const std::string &text : texts) EXPECT_NE(xslttest::parse_document(text), nullptr) << text;
}

// Copies of suite cases whose content makes a sequence.
TEST(SequenceConstructor, SuiteCases) {
  const char *cases[] = {
      "sequence-0102",  // text, attribute, comment and instruction items of one variable
      "sequence-0108",  // atomic values made in a loop
      "sequence-0127",  // elements built in a variable, filtered and copied
  };
  for (const char *name : cases) EXPECT_EQ(xslttest::suite_case_differences(name), "");
}

}  // namespace
