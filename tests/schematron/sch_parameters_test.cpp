// Parameters of abstract patterns put into every place an instance copies
// from its abstract pattern: the text of asserts and reports (nested markup
// included), rule contexts, tests, value-of and name expressions, let
// values, the diagnostics an assert names and the abstract rule an extends
// names. A reference is a whole name: a parameter named as the start of a
// longer one does not replace part of it; unknown names stay as written.
// Diagnostics live outside patterns: their text is left as written.
#include <gtest/gtest.h>

#include <string>

#include "schematron/sch_fixture.h"

namespace {

using schtest::schema_of;

// Checks how parameter values replace $name references when an abstract pattern is instantiated. A
// case supplies the rules and the param elements, instance_schema() joins them into a schema
// holding the abstract pattern 'a' and one instance of it, and the tests parse that, validate a
// small document and compare the firings as text. Messages and locations thus show which
// references were replaced. Diagnostics need firings_with_diagnostics(), as firings() reads only
// the first child of each firing.
struct Case {
  const char *name;
  std::string abstract_body;  // the rules of the abstract pattern "a"
  std::string params;         // the param elements of its instance
  const char *instance;
  const char *expected;  // firings
};

// Whatever is passed in more lands after both patterns, directly under the schema root, which is
// where diagnostics belong.
std::string instance_schema(const Case &c, const std::string &more = "") {
  return schema_of("<sch:pattern abstract='true' id='a'>" + c.abstract_body + "</sch:pattern>" +
                   "<sch:pattern is-a='a'>" + c.params + "</sch:pattern>" + more);
}

// Validates twice: firings() makes and frees its own report, and the second report is walked for
// diagnostics. The result therefore lists all firings first and all diagnostics after them, not
// each diagnostic beside its firing.
std::string firings_with_diagnostics(QuorvelSchematron *schema, QuorvelDocument *instance) {
  std::string out = schtest::firings(schema, instance);
  QuorvelDocument *report = quorvel_schematron_validate(schema, instance);
  // A firing's message text is a child as well, but it carries no diagnostic attribute and is
  // passed over by the inner test.
  for (QuorvelElement *f = quorvel_element_first_child_any(quorvel_document_root(report)); f != nullptr;
       f = quorvel_element_next_sibling_any(f))
    for (QuorvelElement *d = quorvel_element_first_child_any(f); d != nullptr; d = quorvel_element_next_sibling_any(d))
      if (const char *id = quorvel_element_attribute(d, "diagnostic"))
        out += std::string("diagnostic ") + id + ": " + quorvel_element_text(d) + "\n";
  quorvel_document_free(report);
  return out;
}

TEST(SchematronParameters, PutIntoEveryPlaceOfTheInstance) {
  const std::string person = "<sch:param name='parent' value='person'/><sch:param name='child' value='phone'/>";
  // In "a whole name only", $children takes its own value kids instead of phone followed by "ren",
  // while $childish and $other match no parameter and stay. A '-' or '.' belongs to the name only
  // when the name goes on after it: $child- gives phone-, but $child.x is a different, unknown
  // name. In "value-of, name and let", $n is a let and not a parameter, so the reported test still
  // reads $n = 2; count(phone) is 2 and the second phone holds 2, giving 2/phone/2.
  const Case cases[] = {
      {"assert text", "<sch:rule context='$parent'><sch:assert test='$child'>The person has no $child.</sch:assert>"
                      "</sch:rule>",
       person, "<r><person/></r>", "assert phone /r/person: The person has no phone.\n"},
      {"report text in nested markup",
       "<sch:rule context='$parent'><sch:report test='$child'><sch:emph>$child</sch:emph> of <sch:name/> "
       "($child)</sch:report></sch:rule>",
       person, "<r><person><phone/></person></r>", "report phone /r/person: phone of person (phone)\n"},
      {"a whole name only",
       "<sch:rule context='$parent'><sch:assert test='$children'>$children, $child, $childish, $other, "
       "$child-, $child.x.</sch:assert></sch:rule>",
       person + "<sch:param name='children' value='kids'/>", "<person/>",
       "assert kids /person: kids, phone, $childish, $other, phone-, $child.x.\n"},
      {"value-of, name and let",
       "<sch:rule context='$parent'><sch:let name='n' value='count($child)'/><sch:report test='$n = 2'>"
       "<sch:value-of select='$child[2]'/>/<sch:name path='$child[1]'/>/<sch:value-of select='$n'/></sch:report>"
       "</sch:rule>",
       person, "<person><phone>1</phone><phone>2</phone></person>", "report $n = 2 /person: 2/phone/2\n"},
      {"text in an apostrophe's company",
       "<sch:rule context='$parent'><sch:assert test='$child'>it's '$child' \"$child\"</sch:assert></sch:rule>",
       person, "<person/>", "assert phone /person: it's 'phone' \"phone\"\n"},
  };
  for (const Case &c : cases) {
    QuorvelSchematron *schema = schtest::parse(instance_schema(c));
    ASSERT_NE(schema, nullptr) << c.name << ": " << quorvel_last_error();
    QuorvelDocument *instance = schtest::doc(c.instance);
    // Firings quote the test after replacement, so '$child' appears in the expected text as phone.
    EXPECT_EQ(schtest::firings(schema, instance), c.expected) << c.name;
    quorvel_document_free(instance);
    quorvel_schematron_free(schema);
  }
}

TEST(SchematronParameters, DiagnosticsAndExtendsNamedByParameters) {
  // The id and the extends both turn into base-phone, so the rule is found only if the two are
  // replaced alike. '$diag' becomes the list d1 d2, one parameter naming two diagnostics. The
  // expected field stays empty because this test compares a longer string directly.
  const Case c{"diagnostics and extends",
               "<sch:rule abstract='true' id='base-$child'><sch:assert test='$child' diagnostics='$diag'>"
               "no $child</sch:assert></sch:rule><sch:rule context='$parent'><sch:extends rule='base-$child'/>"
               "</sch:rule>",
               "<sch:param name='parent' value='person'/><sch:param name='child' value='phone'/>"
               "<sch:param name='diag' value='d1 d2'/>",
               "<person/>", ""};
  // Diagnostic text keeps $child as written, yet its value-of is still evaluated at the node that
  // fired, hence "first $child person".
  const std::string diagnostics =
      "<sch:diagnostics><sch:diagnostic id='d1'>first $child <sch:value-of select='name()'/></sch:diagnostic>"
      "<sch:diagnostic id='d2'>second</sch:diagnostic></sch:diagnostics>";
  QuorvelSchematron *schema = schtest::parse(instance_schema(c, diagnostics));
  ASSERT_NE(schema, nullptr) << quorvel_last_error();
  QuorvelDocument *instance = schtest::doc(c.instance);
  EXPECT_EQ(firings_with_diagnostics(schema, instance),
            "assert phone /person: no phone\ndiagnostic d1: first $child person\ndiagnostic d2: second\n");
  quorvel_document_free(instance);
  quorvel_schematron_free(schema);
}

// Both instances copy one abstract pattern, so replacement has to work on a copy. Were the
// abstract text changed in place, the second instance would find no references left and would
// repeat person and phone for the shop.
TEST(SchematronParameters, EachInstanceItsOwnValues) {
  const std::string text = schema_of(
      "<sch:pattern abstract='true' id='needs'><sch:rule context='$el'><sch:assert test='$child'>"
      "$el has no $child</sch:assert></sch:rule></sch:pattern>"
      "<sch:pattern is-a='needs'><sch:param name='el' value='person'/><sch:param name='child' value='phone'/>"
      "</sch:pattern><sch:pattern is-a='needs'><sch:param name='el' value='shop'/>"
      "<sch:param name='child' value='address'/></sch:pattern>");
  QuorvelSchematron *schema = schtest::parse(text);
  ASSERT_NE(schema, nullptr) << quorvel_last_error();
  QuorvelDocument *instance = schtest::doc("<r><person/><shop/></r>");
  EXPECT_EQ(schtest::firings(schema, instance),
            "assert phone /r/person: person has no phone\nassert address /r/shop: shop has no address\n");
  quorvel_document_free(instance);
  quorvel_schematron_free(schema);
}

}  // namespace
