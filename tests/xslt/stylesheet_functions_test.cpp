// xsl:function: names in a namespace, typed parameters and results under
// the function conversion rules, overloading by arity, import precedence,
// recursion, function items (named references, function-lookup, partial
// application, higher-order functions) and calls from patterns, keys and
// sort keys. Also xsl:context-item, xsl:global-context-item and xsl:assert.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "stylesheet_outcome.h"
#include "suite_case_check.h"
#include "xsltproc_oracle.h"
#include "xslt_fixture.h"
#include "xslt/model/xslt_model.h"

namespace {

// Assertions are a setting of the compiled stylesheet, off after compiling.
void enable_assertions(QuorvelXslt *xslt, bool on) { quorvel_xslt_enable_assertions(xslt, on ? 1 : 0); }

constexpr const char *kSource = "<doc><n>3</n><n>1</n><n>2</n><item ref='b'/><item ref='a'/></doc>";

// A 3.0 stylesheet binding f, xs and map, with the declarations, whose
// rule for "/" writes <out>body</out>.
std::string stylesheet(const std::string &declarations, const std::string &body) {
  return xslttest::stylesheet(declarations + "<xsl:template match='/'><out>" + body + "</out></xsl:template>", "3.0",
                              "xmlns:f='urn:f' xmlns:g='urn:f' xmlns:xs='http://www.w3.org/2001/XMLSchema' "
                              "exclude-result-prefixes='f g xs'");
}

// <out>...</out> of the result, or "error CODE" / "run error CODE".
std::string outcome(const std::string &text, const std::string &source = kSource) {
  std::string out = xslttest::stylesheet_outcome(text, source, "error ", "run error ");
  if (out.rfind("error ", 0) == 0 || out.rfind("run error ", 0) == 0) return out;
  size_t start = out.find("<out");
  return start == std::string::npos ? out : out.substr(start);
}

struct Case {
  const char *declarations;
  const char *body;
  const char *expected;  // <out> content, or "error CODE" / "run error CODE"
};

void run(const Case *cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const Case &c = cases[i];
    std::string expected = std::string(c.expected);
    if (expected.rfind("error ", 0) != 0 && expected.rfind("run error ", 0) != 0)
      expected = expected.empty() ? "<out/>" : "<out>" + expected + "</out>";
    EXPECT_EQ(outcome(stylesheet(c.declarations, c.body)), expected) << c.declarations << "\n" << c.body;
  }
}

constexpr const char *kSquare =
    "<xsl:function name='f:sq' as='xs:integer'><xsl:param name='x' as='xs:integer'/>"
    "<xsl:sequence select='$x * $x'/></xsl:function>";

