// What a match pattern's text decides: the alternatives, their default
// priorities, the priority attribute, and the name keys of the indexes.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "xslt_fixture.h"

namespace {

using xslttest::patterns_of;
using xslttest::template_matching;

// Turns the text of a match attribute into patterns through template_matching and checks what was
// derived from it, before any node is matched. patterns_of gives the head of a list linked by
// next, with one entry per alternative in source order. The helper here flattens that list into
// priorities, so comparing vectors checks the number of alternatives as well as their values.
// expect_keys looks at a single entry and compares a key's string only where that key is expected.
// Texts that cannot go through a stylesheet are passed straight to xslt_default_priority.
std::vector<double> priorities(const std::string &match, const std::string &more = "") {
  std::vector<double> out;
  auto xslt = template_matching(match, more);
  EXPECT_NE(xslt, nullptr) << match;
  for (const XsltMatchPattern *p = patterns_of(xslt); p; p = p->next) out.push_back(p->priority);
  return out;
}

TEST(XsltPatternKeys, DefaultPriorities) {
  struct Case {
    const char *match;
    // One value per alternative. "a[b|c] | d" expects two, since a bar inside a predicate does not
    // split the pattern, and the blank between the bars of "  a  |  | b " adds no entry.
    std::vector<double> expected;
  } cases[] = {
      {"a | b/c | @id", {0, 0.5, 0}},
      {"p:*", {-0.25}},
      {"@p:*", {-0.25}},
      {"processing-instruction('x')", {0}},
      {"processing-instruction()", {-0.5}},
      {"key('k','v')", {0.5}},
      {"*", {-0.5}},
      {"@*", {-0.5}},
      {"child::node()", {-0.5}},
      {"text()", {-0.5}},
      {"comment()", {-0.5}},
      {"item", {0}},
      {"child::item", {0}},
      {"attribute::id", {0}},
      {"item[1]", {0.5}},
      {"//item", {0.5}},
      {"id('x')", {0.5}},
      // Outer parentheses are dropped before the split (XSLT 3.0 §6.5).
      {"(a|b)", {0, 0}},
      {"(a|b)[1]", {0.5}},
      {"(a|b)/c", {0.5}},
      {"a[b|c] | d", {0.5, 0}},
      {"  a  |  | b ", {0, 0}},
  };
  for (const Case &c : cases) EXPECT_EQ(priorities(c.match), c.expected) << c.match;
}

TEST(XsltPatternKeys, DefaultPrioritiesOfTextsTheExpressionParserRejects) {
  // The priority comes from the text alone, before the expression is
  // compiled: *:x is a wildcard with a local name, -0.25 as p:* is.
  struct Case {
    const char *text;
    double expected;
  } cases[] = {
      {"*:x", -0.25}, {"@*:x", -0.25}, {"child::*:x", -0.25}, {"p:*", -0.25}, {"  @  p:*  ", -0.25},
      {"processing-instruction(\"x\")", 0}, {"processing-instruction( 'x')", 0},
      {"processing-instruction(x)", 0},  {"processing-instruction( )", -0.5},
  };
  for (const Case &c : cases)
    EXPECT_EQ(xslt_default_priority(c.text, std::strlen(c.text)), c.expected) << c.text;
  // The two lengths straddle a limit: a plain name of 127 characters still ranks as a name test
  // with 0, while one of 128 falls back to 0.5.
  EXPECT_EQ(xslt_default_priority(std::string(128, 'n').c_str(), 128), 0.5);
  EXPECT_EQ(xslt_default_priority(std::string(127, 'n').c_str(), 127), 0);
}

TEST(XsltPatternKeys, ThePriorityAttributeIsReadWithoutTheLocale) {
  struct Case {
    const char *priority;
    // Two values because the pattern tried is "a | b/c", whose defaults are 0 and 0.5. A priority
    // that can be read replaces both.
    std::vector<double> expected;
  } cases[] = {
      {"abc", {0, 0.5}},  // nothing read: the defaults
      {"", {0, 0.5}},
      {"2x", {2, 2}},
      {"2.5", {2.5, 2.5}},
      {" -1", {-1, -1}},
      {"+3", {3, 3}},
      {"1e1", {10, 10}},
  };
  const char *saved = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because later setlocale calls may overwrite the storage that the returned pointer
  // refers to.
  std::string saved_locale = saved ? saved : "C";
  for (const char *locale : {"C", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
    // A locale that is not installed makes setlocale return null and is skipped. German and French
    // write a decimal comma, so a reader that followed the locale would stop at the point and take
    // "2.5" as 2.
    if (!std::setlocale(LC_NUMERIC, locale)) continue;
    for (const Case &c : cases)
      EXPECT_EQ(priorities("a | b/c", std::string(" priority=\"") + c.priority + "\""), c.expected)
          << c.priority << " under " << locale;
  }
  // The locale belongs to the whole process, so it is put back for the tests that run afterwards.
  std::setlocale(LC_NUMERIC, saved_locale.c_str());
}

struct Keys {
  const char *simple_name;  // nullptr: none
  const char *element_name;
  const char *attribute_name;
  // Compared only when attribute_name is set. An empty string is a real key here, as for
  // item[@type=''], and differs from nullptr.
  const char *attribute_value;
};

void expect_keys(const XsltMatchPattern *p, const Keys &k, const std::string &what) {
  // A failed ASSERT leaves only this helper, so the caller goes on with its next case.
  ASSERT_NE(p, nullptr) << what;
  EXPECT_EQ(p->has_simple_name != 0, k.simple_name != nullptr) << what;
  if (k.simple_name) {
    EXPECT_STREQ(p->simple_name, k.simple_name) << what;
  }
  EXPECT_EQ(p->has_element_name != 0, k.element_name != nullptr) << what;
  if (k.element_name) {
    EXPECT_STREQ(p->element_name, k.element_name) << what;
  }
  EXPECT_EQ(p->has_attribute_key != 0, k.attribute_name != nullptr) << what;
  if (k.attribute_name) {
    EXPECT_STREQ(p->attribute_name, k.attribute_name) << what;
    EXPECT_STREQ(p->attribute_value, k.attribute_value) << what;
  }
}

TEST(XsltPatternKeys, IndexKeysComeFromTheText) {
  struct Case {
    const char *match;
    Keys keys;
  } cases[] = {
      {"item", {"item", "item", nullptr, nullptr}},
      {"*", {"*", nullptr, nullptr, nullptr}},
      {"item[@type='x']", {nullptr, "item", "type", "x"}},
      {"item[@type = 'x']", {nullptr, "item", nullptr, nullptr}},
      {"item[@type='x'][2]", {nullptr, "item", nullptr, nullptr}},
      {"item[@type='']", {nullptr, "item", "type", ""}},
      {"a/b", {nullptr, nullptr, nullptr, nullptr}},
      // A prefixed name gives its local part; its namespace is checked
      // when the pattern is matched.
      {"p:item", {nullptr, "item", nullptr, nullptr}},
      {"p:item[@type='x']", {nullptr, "item", nullptr, nullptr}},
      {"p:*", {nullptr, nullptr, nullptr, nullptr}},
      {"p:item/b", {nullptr, nullptr, nullptr, nullptr}},
      {"child::item", {nullptr, nullptr, nullptr, nullptr}},
      // Space before a predicate is no part of the name.
      {"item [2]", {nullptr, "item", nullptr, nullptr}},
      {"p:item\t[@type='x']", {nullptr, "item", nullptr, nullptr}},
      {"text()", {nullptr, nullptr, nullptr, nullptr}},
      {"@id", {nullptr, nullptr, nullptr, nullptr}},
  };
  for (const Case &c : cases) {
    auto xslt = template_matching(c.match);
    expect_keys(patterns_of(xslt), c.keys, c.match);
  }
  // A space anywhere, even inside the value, leaves only the element name.
  auto spaced = template_matching("item[@type='x y']");
  expect_keys(patterns_of(spaced), {nullptr, "item", nullptr, nullptr}, "spaced value");
}

TEST(XsltPatternKeys, LongNamesAndValuesStayOutOfTheKeys) {
  std::string name63(63, 'n');
  std::string name64(64, 'n');
  expect_keys(patterns_of(template_matching(name63)), {name63.c_str(), name63.c_str(), nullptr, nullptr}, "63");
  expect_keys(patterns_of(template_matching(name64)), {nullptr, nullptr, nullptr, nullptr}, "64");
  std::string attribute47(47, 'a');
  std::string value95(95, 'v');
  // Both parts sit at their longest accepted length, 47 for the attribute name and 95 for the
  // value. The next two patterns lengthen one part each, so a lost key can be traced to that part,
  // and the element name e must survive in both.
  std::string fits = "e[@" + attribute47 + "='" + value95 + "']";
  expect_keys(patterns_of(template_matching(fits)), {nullptr, "e", attribute47.c_str(), value95.c_str()}, "fits");
  std::string too_long = "e[@" + attribute47 + "a='" + value95 + "']";
  expect_keys(patterns_of(template_matching(too_long)), {nullptr, "e", nullptr, nullptr}, "attribute 48");
  std::string value96 = "e[@a='" + value95 + "v']";
  expect_keys(patterns_of(template_matching(value96)), {nullptr, "e", nullptr, nullptr}, "value 96");
}

TEST(XsltPatternKeys, ExplicitPriorityAppliesToEveryAlternative) {
  // The step pattern c/d would default to 0.5 and the plain names to 0, so three equal values show
  // that the attribute overrides both kinds.
  EXPECT_EQ(priorities("a | b | c/d", " priority=\"-3\""), (std::vector<double>{-3, -3, -3}));
}

}  // namespace
