// SVRL locations select the node they report, whatever prefixes and default
// namespaces the instance uses: generated documents with elements of one
// local name in several namespaces, attributes in namespaces, runs of text,
// comments and instructions, a namespace URI holding an apostrophe; each
// location is evaluated on the instance and must select exactly the node
// the rule selected.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "schematron/sch_fixture.h"

namespace {

// A document of random shape over a small pool of names and namespaces.
class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}

  std::string document() {
    counter_ = 0;
    std::string out = "<!--before--><?top x?>";
    element(out, 0, true);
    return out + "<!--after-->";
  }

 private:
  int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

  void element(std::string &out, int depth, bool root) {
    static const char *const kNames[] = {"a", "a", "b", "p:a", "q:a", "p:b"};
    static const char *const kDeclarations[] = {"", "", " xmlns='urn:d'", " xmlns=''", " xmlns:p='urn:other'"};
    static const char *const kAttributes[] = {" x='1'", " p:x='2'", " q:y='3'", " x='4' q:x='5'", ""};
    const char *name = root ? "r" : kNames[pick(6)];
    out += std::string("<") + name;
    if (root) out += " xmlns:p='urn:p' xmlns:q=\"urn:it's\"";
    if (!root) out += kDeclarations[pick(5)];
    out += kAttributes[pick(5)];
    out += " k='" + std::to_string(++counter_) + "'>";
    const int children = depth < 3 ? pick(5) : 0;
    for (int i = 0; i < children; ++i) {
      switch (pick(5)) {
        case 0:
          out += "t" + std::to_string(++counter_);
          break;
        case 1:
          out += "<!--c" + std::to_string(++counter_) + "-->";
          break;
        case 2:
          out += "<?pi " + std::to_string(++counter_) + "?>";
          break;
        default:
          element(out, depth + 1, false);
      }
    }
    out += std::string("</") + name + ">";
  }

  std::mt19937 random_;
  int counter_ = 0;
};

// Evaluates the expression on the instance; its boolean value.
bool holds(QuorvelDocument *instance, const std::string &expression) {
  QuorvelXPathResult *result = quorvel_xpath_eval(instance, nullptr, expression.c_str());
  const bool value = result != nullptr && quorvel_xpath_result_boolean(result) != 0;
  quorvel_xpath_result_free(result);
  return value;
}

TEST(SchematronLocation, EachLocationSelectsItsNode) {
  // One pattern per kind of node, each firing named by its kind; the i-th
  // firing of a kind reports the i-th node the selection holds.
  const std::string schema_text = schtest::schema_of(
      "<sch:pattern><sch:rule context='*'><sch:report test='true()'>*</sch:report></sch:rule></sch:pattern>"
      "<sch:pattern><sch:rule context='@*'><sch:report test='true()'>@*</sch:report></sch:rule></sch:pattern>"
      "<sch:pattern><sch:rule context='text()'><sch:report test='true()'>text()</sch:report></sch:rule>"
      "</sch:pattern><sch:pattern><sch:rule context='comment()'><sch:report test='true()'>comment()</sch:report>"
      "</sch:rule></sch:pattern><sch:pattern><sch:rule context='processing-instruction()'>"
      "<sch:report test='true()'>processing-instruction()</sch:report></sch:rule></sch:pattern>");
  QuorvelSchematron *schema = schtest::parse(schema_text);
  ASSERT_NE(schema, nullptr) << quorvel_last_error();
  Generator generator(20261216);
  size_t checked = 0;
  for (int round = 0; round < 40; ++round) {
    const std::string text = generator.document();
    QuorvelDocument *instance = schtest::doc(text);
    ASSERT_NE(instance, nullptr) << text;
    QuorvelDocument *report = quorvel_schematron_validate(schema, instance);
    ASSERT_NE(report, nullptr) << text;
    std::map<std::string, int> seen;
    for (QuorvelElement *f = quorvel_element_first_child_any(quorvel_document_root(report)); f != nullptr;
         f = quorvel_element_next_sibling_any(f)) {
      const std::string kind = quorvel_element_text(quorvel_element_first_child_any(f));
      const char *location = quorvel_element_attribute(f, "location");
      ASSERT_NE(location, nullptr) << text;
      const std::string nth = "(//" + kind + ")[" + std::to_string(++seen[kind]) + "]";
      const std::string at = std::string("(") + location + ")";
      // An attribute is told by its owner, name and value; every other node
      // by identity.
      const std::string same =
          kind == "@*" ? "count(" + at + ") = 1 and count(" + at + "/.. | " + nth + "/..) = 1 and name(" + at +
                             ") = name(" + nth + ") and string(" + at + ") = string(" + nth + ")"
                       : "count(" + at + ") = 1 and count(" + at + " | " + nth + ") = 1";
      EXPECT_TRUE(holds(instance, same)) << location << " is not " << nth << " in\n" << text;
      ++checked;
    }
    EXPECT_GT(seen["*"], 0);
    quorvel_document_free(report);
    quorvel_document_free(instance);
  }
  EXPECT_GT(checked, 400u);
  quorvel_schematron_free(schema);
}

TEST(SchematronLocation, Forms) {
  const struct {
    const char *context;
    const char *instance;
    const char *location;
  } cases[] = {
      {"*:b[2]", "<r xmlns='urn:d'><b/><b/></r>", "/*:r[namespace-uri()='urn:d'][1]/*:b[namespace-uri()='urn:d'][2]"},
      {"b", "<r><b/><c/></r>", "/r/b"},
      {"@*[namespace-uri() = 'urn:x']", "<r xmlns:x='urn:x'><e x:h='1' h='2'/></r>", "/r/e/@*[local-name()='h' and namespace-uri()='urn:x']"},
      {"@h", "<r xmlns:x='urn:x'><e x:h='1' h='2'/></r>", "/r/e/@h"},
      {"text()[2]", "<r>a<e/>b</r>", "/r/text()[2]"},
      {"comment()", "<!--x--><r/>", "/comment()"},
      {"*:e", "<r xmlns=\"urn:it's\"><e/></r>", "/*:r[namespace-uri()='urn:it''s'][1]/*:e[namespace-uri()='urn:it''s'][1]"},
  };
  for (const auto &c : cases) {
    const std::string schema_text = schtest::rule_schema(c.context, "<sch:report test='true()'>m</sch:report>");
    QuorvelSchematron *schema = schtest::parse(schema_text);
    ASSERT_NE(schema, nullptr) << quorvel_last_error();
    QuorvelDocument *instance = schtest::doc(c.instance);
    EXPECT_EQ(schtest::firings(schema, instance), std::string("report true() ") + c.location + ": m\n") << c.instance;
    quorvel_document_free(instance);
    quorvel_schematron_free(schema);
  }
}

}  // namespace
