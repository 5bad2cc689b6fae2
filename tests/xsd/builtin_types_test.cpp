// Lexical rules of the built-in datatypes.
#include <gtest/gtest.h>

#include "quorvel.h"

namespace {

// Each row pairs a type name and a lexical value with the exact return of
// quorvel_xsd_builtin_valid, which has three outcomes. The rows run through one loop, so a new
// rule needs only a new row, placed in the group for its kind of type.
struct Case {
  // The prefix is matched literally: "xsd:int" and "int" count as unknown names just as
  // "xs:unknown" does.
  const char *type;
  // The value is judged as it stands, with no collapse beforehand: " 5" fails for xs:unsignedByte
  // and "QQ ==" for xs:base64Binary. An instance document collapses first, so "QQ ==" is valid
  // there.
  const char *value;
  // 1 is valid, 0 is invalid, and -1 means that the type name is not a known built-in.
  int expected;
};

TEST(XsdBuiltin, LexicalRules) {
  // Many rows sit one step either side of a limit: 2147483647 is the largest xs:int and 2147483648
  // fails, and -129 is one below the least xs:byte. The duration rows test where designators may
  // stand: "PT1Y" has a year after the T, "P1H" has an hour without the T, and "P1Y2" ends in
  // digits with no designator.
  const Case cases[] = {
      // integers: 64-bit values, leading zeros not significant
      {"xs:int", "2147483647", 1},
      {"xs:int", "2147483648", 0},
      {"xs:int", "-2147483648", 1},
      {"xs:unsignedLong", "9223372036854775807", 1},
      {"xs:unsignedLong", "9223372036854775808", 0},
      {"xs:integer", "12345678901234567890", 0},
      {"xs:integer", "9999999999999999999", 0},
      {"xs:integer", "-9223372036854775808", 1},
      {"xs:integer", "00000000000000000000000001", 1},
      {"xs:byte", "007", 1},
      {"xs:byte", "-129", 0},
      {"xs:unsignedByte", "+5", 1},
      {"xs:unsignedByte", " 5", 0},
      {"xs:unsignedByte", "-0", 1},
      {"xs:positiveInteger", "0", 0},
      {"xs:negativeInteger", "-1", 1},
      {"xs:nonPositiveInteger", "1", 0},
      {"xs:short", "", 0},
      {"xs:long", "+", 0},
      {"xs:int", "1.0", 0},
      // strings and names
      {"xs:string", " any\tthing ", 1},
      {"xs:normalizedString", "\n", 1},
      {"xs:token", "", 1},
      {"xs:token", "a b", 1},
      {"xs:token", "a  b", 0},
      {"xs:token", " a", 0},
      {"xs:token", "a\tb", 0},
      {"xs:Name", ":a-1", 1},
      {"xs:Name", "1a", 0},
      {"xs:NMTOKEN", "1:a", 1},
      {"xs:NMTOKEN", "", 0},
      {"xs:NCName", "a:b", 0},
      {"xs:ID", "\xc3\xa9t\xc3\xa9", 1},
      {"xs:IDREF", "_x.y", 1},
      {"xs:ENTITY", "-x", 0},
      {"xs:language", "en-US", 1},
      {"xs:language", "toolonglang", 0},
      {"xs:language", "en-", 0},
      {"xs:anyURI", "", 1},
      {"xs:anyURI", "a b", 1},
      {"xs:anyURI", " a", 0},
      {"xs:anyURI", "a\n", 0},
      {"xs:QName", "p:local", 1},
      {"xs:QName", "p:", 0},
      {"xs:QName", "p:a:b", 0},
      // numbers
      {"xs:boolean", "true", 1},
      {"xs:boolean", "TRUE", 0},
      {"xs:decimal", "1.", 1},
      {"xs:decimal", ".5", 1},
      {"xs:decimal", ".", 0},
      {"xs:decimal", "", 0},
      {"xs:decimal", "-1.5e3", 0},
      {"xs:float", "-1.5e3", 1},
      {"xs:double", "INF", 1},
      {"xs:double", "inf", 0},
      {"xs:double", "1e", 0},
      {"xs:double", ".e1", 0},
      // dates and times
      {"xs:date", "2024-02-31", 1},
      {"xs:date", "-2024-01-01", 1},
      {"xs:date", "2024-01-01Z", 1},
      {"xs:date", "2024-01-01+05:30", 1},
      {"xs:date", "2024-01-01+05:3", 0},
      {"xs:date", "2024-01-01x", 1},
      {"xs:date", "24-01-01", 0},
      {"xs:date", "2024-13-01", 0},
      {"xs:date", "2024-01-32", 0},
      {"xs:gYearMonth", "2024-12", 1},
      {"xs:gYear", "2024Z", 1},
      {"xs:gMonthDay", "--12", 1},
      {"xs:gMonthDay", "--12-25", 1},
      {"xs:gMonth", "--12", 1},
      {"xs:gDay", "---25", 1},
      {"xs:gDay", "--25", 0},
      {"xs:time", "12:30", 1},
      {"xs:time", "12:30:15", 1},
      {"xs:time", "12:30:15.5", 1},
      {"xs:time", "99:99", 1},
      {"xs:time", "12:30:15.5Z", 0},
      {"xs:time", "12:30:15Z", 1},
      {"xs:dateTime", "2024-01-01T12:00:00", 1},
      {"xs:dateTime", "2024-01-01 12:00:00.125", 1},
      {"xs:dateTime", "2024-01-01T12:00:00.125+01:00", 0},
      {"xs:dateTime", "2024-01-01", 0},
      // durations
      {"xs:duration", "P1Y2M", 1},
      {"xs:duration", "-PT5S", 1},
      {"xs:duration", "P1X", 1},
      {"xs:duration", "P1DT", 1},
      {"xs:duration", "P", 0},
      {"xs:duration", "PT", 0},
      {"xs:duration", "P1Y2", 0},
      {"xs:duration", "PTT1H", 0},
      {"xs:duration", "PT1Y", 0},
      {"xs:duration", "P1H", 0},
      {"xs:duration", "P-1D", 0},
      {"xs:dayTimeDuration", "P1DT2H", 1},
      {"xs:yearMonthDuration", "P1Y", 1},
      // binary
      {"xs:hexBinary", "0aFf", 1},
      {"xs:hexBinary", "0aF", 0},
      {"xs:hexBinary", "0g", 0},
      {"xs:base64Binary", "QQ==", 1},
      {"xs:base64Binary", "QQ", 1},
      {"xs:base64Binary", "", 1},
      {"xs:base64Binary", "QQ ==", 0},
      {"xs:base64Binary", "=QQQ", 0},
      // unknown names
      {"xsd:int", "1", -1},
      {"xs:unknown", "1", -1},
      {"int", "1", -1},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports each failing row. The
  // quotes around the value make empty strings and edge spaces visible in the message.
  for (const Case &c : cases) EXPECT_EQ(quorvel_xsd_builtin_valid(c.type, c.value), c.expected) << c.type << " '" << c.value << "'";
}

// A null type gives 0, not the -1 of an unknown name, so callers can't use -1 to detect a missing
// argument.
TEST(XsdBuiltin, NullArgumentsAreInvalid) {
  EXPECT_EQ(quorvel_xsd_builtin_valid(nullptr, "1"), 0);
  EXPECT_EQ(quorvel_xsd_builtin_valid("xs:int", nullptr), 0);
}

}  // namespace
