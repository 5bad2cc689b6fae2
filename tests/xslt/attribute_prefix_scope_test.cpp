// xsl:attribute with a namespace attribute whose name's prefix is already in
// scope on the parent element for another namespace (declared there or on
// an ancestor): the attribute keeps its namespace under another prefix and
// the parent keeps the binding it had. The tree is built as a fragment and
// read back through exsl:node-set. For each attribute, its local name, its
// namespace and what its prefix resolves to on its element are compared
// with xsltproc, so generated prefixes do not enter the comparison. What
// the prefixes p, q and bdd resolve to on each element is checked against
// fixed answers: there xsltproc differs on purpose, as it gives the literal
// result elements of a fragment none of the stylesheet's namespaces and so
// rebinds an inherited prefix, where XSLT makes those namespaces part of
// every literal result element and of what its children inherit.
#include <gtest/gtest.h>

#include <string>

#include "xsltproc_agreement.h"

namespace {

struct Row {
  const char *what;
  const char *fragment;  // content of the variable holding the tree
  const char *bindings;  // p, q and bdd on each element, in document order
};

constexpr const char *kAttributeReport =
    "<xsl:template match='/'><out><xsl:for-each select='exsl:node-set($t)//*'><e n='{local-name()}'>"
    "<xsl:for-each select='@*'><xsl:sort select='local-name()'/><xsl:sort select='namespace-uri()'/>"
    "<a n='{local-name()}' ns='{namespace-uri()}' "
    "bound=\"{../namespace::*[name()=substring-before(name(current()),':')]}\"/></xsl:for-each>"
    "</e></xsl:for-each></out></xsl:template>";

constexpr const char *kBindingReport =
    "<xsl:output method='text'/><xsl:template match='/'><xsl:for-each select='exsl:node-set($t)//*'>"
    "<xsl:value-of select=\"concat(local-name(), ':', namespace::p, ',', namespace::q, ',', namespace::bdd, ' ')\"/>"
    "</xsl:for-each></xsl:template>";

std::string stylesheet(const Row &row, const char *report) {
  return std::string("<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' "
                     "xmlns:exsl='http://exslt.org/common' xmlns:bdd='urn:bdd' xmlns:p='urn:p' "
                     "exclude-result-prefixes='exsl'><xsl:variable name='t'>") +
         row.fragment + "</xsl:variable>" + report + "</xsl:stylesheet>";
}

TEST(XsltAttributePrefixScope, AgreesWithXsltproc) {
  QUORVEL_REQUIRE_XSLTPROC();
  const Row rows[] = {
      {"prefix bound on an ancestor to another namespace, name computed from the source",
       "<o><jam><xsl:attribute name='{/docs/b}' namespace='urn:xyz'>v</xsl:attribute></jam></o>",
       "o:urn:p,,urn:bdd jam:urn:p,,urn:bdd "},
      {"prefix declared on the parent itself",
       "<o><jam xmlns:p='urn:own'><xsl:attribute name='p:a' namespace='urn:other'>v</xsl:attribute></jam></o>",
       "o:urn:p,,urn:bdd jam:urn:own,,urn:bdd "},
      {"prefix bound two levels up, parent made by xsl:element",
       "<o xmlns:q='urn:up'><m><xsl:element name='k'><xsl:attribute name='q:a' namespace='urn:down'>v"
       "</xsl:attribute></xsl:element></m></o>",
       "o:urn:p,urn:up,urn:bdd m:urn:p,urn:up,urn:bdd k:urn:p,urn:up,urn:bdd "},
      {"prefix unbound: kept and declared",
       "<o><jam><xsl:attribute name='z:a' namespace='urn:z'>v</xsl:attribute></jam></o>",
       "o:urn:p,,urn:bdd jam:urn:p,,urn:bdd "},
      {"prefix bound above to the same namespace",
       "<o xmlns:q='urn:same'><jam><xsl:attribute name='q:a' namespace='urn:same'>v</xsl:attribute></jam></o>",
       "o:urn:p,urn:same,urn:bdd jam:urn:p,urn:same,urn:bdd "},
      {"one prefix asked for three namespaces on one element",
       "<o><jam><xsl:attribute name='w:a' namespace='urn:1'>1</xsl:attribute>"
       "<xsl:attribute name='w:b' namespace='urn:2'>2</xsl:attribute>"
       "<xsl:attribute name='w:c' namespace='urn:3'>3</xsl:attribute></jam></o>",
       "o:urn:p,,urn:bdd jam:urn:p,,urn:bdd "},
      {"the element's own prefix asked for another namespace",
       "<p:o><xsl:attribute name='p:a' namespace='urn:x'>v</xsl:attribute><i><xsl:attribute name='p:b' "
       "namespace='urn:y'>v</xsl:attribute></i></p:o>",
       "o:urn:p,,urn:bdd i:urn:p,,urn:bdd "},
  };
  xslttest::ScratchFolder folder;
  std::string source = folder.write("in.xml", "<docs><b>bdd:attr</b></docs>");
  for (const Row &row : rows) {
    std::string path = folder.write("style.xsl", stylesheet(row, kAttributeReport));
    EXPECT_EQ(xslttest::xsltproc_disagreement(path, source, folder.path()), "") << row.what;

    path = folder.write("style.xsl", stylesheet(row, kBindingReport));
    EXPECT_EQ(xslttest::library_result(path, source, folder.path()), row.bindings) << row.what;
  }
}

}  // namespace
