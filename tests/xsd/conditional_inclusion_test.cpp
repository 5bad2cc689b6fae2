// Conditional inclusion (XML Schema 1.1 Structures 4.2.1): elements whose
// vc: attributes leave them out for this processor are read as if absent,
// in the main schema document and in every document it includes. A schema
// without version='1.1' is read by a 1.0 processor, one with it by a 1.1
// processor.
#include <gtest/gtest.h>

#include <string>

#include "xsd/validate_fixture.h"

namespace {

using xsdtest::compile;
using xsdtest::compile_file;
using xsdtest::parse;
using xsdtest::ScratchDir;

const char *kVc = "xmlns:vc='http://www.w3.org/2007/XMLSchema-versioning'";

// A schema declaring <e> as an integer restricted to "7" by a facet that
// `guard` may leave out: the instance <e>3</e> is valid just when it is
// left out.
std::string guarded(const std::string &guard, const std::string &version) {
  return "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' " + std::string(kVc) + " " + version + ">" +
         "<xs:element name='e'><xs:simpleType><xs:restriction base='xs:integer'><xs:enumeration value='7' " + guard +
         "/></xs:restriction></xs:simpleType></xs:element></xs:schema>";
}

TEST(XsdConditionalInclusion, EachAttributeDecidesAsTheRecommendationSays) {
  struct Case {
    const char *guard;
    bool kept_10;  // the guarded facet is read by a 1.0 processor
    bool kept_11;
  };
  const Case cases[] = {
      {"vc:minVersion='1.0'", true, true},
      {"vc:minVersion='1.1'", false, true},
      {"vc:minVersion='1.05'", false, true},
      {"vc:minVersion=' 01.000 '", true, true},
      {"vc:minVersion='-3'", true, true},
      {"vc:minVersion='5.0'", false, false},
      {"vc:maxVersion='1.1'", true, false},
      {"vc:maxVersion='1.0'", false, false},
      {"vc:maxVersion='1.01'", true, false},
      {"vc:maxVersion='2'", true, true},
      {"vc:minVersion='1.0' vc:maxVersion='1.1'", true, false},
      {"vc:typeAvailable='xs:integer'", true, true},
      {"vc:typeAvailable='xs:integer xs:bananaSkin'", false, false},
      {"vc:typeAvailable=''", true, true},
      {"vc:typeAvailable='integer'", false, false},  // no namespace: not a built-in type
      {"vc:typeUnavailable='xs:integer'", false, false},
      {"vc:typeUnavailable='xs:integer xs:bananaSkin'", true, true},
      {"vc:typeUnavailable=''", false, false},
      {"vc:facetAvailable='xs:pattern xs:totalDigits'", true, true},
      {"vc:facetAvailable='xs:assertion'", false, true},
      {"vc:facetAvailable='xs:bananaSkin'", false, false},
      {"vc:facetUnavailable='xs:minLength'", false, false},
      {"vc:facetUnavailable='xs:explicitTimezone'", true, false},
      {"vc:facetUnavailable=' vc:list xs:minInclusive '", true, true},
      {"vc:minVersion='1.1' vc:typeAvailable='xs:integer'", false, true},
  };
  for (const Case &c : cases) {
    for (bool v11 : {false, true}) {
      auto compiled = compile(guarded(c.guard, v11 ? "version='1.1'" : ""));
      ASSERT_EQ(compiled.status, QUORVEL_OK) << c.guard << ": " << compiled.error();
      auto doc = parse("<e>3</e>");
      bool kept = v11 ? c.kept_11 : c.kept_10;
      EXPECT_EQ(quorvel_xsd_validate(compiled.xsd.get(), doc.get()), kept ? 0 : 1)
          << c.guard << (v11 ? " (1.1)" : " (1.0)");
    }
  }
}

TEST(XsdConditionalInclusion, ValuesOfTheWrongTypeAreErrors) {
  const char *guards[] = {
      "vc:minVersion='1.1.3'", "vc:maxVersion='10g'", "vc:minVersion=''", "vc:maxVersion='.'",
      "vc:typeAvailable='vx:list xs:integer'", "vc:facetUnavailable='nope:pattern'",
  };
  for (const char *guard : guards) {
    auto compiled = compile(guarded(guard, ""));
    EXPECT_EQ(compiled.status, QUORVEL_ERROR_PARSE) << guard;
    EXPECT_NE(compiled.error().find("vc:"), std::string::npos) << guard << ": " << compiled.error();
  }
}

TEST(XsdConditionalInclusion, LeftOutElementsTakeTheirContentAndChecksWithThem) {
  ScratchDir dir;
  // What is left out is not checked against the schema for schema
  // documents, nor followed: an unknown facet, an include of no file and an
  // element of the schema namespace that does not exist.
  dir.write("part.xsd",
            "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' " + std::string(kVc) +
                "><xs:element name='d'><xs:simpleType><xs:restriction base='xs:date'>"
                "<xs:last-day-of-month value='true' vc:minVersion='5.0'/></xs:restriction></xs:simpleType>"
                "</xs:element><xs:futureThing vc:minVersion='3.0'><xs:element name='x'/></xs:futureThing>"
                "</xs:schema>");
  std::string main = dir.write(
      "main.xsd", "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' " + std::string(kVc) +
                      "><xs:include schemaLocation='part.xsd'/>"
                      "<xs:include schemaLocation='missing.xsd' vc:maxVersion='0.9'/>"
                      "<xs:include schemaLocation='main.xsd' vc:maxVersion='0.9' bogus='1'/></xs:schema>");
  auto compiled = compile_file(main);
  ASSERT_EQ(compiled.status, QUORVEL_OK) << compiled.error();
  auto good = parse("<d>2020-01-31</d>");
  auto bad = parse("<x/>");
  EXPECT_EQ(quorvel_xsd_validate(compiled.xsd.get(), good.get()), 1);
  EXPECT_EQ(quorvel_xsd_validate(compiled.xsd.get(), bad.get()), 0);
  // A wrong value in an included document is reported with its location.
  dir.write("part.xsd", "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' " + std::string(kVc) +
                            "><xs:element name='d' vc:minVersion='x'/></xs:schema>");
  auto refused = compile_file(main);
  EXPECT_EQ(refused.status, QUORVEL_ERROR_PARSE);
  EXPECT_NE(refused.error().find("'part.xsd'"), std::string::npos) << refused.error();
}

}  // namespace
