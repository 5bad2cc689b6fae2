// What XML Schema 1.0 refuses and 1.1 allows: read as 1.0 at the caller's
// request the schema is refused, read as 1.1 accepted; without a version
// from the caller these are accepted, as libxml2 accepts them and schemas
// in use rely on them.
#include <gtest/gtest.h>

#include <string>

#include "core/regex/schema_regex.h"
#include "xsd/xsd_fixture.h"

namespace {

using xsdtest::compile;
using xsdtest::schema;

TEST(XsdVersionRules, ConstructsOfXmlSchema11) {
  const std::string ct = "<xs:complexType name='t'>";
  struct Case {
    std::string body;
    const char *message;  // part of the 1.0 refusal
  } cases[] = {
      {ct + "<xs:sequence><xs:any notNamespace='urn:a'/></xs:sequence></xs:complexType>", "'notNamespace'"},
      {ct + "<xs:anyAttribute notQName='a'/></xs:complexType>", "'notQName'"},
      {"<xs:complexType name='b'><xs:sequence><xs:any namespace='##any'/></xs:sequence></xs:complexType>" + ct +
           "<xs:complexContent><xs:restriction base='b'><xs:sequence><xs:element name='e' targetNamespace='urn:a'/>"
           "</xs:sequence></xs:restriction></xs:complexContent></xs:complexType>",
       "'targetNamespace'"},
      {ct + "<xs:attribute name='a' inheritable='true'/></xs:complexType>", "'inheritable'"},
      {"<xs:element name='r'><xs:unique name='u'><xs:selector xpath='a'/><xs:field xpath='@b'/></xs:unique>"
       "</xs:element><xs:element name='s'><xs:unique ref='u'/></xs:element>",
       "'ref'"},
      {"<xs:simpleType name='s' final='extension'><xs:restriction base='xs:string'/></xs:simpleType>",
       "'extension'"},
      // all groups beyond cos-all-limited
      {ct + "<xs:all minOccurs='0' maxOccurs='0'><xs:element name='a'/></xs:all></xs:complexType>",
       "cos-all-limited"},
      {ct + "<xs:all><xs:element name='a' maxOccurs='2'/></xs:all></xs:complexType>", "cos-all-limited"},
      {ct + "<xs:all><xs:any/></xs:all></xs:complexType>", "cos-all-limited"},
      {"<xs:group name='g'><xs:all><xs:element name='a'/></xs:all></xs:group>" + ct +
           "<xs:all><xs:group ref='g'/></xs:all></xs:complexType>",
       "cos-all-limited"},
  };
  for (const Case &c : cases) {
    auto as_10 = compile(schema(c.body), 10);
    EXPECT_EQ(as_10.status, QUORVEL_ERROR_PARSE) << c.body;
    EXPECT_NE(as_10.error().find(c.message), std::string::npos) << c.body << "\n" << as_10.error();
    EXPECT_EQ(compile(schema(c.body), 11).status, QUORVEL_OK) << c.body;
    EXPECT_EQ(compile(schema(c.body)).status, QUORVEL_OK) << c.body;
  }
  // What both versions refuse: an all group that does not stand alone,
  // one that occurs more often than once, a wildcard naming both the
  // namespaces it takes and those it does not, or disallowing a name of a
  // namespace it does not take, and a local declaration with a target
  // namespace of its own outside a restriction.
  const std::string group = "<xs:group name='g'><xs:all><xs:element name='a'/></xs:all></xs:group>";
  for (const std::string &body :
       {group + ct + "<xs:sequence><xs:group ref='g'/></xs:sequence></xs:complexType>",
        group + ct + "<xs:group ref='g' maxOccurs='2'/></xs:complexType>",
        ct + "<xs:all maxOccurs='0'><xs:element name='a'/></xs:all></xs:complexType>",
        ct + "<xs:sequence><xs:element name='a' maxOccurs='0'/></xs:sequence></xs:complexType>",
        ct + "<xs:sequence><xs:any namespace='##other' notNamespace='urn:a'/></xs:sequence></xs:complexType>",
        ct + "<xs:sequence><xs:any notNamespace='urn:a' notQName='a:x' xmlns:a='urn:a'/></xs:sequence>"
             "</xs:complexType>",
        ct + "<xs:anyAttribute namespace='urn:b' notQName='x'/></xs:complexType>",
        ct + "<xs:sequence><xs:element name='e' targetNamespace='urn:a'/></xs:sequence></xs:complexType>",
        ct + "<xs:complexContent><xs:restriction base='xs:anyType'><xs:attribute name='a' targetNamespace='urn:a'/>"
             "</xs:restriction></xs:complexContent></xs:complexType>",
        std::string("<xs:group name='g'><xs:sequence><xs:element name='e' targetNamespace='urn:a'/></xs:sequence>") +
            "</xs:group>"})
    for (int version : {0, 10, 11}) EXPECT_EQ(compile(schema(body), version).status, QUORVEL_ERROR_PARSE) << body;
  // What 1.0 has: an all group standing alone, directly or through a group.
  for (const std::string &body :
       {ct + "<xs:all minOccurs='0'><xs:element name='a' minOccurs='0'/></xs:all></xs:complexType>",
        "<xs:group name='g'><xs:all><xs:element name='a'/></xs:all></xs:group>" + ct +
            "<xs:group ref='g' minOccurs='0'/></xs:complexType>" +
            "<xs:complexType name='d'><xs:complexContent><xs:restriction base='t'><xs:group ref='g'/>"
            "</xs:restriction></xs:complexContent></xs:complexType>"})
    EXPECT_EQ(compile(schema(body), 10).status, QUORVEL_OK) << body << "\n" << compile(schema(body), 10).error();
}

// XML Schema 1.0 takes a '-' that bounds no range only first or last in a
// positive character group; 1.1 anywhere, and so does a schema compiled
// without a version ("[A-Za-z0-9-_]" is common in schemas in use, and
// libxml2 reads it).
TEST(XsdVersionRules, HyphensInCharacterClasses) {
  struct Case {
    const char *pattern;
    bool in_10;
  } cases[] = {
      {"[a-d-b-c]", false}, {"[^a-d-b-c]", false}, {"[a-c-1-4x-z-7-9]", false}, {"[a-a-x-x]+", false},
      {"[ab-c-]", true},    {"[-a]", true},        {"[^-a]", true},            {"[a-]", true},
      {"[a-z--[b-z]]", true}, {"[a-z-[aeiou]]", true}, {"[\\--a]", true},     {"[a\\-b-c]", true},
      {"[--z]", false}, {"[A-Za-z0-9-_]+", false}, {"[0-9-+]", false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(qv::schema10_regex_syntax_valid(c.pattern), c.in_10) << c.pattern;
    EXPECT_TRUE(qv::schema_regex_syntax_valid(c.pattern)) << c.pattern;
    const std::string body = std::string("<xs:simpleType name='s'><xs:restriction base='xs:string'><xs:pattern value='") +
                             c.pattern + "'/></xs:restriction></xs:simpleType>";
    EXPECT_EQ(compile(schema(body)).status, QUORVEL_OK) << c.pattern;
    EXPECT_EQ(compile(schema(body), 10).status == QUORVEL_OK, c.in_10) << c.pattern;
    EXPECT_EQ(compile(schema(body), 11).status, QUORVEL_OK) << c.pattern;
  }
}

}  // namespace
