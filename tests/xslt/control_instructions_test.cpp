// Control instructions and func:function calls through the public transform
// interface: xsl:try, xsl:iterate, xsl:message, xsl:evaluate, xsl:fork,
// func:result, and what the source document looks like afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "xslt_fixture.h"

namespace {

using xslttest::DocumentPtr;
using xslttest::XsltPtr;

// Runs whole stylesheets through the public apply functions and compares the serialized result,
// the text on stderr and the stored error message. Most tests go through run(), which wraps a body
// in an out element, compiles it with these namespaces, applies it to a small source and hands the
// string to text_of(). Two marker strings keep failures apart: one for a stylesheet that does not
// compile, one for a run that gives no result. Tests that need the stylesheet or document itself,
// to set an option, apply it in several ways or query it afterwards, compile their own.
constexpr const char *kNamespaces =
    "xmlns:err='http://www.w3.org/2005/xqt-errors' xmlns:func='http://exslt.org/functions' "
    "xmlns:f='urn:f' xmlns:regexp='http://exslt.org/regular-expressions' extension-element-prefixes='func' "
    "exclude-result-prefixes='err f regexp'";

// The serialized result without an XML declaration, or "<null>".
std::string text_of(char *text) {
  // A failed run becomes a visible string, so a test can expect failure with the same comparison
  // it uses for output. It also keeps a null pointer out of the std::string assignment below.
  if (text == nullptr) return "<null>";
  std::string out = text;
  // The caller of the apply function owns the returned text, so it is released here, after the
  // copy has been made. Callers must not use their pointer again.
  quorvel_free_string(text);
  // Only a declaration at the very start is cut, up to and including its closing two characters.
  // The newlines are trimmed afterwards, since one may follow the declaration.
  if (out.rfind("<?xml", 0) == 0) out.erase(0, out.find("?>") + 2);
  while (!out.empty() && (out.front() == '\n')) out.erase(0, 1);
  while (!out.empty() && (out.back() == '\n')) out.pop_back();
  return out;
}

XsltPtr sheet(const std::string &declarations) {
  return xslttest::compile(declarations, "3.0", kNamespaces);
}

// The output of a stylesheet whose template for "/" writes <out>body</out>.
std::string run(const std::string &body, const std::string &source = "<r/>", const std::string &more = "") {
  // The declarations in more are placed after the template, at the top level of the stylesheet,
  // which is where function definitions have to stand.
  XsltPtr xslt = sheet("<xsl:template match='/'><out>" + body + "</out></xsl:template>" + more);
  // Kept apart from the marker for a failed run, so that a row expecting a static error cannot
  // pass because of an error at run time, nor the reverse.
  if (!xslt) return "<no stylesheet>";
  DocumentPtr doc = xslttest::parse_document(source);
  return text_of(quorvel_xslt_apply_string(xslt.get(), doc.get()));
}

TEST(XsltTry, CatchSeesTheMessageAndTheRunSucceeds) {
  // The description joins the local part of the error code with the message: the code t:E and the
  // text x read E: x. The a and b around the instruction show that output before it is kept and
  // that the run goes on after it.
  EXPECT_EQ(run("a<xsl:try><xsl:value-of select=\"error(QName('urn:t', 't:E'), 'x')\"/><xsl:catch>[<xsl:value-of "
                "select='$err:description'/>]</xsl:catch></xsl:try>b"),
            "<out>a[E: x]b</out>");
  EXPECT_EQ(run("<xsl:try>ok<xsl:catch>caught</xsl:catch></xsl:try><xsl:value-of select='1+1'/>"),
            "<out>ok2</out>")
      << "a body that succeeds leaves the run as it was";
  EXPECT_EQ(run("<xsl:try>kept<xsl:value-of select=\"error(QName('urn:t', 't:E'), 'y')\"/>lost<xsl:catch>!</xsl:catch></xsl:try>"),
            "<out>kept!</out>")
      << "output before the error stays";
}

// The first clause whose errors attribute matches the code catches the
// error, and sees it as $err:code (as Saxon-HE gives these).
TEST(XsltTry, ClausesMatchTheCodeAndSeeIt) {
  // Clauses are tried in order and the rows vary how a name is matched: by prefix, by either
  // wildcard form, by a full namespace name, or by one entry of a list. For 1 div 0 the first
  // clause names another code, the second lists err:FOAR0001 and writes b, and the clause without
  // errors is not reached. The f:FOER0000 row shows that the local name alone is not enough: the
  // namespace has to match too.
  struct Row {
    const char *body;
    const char *expected;
  } rows[] = {
      {"<xsl:try select='error()'><xsl:catch><xsl:value-of select='$err:code'/></xsl:catch></xsl:try>",
       "err:FOER0000"},
      {"<xsl:try select='error()'><xsl:catch errors='*'><xsl:value-of select='$err:code instance of xs:QName, "
       "namespace-uri-from-QName($err:code), count(($err:value, $err:line-number))'/></xsl:catch></xsl:try>",
       "true http://www.w3.org/2005/xqt-errors 0"},
      {"<xsl:try select='1 div 0'><xsl:catch errors='err:FOER0000'>a</xsl:catch>"
       "<xsl:catch errors='err:XPTY0004 err:FOAR0001'>b</xsl:catch><xsl:catch>c</xsl:catch></xsl:try>",
       "b"},
      {"<xsl:try select='error()'><xsl:catch errors='*:FOER0000'>a</xsl:catch></xsl:try>", "a"},
      {"<xsl:try select='error()'><xsl:catch errors='err:*'>a</xsl:catch></xsl:try>", "a"},
      {"<xsl:try select='error()'><xsl:catch errors='Q{http://www.w3.org/2005/xqt-errors}FOER0000'>a</xsl:catch>"
       "</xsl:try>",
       "a"},
      {"<xsl:try select='error()'><xsl:catch errors='f:FOER0000'>a</xsl:catch><xsl:catch>b</xsl:catch></xsl:try>",
       "b"},
      // A clause of its own namespace for a code that names one.
      {"<xsl:try><xsl:assert test='false()' error-code='f:E1'/><xsl:catch errors='f:E1'>"
       "<xsl:value-of select='namespace-uri-from-QName($err:code), local-name-from-QName($err:code)'/>"
       "</xsl:catch></xsl:try>",
       "urn:f E1"},
  };
  for (const Row &row : rows) {
    // Compiled here and not through run(), because the rows also need the xs prefix and the
    // assertion switch has to be set between compiling and applying.
    XsltPtr xslt = xslttest::compile("<xsl:template match='/'><out>" + std::string(row.body) + "</out></xsl:template>",
                                     "3.0",
                                     "xmlns:err='http://www.w3.org/2005/xqt-errors' xmlns:f='urn:f' "
                                     "xmlns:xs='http://www.w3.org/2001/XMLSchema' exclude-result-prefixes='#all'");
    ASSERT_TRUE(xslt) << row.body;
    // The last row gets its error from a failing xsl:assert, so assertions are turned on for the
    // stylesheet before it is applied.
    quorvel_xslt_enable_assertions(xslt.get(), 1);
    DocumentPtr doc = xslttest::parse_document("<r/>");
    EXPECT_EQ(text_of(quorvel_xslt_apply_string(xslt.get(), doc.get())), std::string("<out>") + row.expected + "</out>")
        << row.body;
  }
  // No clause matches: the error stands.
  EXPECT_EQ(run("<xsl:try select='error()'><xsl:catch errors='err:XPTY0004'>a</xsl:catch></xsl:try>"), "<null>");
}

TEST(XsltTry, WithoutCatchEveryApplyFunctionFails) {
  // The error is raised inside an xsl:try that has no xsl:catch, so nothing handles it and no
  // apply function may return a partial result.
  XsltPtr xslt = sheet("<xsl:template match='/'><out><xsl:try><xsl:value-of select=\"error(QName('urn:t', 't:E'), 'x')\"/>"
                       "</xsl:try></out></xsl:template>");
  ASSERT_TRUE(xslt);
  DocumentPtr doc = xslttest::parse_document("<r/>");
  // A name followed by its value. The count passed below is 1, so it counts pairs and not strings.
  const char *params[] = {"p", "1"};
  EXPECT_EQ(quorvel_xslt_apply(xslt.get(), doc.get()), nullptr);
  EXPECT_EQ(quorvel_xslt_apply_params(xslt.get(), doc.get(), params, 1), nullptr);
  EXPECT_EQ(quorvel_xslt_apply_string(xslt.get(), doc.get()), nullptr);
  EXPECT_EQ(quorvel_xslt_apply_string_params(xslt.get(), doc.get(), params, 1), nullptr);
}

TEST(XsltTry, TerminatePassesThrough) {
  testing::internal::CaptureStderr();
  std::string out = run("a<xsl:try><xsl:message terminate='yes'>stop</xsl:message>b<xsl:catch>caught"
                        "</xsl:catch></xsl:try>c");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "<out>a</out>");
  EXPECT_EQ(err, "xslt:message: stop\n");
}

