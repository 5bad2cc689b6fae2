// What key() finds (XSLT 3.0 §20.2): key values compare as `eq` compares
// typed values (numbers by value whatever their type, untyped values as
// strings, dates as instants, NaN equal to nothing), as strings under
// version 1.0; the values come from the use attribute or from the key's
// content; a composite key is the whole sequence; namespace nodes can be
// keyed; and the static and circularity errors of keys. The expected
// results are Saxon-HE 9.9's.
#include <gtest/gtest.h>

#include <string>

#include "stylesheet_outcome.h"

namespace {

constexpr const char *kSource =
    "<doc xmlns:ext=\"urn:ext\">"
    "<item id=\"a\" n=\"10.00\" when=\"2002-10-05T22:00:00-05:00\">four</item>"
    "<item id=\"b\" n=\"10\" when=\"2002-10-06T03:00:00Z\">five5</item>"
    "<item id=\"c\" n=\"1e1\" when=\"2002-10-05T22:00:00Z\">six666</item>"
    "<item id=\"d\" n=\"NaN\" when=\"2002-10-06T00:00:00+02:00\">7</item>"
    "<inner xmlns:own=\"urn:own\" id=\"e\"/>"
    "</doc>";

struct Case {
  const char *declarations;  // keys and more, beside the template
  const char *select;        // what the template writes, ids of the nodes found joined by spaces
  const char *expected;      // the <out> element, or ERR and the code
  const char *version;
};

std::string run(const Case &c) {
  std::string sheet = std::string(c.declarations) +
                      "<xsl:template match=\"/\"><out><xsl:value-of select=\"" + c.select +
                      "\"/></out></xsl:template>";
  std::string outcome = xslttest::stylesheet_outcome(
      xslttest::stylesheet(sheet, c.version, "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" exclude-result-prefixes=\"xs\""), kSource);
  return xslttest::outcome_element(outcome, "out");
}

TEST(KeyValues, CompareByTypeAsEqDoes) {
  const Case cases[] = {
      // Numbers of every type meet by value; the untyped lookup value is a string.
      {"<xsl:key name=\"k\" match=\"item\" use=\"xs:double(@n)\"/>", "key('k', 10)/@id", "<out>a b c</out>", "2.0"},
      {"<xsl:key name=\"k\" match=\"item\" use=\"xs:decimal(@n[. castable as xs:decimal])\"/>",
       "key('k', 10.0e0)/@id", "<out>a b</out>", "2.0"},
      {"<xsl:key name=\"k\" match=\"item\" use=\"xs:double(@n)\"/>", "key('k', '10')/@id", "<out/>", "2.0"},
      {"<xsl:key name=\"k\" match=\"item\" use=\"string-length(.)\"/>", "key('k', 5)/@id", "<out>b</out>", "2.0"},
      {"<xsl:key name=\"k\" match=\"item\" use=\"string-length(.)\"/>", "key('k', '5')/@id", "<out/>", "2.0"},
      // An attribute's value is untyped: it meets a string, not a number.
      {"<xsl:key name=\"k\" match=\"item\" use=\"@n\"/>", "key('k', '10')/@id", "<out>b</out>", "2.0"},
      {"<xsl:key name=\"k\" match=\"item\" use=\"@n\"/>", "key('k', 10)/@id", "<out/>", "2.0"},
      {"<xsl:key name=\"k\" match=\"item\" use=\"xs:untypedAtomic(string-length(.))\"/>", "key('k', '6')/@id",
       "<out>c</out>", "2.0"},
      // NaN is equal to nothing, itself included.
      {"<xsl:key name=\"k\" match=\"item\" use=\"xs:double(@n)\"/>", "key('k', xs:double('NaN'))/@id", "<out/>",
       "2.0"},
      // Instants meet across timezones.
      {"<xsl:key name=\"k\" match=\"item\" use=\"xs:dateTime(@when)\"/>",
       "key('k', xs:dateTime('2002-10-05T22:00:00-05:00'))/@id", "<out>a b</out>", "2.0"},
      {"<xsl:key name=\"k\" match=\"item\" use=\"string-length(.) gt 4\"/>", "key('k', true())/@id",
       "<out>b c</out>", "2.0"},
      // Several lookup values: the nodes of each, in document order.
      {"<xsl:key name=\"k\" match=\"item\" use=\"string-length(.)\"/>", "key('k', (6, 4))/@id", "<out>a c</out>",
       "2.0"},
      // Under version 1.0 both sides are strings.
      // (value-of writes only the first node there: count() shows them all.)
      {"<xsl:key name=\"k\" match=\"item\" use=\"number(@n[not(contains(., 'e'))])\"/>", "count(key('k', '10'))",
       "<out>2</out>", "1.0"},
      {"<xsl:key name=\"k\" match=\"item\" use=\"string-length(.)\"/>", "count(key('k', '5'))", "<out>1</out>", "1.0"},
  };
  for (const Case &c : cases) EXPECT_EQ(run(c), c.expected) << c.declarations << " / " << c.select;
}

// generate-id() of key(...)[1] names the first node of the whole answer in
// document order, whatever the order of the lookup values, and is empty
// when nothing is found; $top and other positions keep key()'s meaning.
TEST(KeyValues, GenerateIdOfTheFirstNodeOfAKey) {
  const char *key = "<xsl:key name=\"k\" match=\"item\" use=\"@id\"/>";
  const char *many = "<xsl:key name=\"k\" match=\"item\" use=\"@id, substring(., 1, 1)\"/>";
  const Case cases[] = {
      {key, "generate-id(key('k', ('c', 'a'))[1]) = generate-id(//item[1])", "<out>true</out>", "2.0"},
      {key, "generate-id(key('k', ('d', 'b'))) = generate-id(//item[2])", "<out>true</out>", "2.0"},
      {key, "generate-id(key('k', //item[@id = 'c' or @id = 'b']/@id)[1]) = generate-id(//item[2])",
       "<out>true</out>", "1.0"},
      {key, "concat('[', generate-id(key('k', 'zz')[1]), ']')", "<out>[]</out>", "1.0"},
      {key, "generate-id(key('k', ('a', 'c'), //item[3])[1]) = generate-id(//item[3])", "<out>true</out>", "2.0"},
      {key, "generate-id(key('k', ('c', 'a', 'b'))[2]) = generate-id(//item[2])", "<out>true</out>", "2.0"},
      // Item b is reached by both values; item a, found by the second, comes first.
      {many, "generate-id(key('k', ('b', 'f'))[1]) = generate-id(//item[1])", "<out>true</out>", "2.0"},
      {many, "generate-id(key('k', ('b', 'f'))[2]) = generate-id(//item[2])", "<out>true</out>", "2.0"},
      {key, "generate-id(key('k', 'b')[1]) = generate-id(key('k', 'b')[position() = 1])", "<out>true</out>",
       "1.0"},
  };
  for (const Case &c : cases) EXPECT_EQ(run(c), c.expected) << c.declarations << " / " << c.select;
}

TEST(KeyValues, ComeFromContentCompositeOrNamespaceNodes) {
  const Case cases[] = {
      // The content makes the values when there is no use attribute.
      {"<xsl:key name=\"k\" match=\"item\"><xsl:sequence select=\"string-length(.), 100\"/></xsl:key>",
       "key('k', 4)/@id, '|', key('k', 100)/@id", "<out>a | a b c d</out>", "2.0"},
      {"<xsl:key name=\"k\" match=\"item\"><xsl:for-each select=\"@id\"><xsl:value-of select=\"upper-case(.)\"/>"
       "</xsl:for-each></xsl:key>",
       "key('k', 'C')/@id", "<out>c</out>", "2.0"},
      // A composite key is found only by its whole sequence, in order.
      {"<xsl:key name=\"k\" match=\"item\" composite=\"yes\" use=\"@n, string-length(.)\"/>",
       "key('k', ('10', 5))/@id, '|', key('k', (5, '10'))/@id, '|', key('k', '10')/@id", "<out>b | |</out>", "3.0"},
      // Namespace nodes are keyed like other nodes.
      {"<xsl:key name=\"k\" match=\"namespace-node()\" use=\"name()\"/>",
       "for $n in key('k', 'own') return name($n/..)", "<out>inner</out>", "3.0"},
      {"<xsl:key name=\"k\" match=\"element() | namespace-node()\" use=\"name()\"/>",
       "count(key('k', 'ext')), count(key('k', 'item'))", "<out>6 4</out>", "3.0"},
  };
  for (const Case &c : cases) EXPECT_EQ(run(c), c.expected) << c.declarations << " / " << c.select;
}

TEST(KeyValues, ErrorsOfKeys) {
  const Case cases[] = {
      // Declarations of one name disagree on composite or on the collation.
      {"<xsl:key name=\"k\" match=\"item\" use=\"@n\" composite=\"yes\"/>"
       "<xsl:key name=\"k\" match=\"inner\" use=\"@n\"/>",
       "count(key('k', '1'))", "ERR XTSE1222", "3.0"},
      {"<xsl:key name=\"k\" match=\"item\" use=\"@n\" collation=\"http://www.w3.org/2013/collation/UCA?strength=primary\"/>"
       "<xsl:key name=\"k\" match=\"inner\" use=\"@n\"/>",
       "count(key('k', '1'))", "ERR XTSE1220", "3.0"},
      // The code point collation named is the default one.
      {"<xsl:key name=\"k\" match=\"item\" use=\"@n\" collation=\"http://www.w3.org/2005/xpath-functions/collation/codepoint\"/>"
       "<xsl:key name=\"k\" match=\"inner\" use=\"@n\"/>",
       "count(key('k', '10'))", "<out>1</out>", "3.0"},
      {"<xsl:key name=\"k\" match=\"item\" use=\"@n\" collation=\"urn:no-such-collation\"/>", "count(key('k', '1'))",
       "ERR XTSE1210", "3.0"},
      // Values from a use attribute and from content, or from neither.
      {"<xsl:key name=\"k\" match=\"item\" use=\"@n\"><xsl:sequence select=\"1\"/></xsl:key>",
       "count(key('k', '1'))", "ERR XTSE1205", "2.0"},
      {"<xsl:key name=\"k\" match=\"item\"/>", "count(key('k', '1'))", "ERR XTSE1205", "2.0"},
      // A key needed to build itself: through its match, its use, a global
      // variable, or another key.
      {"<xsl:key name=\"k\" match=\"key('k', 'x')\" use=\"@n\"/>", "count(key('k', '1'))", "ERR XTDE0640", "2.0"},
      {"<xsl:key name=\"k\" match=\"item\" use=\"@n[. = $p]\"/><xsl:variable name=\"p\" select=\"key('k', '10')\"/>",
       "count(key('k', '10'))", "ERR XTDE0640", "2.0"},
      {"<xsl:key name=\"k\" match=\"item[@n = $p]\" use=\"@n\"/><xsl:param name=\"p\" select=\"key('k', '10')\"/>",
       "count(key('k', '10'))", "ERR XTDE0640", "3.0"},
      {"<xsl:key name=\"k1\" match=\"item\" use=\"key('k2', @n)\"/><xsl:key name=\"k2\" match=\"item\" use=\"key('k1', @n)\"/>",
       "count(key('k1', '10'))", "ERR XTDE0640", "2.0"},
      // A key read by another key, without a circle, is fine.
      {"<xsl:key name=\"k1\" match=\"item\" use=\"@id\"/><xsl:key name=\"k2\" match=\"item\" use=\"key('k1', 'a')/@n\"/>",
       "count(key('k2', '10.00'))", "<out>4</out>", "2.0"},
  };
  for (const Case &c : cases) EXPECT_EQ(run(c), c.expected) << c.declarations << " / " << c.select;
}

}  // namespace