TEST(StylesheetFunctions, NamesAndCalls) {
  const Case cases[] = {
      {kSquare, "<xsl:value-of select='f:sq(7)'/>", "49"},
      // Any prefix bound to the namespace reaches it, and so does an EQName.
      {kSquare, "<xsl:value-of select='g:sq(3), Q{urn:f}sq(4)'/>", "9 16"},
      // A function may be declared after its use, and construct nodes.
      {"<xsl:function name='f:wrap'><xsl:param name='s'/><b><xsl:value-of select='$s'/></b></xsl:function>",
       "<xsl:copy-of select='f:wrap(\"x\")'/><xsl:value-of select='count(f:wrap(1)/self::b)'/>", "<b>x</b>1"},
      // A function with no parameters; one returning the empty sequence.
      {"<xsl:function name='f:zero'><xsl:sequence select='()'/></xsl:function>",
       "<xsl:value-of select='count(f:zero())'/>", "0"},
      // The parameters are the only local variables it sees; globals too.
      {"<xsl:variable name='g' select='10'/><xsl:function name='f:add'><xsl:param name='a'/>"
       "<xsl:sequence select='$a + $g'/></xsl:function>",
       "<xsl:variable name='a' select='100'/><xsl:value-of select='f:add(1)'/>", "11"},
      // Without a prefix, or in no namespace, or in a reserved one.
      {"<xsl:function name='sq'><xsl:sequence select='1'/></xsl:function>", "", "error XTSE0740"},
      {"<xsl:function name='Q{}sq'><xsl:sequence select='1'/></xsl:function>", "", "error XTSE0740"},
      {"<xsl:function name='xs:sq'><xsl:sequence select='1'/></xsl:function>", "", "error XTSE0080"},
      {"<xsl:function name='u:sq'><xsl:sequence select='1'/></xsl:function>", "", "error XTSE0280"},
      // An unknown name or arity is an error before the run.
      {kSquare, "<xsl:value-of select='f:sq(1, 2)'/>", "run error XPST0017"},
      {kSquare, "<xsl:value-of select='f:cube(1)'/>", "run error XPST0017"},
      {kSquare, "<xsl:value-of select='f:cube#1(1)'/>", "run error XPST0017"},
      // Parameters take no default and no tunnel; names are unique.
      {"<xsl:function name='f:d'><xsl:param name='a' select='1'/><xsl:sequence select='$a'/></xsl:function>", "",
       "error XTSE0760"},
      {"<xsl:function name='f:d'><xsl:param name='a'/><xsl:param name='a'/><xsl:sequence select='$a'/>"
       "</xsl:function>",
       "", "error XTSE0580"},
      // The attributes of 3.0 are accepted with their values only.
      {"<xsl:function name='f:v' visibility='public' override-extension-function='no' new-each-time='maybe' "
       "cache='yes'><xsl:sequence select='5'/></xsl:function>",
       "<xsl:value-of select='f:v()'/>", "5"},
      {"<xsl:function name='f:v' cache='often'><xsl:sequence select='5'/></xsl:function>", "", "error XTSE0020"},
      {"<xsl:function name='f:v' override-extension-function='1' override='no'><xsl:sequence select='5'/>"
       "</xsl:function>",
       "", "error XTSE0020"},
      // Two of one name and arity in one module.
      {"<xsl:function name='f:t'><xsl:sequence select='1'/></xsl:function>"
       "<xsl:function name='g:t'><xsl:sequence select='2'/></xsl:function>",
       "", "error XTSE0770"},
      // No focus inside the body.
      {"<xsl:function name='f:dot'><xsl:sequence select='name(.)'/></xsl:function>",
       "<xsl:value-of select='f:dot()'/>", "run error XPDY0002"},
  };
  run(cases, std::size(cases));
}

TEST(StylesheetFunctions, ConversionRules) {
  const Case cases[] = {
      // Arguments are atomized, untyped values cast, integers promoted.
      {kSquare, "<xsl:value-of select='f:sq(/doc/n[1])'/>", "9"},
      {"<xsl:function name='f:half' as='xs:double'><xsl:param name='x' as='xs:double'/>"
       "<xsl:sequence select='$x div 2'/></xsl:function>",
       "<xsl:value-of select='f:half(3) instance of xs:double, f:half(3)'/>", "true 1.5"},
      {"<xsl:function name='f:s' as='xs:string'><xsl:param name='x' as='xs:string'/>"
       "<xsl:sequence select='upper-case($x)'/></xsl:function>",
       "<xsl:value-of select='f:s(/doc/item[1]/@ref)'/>", "B"},
      // A value that does not fit a parameter: XTTE0790.
      {kSquare, "<xsl:value-of select='f:sq(\"x\")'/>", "run error XTTE0790"},
      {kSquare, "<xsl:value-of select='f:sq((1, 2))'/>", "run error XTTE0790"},
      {kSquare, "<xsl:value-of select='f:sq(())'/>", "run error XTTE0790"},
      // A result that does not fit: XTTE0780; content built in the body is
      // atomized when the type is atomic.
      {"<xsl:function name='f:r' as='xs:integer'><xsl:sequence select='\"a\"'/></xsl:function>",
       "<xsl:value-of select='f:r()'/>", "run error XTTE0780"},
      {"<xsl:function name='f:r' as='xs:string'><xsl:sequence select='(\"a\", \"b\")'/></xsl:function>",
       "<xsl:value-of select='f:r()'/>", "run error XTTE0780"},
      {"<xsl:function name='f:r' as='element()'><xsl:sequence select='1'/></xsl:function>",
       "<xsl:value-of select='f:r()'/>", "run error XTTE0780"},
      {"<xsl:function name='f:r' as='xs:string'><xsl:value-of select='1 + 1'/></xsl:function>",
       "<xsl:value-of select='f:r() instance of xs:string, f:r()'/>", "true 2"},
      // Two text nodes are two strings.
      {"<xsl:function name='f:r' as='xs:string'>a<xsl:value-of select='1'/></xsl:function>",
       "<xsl:value-of select='f:r()'/>", "run error XTTE0780"},
      {"<xsl:function name='f:r' as='xs:integer?'><xsl:param name='n' as='node()*'/>"
       "<xsl:sequence select='count($n)[. gt 0]'/></xsl:function>",
       "<xsl:value-of select='f:r(//n), count(f:r(()))'/>", "3 0"},
  };
  run(cases, std::size(cases));
}