TEST(XsltTry, RecursiveReentryFindsItsCatch) {
  // The same xsl:try is entered again while its first entry is still open. The outer n applies
  // templates to the inner one, which has no n child and raises the error. The inner entry catches
  // it and writes [E: leaf], skipping its own text. The outer n has a child, so it raises nothing
  // and writes after. An error handed to the wrong entry would lose that last word.
  XsltPtr xslt = sheet(
      "<xsl:template match='/'><out><xsl:apply-templates select='n'/></out></xsl:template>"
      "<xsl:template match='n'><xsl:try><xsl:apply-templates select='n'/>"
      "<xsl:if test='not(n)'><xsl:value-of select=\"error(QName('urn:t', 't:E'), 'leaf')\"/></xsl:if><xsl:text>after</xsl:text>"
      "<xsl:catch>[<xsl:value-of select='$err:description'/>]</xsl:catch></xsl:try></xsl:template>");
  ASSERT_TRUE(xslt);
  DocumentPtr doc = xslttest::parse_document("<n><n/></n>");
  EXPECT_EQ(text_of(quorvel_xslt_apply_string(xslt.get(), doc.get())), "<out>[E: leaf]after</out>");
}

TEST(XsltIterate, ParametersCompletionAndBreak) {
  const std::string five = "<r><i v='a'>1</i><i v='b'>2</i><i>3</i><i>4</i><i>5</i></r>";
  // In the first row acc starts at 0 and is written before the item is added, so items 1 to 5 give
  // 0,1,3,6,10, and the completion sees 10 + 5 = 15. In the row with attribute nodes, $p holds the
  // two v attributes in each of five iterations, which gives 22222, and the completion still reads
  // b from the second one. That fails if a value passed on is released with the iteration that
  // made it.
  struct Case {
    const char *why;
    std::string body;
    const char *expected;
  } cases[] = {
      {"each iteration sees the value passed by the one before, completion the last",
       "<xsl:iterate select='/r/i'><xsl:param name='acc' select='0'/><xsl:value-of select='$acc'/>,"
       "<xsl:next-iteration><xsl:with-param name='acc' select='$acc + .'/></xsl:next-iteration>"
       "<xsl:on-completion>end=<xsl:value-of select='$acc'/></xsl:on-completion></xsl:iterate>",
       "<out>0,1,3,6,10,end=15</out>"},
      {"break in the second iteration stops there and skips completion",
       "<xsl:iterate select='/r/i'><xsl:on-completion>done</xsl:on-completion><xsl:value-of select='.'/>;"
       "<xsl:if test='. = 2'><xsl:break/></xsl:if></xsl:iterate>",
       "<out>1;2;</out>"},
      {"an empty input runs no body but the completion, with the initial parameter values (XSLT 3.0 8.4)",
       "<xsl:iterate select='/r/none'><xsl:param name='p' select='7'/><xsl:on-completion>done<xsl:value-of "
       "select='$p'/></xsl:on-completion>body</xsl:iterate>",
       "<out>done7</out>"},
      {"position and last inside, restored outside",
       "<xsl:iterate select='/r/i'><xsl:value-of select='position()'/>/<xsl:value-of select='last()'/>;"
       "</xsl:iterate><xsl:value-of select='position()'/>",
       "<out>1/5;2/5;3/5;4/5;5/5;1</out>"},
      {"a parameter holding attribute nodes is copied for every iteration",
       "<xsl:iterate select='/r/i'><xsl:param name='p' select='/r/i/@v'/><xsl:value-of select='count($p)'/>"
       "<xsl:next-iteration><xsl:with-param name='p' select='$p'/></xsl:next-iteration>"
       "<xsl:on-completion><xsl:value-of select='$p[2]'/></xsl:on-completion></xsl:iterate>",
       "<out>22222b</out>"},
      {"next-iteration and break outside an iterate are static errors (XTSE0010)",
       "<xsl:next-iteration/><xsl:break/>x", "<no stylesheet>"},
  };
  for (const Case &c : cases) EXPECT_EQ(run(c.body, five), c.expected) << c.why;
}

