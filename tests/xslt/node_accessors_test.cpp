// The accessors of nodes as XDM 3.1 gives them: node-name() of a processing
// instruction is its target; data() of a comment, processing instruction
// or namespace node is an xs:string, of other nodes xs:untypedAtomic; a
// namespace node has no base URI, a temporary tree takes the stylesheet's;
// unparsed-entity-uri() is the entity's system identifier made absolute
// against the document (an xs:anyURI), read from the context node's
// document or the one its second argument names. Expected results are
// Saxon-HE's.
#include <gtest/gtest.h>

#include <string>

#include "out_case_table.h"

namespace {

using Case = xslttest::OutCase;

constexpr const char *kSource =
    "<!DOCTYPE doc [\n"
    "<!NOTATION gif SYSTEM 'viewer'>\n"
    "<!ENTITY hatch SYSTEM '../grafix/Hatch.gif' NDATA gif>\n"
    "<!ENTITY watch PUBLIC '-//Watch//EN' 'http://example.org/Watch.gif' NDATA gif>\n"
    "]>\n"
    "<doc xmlns:p='urn:p' a='1'><?target data?><!--note--><e>text</e></doc>";

constexpr const char *kOther = "<!DOCTYPE other [<!NOTATION gif SYSTEM 'v'>"
                               "<!ENTITY pic SYSTEM 'pics/pic.gif' NDATA gif>]><other/>";

void run_cases(const Case *cases, size_t count) {
  xslttest::expect_out_cases(cases, count, kSource, {{"other.xml", kOther}});
}

TEST(NodeAccessors, NamesAndTypedValuesFollowTheNodeKind) {
  const Case cases[] = {
      {"<xsl:value-of select=\"node-name(doc/processing-instruction())\"/>", "target"},
      {"<xsl:value-of select=\"node-name(doc/comment()), node-name(doc/e/text()), node-name(/)\"/>", ""},
      {"<xsl:value-of select=\"node-name(doc/processing-instruction()) instance of xs:QName\"/>", "true"},
      {"<xsl:value-of select=\"data(doc/processing-instruction()) instance of xs:string,"
       " data(doc/comment()) instance of xs:string, data(doc/namespace::p) instance of xs:string\"/>",
       "true true true"},
      {"<xsl:value-of select=\"data(doc/e) instance of xs:untypedAtomic, data(doc/@a) instance of xs:untypedAtomic,"
       " data(doc/e/text()) instance of xs:untypedAtomic, data(/) instance of xs:untypedAtomic\"/>",
       "true true true true"},
      {"<xsl:for-each select=\"doc/comment()\"><xsl:value-of select=\"data() instance of xs:string\"/></xsl:for-each>",
       "true"},
  };
  run_cases(cases, std::size(cases));
}

TEST(NodeAccessors, BaseUrisFollowTheNodeKind) {
  const Case cases[] = {
      {"<xsl:value-of select=\"empty(base-uri(doc/namespace::p)), ends-with(base-uri(doc/comment()), '/in.xml')\"/>",
       "true true"},
      {"<xsl:variable name=\"t\"><xsl:copy-of select=\"doc\"/></xsl:variable>"
       "<xsl:value-of select=\"ends-with(base-uri($t), '/style.xsl'), ends-with(base-uri($t/doc/e), '/style.xsl'),"
       " ends-with(base-uri($t/doc/@a), '/style.xsl')\"/>",
       "true true true"},
      // ... but no document URI.
      {"<xsl:variable name=\"t\"><x/></xsl:variable><xsl:value-of select=\"empty(document-uri($t)),"
       " ends-with(document-uri(/), '/in.xml')\"/>",
       "true true"},
      // A reference with a second '#' is no URI reference.
      {"<xsl:value-of select=\"resolve-uri('##x', 'http://a.org/b/')\"/>", "FORG0002"},
      {"<xsl:value-of select=\"resolve-uri('#x', 'http://a.org/b/')\"/>", "http://a.org/b/#x"},
  };
  run_cases(cases, std::size(cases));
}

TEST(NodeAccessors, UnparsedEntitiesResolveAgainstTheirDocument) {
  const Case cases[] = {
      {"<xsl:value-of select=\"starts-with(unparsed-entity-uri('hatch'), 'file:/'),"
       " ends-with(unparsed-entity-uri('hatch'), '/grafix/Hatch.gif'), contains(unparsed-entity-uri('hatch'), '..')\"/>",
       "true true false"},
      {"<xsl:value-of select=\"unparsed-entity-uri('watch'), unparsed-entity-public-id('watch')\"/>",
       "http://example.org/Watch.gif -//Watch//EN"},
      {"<xsl:value-of select=\"unparsed-entity-uri('hatch') instance of xs:anyURI, unparsed-entity-uri('none') = ''\"/>",
       "true true"},
      // The document of the second argument, and of the context node.
      {"<xsl:value-of select=\"ends-with(unparsed-entity-uri('pic', doc('other.xml')), '/pics/pic.gif'),"
       " unparsed-entity-uri('hatch', doc('other.xml')) = ''\"/>",
       "true true"},
      {"<xsl:for-each select=\"doc('other.xml')/other\"><xsl:value-of select=\"ends-with(unparsed-entity-uri('pic'),"
       " '/pics/pic.gif')\"/></xsl:for-each>",
       "true"},
  };
  run_cases(cases, std::size(cases));
}

}  // namespace