TEST(StylesheetFunctions, OverloadingAndPrecedence) {
  const Case cases[] = {
      {"<xsl:function name='f:o'><xsl:sequence select='0'/></xsl:function>"
       "<xsl:function name='f:o'><xsl:param name='a'/><xsl:sequence select='$a'/></xsl:function>"
       "<xsl:function name='f:o'><xsl:param name='a'/><xsl:param name='b'/><xsl:param name='c'/>"
       "<xsl:sequence select='$a + $b + $c'/></xsl:function>",
       "<xsl:value-of select='f:o(), f:o(5), f:o(1, 2, 3), function-arity(f:o#3)'/>", "0 5 6 3"},
      // An arity between the declared ones is unknown.
      {"<xsl:function name='f:o'><xsl:sequence select='0'/></xsl:function>"
       "<xsl:function name='f:o'><xsl:param name='a'/><xsl:param name='b'/><xsl:sequence select='1'/>"
       "</xsl:function>",
       "<xsl:value-of select='f:o(1)'/>", "run error XPST0017"},
  };
  run(cases, std::size(cases));
}

TEST(StylesheetFunctions, Recursion) {
  const Case cases[] = {
      {"<xsl:function name='f:fact' as='xs:integer'><xsl:param name='n' as='xs:integer'/>"
       "<xsl:sequence select='if ($n le 1) then 1 else $n * f:fact($n - 1)'/></xsl:function>",
       "<xsl:value-of select='f:fact(10)'/>", "3628800"},
      // Mutual recursion through instructions.
      {"<xsl:function name='f:even' as='xs:boolean'><xsl:param name='n'/><xsl:choose>"
       "<xsl:when test='$n = 0'><xsl:sequence select='true()'/></xsl:when>"
       "<xsl:otherwise><xsl:sequence select='f:odd($n - 1)'/></xsl:otherwise></xsl:choose></xsl:function>"
       "<xsl:function name='f:odd' as='xs:boolean'><xsl:param name='n'/>"
       "<xsl:sequence select='if ($n = 0) then false() else f:even($n - 1)'/></xsl:function>",
       "<xsl:value-of select='f:even(100), f:odd(7)'/>", "true true"},
      // Deep recursion within the limits: a few hundred levels.
      {"<xsl:function name='f:count' as='xs:integer'><xsl:param name='n' as='xs:integer'/>"
       "<xsl:sequence select='if ($n = 0) then 0 else 1 + f:count($n - 1)'/></xsl:function>",
       "<xsl:value-of select='f:count(300)'/>", "300"},
  };
  run(cases, std::size(cases));
  // Runaway recursion ends with a message, not a crash. (A call made last
  // runs in its caller's place and so never runs out of stack: this one
  // does something with the value it gets back.)
  std::string runaway = outcome(stylesheet(
      "<xsl:function name='f:loop'><xsl:param name='n'/><xsl:sequence select='1 + f:loop($n + 1)'/></xsl:function>",
      "<xsl:value-of select='f:loop(1)'/>"));
  EXPECT_EQ(runaway.rfind("run error", 0), 0u) << runaway;
}

