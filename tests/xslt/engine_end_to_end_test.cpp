// The engine through the public apply functions: template rules, the
// built-in rules and on-no-match, parameters, variables, control flow and
// value templates as they show in the serialized result.
#include <gtest/gtest.h>

#include <string>

#include "xslt_fixture.h"

namespace {

using namespace xslttest;

// Builds small stylesheets from strings, runs them over an inline source and compares the
// serialized text, so declaration, markup and failures are checked together. The tests hand their
// declarations to transform(), often with a root rule wrapped around the body, and transform()
// compiles, parses, applies and turns the outcome into one string. Failures come back as marker
// strings in place of a result, which lets a test expect one with a plain string comparison. The
// tests share no state, as stylesheet and source are built anew on each call.
std::string root(const std::string &body) { return "<xsl:template match=\"/\">" + body + "</xsl:template>"; }

// The string result of the declarations over the source, "<null>" for NULL.
std::string transform(const std::string &declarations, const std::string &source, const std::string &version = "1.0",
                      const char *const *params = nullptr, size_t param_count = 0) {
  // A stylesheet or source that did not load gives "<no input>", not "<null>". Tests that expect
  // "<null>" therefore pass only when both loaded and the run itself failed.
  XsltPtr xslt = compile(declarations, version);
  DocumentPtr doc = parse_document(source);
  if (!xslt || !doc) return "<no input>";
  // The array holds names and values in turn and the count is of pairs: {"x", "2+3"} goes with a
  // count of 1.
  char *text = quorvel_xslt_apply_string_params(xslt.get(), doc.get(), params, param_count);
  std::string out = text ? text : "<null>";
  quorvel_free_string(text);
  return out;
}

// The line end belongs to results that begin with an element. A 1.0 result of text alone is
// expected without it, so that test spells out its declaration.
constexpr const char *kDeclaration = "<?xml version=\"1.0\"?>\n";
// From XSLT 2.0 the declaration names the encoding.
constexpr const char *kDeclaration2 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Some expected strings need working out. Three items print position and last as 13, 23, 33, and
// after the loop the root is again 1 of 1, giving "132333|11". In the choose case a gives A, b is
// neither a nor last and gives nothing, and c gives L. The literal b="lit" wins over the set's b,
// while a still comes from the set.
TEST(EngineEndToEnd, TemplatesBuildTheResult) {
  struct Case {
    const char *name;
    std::string declarations;
    const char *source;
    const char *expected;
  } cases[] = {
      {"apply-templates with a mode",
       root("<o><xsl:apply-templates select=\"r/i\" mode=\"m\"/></o>") +
           "<xsl:template match=\"i\" mode=\"m\"><x><xsl:value-of select=\".\"/></x></xsl:template>"
           "<xsl:template match=\"i\"><wrong/></xsl:template>",
       "<r><i>1</i><i>2</i></r>", "<o><x>1</x><x>2</x></o>"},
      {"call-template with a parameter",
       root("<xsl:call-template name=\"t\"><xsl:with-param name=\"p\" select=\"'v'\"/></xsl:call-template>") +
           "<xsl:template name=\"t\"><xsl:param name=\"p\"/><o a=\"{$p}\"/></xsl:template>",
       "<r/>", "<o a=\"v\"/>"},
      {"caller locals stay out of a called template",
       "<xsl:variable name=\"v\" select=\"'global'\"/>" +
           root("<o><xsl:variable name=\"v\" select=\"'local'\"/><xsl:value-of select=\"$v\"/>"
                "<xsl:call-template name=\"t\"/></o>") +
           "<xsl:template name=\"t\"><xsl:value-of select=\"$v\"/></xsl:template>",
       "<r/>", "<o>localglobal</o>"},
      {"for-each positions and the outer position after it",
       root("<o><xsl:for-each select=\"r/i\"><xsl:value-of select=\"concat(position(), last())\"/></xsl:for-each>"
            "<xsl:value-of select=\"concat('|', position(), last())\"/></o>"),
       "<r><i/><i/><i/></r>", "<o>132333|11</o>"},
      {"choose and if",
       root("<o><xsl:for-each select=\"r/i\"><xsl:choose><xsl:when test=\". = 'a'\">A</xsl:when>"
            "<xsl:otherwise><xsl:if test=\"position() = last()\">L</xsl:if></xsl:otherwise></xsl:choose>"
            "</xsl:for-each></o>"),
       "<r><i>a</i><i>b</i><i>c</i></r>", "<o>AL</o>"},
      // A "{" never closed and an expression that does not compile are
      // refused when the stylesheet compiles (compile_time_rules_test.cpp).
      {"value template braces", root("<o a=\"x{1+1}y{{z}}\" b=\"{'}'}\" c=\"a{{b\" d=\"{}\"/>"), "<r/>",
       "<o a=\"x2y{z}\" b=\"}\" c=\"a{b\" d=\"\"/>"},
      {"attribute sets", "<xsl:attribute-set name=\"s\"><xsl:attribute name=\"a\">1</xsl:attribute>"
                         "<xsl:attribute name=\"b\">2</xsl:attribute></xsl:attribute-set>" +
                             root("<o b=\"lit\" xsl:use-attribute-sets=\"s\"/>"),
       "<r/>", "<o a=\"1\" b=\"lit\"/>"},
      {"next-match", root("<xsl:apply-templates select=\"r\"/>") +
                         "<xsl:template match=\"r\" priority=\"2\"><o><xsl:next-match/></o></xsl:template>"
                         "<xsl:template match=\"*\"><i/></xsl:template>",
       "<r/>", "<o><i/></o>"},
  };
  // The version is left at its default of 1.0, so the first declaration fits every row.
  for (const Case &c : cases)
    EXPECT_EQ(transform(c.declarations, c.source), kDeclaration + std::string(c.expected)) << c.name;
}

TEST(EngineEndToEnd, MapVariableAndIndentation) {
  // The lookup $m?a gives A only when the variable holds the map itself, not a tree built from its
  // content.
  std::string map = root(
      "<xsl:variable name=\"m\"><xsl:map><xsl:map-entry key=\"'a'\" select=\"'A'\"/></xsl:map></xsl:variable>"
      "<o><xsl:value-of select=\"$m?a\"/></o>");
  EXPECT_EQ(transform(map, "<r/>", "3.0"), kDeclaration2 + std::string("<o>A</o>"));
  std::string text = transform("<xsl:output indent=\"yes\"/>" + root("<o><i/></o>"), "<r/>");
  // Calling back() on an empty string is undefined, so the test stops here first. Only the final
  // line end is checked, not the indentation inside.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
}

TEST(EngineEndToEnd, ParameterContentLeavesTheResultAsItWas) {
  // No p is passed, so its default content is built after <a/> has been written. Were it to reach
  // the result, <inner/> and the text would stand before <b>; the count of 1 shows that it went
  // into the parameter.
  std::string sheet = root("<a/><xsl:call-template name=\"t\"/>") +
                      "<xsl:template name=\"t\"><xsl:param name=\"p\"><inner/>text</xsl:param>"
                      "<b n=\"{count($p/inner)}\"/></xsl:template>";
  EXPECT_EQ(transform(sheet, "<r/>"), kDeclaration + std::string("<a/><b n=\"1\"/>"));
}

TEST(EngineEndToEnd, OnNoMatchOfTheUnnamedMode) {
  // shallow-copy: unmatched elements are copied shallowly, namespace included.
  const std::string shallow = "<xsl:mode on-no-match=\"shallow-copy\"/>";
  EXPECT_EQ(transform(shallow, "<p:a xmlns:p=\"u\" x=\"1\"><b>t</b></p:a>", "3.0"),
            kDeclaration2 + std::string("<p:a xmlns:p=\"u\" x=\"1\"><b>t</b></p:a>"));
  // The default namespace is declared once, on the outer element, and the copied child must not
  // repeat it.
  EXPECT_EQ(transform(shallow, "<a xmlns=\"u\"><b/></a>", "3.0"),
            kDeclaration2 + std::string("<a xmlns=\"u\"><b/></a>"));
  // A 3.0 unnamed mode that says nothing is text-only-copy (XSLT 3.0
  // section 6.7.1), as the classic rules of every version are.
  EXPECT_EQ(transform("", "<p:a xmlns:p=\"u\" x=\"1\"><b>t</b></p:a>", "3.0"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>t");
  // Nothing written: the declaration alone, without a line end.
  EXPECT_EQ(transform("", "<a xmlns=\"u\"><b/></a>", "3.0"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  EXPECT_EQ(transform("<xsl:mode on-no-match=\"deep-copy\"/>", "<a x=\"1\"><b/></a>", "3.0"),
            kDeclaration2 + std::string("<a x=\"1\"><b/></a>"));
  // There are no template rules, so the run already fails at the first unmatched node.
  EXPECT_EQ(transform("<xsl:mode on-no-match=\"fail\"/>", "<e/>", "3.0"), "<null>");
  // Version 1.0 keeps the classic rules: the text only.
  EXPECT_EQ(transform("", "<p:a xmlns:p=\"u\">t</p:a>"), "<?xml version=\"1.0\"?>t");
}

TEST(EngineEndToEnd, ApplyTimeParameters) {
  // A value is evaluated as an XPath expression, so "2+3" arrives as 5 and replaces the default of
  // 1.
  const char *params[] = {"x", "2+3"};
  std::string sheet = "<xsl:param name=\"x\" select=\"1\"/>" + root("<o><xsl:value-of select=\"$x\"/></o>");
  EXPECT_EQ(transform(sheet, "<r/>", "1.0", params, 1), kDeclaration + std::string("<o>5</o>"));
  // The stylesheet is the same and still compiles; the incomplete expression makes the apply call
  // return NULL.
  const char *bad[] = {"x", "1 +"};
  EXPECT_EQ(transform(sheet, "<r/>", "1.0", bad, 1), "<null>");
}

TEST(EngineEndToEnd, RunawayRecursionGivesNull) {
  // The template calls itself without an end condition, so the run can finish only if the engine
  // stops the recursion and reports failure.
  std::string sheet = root("<xsl:call-template name=\"loop\"/>") +
                      "<xsl:template name=\"loop\"><o><xsl:call-template name=\"loop\"/></o></xsl:template>";
  EXPECT_EQ(transform(sheet, "<r/>"), "<null>");
}

}  // namespace
