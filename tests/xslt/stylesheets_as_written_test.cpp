// Stylesheets as applications write them, against xsltproc where it is the
// oracle (1.0) and against fixed expectations for 2.0 and later:
// - a DTD that declares the predefined entities (their meaning stands);
// - id() and idref() from an attribute, which are in their element's tree;
// - version 1.1 runs in backwards-compatible mode: a with-param the template
//   does not declare is ignored, and call-template of a name no template
//   has fails only when the call is made;
// - an XHTML 1.0 document type under the xml method: a 1.0 stylesheet gets
//   the XHTML namespace on a no-namespace html element, as xsltproc writes
//   it; from 2.0 on the tree is written as it is;
// - the html method writes no end tag for a void element that has content.
//
// Kept difference: for a void element with content, xsltproc leaves the
// content out too; here it is written (nothing of the tree is lost) and
// only the end tag is left out, so these rows compare with fixed texts and
// check with xsltproc only that it writes no end tag either.
#include <gtest/gtest.h>

#include <string>

#include "transform_run.h"
#include "xsltproc_agreement.h"

namespace {

using xslttest::apply_text;
using xslttest::cat;

constexpr const char *kXsl = "xmlns:xsl='http://www.w3.org/1999/XSL/Transform'";

std::string sheet(const std::string &version, const std::string &body, const std::string &prolog = "") {
  return cat({prolog, "<xsl:stylesheet version='", version, "' ", kXsl, ">", body, "</xsl:stylesheet>"});
}

TEST(StylesheetsAsWritten, AgreeWithXsltproc) {
  QUORVEL_REQUIRE_XSLTPROC();
  const std::string ids =
      "<!DOCTYPE d [<!ATTLIST e id ID #IMPLIED>]><d><e id='a'/><e id='b'/><e id='c'/>"
      "<f ref='a'/><f ref='b c'/><f ref='none'/></d>";
  struct Row {
    const char *what;
    std::string stylesheet;
    std::string document;
  };
  const Row rows[] = {
      {"predefined entities declared in the stylesheet's DTD",
       sheet("1.0",
             "<xsl:template match='/'><r a='&lt;&gt;&amp;&quot;&apos;' b='&nbsp;'>&lt;&gt;&amp;&quot;&apos;</r>"
             "</xsl:template>",
             "<!DOCTYPE xsl:stylesheet [<!ENTITY gt '&gt;'><!ENTITY lt '&lt;'><!ENTITY amp '&#38;#38;'>"
             "<!ENTITY quot '&#34;'><!ENTITY nbsp '&#xA0;'>]>"),
       "<d/>"},
      {"id() with an attribute as context node",
       sheet("1.0",
             "<xsl:template match='/'><r><xsl:for-each select='//@ref'><x n='{count(id(.))}'>"
             "<xsl:value-of select='name(id(.))'/><xsl:for-each select='id(.)'>"
             "<xsl:value-of select='@id'/></xsl:for-each></x></xsl:for-each></r></xsl:template>"),
       ids},
      {"id() with a literal argument from an attribute",
       sheet("1.0",
             "<xsl:template match='/'><r><xsl:for-each select='//f/@ref'><x n=\"{count(id('a b none'))}\"/>"
             "</xsl:for-each></r></xsl:template>"),
       ids},
      {"version 1.1: a parameter the template does not declare is ignored",
       sheet("1.1",
             "<xsl:template match='/'><r><xsl:call-template name='t'><xsl:with-param name='p' select='1'/>"
             "<xsl:with-param name='undeclared' select='2'/></xsl:call-template></r></xsl:template>"
             "<xsl:template name='t'><xsl:param name='p'/><p><xsl:value-of select='$p'/></p></xsl:template>"),
       "<d/>"},
      {"a 1.0 call of a name no template has, never reached",
       sheet("1.0",
             "<xsl:template match='/'><r><xsl:if test='false()'><xsl:call-template name='nowhere'/></xsl:if>"
             "<xsl:call-template name='t'><xsl:with-param name='x' select='1'/></xsl:call-template></r>"
             "</xsl:template><xsl:template name='t'>t</xsl:template>"),
       "<d/>"},
      {"an XHTML 1.0 document type in a 1.0 stylesheet",
       sheet("1.0",
             "<xsl:output method='xml' doctype-public='-//W3C//DTD XHTML 1.0 Strict//EN' "
             "doctype-system='http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd'/>"
             "<xsl:template match='/'><html><body><p>x</p><p/></body></html></xsl:template>"),
       "<d/>"},
  };
  xslttest::ScratchFolder folder;
  int index = 0;
  for (const Row &row : rows) {
    const std::string number = std::to_string(index++);
    std::string stylesheet = folder.write("t" + number + ".xsl", row.stylesheet);
    std::string document = folder.write("d" + number + ".xml", row.document);
    EXPECT_EQ(xslttest::xsltproc_disagreement(stylesheet, document, folder.path()), "") << row.what;
  }
}

TEST(StylesheetsAsWritten, IdFunctionsFindInTheAttributesTree) {
  const std::string source =
      "<!DOCTYPE d [<!ATTLIST e id ID #IMPLIED><!ATTLIST f ref IDREFS #IMPLIED>]>"
      "<d><e id='a'/><e id='b'/><f ref='a b'/><f ref='b'/></d>";
  struct Row {
    const char *body;
    const char *expected;
  };
  const Row rows[] = {
      {"<xsl:value-of select=\"(//f)[1]/@ref/id(.)/@id\"/>", "a b"},
      {"<xsl:value-of select=\"(//f)[1]/@ref/element-with-id('b')/@id\"/>", "b"},
      {"<xsl:value-of select=\"count((//f)[2]/@ref/idref('b'))\"/>", "2"},
      {"<xsl:value-of select=\"id('a', (//f)[2]/@ref)/@id\"/>", "a"},
      {"<xsl:value-of select=\"count(idref('a', //e[2]/@id))\"/>", "1"},
      {"<xsl:value-of select=\"count(//e[1]/@id/id('b'))\"/>", "1"},
  };
  for (const Row &row : rows) EXPECT_EQ(xslttest::run_out(row.body, source), row.expected) << row.body;
}

TEST(StylesheetsAsWritten, CallsBelowVersionTwoAreCheckedWhenMade) {
  // Reached, the unknown name is an error with its line.
  xslttest::XsltPtr reached = xslttest::parse(
      sheet("1.0", "<xsl:template match='/'><r>\n<xsl:call-template name='nowhere'/></r></xsl:template>"));
  ASSERT_TRUE(reached) << quorvel_last_error();
  xslttest::DocumentPtr doc = xslttest::parse_document("<d/>");
  char *text = quorvel_xslt_apply_string(reached.get(), doc.get());
  EXPECT_EQ(text, nullptr);
  quorvel_free_string(text);
  const std::string error = quorvel_last_error() ? quorvel_last_error() : "";
  EXPECT_NE(error.find("XTSE0650"), std::string::npos) << error;
  EXPECT_NE(error.find("nowhere"), std::string::npos) << error;
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;

  // From 2.0 on both stay static errors, also inside 1.0 code that a 2.0
  // element does not cover, and the reverse.
  struct Row {
    std::string stylesheet;
    const char *code;  // nullptr: compiles
  };
  const std::string undeclared =
      "<xsl:template match='/'><xsl:call-template name='t'><xsl:with-param name='u' select='1'/>"
      "</xsl:call-template></xsl:template><xsl:template name='t'/>";
  const std::string unknown = "<xsl:template match='/'><xsl:call-template name='nowhere'/></xsl:template>";
  const Row rows[] = {
      {sheet("2.0", undeclared), "XTSE0680"},
      {sheet("3.0", unknown), "XTSE0650"},
      {sheet("1.1", undeclared), nullptr},
      {sheet("1.1", unknown), nullptr},
      {sheet("2.0", "<xsl:template match='/' version='1.0'><xsl:call-template name='nowhere'/></xsl:template>"),
       nullptr},
      {sheet("1.0", "<xsl:template match='/' version='2.0'><xsl:call-template name='nowhere'/></xsl:template>"),
       "XTSE0650"},
  };
  for (const Row &row : rows) {
    xslttest::XsltPtr xslt = xslttest::parse(row.stylesheet);
    EXPECT_EQ(xslt != nullptr, row.code == nullptr) << row.stylesheet;
    if (row.code && !xslt) {
      EXPECT_NE(std::string(quorvel_last_error()).find(row.code), std::string::npos) << quorvel_last_error();
    }
  }
}

// (With nothing before it, the document type declaration still starts
// with a line break, as Saxon-HE writes it.)
TEST(StylesheetsAsWritten, XhtmlDocumentTypeFromVersionTwoWritesTheTreeAsItIs) {
  const std::string output =
      "<xsl:output method='xml' omit-xml-declaration='yes' doctype-public='-//W3C//DTD XHTML 1.0 Strict//EN' "
      "doctype-system='http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd'/>";
  const std::string body =
      "<xsl:template match='/'><html><body><p>x</p><br/><xhtml:p xmlns:xhtml='http://www.w3.org/1999/xhtml'/>"
      "</body></html></xsl:template>";
  const std::string doctype =
      "<!DOCTYPE html\n  PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
      "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n";
  for (const char *version : {"2.0", "3.0"}) {
    EXPECT_EQ(apply_text(sheet(version, output + body), "<d/>"),
              "\n" + doctype + "<html><body><p>x</p><br/><xhtml:p xmlns:xhtml=\"http://www.w3.org/1999/xhtml\"/>"
                        "</body></html>")
        << version;
  }
  EXPECT_NE(apply_text(sheet("1.0", output + body), "<d/>").find("<html xmlns=\"http://www.w3.org/1999/xhtml\">"),
            std::string::npos);
}

TEST(StylesheetsAsWritten, HtmlVoidElementsWithContentHaveNoEndTag) {
  struct Row {
    const char *content;
    const char *expected;
  };
  const Row rows[] = {
      {"<col><a id='c'/></col><col>text</col>", "<col><a id=\"c\"></a><col>text"},
      {"<br>x</br><hr><b>y</b>z</hr>", "<br>x<hr><b>y</b>z"},
      {"<img><xsl:attribute name='src'>s</xsl:attribute><xsl:comment>c</xsl:comment></img>",
       "<img src=\"s\"><!--c-->"},
      {"<input/><meta name='m'/>", "<input><meta name=\"m\">"},
      {"<span>kept</span><p><br/></p>", "<span>kept</span><p><br></p>"},
  };
  for (const Row &row : rows) {
    const std::string stylesheet =
        sheet("1.0", cat({"<xsl:output method='html' indent='no'/><xsl:template match='/'><div>", row.content,
                          "</div></xsl:template>"}));
    std::string result = apply_text(stylesheet, "<d/>");
    while (!result.empty() && result.back() == '\n') result.pop_back();
    EXPECT_EQ(result, cat({"<div>", row.expected, "</div>"})) << row.content;
  }
  if (!xslttest::xsltproc_installed()) return;
  // xsltproc writes no end tag for them either (it also drops the content).
  xslttest::ScratchFolder folder;
  const std::string stylesheet = folder.write(
      "t.xsl", sheet("1.0", "<xsl:output method='html'/><xsl:template match='/'><div><col><a/></col><br>x</br>"
                            "</div></xsl:template>"));
  const std::string peer = xslttest::xsltproc_result(stylesheet, folder.write("d.xml", "<d/>"));
  EXPECT_EQ(peer.find("</col>"), std::string::npos) << peer;
  EXPECT_EQ(peer.find("</br>"), std::string::npos) << peer;
}

}  // namespace