TEST(StylesheetFunctions, FunctionItems) {
  const Case cases[] = {
      {kSquare, "<xsl:value-of select='for-each((1, 2, 3), f:sq#1)'/>", "1 4 9"},
      {kSquare, "<xsl:value-of select='let $s := f:sq#1 return $s(5)'/>", "25"},
      {kSquare, "<xsl:value-of select='function-lookup(xs:QName(\"f:sq\"), 1)(6)'/>", "36"},
      {kSquare, "<xsl:value-of select='empty(function-lookup(xs:QName(\"f:sq\"), 2))'/>", "true"},
      {"<xsl:function name='f:plus'><xsl:param name='a'/><xsl:param name='b'/>"
       "<xsl:sequence select='$a + $b'/></xsl:function>",
       "<xsl:value-of select='fold-left((1, 2, 3, 4), 0, f:plus#2), f:plus(10, ?)(5)'/>", "10 15"},
      {"<xsl:function name='f:key' as='xs:integer'><xsl:param name='n'/><xsl:sequence select='- xs:integer($n)'/>"
       "</xsl:function>",
       "<xsl:value-of select='sort(//n, (), f:key#1)'/>", "3 2 1"},
      {kSquare, "<xsl:value-of select='filter((1, 2, 3), function($x) { f:sq($x) gt 3 })'/>", "2 3"},
      // Passed on through a variable to another template.
      {kSquare,
       "<xsl:call-template name='use'><xsl:with-param name='fn' select='f:sq#1'/></xsl:call-template>",
       "16"},
  };
  // The template used by the last case.
  Case with_template[std::size(cases)];
  for (size_t i = 0; i < std::size(cases); ++i) with_template[i] = cases[i];
  static const std::string declarations =
      std::string(kSquare) + "<xsl:template name='use'><xsl:param name='fn'/><xsl:value-of select='$fn(4)'/>"
                             "</xsl:template>";
  with_template[std::size(cases) - 1].declarations = declarations.c_str();
  run(with_template, std::size(with_template));
}

TEST(StylesheetFunctions, CallsFromPatternsKeysAndSorts) {
  const Case cases[] = {
      {"<xsl:function name='f:big' as='xs:boolean'><xsl:param name='n'/><xsl:sequence select='$n &gt; 1'/>"
       "</xsl:function><xsl:template match='n[f:big(.)]'>[<xsl:value-of select='.'/>]</xsl:template>"
       "<xsl:template match='n'/>",
       "<xsl:apply-templates select='//n'/>", "[3][2]"},
      {"<xsl:function name='f:norm'><xsl:param name='s'/><xsl:sequence select='upper-case($s)'/></xsl:function>"
       "<xsl:key name='k' match='item' use='f:norm(@ref)'/>",
       "<xsl:value-of select='count(key(\"k\", \"A\"))'/>", "1"},
      {"<xsl:function name='f:neg'><xsl:param name='n'/><xsl:sequence select='- number($n)'/></xsl:function>",
       "<xsl:for-each select='//n'><xsl:sort select='f:neg(.)' data-type='number'/>"
       "<xsl:value-of select='.'/></xsl:for-each>",
       "321"},
      // use-when sees only the standard functions.
      {"<xsl:function name='f:yes'><xsl:sequence select='true()'/></xsl:function>",
       "<x xsl:use-when='f:yes()'/>", "error XPST0017"},
  };
  run(cases, std::size(cases));
}

TEST(StylesheetFunctions, ImportPrecedence) {
  xslttest::ScratchFolder folder;
  folder.write("low.xsl", xslttest::stylesheet("<xsl:function name='f:which'><xsl:sequence select='\"imported\"'/>"
                                               "</xsl:function><xsl:function name='f:only'>"
                                               "<xsl:sequence select='\"only\"'/></xsl:function>",
                                               "3.0", "xmlns:f='urn:f'"));
  std::string main = folder.write(
      "main.xsl", stylesheet("<xsl:import href='low.xsl'/><xsl:function name='f:which'>"
                             "<xsl:sequence select='\"main\"'/></xsl:function>",
                             "<xsl:value-of select='f:which(), f:only()'/>"));
  QuorvelXslt *xslt = quorvel_xslt_parse_file(main.c_str());
  ASSERT_NE(xslt, nullptr) << quorvel_last_error();
  QuorvelDocument *doc = quorvel_parse_string(kSource, std::strlen(kSource), nullptr);
  char *text = quorvel_xslt_apply_string(xslt, doc);
  ASSERT_NE(text, nullptr) << quorvel_last_error();
  EXPECT_NE(std::string(text).find("<out>main only</out>"), std::string::npos) << text;
  quorvel_free_string(text);
  quorvel_document_free(doc);
  quorvel_xslt_free(xslt);
}

// Copied cases of the W3C XSLT suite (tests/data/xslt/suite_cases): a
// function in a namespace that looks reserved, and typed arguments.
TEST(StylesheetFunctions, SuiteCases) {
  for (const char *name : {"function-0102", "function-1012"})
    EXPECT_EQ(xslttest::suite_case_differences(name), "");
}

