// xsl:namespace against the prefix of the element being built (XSLT 3.0
// sections 5.7.3 and 11.7.1): a name whose binding only namespace fixup made
// (xsl:element, or a literal result element whose prefix is excluded) moves
// to a prefix of its own; a binding that is a namespace node of the element
// (a literal result element's copied namespaces) or that an attribute name
// uses conflicts (XTDE0430). The namespace axis keeps node() and
// namespace-node() tests, and attribute value templates have their prefixes
// checked when the stylesheet is compiled.
#include <gtest/gtest.h>

#include <string>

#include "transform_run.h"
#include "xsltproc_oracle.h"

namespace {

TEST(NamespaceFixup, ElementNamesMoveAsideOrConflict) {
  const struct {
    const char *body;
    const char *expected;  // the <out> content, or the code of the refusal
  } cases[] = {
      {"<xsl:element name=\"p:e\" namespace=\"urn:p\"><xsl:namespace name=\"p\">urn:q</xsl:namespace></xsl:element>",
       "<p_0:e xmlns:p_0=\"urn:p\" xmlns:p=\"urn:q\"/>"},
      {"<xsl:element name=\"e\" namespace=\"urn:d\"><xsl:namespace name=\"\">urn:q</xsl:namespace><c/></xsl:element>",
       "<ns_0:e xmlns:ns_0=\"urn:d\" xmlns=\"urn:q\"><c xmlns=\"\"/></ns_0:e>"},
      // The fresh prefix skips one already in scope.
      {"<w xmlns:p_0=\"urn:z\"><xsl:element name=\"p:e\" namespace=\"urn:p\"><xsl:namespace name=\"p\">urn:q"
       "</xsl:namespace></xsl:element></w>",
       "<w xmlns:p_0=\"urn:z\"><p_1:e xmlns:p_1=\"urn:p\" xmlns:p=\"urn:q\"/></w>"},
      {"<p:e xmlns:p=\"urn:p\" xsl:exclude-result-prefixes=\"p\"><xsl:namespace name=\"p\">urn:q</xsl:namespace></p:e>",
       "<p_0:e xmlns:p_0=\"urn:p\" xmlns:p=\"urn:q\"/>"},
      {"<p:e xmlns:p=\"urn:p\"><xsl:namespace name=\"p\">urn:q</xsl:namespace></p:e>", "XTDE0430"},
      {"<xsl:element name=\"p:e\" namespace=\"urn:p\"><xsl:attribute name=\"p:a\" namespace=\"urn:p\">1</xsl:attribute>"
       "<xsl:namespace name=\"p\">urn:q</xsl:namespace></xsl:element>",
       "XTDE0430"},
      {"<xsl:element name=\"e\"><xsl:namespace name=\"\">urn:q</xsl:namespace></xsl:element>", "XTDE0440"},
  };
  for (const auto &c : cases) {
    xslttest::XsltPtr xslt = xslttest::parse(xslttest::out_stylesheet(c.body));
    ASSERT_NE(xslt, nullptr) << c.body;
    xslttest::DocumentPtr doc = xslttest::parse_document("<d/>");
    char *text = quorvel_xslt_apply_string(xslt.get(), doc.get());
    if (std::string(c.expected).rfind("XTDE", 0) == 0) {
      EXPECT_EQ(text, nullptr) << c.body;
      std::string error = quorvel_last_error() ? quorvel_last_error() : "";
      EXPECT_EQ(error.rfind(std::string(c.expected) + ": ", 0), 0u) << c.body << ": " << error;
    } else {
      ASSERT_NE(text, nullptr) << c.body << ": " << quorvel_last_error();
      EXPECT_EQ(xslttest::out_text(text), c.expected) << c.body;
    }
    quorvel_free_string(text);
  }
}

TEST(NamespaceFixup, NamespaceAxisKindTestsAsXsltproc) {
  QUORVEL_REQUIRE_XSLTPROC();
  xslttest::ScratchFolder folder;
  std::string document = folder.write("in.xml", "<r xmlns:a=\"urn:a\"><e xmlns:b=\"urn:b\" xmlns=\"urn:d\"/></r>");
  for (const char *select : {"namespace::node()", "namespace::*", "namespace::a", "namespace::text()",
                             "namespace::comment()", "self::node()/namespace::node()", "//namespace::node()"}) {
    std::string sheet = xslttest::stylesheet(
        std::string("<xsl:template match=\"/\"><xsl:for-each select=\"//*\"><n c=\"{count(") + select +
        ")}\"><xsl:for-each select=\"" + select + "\">[<xsl:value-of select=\"name()\"/>=<xsl:value-of "
        "select=\".\"/>]</xsl:for-each></n></xsl:for-each></xsl:template>");
    std::string path = folder.write("t.xsl", sheet);
    // xsltproc ends its file with a line end; the library's string result
    // does not, and the markup is what is compared.
    std::string expected = xslttest::xsltproc_result(path, document);
    if (!expected.empty() && expected.back() == '\n') expected.pop_back();
    EXPECT_EQ(xslttest::library_result(path, document), expected) << select;
  }
}

TEST(NamespaceFixup, ValueTemplatePrefixesAreCheckedAtCompileTime) {
  const struct {
    const char *attribute;
    bool compiles;
  } cases[] = {
      {"{fn:string(1)}", false},
      {"a{{fn:x}}b", true},
      {"{'fn:x'}", true},
      {"{x:y}", false},
      {"{1}{fn:true()}", false},
      {"{string(.)}", true},
  };
  for (const auto &c : cases) {
    std::string body = std::string("<e a=\"") + c.attribute + "\"/>";
    xslttest::XsltPtr xslt = xslttest::parse(xslttest::out_stylesheet(body));
    EXPECT_EQ(xslt != nullptr, c.compiles) << c.attribute;
    if (!c.compiles) {
      std::string error = quorvel_last_error() ? quorvel_last_error() : "";
      EXPECT_EQ(error.rfind("XPST0081: ", 0), 0u) << c.attribute << ": " << error;
    }
  }
}

}  // namespace
