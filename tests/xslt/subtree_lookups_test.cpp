// key() with a third argument looks only under the node it names; id()
// with a second looks in that node's tree, a temporary one included.
// Expected results are Saxon-HE's.
#include <gtest/gtest.h>

#include <string>

#include "xsltproc_oracle.h"

namespace {

// Each row's expression is wrapped in a small 3.0 stylesheet, run over one shared source document,
// and its output compared with the row's text. The rows pair a narrow scope with a wider one, so a
// lookup that ignored its last argument would give a different list.
TEST(SubtreeLookups, KeyAndIdWithinTheNamedTree) {
  struct Case {
    const char *what;
    const char *body;
    // Text the out element must hold exactly, except for the null marker, which is matched as the
    // start of the whole result.
    const char *expected;
  } cases[] = {
      {"key() under one element", "<xsl:value-of select=\"string-join(key('k', 'x', //s[2])/@n, ',')\"/>", "3,4"},
      {"key() under the document", "<xsl:value-of select=\"string-join(key('k', 'x', /)/@n, ',')\"/>", "1,3,4"},
      {"key() over a temporary tree",
       "<xsl:variable name=\"t\"><s><i v=\"x\" n=\"9\"/></s><i v=\"x\" n=\"8\"/></xsl:variable>"
       "<xsl:value-of select=\"string-join(key('k', 'x', $t)/@n, ',')\"/>",
       "9,8"},
      {"key() whose third argument is no node", "<xsl:value-of select=\"count(key('k', 'x', 1))\"/>", "<null"},
      {"id() over a temporary tree of several elements",
       "<xsl:variable name=\"t\"><c xml:id=\"a\">A</c><c xml:id=\"d\">D</c><c xml:id=\"b\">B</c></xsl:variable>"
       "<xsl:value-of select=\"string-join(id('b d', $t), ',')\"/>",
       "D,B"},
      {"id() searches the whole tree of its node", "<xsl:value-of select=\"string-join(id('p q', //s[2])/@n, ',')\"/>",
       "1,3"},
  };
  xslttest::ScratchFolder folder;
  // Items with v x have n 1, 3 and 4, and only 3 and 4 lie in the second s. The id p lies in the
  // first s, so finding it from the second shows that id() leaves the subtree.
  std::string source = folder.write(
      "in.xml", "<doc><s><i v=\"x\" n=\"1\" xml:id=\"p\"/><i v=\"y\" n=\"2\"/></s><s><i v=\"x\" n=\"3\" xml:id=\"q\"/>"
                "<i v=\"x\" n=\"4\"/></s></doc>");
  for (const Case &c : cases) {
    // The file name is reused, so each case must run before the next one is written.
    std::string path = folder.write(
        "style.xsl", std::string("<xsl:stylesheet version=\"3.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                                 "<xsl:key name=\"k\" match=\"i\" use=\"@v\"/><xsl:template match=\"/\"><out>") +
                         c.body + "</out></xsl:template></xsl:stylesheet>");
    std::string result = xslttest::library_result(path, source, folder.path());
    if (std::string(c.expected) == "<null")
      EXPECT_EQ(result.rfind("<null", 0), 0u) << c.what << ": " << result;
    else
      EXPECT_NE(result.find(std::string("<out>") + c.expected + "</out>"), std::string::npos) << c.what << ": " << result;
  }
}

}  // namespace
