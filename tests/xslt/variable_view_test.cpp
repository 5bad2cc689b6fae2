// What an expression sees of the variables in a transform with many globals:
// globals and the template's own locals, inner bindings hiding outer ones
// and the outer ones back when the inner go, stylesheet functions seeing
// the globals only; and the cost of a template call not growing with the
// number of globals.
#include <gtest/gtest.h>

#include <climits>

#include "core/memory/alloc.h"
#include "engine_fixture.h"
#include "transform_run.h"

namespace {

using namespace xslttest;

// Globals g0 .. g(n-1), each holding its own number.
std::string globals(int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += "<xsl:variable name=\"g" + std::to_string(i) + "\" select=\"" + std::to_string(i) + "\"/>";
  return text;
}

std::string root(const std::string &body) { return "<xsl:template match=\"/\">" + body + "</xsl:template>"; }

// The value log of a run of the declarations after twenty globals.
std::string seen(const std::string &declarations, const char *version) {
  RecordingValueOf recording;
  TransformRun run = run_tree(stylesheet(globals(20) + declarations, version,
                                         "xmlns:func=\"http://exslt.org/functions\" xmlns:f=\"urn:f\" "
                                         "extension-element-prefixes=\"func\""),
                              "<r/>");
  if (!run.state) return "<no state>";
  if (run.state->failed) return "<failed: " + run.message() + ">";
  return value_log();
}

std::string value(const std::string &expression) { return "<xsl:value-of select=\"" + expression + "\"/>"; }

TEST(VariableView, ScopesWithManyGlobals) {
  std::string callee =
      "<xsl:template name=\"t\"><xsl:param name=\"g7\"/>" + value("concat($g5, '/', $g7)") + "</xsl:template>";
  std::string chain;  // 40 locals, each one more than the one before
  chain += "<xsl:variable name=\"v0\" select=\"0\"/>";
  for (int i = 1; i < 40; ++i)
    chain += "<xsl:variable name=\"v" + std::to_string(i) + "\" select=\"$v" + std::to_string(i - 1) + " + 1\"/>";
  struct Case {
    const char *name;
    std::string declarations;
    const char *expected;
    const char *version;
  } cases[] = {
      {"a local hides a global for its scope only",
       root("<xsl:for-each select=\"r\"><xsl:variable name=\"g3\" select=\"'L'\"/>" + value("$g3") +
            "</xsl:for-each>" + value("$g3")),
       "L3", "1.0"},
      {"a called template sees its parameter and the globals, not the caller's locals",
       root("<xsl:variable name=\"g5\" select=\"'loc'\"/><xsl:call-template name=\"t\">"
            "<xsl:with-param name=\"g7\" select=\"70\"/></xsl:call-template>" + value("$g5") + value("$g7")) +
           callee,
       "5/70loc7", "1.0"},
      {"a for binding hides a local and gives it back",
       root("<xsl:variable name=\"x\" select=\"'a'\"/>" + value("string-join(for $x in (1, 2) return string($x), '')") +
            value("$x")),
       "12a", "3.0"},
      {"globals refer to later ones",
       "<xsl:variable name=\"early\" select=\"$late + $g19\"/>" + root(value("$early")) +
           "<xsl:variable name=\"late\" select=\"100\"/>",
       "119", "1.0"},
      {"a function sees the globals and its parameter only",
       root("<xsl:variable name=\"g2\" select=\"'loc'\"/>" + value("f:f('x')") + value("$g2")) +
           "<func:function name=\"f:f\"><xsl:param name=\"g9\"/><func:result select=\"concat($g9, $g2)\"/>"
           "</func:function>",
       "x2loc", "1.0"},
      {"forty locals seen again after a call",
       root(chain + "<xsl:call-template name=\"t\"><xsl:with-param name=\"g7\" select=\"$v39\"/>"
                    "</xsl:call-template>" + value("$v39 + $v0")) +
           callee,
       "5/3939", "1.0"},
      {"recursion binds and unbinds a parameter at every level",
       root("<xsl:call-template name=\"down\"><xsl:with-param name=\"n\" select=\"30\"/></xsl:call-template>") +
           "<xsl:template name=\"down\"><xsl:param name=\"n\"/><xsl:variable name=\"g1\" select=\"$n * 10\"/>"
           "<xsl:if test=\"$n &gt; 0\"><xsl:call-template name=\"down\"><xsl:with-param name=\"n\" "
           "select=\"$n - 1\"/></xsl:call-template></xsl:if><xsl:if test=\"$n mod 10 = 0\">" +
           value("concat($g1, ',')") + "</xsl:if></xsl:template>",
       "0,100,200,300,", "1.0"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(seen(c.declarations, c.version), c.expected) << c.name;
}

// Requests for memory made by one run of the stylesheet with `count`
// globals over a document of `elements` elements, each visited by a named
// template called with a parameter.
long requests(int count, int elements) {
  std::string sheet = stylesheet(
      globals(count) + root("<out><xsl:for-each select=\"//e\"><xsl:call-template name=\"visit\">"
                            "<xsl:with-param name=\"n\" select=\"position()\"/></xsl:call-template></xsl:for-each>"
                            "</out>") +
      "<xsl:template name=\"visit\"><xsl:param name=\"n\"/><xsl:if test=\"$n = " + std::to_string(elements) + "\">" +
      value("$n + $g" + std::to_string(count - 1)) + "</xsl:if></xsl:template>");
  std::string source = "<r>";
  for (int i = 0; i < elements; ++i) source += "<e/>";
  source += "</r>";
  qv::fault_injection_arm(LONG_MAX);
  std::string out = out_text(apply_text(sheet, source));
  long made = qv::fault_injection_counted();
  qv::fault_injection_arm(0);
  EXPECT_EQ(out, std::to_string(elements + count - 1)) << count << " globals, " << elements << " elements";
  return made;
}

// More globals cost more once, when they are bound, but not again at each
// template call: what a hundred more calls take does not depend on the
// number of globals.
TEST(VariableView, CallCostDoesNotGrowWithTheGlobals) {
  long few = requests(10, 200) - requests(10, 100);
  long many = requests(300, 200) - requests(300, 100);
  EXPECT_LT(many, few + 100) << "a hundred calls took " << few << " requests with 10 globals, " << many
                             << " with 300";
}

}  // namespace