TEST(ContextItems, TemplateContextItem) {
  const Case cases[] = {
      // A template with xsl:context-item keeps its parameters.
      {"<xsl:template name='t'><xsl:context-item as='document-node()' use='required'/><xsl:param name='p'/>"
       "<xsl:value-of select='$p, count(//n)'/></xsl:template>",
       "<xsl:call-template name='t'><xsl:with-param name='p' select='\"p\"'/></xsl:call-template>", "p 3"},
      {"<xsl:template name='t'><xsl:context-item as='element()'/><xsl:value-of select='name()'/></xsl:template>",
       "<xsl:call-template name='t'/>", "run error XTTE0590"},
      {"<xsl:template name='t'><xsl:context-item as='element()'/><xsl:value-of select='name()'/></xsl:template>",
       "<xsl:for-each select='//n[1]'><xsl:call-template name='t'/></xsl:for-each>", "n"},
      {"<xsl:template match='n'><xsl:context-item use='absent'/><xsl:param name='p' select='1'/>"
       "<xsl:value-of select='$p'/></xsl:template>",
       "<xsl:apply-templates select='//n[1]'/>", "1"},
      {"<xsl:template match='n'><xsl:context-item use='absent'/><xsl:value-of select='name()'/></xsl:template>",
       "<xsl:apply-templates select='//n[1]'/>", "run error XPDY0002"},
      // The context item is not atomized to meet an atomic type.
      {"<xsl:template name='t'><xsl:context-item as='xs:string'/><xsl:sequence select='.'/></xsl:template>",
       "<xsl:for-each select='//n[1]'><xsl:call-template name='t'/></xsl:for-each>", "run error XTTE0590"},
      {"<xsl:template name='t'><xsl:context-item use='absent' as='node()'/></xsl:template>", "", "error XTSE3089"},
      {"<xsl:template name='t'><xsl:context-item use='sometimes'/></xsl:template>", "", "error XTSE0020"},
      // The global context item.
      {"<xsl:global-context-item as='document-node()' use='required'/>", "<xsl:value-of select='count(//n)'/>",
       "3"},
      {"<xsl:global-context-item as='element()'/>", "<xsl:value-of select='1'/>", "run error XTTE0590"},
  };
  run(cases, std::size(cases));
}

TEST(ContextItems, AssertionsAreOffUnlessEnabled) {
  const std::string text = stylesheet("", "<xsl:assert test='count(//n) = 3'/>a<xsl:assert test='false()' "
                                          "select='\"broken\"'/>b");
  QuorvelXslt *xslt = quorvel_xslt_parse(text.data(), text.size());
  ASSERT_NE(xslt, nullptr) << quorvel_last_error();
  QuorvelDocument *doc = quorvel_parse_string(kSource, std::strlen(kSource), nullptr);
  char *off = quorvel_xslt_apply_string(xslt, doc);
  ASSERT_NE(off, nullptr) << quorvel_last_error();
  EXPECT_NE(std::string(off).find("<out>ab</out>"), std::string::npos) << off;
  quorvel_free_string(off);
  enable_assertions(xslt, true);
  EXPECT_EQ(quorvel_xslt_apply_string(xslt, doc), nullptr);
  EXPECT_EQ(std::string(quorvel_last_error()).rfind("XTMM9001: broken", 0), 0u) << quorvel_last_error();
  enable_assertions(xslt, false);
  char *again = quorvel_xslt_apply_string(xslt, doc);
  EXPECT_NE(again, nullptr);
  quorvel_free_string(again);
  quorvel_document_free(doc);
  quorvel_xslt_free(xslt);
  // error-code gives the code; xsl:try catches the failure with its message.
  const std::string coded = stylesheet(
      "", "<xsl:try xmlns:err='http://www.w3.org/2005/xqt-errors'><xsl:assert test='1 = 2' error-code='f:E1'>"
          "no</xsl:assert><xsl:catch><xsl:value-of select=\"$err:description\"/>"
          "</xsl:catch></xsl:try>");
  xslt = quorvel_xslt_parse(coded.data(), coded.size());
  ASSERT_NE(xslt, nullptr) << quorvel_last_error();
  enable_assertions(xslt, true);
  doc = quorvel_parse_string(kSource, std::strlen(kSource), nullptr);
  char *caught = quorvel_xslt_apply_string(xslt, doc);
  ASSERT_NE(caught, nullptr) << quorvel_last_error();
  EXPECT_NE(std::string(caught).find("<out>Q{urn:f}E1: no</out>"), std::string::npos) << caught;
  quorvel_free_string(caught);
  quorvel_document_free(doc);
  quorvel_xslt_free(xslt);
}

}  // namespace
