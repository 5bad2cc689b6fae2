// Conditional inclusion: use-when decides before the compile whether an
// element (with its subtree) is part of the stylesheet; static parameters
// and variables are seen by later use-when expressions and by shadow
// attributes. Every output parses again with libxml2, namespaces checked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/alloc_failure.h"
#include "xsltproc_oracle.h"

namespace {

struct Case {
  const char *label;
  const char *declarations;  // top-level content before the template matching "/"
  const char *body;          // the content of the template matching "/"
  const char *expected;      // the result after the declaration; or, for a failing compile, "!CODE"
};

constexpr Case kCases[] = {
    // Instructions and literal result elements.
    {"instruction kept", "", "<xsl:value-of select=\"'in'\" use-when=\"true()\"/>", "in"},
    {"instruction dropped", "", "<xsl:value-of select=\"'in'\" use-when=\"false()\"/>", ""},
    {"literal dropped with subtree", "", "<r><x xsl:use-when=\"1 = 2\"><y/></x><z/></r>", "<r><z/></r>"},
    {"literal kept", "", "<r><x xsl:use-when=\"'a' = 'a'\"/></r>", "<r><x/></r>"},
    {"effective boolean of a string", "", "<r><x xsl:use-when=\"''\"/><y xsl:use-when=\"'no'\"/></r>",
     "<r><y/></r>"},
    // Declarations: the dropped template gives way to the other one.
    {"template dropped",
     "<xsl:template match=\"a\">B</xsl:template><xsl:template match=\"a\" use-when=\"false()\">A</xsl:template>",
     "<xsl:apply-templates select=\"//a\"/>", "B"},
    {"duplicate declarations, one dropped",
     "<xsl:variable name=\"v\" select=\"1\" use-when=\"false()\"/><xsl:variable name=\"v\" select=\"2\"/>",
     "<xsl:value-of select=\"$v\"/>", "2"},
    {"content of a dropped element is not checked", "",
     "<xsl:if use-when=\"false()\"><xsl:no-such-instruction/></xsl:if>ok", "ok"},
    // The static context's functions.
    {"system-property version", "", "<r><x xsl:use-when=\"number(system-property('xsl:version')) ge 2.0\"/></r>",
     "<r><x/></r>"},
    // key() needs a dynamic context, so no static expression has it.
    {"function-available known and unknown", "",
     "<r><a xsl:use-when=\"function-available('concat')\"/><b xsl:use-when=\"function-available('nope')\"/>"
     "<c xsl:use-when=\"function-available('fn:doc')\"/><d xsl:use-when=\"function-available('key')\"/></r>",
     "<r><a/><c/></r>"},
    {"function-available with an arity", "",
     "<r><a xsl:use-when=\"function-available('concat', 3)\"/><b xsl:use-when=\"function-available('concat', 1)\"/>"
     "<c xsl:use-when=\"function-available('substring', 4)\"/></r>",
     "<r><a/></r>"},
    {"element-available", "",
     "<r><a xsl:use-when=\"element-available('xsl:for-each-group')\"/>"
     "<b xsl:use-when=\"element-available('xsl:no-such')\"/><c xsl:use-when=\"element-available('xsl:template')\"/></r>",
     "<r><a/><c/></r>"},
    {"type-available", "",
     "<r><a xsl:use-when=\"type-available('xs:integer')\"/><b xsl:use-when=\"type-available('xs:nothing')\"/></r>",
     "<r><a/></r>"},
    // Static parameters and variables, and shadow attributes.
    {"static variable in use-when", "<xsl:variable name=\"debug\" static=\"yes\" select=\"false()\"/>",
     "<r><x xsl:use-when=\"$debug\"/><y xsl:use-when=\"not($debug)\"/></r>", "<r><y/></r>"},
    {"static parameter default", "<xsl:param name=\"level\" static=\"yes\" select=\"3\"/>",
     "<r><x xsl:use-when=\"$level gt 2\"/><y xsl:use-when=\"$level gt 5\"/></r>", "<r><x/></r>"},
    {"shadow attribute", "<xsl:variable name=\"what\" static=\"yes\" select=\"'b'\"/>",
     "<xsl:value-of _select=\"'{$what}'\"/>", "b"},
    {"shadow attribute with doubled braces", "<xsl:variable name=\"n\" static=\"yes\" select=\"'x'\"/>",
     "<xsl:element _name=\"{$n}\"><xsl:value-of _select=\"'{{}}'\"/></xsl:element>", "<x>{}</x>"},
    // Errors in static expressions.
    {"syntax error", "", "<r><x xsl:use-when=\"not///valid\"/></r>", "!XPST0003"},
    {"unknown variable", "", "<r><x xsl:use-when=\"$nowhere\"/></r>", "!XPST0008"},
    {"unknown function", "", "<r><x xsl:use-when=\"fasle()\"/></r>", "!XPST0017"},
    {"a later static variable is not seen", "",
     "<r><x xsl:use-when=\"$later\"/></r></xsl:template><xsl:variable name=\"later\" static=\"yes\" "
     "select=\"1\"/><xsl:template name=\"t\">",
     "!XPST0008"},
};

std::string stylesheet_of(const Case &c) {
  return std::string("<xsl:stylesheet xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
                     "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" version=\"3.0\" exclude-result-prefixes=\"xs\">") +
         c.declarations + "<xsl:template match=\"/\">" + c.body + "</xsl:template></xsl:stylesheet>";
}

std::string run(const Case &c, std::string *error) {
  xslttest::XsltPtr xslt = xslttest::parse(stylesheet_of(c));
  if (!xslt) {
    *error = quorvel_last_error() ? quorvel_last_error() : "";
    return {};
  }
  const char source[] = "<doc><a/></doc>";
  QuorvelDocument *doc = quorvel_parse_string(source, sizeof source - 1, nullptr);
  char *text = quorvel_xslt_apply_string(xslt.get(), doc);
  std::string result = text ? text : "";
  if (!text) *error = quorvel_last_error() ? quorvel_last_error() : "";
  quorvel_free_string(text);
  quorvel_document_free(doc);
  size_t end = result.find("?>");
  if (result.rfind("<?xml", 0) == 0 && end != std::string::npos) result.erase(0, end + 2);
  while (!result.empty() && (result.front() == '\n')) result.erase(0, 1);
  while (!result.empty() && (result.back() == '\n')) result.pop_back();
  return result;
}

TEST(UseWhen, DecidesWhatTheStylesheetHolds) {
  for (const Case &c : kCases) {
    std::string error;
    std::string result = run(c, &error);
    if (c.expected[0] == '!') {
      EXPECT_EQ(error.rfind(c.expected + 1, 0), 0u) << c.label << ": " << error << result;
      continue;
    }
    EXPECT_EQ(result, c.expected) << c.label << ": " << error;
  }
}

// Every element result of the table parses with libxml2, namespaces checked.
TEST(UseWhen, ResultsParseWithNamespaces) {
  if (!xslttest::command_output("command -v xmllint").size()) GTEST_SKIP() << "xmllint is not installed";
  xslttest::ScratchFolder folder;
  for (const Case &c : kCases) {
    if (c.expected[0] != '<') continue;
    std::string error;
    std::string path = folder.write("out.xml", run(c, &error));
    int status = std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str());
    EXPECT_EQ(status, 0) << c.label;
  }
}

// Static expressions, static variables and shadow attributes when memory
// runs out: every failing allocation gives NULL or a stylesheet.
TEST(UseWhen, AllocationFailuresGiveNullOrAStylesheet) {
  std::string text =
      "<xsl:stylesheet xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" version=\"3.0\">"
      "<xsl:variable name=\"s\" static=\"yes\" select=\"'x'\"/><xsl:param name=\"n\" static=\"yes\" select=\"2\"/>"
      "<xsl:template match=\"/\" use-when=\"function-available('concat', 2)\"><r xsl:use-when=\"$n = 2\">"
      "<xsl:element _name=\"{$s}{{}}\"/></r></xsl:template></xsl:stylesheet>";
  ASSERT_NE(xslttest::parse(text), nullptr) << quorvel_last_error();
  long points = qvtest::run_with_alloc_failures([&](long) { xslttest::XsltPtr xslt = xslttest::parse(text); });
  EXPECT_GT(points, 20);
}

}  // namespace
