// xsl:namespace against the element it adds to: the prefix that
// xsl:element's name gave moves to a generated one when a namespace node
// claims it for another URI (namespace fixup), while two namespace nodes
// for one prefix and different URIs (a literal element's own among them)
// raise XTDE0430, and a default namespace on an element in no namespace
// XTDE0440. Expected results are Saxon-HE's, but for one kept difference:
// an unprefixed name moves to "ns_0" here where Saxon writes "_0" (the
// choice is the processor's), and the declarations come in the order this
// library makes them.
#include <gtest/gtest.h>

#include <vector>

#include "result_table.h"

namespace {

using xslttest::ResultCase;

const std::vector<ResultCase> &cases() {
  static const std::vector<ResultCase> table = {
      {"a namespace node takes the element's prefix from it",
       "",
       "<out><xsl:element name='p:e' namespace='urn:one'><xsl:namespace name='p'>urn:two</xsl:namespace><c/></xsl:element></out>",
       "<out><p_0:e xmlns:p_0=\"urn:one\" xmlns:p=\"urn:two\"><c/></p_0:e></out>"},
      {"a default namespace node beside an unprefixed element in a namespace",
       "",
       "<out><xsl:element name='e' namespace='urn:one'><xsl:namespace name=''>urn:two</xsl:namespace></xsl:element></out>",
       "<out><ns_0:e xmlns:ns_0=\"urn:one\" xmlns=\"urn:two\"/></out>"},
      {"a default namespace node on an element in no namespace",
       "",
       "<out><xsl:element name='e'><xsl:namespace name=''>urn:two</xsl:namespace></xsl:element></out>",
       "ERR XTDE0440"},
      {"a literal element's prefix given way",
       "",
       "<out><p:e xmlns:p='urn:one'><xsl:namespace name='p'>urn:two</xsl:namespace></p:e></out>",
       "ERR XTDE0430"},
      {"two namespace nodes for one prefix",
       "",
       "<out><e><xsl:namespace name='p'>urn:one</xsl:namespace><xsl:namespace name='p'>urn:two</xsl:namespace></e></out>",
       "ERR XTDE0430"},
      {"the same namespace node twice",
       "",
       "<out><e><xsl:namespace name='p'>urn:one</xsl:namespace><xsl:namespace name='p' select=\"'urn:one'\"/></e></out>",
       "<out><e xmlns:p=\"urn:one\"/></out>"},
  };
  return table;
}

TEST(NamespaceNodeFixup, ResultsAsSaxonGivesThem) { xslttest::expect_result_table(cases()); }

TEST(NamespaceNodeFixup, ResultsParseWithNamespaces) { xslttest::expect_results_parse(cases()); }

}  // namespace
