// The result-building instructions run end to end: computed elements and
// attributes with their namespaces, comments, processing instructions,
// namespace nodes, sequences, where-populated, aliases and the test
// extension element; computed names and texts cannot change the markup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transform_helpers.h"

namespace {

using xslttest::run_templates;

// The body of a result: what follows the XML declaration line.
std::string body(const std::optional<std::string> &text) {
  if (!text) return "<failed>";
  std::string s = *text;
  if (s.rfind("<?xml", 0) == 0) {
    size_t end = s.find("?>");
    s = s.substr(end + 2);
    if (!s.empty() && s[0] == '\n') s.erase(0, 1);
  }
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

std::string in_root(const std::string &content) {
  return "<xsl:template match=\"/\"><out>" + content + "</out></xsl:template>";
}

TEST(XsltResultInstructions, AttributeNamespacesGetPrefixesAndDeclarations) {
  struct Case {
    const char *content;
    const char *expected;
  } cases[] = {
      // A generated prefix skips the one the element already binds.
      {"<e xmlns:ns0=\"urn:x\"><xsl:attribute name=\"a\" namespace=\"u\">v</xsl:attribute></e>",
       "<out><e xmlns:ns0=\"urn:x\" xmlns:ns1=\"u\" ns1:a=\"v\"/></out>"},
      {"<e><xsl:attribute name=\"a\" namespace=\"http://www.w3.org/XML/1998/namespace\">en</xsl:attribute></e>",
       "<out><e xml:a=\"en\"/></out>"},
      // A prefixed name keeps its prefix and declares it once.
      {"<e><xsl:attribute name=\"p:a\" namespace=\"u\">1</xsl:attribute>"
       "<xsl:attribute name=\"p:b\" namespace=\"u\">2</xsl:attribute></e>",
       "<out><e xmlns:p=\"u\" p:a=\"1\" p:b=\"2\"/></out>"},
      // The same prefix for another URI on the same element: a generated one.
      {"<e><xsl:attribute name=\"p:a\" namespace=\"u\">1</xsl:attribute>"
       "<xsl:attribute name=\"p:b\" namespace=\"w\">2</xsl:attribute></e>",
       "<out><e xmlns:p=\"u\" xmlns:ns0=\"w\" p:a=\"1\" ns0:b=\"2\"/></out>"},
      // A computed name and value.
      {"<e><xsl:attribute name=\"{name(/*)}\"><xsl:value-of select=\"/r/@v\"/></xsl:attribute></e>",
       "<out><e r=\"1 &lt; 2\"/></out>"},
  };
  // Each runs after an attribute requested at the top level, which is
  // dropped.
  for (const Case &c : cases)
    EXPECT_EQ(body(run_templates("<xsl:template match=\"/\"><xsl:attribute name=\"lost\">x</xsl:attribute><out>" +
                                     std::string(c.content) + "</out></xsl:template>",
                                 "<r v=\"1 &lt; 2\"/>")),
              c.expected)
        << c.content;
}

// Nodes made inside content whose text is captured belong to no output.
TEST(XsltResultInstructions, CapturedContentKeepsOnlyItsText) {
  EXPECT_EQ(body(run_templates(in_root("<xsl:attribute name=\"a\">v<b>w</b><xsl:comment>c</xsl:comment>"
                                       "</xsl:attribute><xsl:comment>x<b/></xsl:comment>"))),
            "<out a=\"v\"><!--x--></out>");
}

TEST(XsltResultInstructions, ComputedElementsTakeTheirNamespace) {
  struct Case {
    const char *content;
    const char *expected;
  } cases[] = {
      {"<xsl:element name=\"{name(/*)}\"/>", "<out><r/></out>"},
      {"<xsl:element name=\"q:e\" xmlns:q=\"urn:q\"/>", "<out><q:e xmlns:q=\"urn:q\"/></out>"},
      {"<xsl:element name=\"e\" namespace=\"urn:{name(/*)}\"/>", "<out><e xmlns=\"urn:r\"/></out>"},
      // No namespace below a default namespace: the default is undeclared.
      // An unprefixed computed name takes the default namespace in scope at
      // xsl:element (this once expected e in no namespace).
      {"<d xmlns=\"urn:d\"><xsl:element name=\"e\"/></d>", "<out><d xmlns=\"urn:d\"><e/></d></out>"},
      {"<d xmlns=\"urn:d\"><xsl:element name=\"e\" namespace=\"\"/></d>",
       "<out><d xmlns=\"urn:d\"><e xmlns=\"\"/></d></out>"},
  };
  for (const Case &c : cases) EXPECT_EQ(body(run_templates(in_root(c.content))), c.expected) << c.content;
}

// Names taken from the source that are not names fail the transform
// instead of writing markup.
TEST(XsltResultInstructions, ComputedNamesThatAreNotNamesFail) {
  const char *source = "<r bad=\"x&gt;&lt;y\" space=\"a b\" colon=\"a:b:c\" xml=\"XmL\" empty=\"\" ok=\"t\"/>";
  const char *failing[] = {
      "<xsl:element name=\"{/r/@bad}\"/>",
      "<xsl:element name=\"{/r/@space}\"/>",
      "<xsl:element name=\"{/r/@colon}\"/>",
      "<xsl:element name=\"u:e\"/>",  // a prefix nothing binds
      "<xsl:attribute name=\"{/r/@bad}\">v</xsl:attribute>",
      "<xsl:attribute name=\"xmlns\">urn:x</xsl:attribute>",
      "<xsl:attribute name=\"{/r/@colon}\">v</xsl:attribute>",
      "<xsl:processing-instruction name=\"{/r/@space}\">d</xsl:processing-instruction>",
      "<xsl:processing-instruction name=\"{/r/@xml}\">d</xsl:processing-instruction>",
      "<xsl:processing-instruction name=\"a:b\">d</xsl:processing-instruction>",
  };
  for (const char *content : failing)
    EXPECT_EQ(run_templates(in_root(content), source), std::nullopt) << content;
  EXPECT_EQ(body(run_templates(in_root("<xsl:element name=\"{/r/@ok}\"><xsl:attribute name=\"{/r/@ok}\">1"
                                       "</xsl:attribute></xsl:element><xsl:processing-instruction name=\"{/r/@ok}\"/>"),
                               source)),
            "<out><t t=\"1\"/><?t?></out>");
}

// A stylesheet that runs with direct text output: its instruction target
// is checked there as well.
TEST(XsltResultInstructions, DirectOutputChecksInstructionTargets) {
  std::string sheet = "<xsl:template match=\"/\"><out><xsl:processing-instruction name=\"{/r/@t}\"/></out>"
                      "</xsl:template>";
  EXPECT_EQ(body(run_templates(sheet, "<r t=\"go\"/>")), "<out><?go?></out>");
  EXPECT_EQ(run_templates(sheet, "<r t=\"go?&gt;&lt;x/&gt;&lt;?y\"/>"), std::nullopt);
  EXPECT_EQ(run_templates(sheet, "<r t=\"XML\"/>"), std::nullopt);
}

TEST(XsltResultInstructions, CommentAndInstructionDataCannotCloseEarly) {
  std::string sheet = in_root("<xsl:comment><xsl:value-of select=\"/r/c\"/></xsl:comment>"
                              "<xsl:processing-instruction name=\"p\"><xsl:value-of select=\"/r/p\"/>"
                              "</xsl:processing-instruction>");
  auto text = run_templates(sheet, "<r><c>--&gt;&lt;x/&gt;-</c><p>a?&gt;&lt;x/&gt;</p></r>");
  EXPECT_EQ(body(text), "<out><!--- -><x/>- --><?p a? ><x/>?></out>");
  // The output parses back to one comment and one instruction holding the
  // texts with their spaces.
  ASSERT_TRUE(text);
  xslttest::DocumentPtr reparsed = xslttest::parse_document(*text);
  ASSERT_NE(reparsed, nullptr);
  QuorvelElement *out = quorvel_document_root(reparsed.get());
  EXPECT_EQ(quorvel_element_child_count(out), 0);
  QuorvelNode *comment = quorvel_node_first_child(quorvel_element_as_node(out));
  ASSERT_NE(comment, nullptr);
  EXPECT_STREQ(quorvel_comment_node_get_content(comment), "- -><x/>- ");
  QuorvelNode *pi = quorvel_node_next_sibling(comment);
  ASSERT_NE(pi, nullptr);
  EXPECT_STREQ(quorvel_pi_node_get_data(pi), "a? ><x/>");
}

TEST(XsltResultInstructions, NamespaceInstructionDeclaresOnItsElement) {
  EXPECT_EQ(body(run_templates(in_root("<xsl:namespace name=\"p\">urn:<xsl:value-of select=\"name(/*)\"/>"
                                       "</xsl:namespace>"),
                               "<r/>", "2.0")),
            "<out xmlns:p=\"urn:r\"/>");
}

TEST(XsltResultInstructions, SequenceWritesItemsAsText) {
  struct Case {
    const char *content;
    const char *expected;
  } cases[] = {
      // An element before the value is no atomic value: no space between them.
      {"<a/><xsl:sequence select=\"1\"/>", "<out><a/>1</out>"},
      {"<xsl:sequence select=\"1\"/>", "<out>1</out>"},
      {"<xsl:sequence select=\"(1, 'x', 2)\"/>", "<out>1 x 2</out>"},
      {"<xsl:sequence select=\"/r/i\"/>", "<out><i>b</i><i>a</i></out>"},
      {"<xsl:perform-sort select=\"/r/i\"/>", "<out><i>b</i><i>a</i></out>"},
      // Text nodes are copied as nodes: no space joins them.
      {"<xsl:sequence select=\"/r/i/text()\"/>", "<out>ba</out>"},
      // Beside select only xsl:fallback may stand, and is not run (other
      // content is XTSE3185).
      {"<xsl:sequence select=\"/r/i\"><xsl:fallback>ignored</xsl:fallback></xsl:sequence>",
       "<out><i>b</i><i>a</i></out>"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(body(run_templates(in_root(c.content), "<r><i>b</i><i>a</i></r>", "2.0")), c.expected) << c.content;
}

// Values written at the top level keep the markup characters as text.
TEST(XsltResultInstructions, SequenceAtTheTopLevelIsEscaped) {
  EXPECT_EQ(body(run_templates("<xsl:template match=\"/\"><xsl:sequence select=\"string(/r)\"/></xsl:template>",
                               "<r>&lt;x/&gt;</r>", "2.0")),
            "&lt;x/&gt;");
}

TEST(XsltResultInstructions, CopiesOfVariablesAndDocumentNodes) {
  EXPECT_EQ(body(run_templates(in_root("<xsl:variable name=\"v\">text only</xsl:variable>"
                                       "<xsl:copy-of select=\"$v\"/>"))),
            "<out>text only</out>");
  // A copy of the document node has no shell but runs its content (this
  // once expected "<out/>", which every other processor answers otherwise).
  EXPECT_EQ(body(run_templates(in_root("<xsl:copy><x/></xsl:copy>"))), "<out><x/></out>");
}

TEST(XsltResultInstructions, WherePopulatedKeepsOnlyContentThatWasMade) {
  EXPECT_EQ(body(run_templates(in_root("<xsl:where-populated><xsl:value-of select=\"/r/none\"/>"
                                       "</xsl:where-populated>"),
                               "<r/>", "3.0")),
            "<out/>");
  // An element without children is deemed empty (XSLT 3.0 §8.4.3), one
  // with content is kept.
  EXPECT_EQ(body(run_templates(in_root("<xsl:where-populated><a/>t</xsl:where-populated>"), "<r/>", "3.0")),
            "<out>t</out>");
  EXPECT_EQ(body(run_templates(in_root("<xsl:where-populated><a>x</a>t</xsl:where-populated>"), "<r/>", "3.0")),
            "<out><a>x</a>t</out>");
  EXPECT_EQ(body(run_templates("<xsl:template match=\"/\"><out/><xsl:where-populated><a/></xsl:where-populated>"
                               "</xsl:template>",
                               "<r/>", "3.0")),
            "<out/>");
}

TEST(XsltResultInstructions, TestExtensionElementWritesItsCommentOnly) {
  EXPECT_EQ(body(run_templates(in_root("<lx:test xmlns:lx=\"http://xmlsoft.org/XSLT/namespace\"><never/>"
                                       "</lx:test>"))),
            "<out><!--libxslt:test element test worked--></out>");
}

TEST(XsltResultInstructions, NamespaceAliasesRenameLiteralElements) {
  // The alias maps the namespaces its prefixes are bound to where it is
  // declared (they once had to be written with the same prefixes on the
  // literal elements, bound nowhere at the declaration).
  const std::string both = "xmlns:a=\"urn:a\" xmlns:b=\"urn:b\"";
  EXPECT_EQ(body(run_templates("<xsl:namespace-alias stylesheet-prefix=\"a\" result-prefix=\"b\"/>" +
                                   in_root("<a:x/>"),
                               "<r/>", "1.0", both)),
            // The aliased namespace is not copied to the result (this once
            // expected xmlns:a="urn:a" kept beside the result namespace).
            "<out xmlns:b=\"urn:b\"><b:x/></out>");
  auto unprefixed = body(run_templates("<xsl:namespace-alias stylesheet-prefix=\"a\" result-prefix=\"#default\"/>" +
                                           in_root("<a:x/>"),
                                       "<r/>", "1.0", "xmlns:a=\"urn:a\""));
  EXPECT_EQ(unprefixed.find("<a:x"), std::string::npos) << unprefixed;
  EXPECT_NE(unprefixed.find("<x"), std::string::npos) << unprefixed;
  // Another prefix for the same namespace on the literal is aliased alike.
  EXPECT_EQ(body(run_templates("<xsl:namespace-alias stylesheet-prefix=\"a\" result-prefix=\"b\"/>" +
                                   in_root("<z:x xmlns:z=\"urn:a\"/>"),
                               "<r/>", "1.0", both)),
            "<out xmlns:b=\"urn:b\"><b:x/></out>");
}

}  // namespace
