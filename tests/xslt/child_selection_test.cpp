// Selections that take the children and attributes of the context node
// ("node()", "*", "text()", "@*", "@*|node()") are gathered without an
// evaluation: which select texts take the shortcut, and that what it
// selects is what the evaluation selects, node for node and in the same
// order, for every kind of node, from elements and from the document node.
#include <gtest/gtest.h>

#include <string>

#include "transform_helpers.h"
#include "xpath/eval/child_selection.h"
#include "xslt_fixture.h"

namespace {

using xslttest::body_of;
using xslttest::compile;

TEST(XsltChildSelection, ShortcutShapesAreRecognised) {
  struct Case {
    const char *select;
    uint32_t children;
    uint32_t attributes;
  } cases[] = {
      {"node()", kXPathChildNodes, 0},
      {"child::node()", kXPathChildNodes, 0},
      {"*", kXPathChildElements, 0},
      {" child::* ", kXPathChildElements, 0},
      {"text()", kXPathChildTexts, 0},
      {"@*", kXPathNoChildren, 1},
      {"attribute::*", kXPathNoChildren, 1},
      {"@*|node()", kXPathChildNodes, 1},
      {"node() | @*", kXPathChildNodes, 1},
      {"@* |\n text()", kXPathChildTexts, 1},
      // Anything else is evaluated.
      {"(@*|node())", kXPathNoChildren, 0},
      {"node()|node()", kXPathNoChildren, 0},
      {"@*|@*", kXPathNoChildren, 0},
      {"node()[1]", kXPathNoChildren, 0},
      {"@id", kXPathNoChildren, 0},
      {"a", kXPathNoChildren, 0},
      {"p:*", kXPathNoChildren, 0},
      {"comment()", kXPathNoChildren, 0},
      {"* | * | @*", kXPathNoChildren, 0},
  };
  for (const Case &c : cases) {
    for (const char *instruction : {"apply-templates", "for-each"}) {
      std::string body = std::string("<xsl:") + instruction + " select=\"" + c.select + "\"/>";
      xslttest::XsltPtr xslt = compile("<xsl:template match=\"/\">" + body + "</xsl:template>", "1.0", "xmlns:p=\"urn:p\"");
      ASSERT_TRUE(xslt) << body;
      const XsltInstruction *in = body_of(xslt);
      ASSERT_NE(in, nullptr) << body;
      EXPECT_EQ(in->select_children, c.children) << body;
      EXPECT_EQ(in->select_attributes, c.attributes) << body;
    }
  }
}

// A source with every kind of child, namespaced and plain attributes, an
// empty element and top-level comments and processing instructions.
constexpr const char *kSource =
    "<!--before--><?pi top?>"
    "<r xmlns:p=\"urn:p\" a=\"1\" p:b=\"2\" c=\"\">"
    "t1<e x=\"y\">in</e><![CDATA[cd<]]><!--c--><?q data?><p:f/>t2<g/>"
    "</r><!--after-->";

// Describes each selected node by kind and name, in the order processed.
std::string describe(const std::string &select, const std::string &version, bool with_templates) {
  std::string templates =
      "<xsl:template match=\"/\"><out><xsl:for-each select=\"" + select +
      "\"><xsl:call-template name=\"d\"/></xsl:for-each>|<xsl:for-each select=\"r\"><xsl:for-each select=\"" +
      select + "\"><xsl:call-template name=\"d\"/></xsl:for-each></xsl:for-each></out></xsl:template>"
      "<xsl:template name=\"d\">[<xsl:value-of select=\"position()\"/>/<xsl:value-of select=\"last()\"/>:"
      "<xsl:value-of select=\"name()\"/>=<xsl:value-of select=\".\"/>]</xsl:template>";
  if (with_templates) {
    templates =
        "<xsl:template match=\"/\"><out><xsl:apply-templates select=\"" + select +
        "\"/>|<xsl:apply-templates select=\"r\"/></out></xsl:template>"
        "<xsl:template match=\"r\"><xsl:apply-templates select=\"" + select + "\"/></xsl:template>"
        "<xsl:template match=\"@*|node()\" priority=\"-1\">[<xsl:value-of select=\"position()\"/>/"
        "<xsl:value-of select=\"last()\"/>:<xsl:value-of select=\"name()\"/>=<xsl:value-of select=\".\"/>]"
        "</xsl:template>";
  }
  std::optional<std::string> out = xslttest::run_templates(templates, kSource, version);
  return out ? *out : "<failed>";
}

TEST(XsltChildSelection, SelectsWhatTheEvaluationSelects) {
  const char *selects[] = {"node()", "*", "text()", "@*", "@*|node()", "node()|@*", "@*|*", "@*|text()"};
  for (const char *version : {"1.0", "3.0"}) {
    for (bool with_templates : {false, true}) {
      for (const char *select : selects) {
        std::string shortcut = describe(select, version, with_templates);
        // Parenthesized, the same expression is evaluated.
        std::string evaluated = describe(std::string("(") + select + ")", version, with_templates);
        EXPECT_NE(shortcut.find("<out>"), std::string::npos) << select << ": " << shortcut;
        EXPECT_EQ(shortcut, evaluated) << select << " version " << version << " templates " << with_templates;
      }
    }
  }
  // The expected order, spelled out once: attributes first, then the
  // children of every kind; the document node's children are its
  // top-level comment, processing instruction, element and comment.
  EXPECT_EQ(describe("@*|node()", "1.0", false),
            "<?xml version=\"1.0\"?>\n<out>[1/4:=before][2/4:pi=top][3/4:r=t1incd&lt;t2][4/4:=after]|"
            "[1/11:a=1][2/11:p:b=2][3/11:c=][4/11:=t1][5/11:e=in][6/11:=cd&lt;][7/11:=c][8/11:q=data]"
            "[9/11:p:f=][10/11:=t2][11/11:g=]</out>");
}

TEST(XsltChildSelection, ContextsThatAreNotElementsOrTheDocument) {
  // From an attribute or a text node the shortcut selects nothing, as the
  // axes do; an atomic context item is left to the evaluation.
  std::string templates =
      "<xsl:template match=\"/\"><out><xsl:for-each select=\"r/@a | r/text()\">"
      "<xsl:for-each select=\"@*|node()\">x</xsl:for-each><xsl:apply-templates select=\"*\"/>.</xsl:for-each>"
      "</out></xsl:template>";
  std::optional<std::string> out = xslttest::run_templates(templates, kSource);
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, "<?xml version=\"1.0\"?>\n<out>....</out>");  // @a, t1, the CDATA section, t2
  auto atomic = [](const char *select) {
    std::optional<std::string> result = xslttest::run_templates(
        std::string("<xsl:template match=\"/\"><o><xsl:for-each select=\"1 to 2\"><xsl:apply-templates select=\"") +
            select + "\"/></xsl:for-each></o></xsl:template>",
        kSource, "3.0");
    return result ? *result : "<failed>";
  };
  EXPECT_EQ(atomic("node()"), atomic("(node())"));
}

}  // namespace