// The whole content of a message is evaluated (it once printed only its
// literal text); terminate="yes" fails the transform with the text (it once
// returned the output made so far).
TEST(XsltMessage, ContentIsEvaluatedAndTerminateFails) {
  // Only one stderr capture can be open at a time in gtest, so each one is closed by reading it
  // before the next begins. The capture starts just before the run so that its text holds this
  // run's messages alone.
  testing::internal::CaptureStderr();
  std::string out = run("a<xsl:message>T<xsl:value-of select='1+1'/></xsl:message>b");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "<out>ab</out>");
  EXPECT_EQ(err, "xslt:message: T2\n");
  testing::internal::CaptureStderr();
  out = run("a<xsl:message terminate='yes'>end</xsl:message>b");
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "<null>");
  // The message text is also kept as the last error, behind the code XTMM9000, so a caller that
  // gets no result can still learn why. It is read before another run can replace it.
  EXPECT_STREQ(quorvel_last_error(), "XTMM9000: end");
  EXPECT_EQ(err, "xslt:message: end\n");
}

TEST(XsltMessage, DirectRunsPrintEachMessageOnce) {
  struct Case {
    const char *why;
    const char *body;
    const char *output;
  } cases[] = {
      {"a direct run that finishes", "<x><xsl:message>m</xsl:message>1</x>", "<x>1</x>"},
      {"a direct run that falls back to tree mode", "<x><xsl:message>m</xsl:message><HtMl>1</HtMl></x>",
       "<x><HtMl>1</HtMl></x>"},
  };
  for (const Case &c : cases) {
    XsltPtr xslt = xslttest::compile("<xsl:template match='/'>" + std::string(c.body) + "</xsl:template>");
    ASSERT_TRUE(xslt);
    // Makes sure the case really starts in direct output. Without this check a stylesheet handled
    // in tree mode from the start would pass and prove nothing about the fallback.
    ASSERT_TRUE(xslt->stylesheet->direct_output_ok) << c.why;
    DocumentPtr doc = xslttest::parse_document("<r/>");
    testing::internal::CaptureStderr();
    std::string out = text_of(quorvel_xslt_apply_string(xslt.get(), doc.get()));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, c.output) << c.why;
    // In the second case the message comes before the element that ends the direct run. If the
    // template is run again in tree mode, its message must not be printed a second time.
    EXPECT_EQ(err, "xslt:message: m\n") << c.why;
  }
}

