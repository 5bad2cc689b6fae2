// xsl:if, xsl:choose and xsl:for-each.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "xpath/values/node_array.h"
#include "xpath/values/result.h"

namespace {

using namespace xslttest;

// Checks branching and looping by comparing the text that xsl:value-of logs while small templates
// run. The string tests wrap a body in a template for the document node and pass it to logged(),
// so both the order and the number of writes count. The last test builds its instructions by hand
// and calls op_for_each on a live state, because it needs a variable whose node set holds a
// marker.
std::string root(const std::string &body) { return "<xsl:template match=\"/\">" + body + "</xsl:template>"; }

TEST(ControlFlow, IfTruthOfEachKind) {
  struct Case {
    const char *test;
    bool holds;
  } cases[] = {
      {"0", false},      {"1", true},        {"number('x')", false}, {"''", false},
      {"'false'", true}, {"r", true},        {"nothing", false},     {"false()", false},
      {"true#0", false}, {"(1, 2)", true},
  };
  for (const Case &c : cases) {
    std::string body = std::string("<xsl:if test=\"") + c.test + "\"><xsl:value-of select=\"'y'\"/></xsl:if>";
    // Version 3.0 is asked for because true#0 and (1, 2) are syntax that XPath 1.0 lacks. The
    // string 'false' holds because a string is judged by its length, not by what it spells.
    EXPECT_EQ(logged(root(body), "<r/>", "3.0"), c.holds ? "y" : "") << c.test;
  }
}

TEST(ControlFlow, ChooseRunsOnlyTheFirstTrueBranch) {
  auto choose = [](const std::string &branches) {
    return logged(root("<xsl:choose>" + branches + "</xsl:choose>"), "<r/>");
  };
  EXPECT_EQ(choose("<xsl:when test=\"0\"><xsl:value-of select=\"'a'\"/></xsl:when>"
                   "<xsl:when test=\"1\"><xsl:value-of select=\"'b'\"/></xsl:when>"
                   "<xsl:when test=\"1\"><xsl:value-of select=\"'c'\"/></xsl:when>"
                   "<xsl:otherwise><xsl:value-of select=\"'o'\"/></xsl:otherwise>"),
            "b");
  EXPECT_EQ(choose("<xsl:when test=\"0\"><xsl:value-of select=\"'a'\"/></xsl:when>"
                   "<xsl:otherwise><xsl:value-of select=\"'o'\"/></xsl:otherwise>"),
            "o");
  EXPECT_EQ(choose("<xsl:when test=\"0\"><xsl:value-of select=\"'a'\"/></xsl:when>"), "");
}

TEST(ControlFlow, ForEachPositionsAndOuterContext) {
  std::string body =
      "<xsl:template match=\"x\"><xsl:for-each select=\"i\">"
      "<xsl:value-of select=\"concat(position(), '/', last(), ' ')\"/></xsl:for-each>"
      "<xsl:value-of select=\"concat('[', position(), '/', last(), '] ')\"/></xsl:template>";
  // The first x writes 1/3 2/3 3/3 for its three children and then [1/2], its own place among two
  // x elements, so the loop has to restore the outer position and size. The second x has no i and
  // writes only [2/2].
  EXPECT_EQ(logged(root("<xsl:apply-templates select=\"r/x\"/>") + body, "<r><x><i/><i/><i/></x><x/></r>"),
            "1/3 2/3 3/3 [1/2] [2/2] ");
  EXPECT_EQ(logged(root("<xsl:for-each select=\"r/none\"><xsl:value-of select=\"'n'\"/></xsl:for-each>"), "<r/>"), "");
  EXPECT_EQ(logged(root("<xsl:for-each select=\"1\"><xsl:value-of select=\"'n'\"/></xsl:for-each>"), "<r/>"), "");
}

TEST(ControlFlow, ForEachVariablesEndWithEachIteration) {
  std::string body =
      "<xsl:for-each select=\"r/i\"><xsl:variable name=\"v\" select=\"string(.)\"/>"
      "<xsl:value-of select=\"$v\"/></xsl:for-each>";
  EXPECT_EQ(logged(root(body), "<r><i>a</i><i>b</i></r>"), "ab");
}

// Marker values in a node set are no nodes: for-each passes over them.
TEST(ControlFlow, ForEachSkipsMarkers) {
  XsltPtr xslt = compile(root(""));
  DocumentPtr doc = parse_document("<r/>");
  ASSERT_TRUE(xslt && doc);
  StatePtr state(transform_doc_ex(xslt->stylesheet, xslt->document, doc.get(), 0, nullptr, 0));
  ASSERT_TRUE(state);
  QuorvelNode *r = quorvel_element_as_node(quorvel_document_root(doc.get()));

  XsltInstruction value_of{};
  value_of.opcode = kXsltValueOf;
  value_of.select = quorvel_xpath_compile("concat(name(), last())");
  XsltInstruction for_each{};
  for_each.opcode = kXsltForEach;
  for_each.select = quorvel_xpath_compile("$v");
  for_each.body = &value_of;

  QuorvelXPathResult *v = xpath_result_new(QUORVEL_XPATH_NODESET);
  v->value.nodes = xpath_nodeset_new();
  // The value 7 is not the address of a node and must not be dereferenced. A loop that counted it
  // would report last() as 2 and log r2 in place of r1.
  xpath_nodeset_add_fast(v->value.nodes, reinterpret_cast<QuorvelNode *>(uintptr_t{7}));
  xpath_nodeset_add_fast(v->value.nodes, r);
  xslt_push_var(state.get(), "v", v);
  {
    RecordingValueOf recording;
    EXPECT_EQ(op_for_each(state.get(), &for_each, r), 0);
    EXPECT_EQ(value_log(), "r1");
  }
  xslt_pop_var(state.get());
  // The two instructions live on the stack, so the test itself frees the expressions it compiled
  // for them.
  quorvel_xpath_compiled_free(value_of.select);
  quorvel_xpath_compiled_free(for_each.select);
}

}  // namespace
