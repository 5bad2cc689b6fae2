// Values are checked against their simple type after the type's white-space
// normalization: collapsed for every built-in type but string and
// normalizedString (replaced), by the whiteSpace facet of a derived type,
// per member for unions. Each verdict is compared with libxml2's in the
// same run, except where libxml2 leaves the white space of element content
// of xs:int, xs:long and xs:date in place, which those types' fixed
// whiteSpace of collapse does not allow.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <string>

#include "quorvel.h"

namespace {

const std::string kSchema =
    "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
    "<xs:simpleType name='small'><xs:restriction base='xs:int'><xs:maxInclusive value='9'/></xs:restriction>"
    "</xs:simpleType>"
    "<xs:simpleType name='word'><xs:restriction base='xs:token'><xs:enumeration value='a b'/></xs:restriction>"
    "</xs:simpleType>"
    "<xs:simpleType name='exact'><xs:restriction base='xs:string'><xs:enumeration value='a b'/></xs:restriction>"
    "</xs:simpleType>"
    "<xs:simpleType name='squeezed'><xs:restriction base='xs:string'><xs:whiteSpace value='collapse'/>"
    "<xs:enumeration value='a b'/></xs:restriction></xs:simpleType>"
    "<xs:simpleType name='spaced'><xs:restriction base='xs:normalizedString'><xs:pattern value='a  b'/>"
    "</xs:restriction></xs:simpleType>"
    "<xs:simpleType name='ints'><xs:list itemType='xs:int'/></xs:simpleType>"
    "<xs:simpleType name='either'><xs:union memberTypes='xs:date small'/></xs:simpleType>"
    "<xs:element name='r'><xs:complexType><xs:choice maxOccurs='unbounded'>"
    "<xs:element name='i' type='xs:int'/><xs:element name='s' type='small'/><xs:element name='w' type='word'/>"
    "<xs:element name='x' type='exact'/><xs:element name='q' type='squeezed'/><xs:element name='n' type='spaced'/>"
    "<xs:element name='l' type='ints'/><xs:element name='u' type='either'/><xs:element name='b' type='xs:boolean'/>"
    "<xs:element name='d' type='xs:decimal'/><xs:element name='t' type='xs:date'/>"
    "<xs:element name='a'><xs:complexType><xs:attribute name='v' type='xs:positiveInteger'/></xs:complexType>"
    "</xs:element></xs:choice></xs:complexType></xs:element></xs:schema>";

void silent(void *, const char *, ...) {}

// libxml2's verdict on a document held in memory: 1 valid, 0 invalid, -1
// when it cannot be read.
int libxml2_verdict(xmlSchemaValidCtxtPtr valid, const std::string &document) {
  xmlDocPtr doc = xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, nullptr, XML_PARSE_NONET);
  const int verdict = doc == nullptr ? -1 : xmlSchemaValidateDoc(valid, doc) == 0 ? 1 : 0;
  xmlFreeDoc(doc);
  return verdict;
}

TEST(WhiteSpace, ValuesAreNormalizedByTheirType) {
  struct Case {
    const char *content;
    int valid;
    bool libxml2_agrees;
  };
  const Case cases[] = {
      {"<i> 5</i>", 1, false},
      {"<i>\n 7 </i>", 1, false},
      {"<i>5 6</i>", 0, true},
      {"<s> 7 </s>", 1, false},
      {"<s> 10 </s>", 0, true},
      {"<w> a \t b </w>", 1, true},
      {"<x> a b</x>", 0, true},
      {"<x>a b</x>", 1, true},
      {"<q> a\n  b </q>", 1, true},
      {"<n>a\tb</n>", 0, true},
      {"<n>a \tb</n>", 1, true},
      {"<l> 1  2\n3 </l>", 1, true},
      {"<u> 5 </u>", 1, true},
      {"<u> 2020-01-01 </u>", 1, true},
      {"<u> 12 </u>", 0, true},
      {"<b> true </b>", 1, true},
      {"<d> 1.5 </d>", 1, true},
      {"<t> 2020-01-01 </t>", 1, false},
      {"<a v=' 3 '/>", 1, true},
      {"<a v=' 0 '/>", 0, true},
  };
  int status = 99;
  QuorvelXsd *xsd = quorvel_xsd_compile(kSchema.data(), kSchema.size(), &status);
  ASSERT_EQ(status, QUORVEL_OK) << (xsd ? quorvel_xsd_error(xsd) : "");
  xmlSchemaParserCtxtPtr parser = xmlSchemaNewMemParserCtxt(kSchema.data(), static_cast<int>(kSchema.size()));
  xmlSchemaSetParserErrors(parser, silent, silent, nullptr);
  xmlSchemaPtr peer_schema = xmlSchemaParse(parser);
  xmlSchemaFreeParserCtxt(parser);
  ASSERT_NE(peer_schema, nullptr);
  xmlSchemaValidCtxtPtr peer_valid = xmlSchemaNewValidCtxt(peer_schema);
  xmlSchemaSetValidErrors(peer_valid, silent, silent, nullptr);
  for (const Case &c : cases) {
    const std::string document = std::string("<r>") + c.content + "</r>";
    QuorvelDocument *doc = quorvel_parse_string(document.data(), document.size(), nullptr);
    ASSERT_NE(doc, nullptr) << c.content;
    EXPECT_EQ(quorvel_xsd_validate(xsd, doc), c.valid) << c.content;
    quorvel_document_free(doc);
    const int peer = libxml2_verdict(peer_valid, document);
    if (c.libxml2_agrees) {
      EXPECT_EQ(peer, c.valid) << "libxml2 on " << c.content;
    } else {
      EXPECT_EQ(peer, 1 - c.valid) << "libxml2 changed its verdict on " << c.content;
    }
  }
  xmlSchemaFreeValidCtxt(peer_valid);
  xmlSchemaFree(peer_schema);
  quorvel_xsd_free(xsd);
}

}  // namespace
