// Enumeration values outside the value space of their base type refuse the
// schema: names that are no qualified names, and the forms XML Schema 1.1
// added (year zero, "+INF") in a 1.0 schema; a 1.1 schema takes those.
#include <gtest/gtest.h>

#include <string>

#include "xsd/xsd_fixture.h"

namespace {

using xsdtest::compile;
using xsdtest::schema;

// Builds a schema whose one simple type holds a single enumeration value. Both strings go into
// attribute values as they are, so they must hold no apostrophe, ampersand or less-than sign.
std::string enumerated(const char *base, const char *value) {
  return schema(std::string("<xs:simpleType name='s'><xs:restriction base='") + base +
                "'><xs:enumeration value='" + value + "'/></xs:restriction></xs:simpleType>");
}

TEST(XsdEnumerationValues, OutsideTheBaseValueSpaceIsRefused) {
  struct Case {
    const char *base;
    const char *value;
    bool accepted;
  };
  // White space is collapsed before the name is judged, so " xs:a " passes once it has become
  // "xs:a". "0000" fails where "-0001" passes, because XML Schema 1.0 has no year zero but does
  // have years before it. "abc" fails as xs:hexBinary because its three digits make no whole
  // number of octets.
  const Case cases[] = {
      {"xs:QName", ":a", false},      {"xs:QName", "1a", false},        {"xs:QName", "a:b:c", false},
      {"xs:QName", " xs:a ", true},   {"xs:QName", "plain", true},      {"xs:NOTATION", "-n", false},
      {"xs:double", "+INF", false},   {"xs:double", "INF", true},       {"xs:float", "-INF", true},
      {"xs:gYear", "0000", false},    {"xs:gYear", "-0001", true},      {"xs:date", "0000-01-01", false},
      {"xs:int", "1.5", false},       {"xs:boolean", "yes", false},     {"xs:hexBinary", "abc", false},
  };
  for (const Case &c : cases) {
    auto r = compile(enumerated(c.base, c.value));
    EXPECT_EQ(r.status == 0, c.accepted) << c.base << " '" << c.value << "': " << r.error();
  }
}

TEST(XsdEnumerationValues, XmlSchema11FormsCompileAsVersion11) {
  // Each string is split at the bar: "xs:double|+INF" gives the base "xs:double" and the value
  // "+INF".
  for (const char *base_value : {"xs:double|+INF", "xs:gYear|0000"}) {
    std::string pair = base_value;
    std::string base = pair.substr(0, pair.find('|')), value = pair.substr(pair.find('|') + 1);
    std::string text = enumerated(base.c_str(), value.c_str());
    int status = 0;
    QuorvelXsd *xsd = quorvel_xsd_compile_version(text.data(), text.size(), 11, &status);
    // A failure here must not end the test, since the handle still has to be freed below.
    EXPECT_EQ(status, 0) << pair << ": " << (xsd ? quorvel_xsd_error(xsd) : "");
    quorvel_xsd_free(xsd);
  }
}

}  // namespace
