// Names an expression uses that nothing provides fail the run before any
// template starts, also on paths the run never takes: a function call
// (XPST0017) in an XSLT 2.0 or 3.0 element's select, test, pattern or
// attribute value template, and a variable a global's select reads through
// for, let, some/every or an inline function (XPST0008: a global is not in
// scope in its own declaration). An XSLT 1.0 element keeps backwards-
// compatible behaviour: only the call that is evaluated fails.
#include <gtest/gtest.h>

#include <string>

#include "compile_outcome.h"

namespace {

// "ok: <result>" or the code that begins the message of the failure.
std::string outcome(const std::string &version, const char *declarations, const char *body) {
  xslttest::XsltPtr xslt = xslttest::parse(xslttest::stylesheet_with(version.c_str(), declarations, body));
  if (!xslt) return "compile " + xslttest::compile_code(xslt);
  const char source[] = "<doc><a/></doc>";
  xslttest::DocumentPtr doc(quorvel_parse_string(source, sizeof source - 1, nullptr));
  char *text = quorvel_xslt_apply_string(xslt.get(), doc.get());
  if (!text) return xslttest::last_error_code();
  std::string result = text;
  quorvel_free_string(text);
  size_t start = result.find("<o");
  return "ok: " + (start == std::string::npos ? result : result.substr(start));
}

struct Case {
  const char *version;
  const char *declarations;
  const char *body;
  const char *expected;
};

constexpr Case kCases[] = {
    // Unknown functions on paths never taken.
    {"2.0", "", "<o><xsl:if test=\"false()\"><xsl:value-of select=\"nope(1)\"/></xsl:if></o>", "XPST0017"},
    {"3.0", "<xsl:template match=\"b[e:f(.)]\" xmlns:e=\"urn:e\"/>", "<o/>", "XPST0017"},
    {"3.0", "", "<o><xsl:if test=\"false()\"><x a=\"{e:f()}\" xmlns:e=\"urn:e\"/></xsl:if></o>", "XPST0017"},
    {"3.0", "", "<o><xsl:if test=\"false()\"><xsl:sequence select=\"concat('a')\"/></xsl:if></o>", "XPST0017"},
    {"2.0", "",
     "<o><xsl:if test=\"function-available('e:f')\" xmlns:e=\"urn:e\"><xsl:value-of select=\"e:f()\"/></xsl:if></o>",
     "XPST0017"},
    // Known ones, under any prefix bound to their namespace.
    {"3.0", "",
     "<o><xsl:if test=\"false()\"><xsl:value-of select=\"fn:count(()), math:pi(), m:size(map{}), current(), "
     "key('k', 'v'), exsl:node-set(.)\" xmlns:fn=\"http://www.w3.org/2005/xpath-functions\" "
     "xmlns:math=\"http://www.w3.org/2005/xpath-functions/math\" "
     "xmlns:m=\"http://www.w3.org/2005/xpath-functions/map\" xmlns:exsl=\"http://exslt.org/common\"/></xsl:if>ok</o>",
     "ok: <o>ok</o>"},
    // Backwards-compatible and forwards-compatible elements: only an evaluated call fails.
    {"1.0", "", "<o><xsl:if test=\"false()\"><xsl:value-of select=\"nope(1)\"/></xsl:if>ok</o>", "ok: <o>ok</o>"},
    {"2.0", "", "<o><xsl:if test=\"false()\" version=\"1.0\"><xsl:value-of select=\"nope(1)\"/></xsl:if>ok</o>",
     "ok: <o>ok</o>"},
    {"1.0", "", "<o><xsl:value-of select=\"nope(1)\"/></o>", "XPST0017"},
    // A use-when that is false takes the call away.
    {"3.0", "", "<o><xsl:value-of select=\"e:f()\" use-when=\"function-available('e:f')\" xmlns:e=\"urn:e\"/>ok</o>",
     "ok: <o>ok</o>"},
    // Globals read through binding forms.
    {"3.0", "<xsl:variable name=\"g\" select=\"function($x) { if ($x) then $g(0) else 1 }\"/>", "<o/>", "XPST0008"},
    {"3.0", "<xsl:variable name=\"g\" select=\"for $i in 1 to 2 return $nowhere\"/>", "<o/>", "XPST0008"},
    {"3.0",
     "<xsl:variable name=\"a\" select=\"let $b := 2, $c := $b return function($d) { $c + $d + $e }(1)\"/>"
     "<xsl:variable name=\"e\" select=\"if (some $s in (1, 2) satisfies $s = 2) then 1 else 0\"/>",
     "<o><xsl:value-of select=\"$a\"/></o>", "ok: <o>4</o>"},
    {"3.0", "<xsl:variable name=\"a\" select=\"for $a in (1, 2) return $a\"/>", "<o><xsl:value-of select=\"$a\"/></o>",
     "ok: <o>1 2</o>"},
};

TEST(UnknownNames, FailTheRunBeforeItStarts) {
  for (const Case &c : kCases)
    EXPECT_EQ(outcome(c.version, c.declarations, c.body), c.expected) << c.declarations << c.body;
}

TEST(UnknownNames, SuiteCases) {
  const struct {
    const char *name;
    const char *code;
  } cases[] = {
      {"match-040", "XPST0017"},      // an unknown function in a pattern's predicate
      {"variable-0118", "XPST0008"},  // a global read inside its own inline function
  };
  const std::string folder = std::string(QUORVEL_TEST_DATA_DIR) + "/xslt/suite_cases/";
  for (const auto &c : cases) {
    xslttest::XsltPtr xslt(quorvel_xslt_parse_file((folder + c.name + ".xsl").c_str()));
    ASSERT_NE(xslt, nullptr) << c.name << ": " << quorvel_last_error();
    xslttest::DocumentPtr doc(quorvel_parse_file((folder + c.name + ".xml").c_str(), nullptr));
    char *text = quorvel_xslt_apply_string(xslt.get(), doc.get());
    EXPECT_EQ(text, nullptr) << c.name;
    quorvel_free_string(text);
    std::string message = quorvel_last_error() ? quorvel_last_error() : "";
    EXPECT_EQ(message.rfind(std::string(c.code) + ": ", 0), 0u) << c.name << ": " << message;
  }
}

}  // namespace
