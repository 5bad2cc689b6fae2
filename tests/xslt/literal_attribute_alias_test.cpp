// Namespace aliases rename the attributes of literal result elements as
// they rename the elements: a prefixed attribute in an aliased namespace
// takes the result namespace (no namespace, the XML namespace, or another
// prefix's), declared on the element; "#default" leaves it in no namespace
// as an attribute takes none from a default namespace declaration. Expected results are Saxon-HE's, but
// for one kept difference: where the result prefix is taken on the element
// for another namespace, this library generates "ns0" where Saxon writes
// "b_1" (the choice is the processor's).
#include <gtest/gtest.h>

#include <vector>

#include "result_table.h"

namespace {

using xslttest::ResultCase;

const std::vector<ResultCase> &cases() {
  static const std::vector<ResultCase> table = {
      {"an aliased attribute prefix",
       "<xsl:namespace-alias xmlns:a='urn:a' xmlns:b='urn:b' stylesheet-prefix='a' result-prefix='b'/>",
       "<out xmlns:a='urn:a' xmlns:b='urn:b' a:x='1' b:y='2'/>",
       "<out xmlns:b=\"urn:b\" b:x=\"1\" b:y=\"2\"/>"},
      {"an attribute aliased to no namespace",
       "<xsl:namespace-alias xmlns:a='urn:a' stylesheet-prefix='a' result-prefix='#default'/>",
       "<out xmlns:a='urn:a' a:x='1'/>",
       "<out x=\"1\"/>"},
      {"an attribute aliased to the default namespace takes a prefix",
       "<xsl:namespace-alias xmlns:a='urn:a' xmlns='urn:d' stylesheet-prefix='a' result-prefix='#default'/>",
       "<out xmlns='urn:d' xmlns:a='urn:a' a:x='1'/>",
       "<out xmlns=\"urn:d\" x=\"1\"/>"},
      {"an attribute aliased to the XML namespace",
       "<xsl:namespace-alias xmlns:ax='urn:ax' stylesheet-prefix='ax' result-prefix='xml'/>",
       "<out xmlns:ax='urn:ax' ax:space='preserve'/>",
       "<out xml:space=\"preserve\"/>"},
      {"two namespaces swapped",
       "<xsl:namespace-alias xmlns:a='urn:a' xmlns:b='urn:b' stylesheet-prefix='a' result-prefix='b'/><xsl:namespace-alias xmlns:a='urn:a' xmlns:b='urn:b' stylesheet-prefix='b' result-prefix='a'/>",
       "<a:out xmlns:a='urn:a' xmlns:b='urn:b' a:x='1' b:y='2'/>",
       "<b:out xmlns:b=\"urn:b\" xmlns:a=\"urn:a\" b:x=\"1\" a:y=\"2\"/>"},
      {"an unprefixed attribute is never aliased",
       "<xsl:namespace-alias xmlns:b='urn:b' stylesheet-prefix='#default' result-prefix='b'/>",
       "<out xmlns:b='urn:b' x='1'/>",
       "<b:out xmlns:b=\"urn:b\" x=\"1\"/>"},
      {"an aliased prefix taken for another namespace on the element",
       "<xsl:namespace-alias xmlns:a='urn:a' xmlns:b='urn:b' stylesheet-prefix='a' result-prefix='b'/>",
       "<b:out xmlns:b='urn:other' xmlns:a='urn:a' a:x='1'/>",
       "<b:out xmlns:b=\"urn:other\" xmlns:ns0=\"urn:b\" ns0:x=\"1\"/>"},
  };
  return table;
}

TEST(LiteralAttributeAlias, ResultsAsSaxonGivesThem) { xslttest::expect_result_table(cases()); }

TEST(LiteralAttributeAlias, ResultsParseWithNamespaces) { xslttest::expect_results_parse(cases()); }

}  // namespace
