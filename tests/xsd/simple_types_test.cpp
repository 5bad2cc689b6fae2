// Simple types of a compiled schema: facets, derivation chains, lists and
// unions.
#include <gtest/gtest.h>

#include <string>

#include "xsd/xsd_fixture.h"

namespace {

using xsdtest::compile;
using xsdtest::schema;

// Compiles small schemas written inline and asks quorvel_xsd_simple_valid for a verdict on single
// values against named types, without an instance document. Tables of Case rows run in a loop over
// one compiled schema, so a row's type must be declared in the schema text of the same test. Tests
// assert the compile status before asking for verdicts, since a refused schema would make them
// meaningless. Other tests generate schema text to reach limits of depth, cycles and fan-out, and
// the last one expects compilation itself to fail.
struct Case {
  const char *type;
  const char *value;
  // 1 means valid and 0 invalid. An unknown type name yields -1, so a misspelled name in a row
  // fails the test instead of passing as an expected refusal.
  int expected;
};

// Adjacent literals join into one schema body that is compiled once. A fault in one declaration
// therefore refuses them all, and the status assertion ends the test before a row runs.
const char *kTypes =
    "<xs:simpleType name='hex2'><xs:restriction base='xs:hexBinary'><xs:length value='2'/></xs:restriction>"
    "</xs:simpleType>"
    "<xs:simpleType name='b64'><xs:restriction base='xs:base64Binary'><xs:maxLength value='1'/></xs:restriction>"
    "</xs:simpleType>"
    "<xs:simpleType name='frac2'><xs:restriction base='xs:decimal'><xs:fractionDigits value='2'/>"
    "</xs:restriction></xs:simpleType>"
    "<xs:simpleType name='digits'><xs:restriction base='xs:decimal'><xs:totalDigits value='4'/>"
    "<xs:fractionDigits value='1'/></xs:restriction></xs:simpleType>"
    "<xs:simpleType name='int10'><xs:restriction base='xs:int'><xs:minInclusive value='10'/></xs:restriction>"
    "</xs:simpleType>"
    "<xs:simpleType name='range'><xs:restriction base='xs:double'><xs:minExclusive value='0'/>"
    "<xs:maxExclusive value='1e2'/></xs:restriction></xs:simpleType>"
    "<xs:simpleType name='color'><xs:restriction base='xs:token'><xs:enumeration value='red'/>"
    "<xs:enumeration value='green'/></xs:restriction></xs:simpleType>"
    "<xs:simpleType name='short3'><xs:restriction base='xs:string'><xs:minLength value='1'/>"
    "<xs:maxLength value='3'/></xs:restriction></xs:simpleType>"
    "<xs:simpleType name='derived'><xs:restriction base='color'><xs:length value='3'/></xs:restriction>"
    "</xs:simpleType>"
    "<xs:simpleType name='list2'><xs:list itemType='xs:int'/></xs:simpleType>"
    "<xs:simpleType name='max2'><xs:restriction base='list2'/></xs:simpleType>"
    "<xs:simpleType name='pair'><xs:list itemType='xs:int'/></xs:simpleType>"
    "<xs:simpleType name='inlineList'><xs:list><xs:simpleType><xs:restriction base='xs:boolean'/>"
    "</xs:simpleType></xs:list></xs:simpleType>"
    "<xs:simpleType name='colors'><xs:list itemType='color'/></xs:simpleType>"
    "<xs:simpleType name='intOrBool'><xs:union memberTypes='xs:int xs:boolean'/></xs:simpleType>"
    "<xs:simpleType name='anyText'><xs:restriction base='xs:string'/></xs:simpleType>"
    "<xs:simpleType name='openUnion'><xs:union memberTypes='anyText xs:int'/></xs:simpleType>"
    "<xs:simpleType name='inlineUnion'><xs:union><xs:simpleType><xs:restriction base='xs:date'/>"
    "</xs:simpleType><xs:simpleType><xs:restriction base='color'/></xs:simpleType></xs:union></xs:simpleType>"
    "<xs:simpleType name='unknownBase'><xs:restriction base='anyText'><xs:maxLength value='2'/></xs:restriction>"
    "</xs:simpleType>";

TEST(XsdSimple, FacetsAndDerivations) {
  auto r = compile(schema(kTypes));
  ASSERT_EQ(r.status, QUORVEL_OK) << r.error();
  // Several rows isolate one facet. "QQ==" decodes to one octet and "QUE=" to two, so maxLength 1
  // separates them. "12.34" has the four total digits allowed but two fraction digits, while
  // "12345" breaks totalDigits alone. For `derived`, "green" passes the enumeration but not length
  // 3, and "abc" has the length but is not a listed colour.
  const Case cases[] = {
      // hexBinary length counts octets: four digits, not two
      {"hex2", "0aff", 1},
      {"hex2", "0a", 0},
      {"b64", "QQ==", 1},
      {"b64", "QUE=", 0},
      // fractionDigits counts on its own; trailing zeros are not significant
      {"frac2", "1.2345", 0},
      {"frac2", "1.2300", 1},
      {"frac2", "-0001.20", 1},
      {"digits", "123.4", 1},
      {"digits", "12.34", 0},
      {"digits", "12345", 0},
      // (bounds on strings, which have no order, refuse the schema: see
      // facet_applicability_test.cpp)
      {"int10", "abc", 0},
      {"int10", "11", 1},
      {"range", "0", 0},
      {"range", "0.5", 1},
      {"range", "100", 0},
      {"color", "red", 1},
      {"color", "blue", 0},
      {"short3", "", 0},
      {"short3", "abcd", 0},
      // a derived type checks its user base first
      {"derived", "red", 1},
      {"derived", "green", 0},
      {"derived", "abc", 0},
      // lists: items, with length in items
      {"list2", "1  2   3", 1},
      {"list2", "1 x", 0},
      {"inlineList", "true 0", 1},
      {"inlineList", "true maybe", 0},
      {"colors", "red green", 1},
      {"colors", "red blue", 0},
      // unions: members in order; a member taking any string accepts everything
      {"intOrBool", "12", 1},
      {"intOrBool", "false", 1},
      {"intOrBool", "x", 0},
      {"openUnion", "anything", 1},
      {"inlineUnion", "2024-01-01", 1},
      {"inlineUnion", "green", 1},
      {"inlineUnion", "blue", 0},
      // a base without facets of its own adds none
      {"unknownBase", "ab", 1},
      {"unknownBase", "abc", 0},
  };
  // The rows share this one expectation, so the message prints type and value to identify the
  // failing row. EXPECT lets the remaining rows run after a failure.
  for (const Case &c : cases)
    EXPECT_EQ(quorvel_xsd_simple_valid(r.xsd.get(), c.type, c.value), c.expected) << c.type << " '" << c.value << "'";
}

TEST(XsdSimple, ListLengthCountsItems) {
  // `l` has no base attribute: the inline list type takes that role, and maxLength applies to the
  // list. `m` then restricts `l` by name, which covers the same facet one derivation step further
  // on.
  auto r = compile(schema("<xs:simpleType name='l'><xs:restriction><xs:simpleType><xs:list itemType='xs:int'/>"
                          "</xs:simpleType><xs:maxLength value='2'/></xs:restriction></xs:simpleType>"
                          "<xs:simpleType name='m'><xs:restriction base='l'><xs:maxLength value='2'/>"
                          "</xs:restriction></xs:simpleType>"));
  ASSERT_EQ(r.status, QUORVEL_OK);
  // Seven characters but two items: the run of spaces is one separator and adds no empty items.
  EXPECT_EQ(quorvel_xsd_simple_valid(r.xsd.get(), "l", "1     2"), 1);
  EXPECT_EQ(quorvel_xsd_simple_valid(r.xsd.get(), "l", "1 2 3"), 0);
  // Two items are within maxLength, so the refusal can only come from "x" not being an xs:int.
  EXPECT_EQ(quorvel_xsd_simple_valid(r.xsd.get(), "l", "1 x"), 0);
  // A restriction of a list checks the list first, then its own facets,
  // whose lengths count items too.
  EXPECT_EQ(quorvel_xsd_simple_valid(r.xsd.get(), "m", "12"), 1);
  EXPECT_EQ(quorvel_xsd_simple_valid(r.xsd.get(), "m", "1 2"), 1);
  // Each item is a valid xs:int, so the count of three is what fails.
  EXPECT_EQ(quorvel_xsd_simple_valid(r.xsd.get(), "m", "113 114 115"), 0);
}

// Nulls are passed one argument at a time, with the other two usable, so each result belongs to a
// single null. Callers must compare the result with 1: the -1 for an unknown name is nonzero and
// would count as true in a plain condition.
TEST(XsdSimple, UnknownNamesAndNullArguments) {
  auto r = compile(schema("<xs:simpleType name='t'><xs:restriction base='xs:int'/></xs:simpleType>"));
  ASSERT_EQ(r.status, QUORVEL_OK);
  EXPECT_EQ(quorvel_xsd_simple_valid(r.xsd.get(), "missing", "1"), -1);
  EXPECT_EQ(quorvel_xsd_simple_valid(r.xsd.get(), "t", nullptr), 0);
  EXPECT_EQ(quorvel_xsd_simple_valid(r.xsd.get(), nullptr, "1"), 0);
  EXPECT_EQ(quorvel_xsd_simple_valid(nullptr, "t", "1"), 0);
}

// Returns links + 1 types, from t0 to t followed by the value of links. No step adds a facet, so
// the text of a value cannot cause a refusal and only depth can.
std::string chain(int links) {
  std::string body = "<xs:simpleType name='t0'><xs:restriction base='xs:string'/></xs:simpleType>";
  // Starts at 1 because each type names its predecessor: i = 1 gives t1 with base t0, the one type
  // built on xs:string.
  for (int i = 1; i <= links; ++i) {
    std::string name = "t";
    name += std::to_string(i);
    std::string base = "t";
    base += std::to_string(i - 1);
    body.append("<xs:simpleType name='").append(name).append("'><xs:restriction base='").append(base);
    body.append("'/></xs:simpleType>");
  }
  return body;
}

TEST(XsdSimple, DerivationChainsDeeperThan32AreInvalid) {
  auto r = compile(schema(chain(40)));
  // Compilation succeeds although t33 to t40 lie beyond the limit; the depth shows only in the
  // verdict on a value.
  ASSERT_EQ(r.status, QUORVEL_OK);
  // t32 is 32 steps above t0 and is the last one accepted; one more step turns the same value
  // invalid.
  EXPECT_EQ(quorvel_xsd_simple_valid(r.xsd.get(), "t32", "v"), 1);
  EXPECT_EQ(quorvel_xsd_simple_valid(r.xsd.get(), "t33", "v"), 0);
  EXPECT_EQ(quorvel_xsd_simple_valid(r.xsd.get(), "t40", "v"), 0);
}

TEST(XsdSimple, CircularBasesAreInvalidNotEndless) {
  const std::string a = "<xs:simpleType name='a'><xs:restriction base='b'/></xs:simpleType>";
  const std::string b = "<xs:simpleType name='b'><xs:restriction base='a'/></xs:simpleType>";
  // Within one document the cycle is refused (st-props-correct.2) ...
  auto refused = compile(schema(a + b));
  EXPECT_EQ(refused.status, QUORVEL_ERROR_PARSE);
  // The text is checked too, so that some other parse error cannot pass for the detected cycle.
  EXPECT_NE(refused.error().find("derives from itself"), std::string::npos) << refused.error();
  // ... through an included one it is captured, and no value is valid.
  xsdtest::ScratchDir dir;
  // b.xsd has to exist before main.xsd is compiled, because the include is resolved then. Its base
  // `a` is declared only in the including document, so neither file holds the whole cycle.
  dir.write("b.xsd", schema(b));
  auto r = xsdtest::compile_file(dir.write("main.xsd", schema("<xs:include schemaLocation='b.xsd'/>" + a)));
  ASSERT_EQ(r.status, QUORVEL_OK) << r.error();
  EXPECT_EQ(quorvel_xsd_simple_valid(r.xsd.get(), "a", "v"), 0);
}

TEST(XsdSimple, NestedUnionsOfFailingMembersStayCheap) {
  // u_i is the union of u_{i+1} listed four times; every member fails at
  // the bottom. Walking every path would take 4^30 checks.
  std::string body = "<xs:simpleType name='u30'><xs:restriction base='xs:int'/></xs:simpleType>";
  // Each pass names a type that the next pass declares, so the schema relies on forward
  // references; u30, written first, ends the nesting.
  for (int i = 0; i < 30; ++i) {
    std::string next = "u";
    next += std::to_string(i + 1);
    body.append("<xs:simpleType name='u").append(std::to_string(i)).append("'><xs:union memberTypes='");
    // Leaves a space after the last name, which is harmless because memberTypes is a list
    // separated by white space.
    for (int k = 0; k < 4; ++k) body.append(next).append(" ");
    body.append("'/></xs:simpleType>");
  }
  auto r = compile(schema(body));
  ASSERT_EQ(r.status, QUORVEL_OK);
  // A refusal is the costly case: a union may answer no only after its members have all failed.
  EXPECT_EQ(quorvel_xsd_simple_valid(r.xsd.get(), "u0", "not a number"), 0);
  // Shows that the 0 above comes from the value and not from the depth of nesting.
  EXPECT_EQ(quorvel_xsd_simple_valid(r.xsd.get(), "u0", "7"), 1);
}

}  // namespace

