// Schemas larger than fixed working tables would hold: every assertion,
// abstract pattern, parameter and variable is kept.
#include <gtest/gtest.h>

#include <string>

#include "tests/schematron/sch_fixture.h"

namespace {

using schtest::doc;
using schtest::firings;
using schtest::parse;
using schtest::schema_of;

// Builds schema text in loops, with counts of 40 to 200, and checks that what comes last still
// takes effect, since an entry dropped from a full table would be missing at the end. The helper
// puts an index between two pieces of markup, and its last piece may stop inside an attribute so
// that the caller can append the value. Each test then parses the text and looks at the firings,
// the validity or the error message.
std::string numbered(const char *before, int i, const char *after) { return before + std::to_string(i) + after; }

TEST(SchematronGrowth, AssertionsAfterManyChildren) {
  std::string rule = "<sch:pattern><sch:rule context='a'>";
  for (int i = 0; i < 70; ++i) rule += "<sch:p>note</sch:p>";
  // The assert comes after 70 ignored notes. As <a/> has no id, it must fire, which proves it was
  // read.
  rule += "<sch:assert test='@id'>late</sch:assert></sch:rule></sch:pattern>";
  QuorvelSchematron *schema = parse(schema_of(rule));
  ASSERT_NE(schema, nullptr);
  QuorvelDocument *instance = doc("<a/>");
  EXPECT_EQ(firings(schema, instance), "assert @id /a: late\n");
  quorvel_document_free(instance);
  quorvel_schematron_free(schema);
}

TEST(SchematronGrowth, ManyAbstractPatternsAndParameters) {
  std::string body;
  for (int i = 0; i < 40; ++i)
    body += numbered("<sch:pattern abstract='true' id='ap", i,
                     "'><sch:rule context='$el'><sch:assert test='@$att'>") +
            std::to_string(i) + "</sch:assert></sch:rule></sch:pattern>";
  // The last instance has 40 parameters; the two it uses come last.
  body += "<sch:pattern is-a='ap39'>";
  // These 40 come before el and att, so the instance works only if the parameters past them are
  // kept: '$el' becomes a and '@$att' becomes @id. The message 39 shows that the last abstract
  // pattern was the one copied.
  for (int i = 0; i < 40; ++i) body += numbered("<sch:param name='unused", i, "' value='x'/>");
  body += "<sch:param name='el' value='a'/><sch:param name='att' value='id'/></sch:pattern>";
  QuorvelSchematron *schema = parse(schema_of(body));
  ASSERT_NE(schema, nullptr) << quorvel_last_error();
  QuorvelDocument *instance = doc("<a/>");
  EXPECT_EQ(firings(schema, instance), "assert @id /a: 39\n");
  quorvel_document_free(instance);
  quorvel_schematron_free(schema);
}

TEST(SchematronGrowth, ManyVariablesInEveryScope) {
  std::string body;
  for (int i = 0; i < 140; ++i) body += numbered("<sch:let name='s", i, "' value='") + std::to_string(i) + "'/>";
  body += "<sch:pattern>";
  for (int i = 0; i < 70; ++i) body += numbered("<sch:let name='p", i, "' value='$s") + std::to_string(i) + "'/>";
  body += "<sch:rule context='a'>";
  // Rule variables outnumber the 70 pattern variables, so the index wraps: r139 refers to p69 (139
  // % 70), which refers to s69, giving the 69 tested below.
  for (int i = 0; i < 140; ++i) body += numbered("<sch:let name='r", i, "' value='$p") + std::to_string(i % 70) + "'/>";
  body += "<sch:assert test='$s139 = 139 and $p69 = 69 and $r139 = 69'>m</sch:assert></sch:rule></sch:pattern>";
  QuorvelSchematron *schema = parse(schema_of(body));
  ASSERT_NE(schema, nullptr) << quorvel_last_error();
  QuorvelDocument *instance = doc("<a/>");
  EXPECT_EQ(quorvel_schematron_valid(schema, instance), 1);
  quorvel_document_free(instance);
  quorvel_schematron_free(schema);
}

TEST(SchematronGrowth, DeepRuleContentIsChecked) {
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "<sch:emph>";
  // The undefined variable sits below 200 nested elements, so the parse fails only if the check
  // goes all the way down.
  deep += "<sch:value-of select='$nope'/>";
  for (int i = 0; i < 200; ++i) deep += "</sch:emph>";
  int status = 0;
  EXPECT_EQ(parse(schtest::rule_schema("a", "<sch:assert test='1'>" + deep + "</sch:assert>"), &status), nullptr);
  EXPECT_STREQ(quorvel_last_error(), "undefined variable in value-of/@select");
}

}  // namespace