TEST(XsltEvaluate, WritesTheValueAsTextAndFailsOnBadText) {
  // The xpath attribute is itself an expression that yields the text to evaluate: concat('1','+1')
  // gives the string 1+1, and evaluating that string gives 2. This is why the literal texts in the
  // other cases carry a second pair of quotes.
  EXPECT_EQ(run("<xsl:evaluate xpath=\"concat('1','+1')\"/>"), "<out>2</out>");
  // A text that is no XPath expression fails the run (XSLT 3.0 §10.4, XTDE3160).
  EXPECT_EQ(run("a<xsl:evaluate xpath=\"'1+('\"/>b"), "<null>");
  EXPECT_EQ(run("<xsl:evaluate xpath=\"'$x * 2'\"><xsl:with-param name='x' select='21'/></xsl:evaluate>"),
            "<out>42</out>");
  // Without context-item the focus of the expression is absent (XSLT 3.0
  // §10.4.2): a path there fails the run; context-item gives the focus.
  EXPECT_EQ(run("<xsl:evaluate xpath=\"'name(*)'\"/>", "<top/>"), "<null>") << "the focus is absent";
  EXPECT_EQ(run("<xsl:evaluate xpath=\"'name(*)'\" context-item='.'/>", "<top/>"), "<out>top</out>")
      << "context-item gives the source's document node as the context";
  EXPECT_EQ(run("<xsl:fork><xsl:sequence select=\"'f'\"/></xsl:fork>"), "<out>f</out>");
}