namespace {

TEST(XsdSimple, PatternFacets) {
  auto r = compile(schema(
      "<xs:simpleType name='code'><xs:restriction base='xs:string'><xs:pattern value='[A-Z]{2}\\d{3}'/>"
      "</xs:restriction></xs:simpleType>"
      "<xs:simpleType name='last'><xs:restriction base='xs:string'><xs:pattern value='a+'/>"
      "<xs:pattern value='b+'/></xs:restriction></xs:simpleType>"
      "<xs:simpleType name='three'><xs:restriction base='xs:string'><xs:pattern value=''/>"
      "<xs:pattern value='x|y'/><xs:pattern value='\\d+'/></xs:restriction></xs:simpleType>"
      "<xs:simpleType name='narrowed'><xs:restriction base='last'><xs:pattern value='.{2}'/>"
      "<xs:pattern value='.{4}'/></xs:restriction></xs:simpleType>"
      "<xs:simpleType name='codes'><xs:restriction><xs:simpleType><xs:list itemType='xs:int'/></xs:simpleType>"
      "<xs:pattern value='\\d( \\d)*'/></xs:restriction></xs:simpleType>"
      "<xs:simpleType name='derivedCode'><xs:restriction base='code'><xs:pattern value='A.*'/></xs:restriction>"
      "</xs:simpleType>"));
  ASSERT_EQ(r.status, QUORVEL_OK) << r.error();
  // For `narrowed`, "aaa" passes the base's a+ but has neither two nor four characters, while "ab"
  // has two but matches neither a+ nor b+. For `derivedCode`, "BB123" fits only the base's pattern
  // and "A1" only the added one.
  const Case cases[] = {
      {"code", "AB123", 1},  {"code", "AB1234", 0},   {"code", "ab123", 0},       {"last", "bbb", 1},
      // patterns of one step are alternatives; steps apart must all match
      {"last", "aaa", 1},    {"last", "ab", 0},       {"three", "", 1},           {"three", "y", 1},
      {"three", "42", 1},    {"three", "xy", 0},      {"narrowed", "aa", 1},      {"narrowed", "bbbb", 1},
      {"narrowed", "aaa", 0}, {"narrowed", "ab", 0},  {"codes", "1 2 3", 1},
      {"codes", "1  2", 0},  {"derivedCode", "AB123", 1}, {"derivedCode", "BB123", 0}, {"derivedCode", "A1", 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(quorvel_xsd_simple_valid(r.xsd.get(), c.type, c.value), c.expected) << c.type << " '" << c.value << "'";
}

// Each pattern gets a schema of its own, so one refusal cannot hide another pattern being
// accepted. Among them, a{2,1} has its bounds reversed, a{,3} lacks the lower bound, and the
// literal \\q reaches the schema as \q, an undefined escape.
TEST(XsdSimple, InvalidPatternsRefuseTheSchema) {
  // Each is outside the regular-expression grammar; the schema is refused
  // at the facet's line and column instead of never matching.
  for (const char *pattern : {"a**", "(ab", "ab)", "[a-", "a{2,1}", "a{,3}", "*a", "\\q"}) {
    auto r = compile(schema(std::string("<xs:simpleType name='t'><xs:restriction base='xs:string'>") +
                            "<xs:pattern value='" + pattern + "'/></xs:restriction></xs:simpleType>"));
    EXPECT_EQ(r.status, QUORVEL_ERROR_PARSE) << pattern;
    EXPECT_NE(std::string(r.error()).find("@1:"), std::string::npos) << pattern << ": " << r.error();
    EXPECT_NE(std::string(r.error()).find("not a valid regular expression"), std::string::npos) << r.error();
  }
}

}  // namespace