// The functions cover the ways a result can arise: a computed value, text content, an element, a
// node set from an extension function, and no func:result at all. A function of the last kind
// gives an empty value, and the text it writes does not reach the output. The second parameter of
// f:add has the default 10.
constexpr const char *kFunctions =
    "<func:function name='f:add'><xsl:param name='a'/><xsl:param name='b' select='10'/>"
    "<func:result select='$a + $b'/></func:function>"
    "<func:function name='f:three'><func:result select='3'/></func:function>"
    "<func:function name='f:text'><func:result>hello</func:result></func:function>"
    "<func:function name='f:element'><func:result><e>v</e></func:result></func:function>"
    "<func:function name='f:twice'><xsl:param name='x'/><func:result select='$x * 2'/></func:function>"
    "<func:function name='f:match'><func:result select=\"regexp:match('abc', 'b')\"/></func:function>"
    "<func:function name='f:none'><xsl:text>dropped</xsl:text></func:function>"
    "<func:function name='f:loop'><func:result select='f:loop()'/></func:function>";

TEST(XsltFunctionCalls, ArgumentsResultsAndScope) {
  // f:add(1) uses the default and gives 1 + 10 = 11. An argument beyond the declared parameters is
  // not evaluated, or the error() call would fail the run. The sum adds 2+1, 4+2 and 6+3, which
  // makes 18. The row with $v gives 1 + 4 = 5 and needs the caller's variable to be readable in an
  // expression that also makes nested calls.
  struct Case {
    const char *expression;
    const char *expected;
  } cases[] = {
      {"f:add(1)", "11"},
      {"f:add(1, 2)", "3"},
      {"f:add(1, 2, error('never evaluated'))", "3"},
      {"f:three() + 1", "4"},
      {"f:text()", "hello"},
      {"count(f:element()/e)", "1"},
      {"name(f:element()/*)", "e"},
      {"f:match()", "b"},
      {"concat('[', f:none(), ']')", "[]"},
      {"sum(for $i in (1, 2, 3) return f:twice($i) + $i)", "18"},
      {"$v + f:twice(f:twice($v))", "5"},
      {"generate-id(/r/@a) = generate-id(/r/@a)", "true"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(run("<xsl:variable name='v' select='1'/><xsl:value-of select=\"" + std::string(c.expression) + "\"/>",
                  "<r a='1'/>", kFunctions),
              "<out>" + std::string(c.expected) + "</out>")
        << c.expression;
}

TEST(XsltFunctionCalls, ResultInsideCapturedContentKeepsTheCapture) {
  // f:text builds its result from content while the variable is itself collecting content. The
  // inner collection has to end without taking the a before it or the b after it.
  EXPECT_EQ(run("<xsl:variable name='t'><xsl:text>a</xsl:text><xsl:value-of select='f:text()'/>"
                "<xsl:text>b</xsl:text></xsl:variable><xsl:value-of select='$t'/>",
                "<r/>", kFunctions),
            "<out>ahellob</out>");
}

TEST(XsltFunctionCalls, EndlessRecursionFailsTheRun) {
  // The function calls itself without a condition, so the run has to end with an error before the
  // stack runs out.
  EXPECT_EQ(run("<xsl:value-of select='f:loop()'/>", "<r/>", kFunctions), "<null>");
}

TEST(XsltFunctionCalls, ResultOutsideAFunctionStopsTheRun) {
  // Nothing after the misplaced instruction is written, but the output made before it is still
  // returned, unlike the failing runs above.
  EXPECT_EQ(run("a<func:result select='1'/>b"), "<out>a</out>");
}

TEST(XsltTransform, SourceForgetsTheFunctionsAfterwards) {
  XsltPtr xslt = sheet("<xsl:template match='/'><out><xsl:value-of select='generate-id(current())'/></out>"
                       "</xsl:template>");
  ASSERT_TRUE(xslt);
  DocumentPtr doc = xslttest::parse_document("<r/>");
  EXPECT_EQ(text_of(quorvel_xslt_apply_string(xslt.get(), doc.get())), "<out>id1</out>");
  // The run made current() available for the source document, and that must not outlast the run.
  // The same document is queried directly here, and the failed evaluation leaves its message on
  // the document, so the error has to be read after this call.
  EXPECT_EQ(quorvel_xpath_eval(doc.get(), nullptr, "current()"), nullptr);
  EXPECT_STREQ(quorvel_document_last_error(doc.get()), "XPST0017: Unknown function current#0");
}

}  // namespace
