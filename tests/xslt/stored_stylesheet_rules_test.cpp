// Rules of XSLT 1.0 that stored stylesheets (DocBook's among them) rely on:
// globals in any order, failures that say why, deep stylesheets that end
// cleanly, and the instruction rules each table below names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transform_run.h"
#include "xslt_fixture.h"

namespace {

using xslttest::stylesheet;

struct Outcome {
  std::string text;   // the result, or "" when it is NULL
  std::string error;  // quorvel_last_error() when the result is NULL
  bool ok;
};

Outcome transform(const std::string &sheet, const std::string &source = "<r/>") {
  xslttest::XsltPtr xslt = xslttest::parse(sheet);
  if (!xslt) return {"", std::string("no stylesheet: ") + (quorvel_last_error() ? quorvel_last_error() : ""), false};
  xslttest::DocumentPtr doc = xslttest::parse_document(source);
  if (!doc) return {"", "no source", false};
  char *text = quorvel_xslt_apply_string(xslt.get(), doc.get());
  if (!text) {
    const char *error = quorvel_last_error();
    const char *doc_error = quorvel_document_last_error(doc.get());
    EXPECT_TRUE(doc_error && *doc_error) << "the source document holds no message";
    return {"", error ? error : "", false};
  }
  std::string result(text);
  quorvel_free_string(text);
  return {result, "", true};
}

std::string out_of(const std::string &result) { return xslttest::out_text(result); }

std::string root_out(const std::string &body, const std::string &declarations = "") {
  return stylesheet(declarations + "<xsl:template match=\"/\"><out>" + body + "</out></xsl:template>");
}

TEST(GlobalOrder, GlobalsMayReferToGlobalsDeclaredLater) {
  struct Case {
    const char *why;
    std::string declarations;
    const char *body;
    const char *expected;
  } cases[] = {
      {"a chain declared backwards",
       "<xsl:variable name=\"a\" select=\"$b + 1\"/><xsl:variable name=\"b\" select=\"$c * 2\"/>"
       "<xsl:param name=\"c\" select=\"3\"/>",
       "<xsl:value-of select=\"$a\"/>", "7"},
      {"a later global needed through a named template of a content value",
       "<xsl:variable name=\"t\"><xsl:call-template name=\"n\"/></xsl:variable>"
       "<xsl:template name=\"n\"><xsl:value-of select=\"$later\"/>!</xsl:template>"
       "<xsl:param name=\"later\" select=\"'x'\"/>",
       "<xsl:value-of select=\"$t\"/>", "x!"},
      {"two globals both needing a third",
       "<xsl:variable name=\"p\" select=\"concat($z, 'p')\"/><xsl:variable name=\"q\" select=\"concat($z, 'q')\"/>"
       "<xsl:variable name=\"z\" select=\"'z'\"/>",
       "<xsl:value-of select=\"concat($p, $q)\"/>", "zpzq"},
  };
  for (const Case &c : cases) {
    Outcome run = transform(root_out(c.body, c.declarations));
    ASSERT_TRUE(run.ok) << c.why << ": " << run.error;
    EXPECT_EQ(out_of(run.text), c.expected) << c.why;
  }
}

TEST(GlobalOrder, CyclesAndUndefinedNamesFailWithTheirNames) {
  struct Case {
    const char *why;
    std::string declarations;
    const char *message;
  } cases[] = {
      {"two globals that need each other",
       "<xsl:variable name=\"a\" select=\"$b\"/><xsl:variable name=\"b\" select=\"$a\"/>",
       "XTDE0640: circular definition of global variables: $a -> $b -> $a"},
      {"a global that needs itself", "<xsl:variable name=\"s\" select=\"concat($s, 'x')\"/>",
       "XPST0008: variable $s is not in scope in its own declaration"},
      {"a global that needs an undeclared one", "<xsl:variable name=\"u\" select=\"$nowhere\"/>",
       "XPST0008: Undefined variable: nowhere"},
  };
  for (const Case &c : cases) {
    Outcome run = transform(root_out("<xsl:value-of select=\"1\"/>", c.declarations));
    EXPECT_FALSE(run.ok) << c.why;
    EXPECT_NE(run.error.find(c.message), std::string::npos) << c.why << ": " << run.error;
  }
}

TEST(FailureMessages, EveryFailureSaysWhy) {
  struct Case {
    const char *why;
    std::string sheet;
    std::vector<std::string> parts;
  } cases[] = {
      {"an undefined variable: its name, the expression, the line and the template",
       stylesheet("<xsl:template match=\"/\">\n<out>\n<xsl:value-of select=\"$missing + 1\"/></out>"
                  "</xsl:template>"),
       {"XPST0008: Undefined variable: missing", "$missing + 1", "line 3", "template matching /"}},
      {"endless recursion names the template",
       stylesheet("<xsl:template match=\"/\"><xsl:call-template name=\"again\"/></xsl:template>"
                  "<xsl:template name=\"again\"><x><xsl:call-template name=\"again\"/></x></xsl:template>"),
       {"in template again"}},
      {"xsl:message terminate=\"yes\" gives its text",
       stylesheet("<xsl:template match=\"/\"><xsl:message terminate=\"yes\">stop <xsl:value-of "
                  "select=\"name(/*)\"/></xsl:message></xsl:template>"),
       {"stop r"}},
  };
  for (const Case &c : cases) {
    Outcome run = transform(c.sheet);
    EXPECT_FALSE(run.ok) << c.why;
    for (const std::string &part : c.parts)
      EXPECT_NE(run.error.find(part), std::string::npos) << c.why << ": " << run.error;
  }
}

// The template for r applies templates to r again inside `depth` nested
// instructions of one kind: every run recurses without end and must stop
// with a message, never overflow the stack.
struct Wrapper {
  const char *kind;
  const char *open;   // "%" stands for the level's number
  const char *close;
};

constexpr Wrapper kWrappers[] = {
    {"element", "<xsl:element name=\"e\">", "</xsl:element>"},
    {"literal", "<e>", "</e>"},
    {"comment", "<xsl:comment>", "</xsl:comment>"},
    {"for-each", "<xsl:for-each select=\".\">", "</xsl:for-each>"},
    {"copy", "<xsl:copy>", "</xsl:copy>"},
    {"if", "<xsl:if test=\"true()\">", "</xsl:if>"},
    {"variable", "<xsl:variable name=\"v%\">", "</xsl:variable><xsl:value-of select=\"$v%\"/>"},
    {"call-template", "<xsl:call-template name=\"wrap\"><xsl:with-param name=\"v\">",
     "</xsl:with-param></xsl:call-template>"},
};

std::string numbered(const char *text, int level) {
  std::string out;
  for (const char *p = text; *p; ++p) {
    if (*p == '%') out.append(std::to_string(level));
    else out.push_back(*p);
  }
  return out;
}

// The template for r applies templates to r again inside `depth` nested
// instructions of one kind: every run recurses without end and must stop
// with a message, never overflow the stack.
std::string nested_recursion(const Wrapper &wrapper, int depth) {
  std::string body;
  for (int i = 0; i < depth; ++i) body.append(numbered(wrapper.open, i));
  body.append("<xsl:apply-templates select=\".\"/>");
  for (int i = depth - 1; i >= 0; --i) body.append(numbered(wrapper.close, i));
  std::string declarations = "<xsl:template match=\"r\">";
  declarations.append(body).append("</xsl:template>");
  declarations.append("<xsl:template name=\"wrap\"><xsl:param name=\"v\"/><w><xsl:copy-of select=\"$v\"/></w>"
                      "</xsl:template>");
  return stylesheet(declarations);
}

TEST(DeepStylesheets, EveryNestingInstructionEndsWithAMessage) {
  for (const Wrapper &wrapper : kWrappers) {
    const char *kind = wrapper.kind;
    for (int depth : {1, 16, 64}) {
      Outcome run = transform(nested_recursion(wrapper, depth));
      ASSERT_FALSE(run.ok) << kind << " " << depth;
      bool said_why = run.error.find("template recursion deeper than") != std::string::npos ||
                      run.error.find("nest too deeply for the stack") != std::string::npos;
      ASSERT_TRUE(said_why) << kind << " " << depth << ": " << run.error;
    }
  }
}

TEST(InstructionRules, EachCauseGivesTheXslt10Answer) {
  struct Case {
    const char *cause;
    std::string sheet;
    const char *source;
    const char *expected;
  } cases[] = {
      {"3: a result tree fragment keeps its text beside its elements",
       stylesheet("<xsl:variable name=\"top\">a <i>x</i> b</xsl:variable>"
                  "<xsl:template match=\"/\"><out><xsl:copy-of select=\"$top\"/>|<xsl:value-of select=\"$top\"/>"
                  "</out></xsl:template>"),
       "<r/>", "a <i>x</i> b|a x b"},
      {"4: with-param of apply-templates is evaluated once, at the instruction's context",
       stylesheet("<xsl:template match=\"thead\"><out><xsl:apply-templates select=\"row\"><xsl:with-param "
                  "name=\"sel\" select=\"name(.)\"/></xsl:apply-templates></out></xsl:template>"
                  "<xsl:template match=\"row\"><xsl:param name=\"sel\"/>[<xsl:value-of select=\"$sel\"/>]"
                  "</xsl:template>"),
       "<thead><row/><row/></thead>", "[thead][thead]"},
      {"5: xsl:attribute in an attribute set is an instruction",
       stylesheet("<xsl:variable name=\"dir\" select=\"'left'\"/>"
                  "<xsl:attribute-set name=\"s\"><xsl:attribute name=\"margin-{$dir}\">1</xsl:attribute>"
                  "<xsl:attribute name=\"w\"><xsl:value-of select=\"1 + 1\"/></xsl:attribute></xsl:attribute-set>"
                  "<xsl:template match=\"/\"><out><e xsl:use-attribute-sets=\"s\"/></out></xsl:template>"),
       "<r/>", "<e margin-left=\"1\" w=\"2\"/>"},
      {"6: xsl:number level=\"any\" restarts after each from node; multiple and single stop there",
       stylesheet("<xsl:template match=\"/\"><out><xsl:for-each select=\"//table\"><xsl:number level=\"any\" "
                  "from=\"chapter\" count=\"table\"/>,</xsl:for-each>|<xsl:for-each select=\"//table\">"
                  "<xsl:number level=\"multiple\" from=\"book\" count=\"chapter|table\"/>,</xsl:for-each>|"
                  "<xsl:for-each select=\"//table\"><xsl:number level=\"single\" from=\"chapter\" count=\"table\"/>,"
                  "</xsl:for-each></out></xsl:template>"),
       "<book><chapter><table/><table/></chapter><chapter><table/><table/></chapter></book>",
       "1,2,1,2,|1.1,1.2,2.1,2.2,|1,2,1,2,"},
      {"7: key() indexes the document of the context node",
       stylesheet("<xsl:key name=\"t\" match=\"xsl:template\" use=\"@name\"/>"
                  "<xsl:template name=\"n\"/><xsl:template match=\"/\"><out><xsl:for-each select=\"document('')\">"
                  "<xsl:value-of select=\"count(key('t', 'n'))\"/></xsl:for-each>"
                  "<xsl:value-of select=\"count(document(/nothing))\"/></out></xsl:template>"),
       "<r/>", "10"},
      {"8: function-available() and element-available() answer by namespace",
       stylesheet("<xsl:template match=\"/\"><out xmlns:e=\"http://exslt.org/common\" xmlns:q=\"urn:q\" "
                  "xmlns:s=\"http://exslt.org/strings\" xmlns:x=\"http://www.w3.org/1999/XSL/Transform\" "
                  "xsl:exclude-result-prefixes=\"e q s x\">"
                  "<xsl:value-of select=\"concat(function-available('e:node-set'), function-available('q:node-set'),"
                  " function-available('s:tokenize'), element-available('x:if'), element-available('q:if'))\"/>"
                  "</out></xsl:template>"),
       "<r/>", "truefalsetruetruefalse"},
      {"11: attributes selected without a template rule write their value",
       stylesheet("<xsl:template match=\"/\"><out><xsl:apply-templates select=\"r/@*\"/></out></xsl:template>"),
       "<r a=\"1\" b=\"2\"/>", "12"},
      {"11: xsl:copy of the document node runs its content",
       stylesheet("<xsl:template match=\"/\"><xsl:copy><out>in</out></xsl:copy></xsl:template>"), "<r/>", "in"},
      {"11: apply-templates without select at a text or attribute processes no children",
       stylesheet("<xsl:template match=\"/\"><out><xsl:for-each select=\"r/@a|r/text()\"><xsl:apply-templates/>"
                  "</xsl:for-each></out></xsl:template>"),
       "<r a=\"1\">t</r>", ""},
      {"11: a numeric sort key that is not wholly a number is NaN, first, in document order",
       stylesheet("<xsl:template match=\"/\"><out><xsl:for-each select=\"r/v\"><xsl:sort select=\".\" "
                  "data-type=\"number\"/><xsl:value-of select=\".\"/>,</xsl:for-each></out></xsl:template>"),
       "<r><v>3</v><v>12abc</v><v>1</v><v>x</v><v> 2 </v></r>", "12abc,x,1, 2 ,3,"},
      {"xsl:number level=\"any\" counts only the nodes its count pattern matches (node() in a predicate "
       "makes no text count), and the context node only when it matches; none counted gives 0",
       stylesheet("<xsl:template match=\"/\"><out><xsl:for-each select=\"//f\"><xsl:number level=\"any\" "
                  "count=\"f|*[node()][@href]\"/>,<xsl:number level=\"any\" count=\"*[@href]\"/>,"
                  "</xsl:for-each></out></xsl:template>"),
       "<r><p>a<f/></p><p>b<f/>c</p></r>", "1,0,2,0,"},
      {"12: a node whose use value is an empty node set has no key, not the key \"\"",
       stylesheet("<xsl:key name=\"id\" match=\"*\" use=\"@id\"/><xsl:template match=\"/\"><out>"
                  "<xsl:value-of select=\"count(key('id', ''))\"/><xsl:value-of select=\"count(key('id', 'a'))\"/>"
                  "</out></xsl:template>"),
       "<r><i id=\"a\"/><i/></r>", "01"},
      {"a prefix declared on xsl:when serves its test",
       stylesheet("<xsl:template match=\"/\"><out><xsl:choose><xsl:when xmlns:e=\"http://exslt.org/common\" "
                  "test=\"function-available('e:node-set')\">1</xsl:when><xsl:otherwise>0</xsl:otherwise>"
                  "</xsl:choose></out></xsl:template>"),
       "<r/>", "1"},
      {"prefixes of a stylesheet element that declares the default namespace first serve every expression",
       "<xsl:stylesheet version=\"1.0\" xmlns=\"urn:d\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
       "xmlns:p=\"urn:p\"><xsl:template match=\"/\"><xsl:element name=\"out\" namespace=\"\">"
       "<xsl:value-of select=\"count(//p:i)\"/></xsl:element></xsl:template></xsl:stylesheet>",
       "<r xmlns:p=\"urn:p\"><p:i/><p:i/></r>", "2"},
      {"a CDATA section in a template is text",
       stylesheet("<xsl:template match=\"/\"><out>a<![CDATA[<&>]]>b</out></xsl:template>"), "<r/>", "a&lt;&amp;&gt;b"},
      {"templates applied to the root of a fragment that holds only text process that text",
       stylesheet("<xsl:template match=\"/\"><xsl:variable name=\"f\">a<xsl:text>b</xsl:text></xsl:variable><out>"
                  "<xsl:apply-templates select=\"exsl:node-set($f)\" mode=\"m\"/></out></xsl:template>"
                  "<xsl:template match=\"/\" mode=\"m\">[<xsl:apply-templates mode=\"m\"/>]</xsl:template>"
                  "<xsl:template match=\"text()\" mode=\"m\">(<xsl:value-of select=\".\"/>)</xsl:template>",
                  "1.0", "xmlns:exsl=\"http://exslt.org/common\" exclude-result-prefixes=\"exsl\""),
       "<r/>", "[(ab)]"},
      {"an attribute made or copied after the element's first child is ignored",
       stylesheet("<xsl:template match=\"/\"><out><x/><xsl:attribute name=\"q\">1</xsl:attribute>"
                  "<xsl:copy-of select=\"r/@a\"/><xsl:for-each select=\"r/@a\"><xsl:copy/></xsl:for-each></out>"
                  "</xsl:template>"),
       "<r a=\"1\"/>", "<x/>"},
      {"a literal attribute whose prefix is excluded from the result still has its namespace declared",
       stylesheet("<xsl:template match=\"/\"><out><foo b:bar=\"1\"/></out></xsl:template>", "1.0",
                  "xmlns:b=\"urn:b\" exclude-result-prefixes=\"b\""),
       "<r/>", "<foo xmlns:b=\"urn:b\" b:bar=\"1\"/>"},
      {"a namespace renamed by an alias is not copied to the literal result elements in its scope",
       stylesheet("<xsl:namespace-alias stylesheet-prefix=\"a\" result-prefix=\"#default\"/>"
                  "<xsl:template match=\"/\"><out><a:x/></out></xsl:template>", "1.0", "xmlns:a=\"urn:a\""),
       "<r/>", "<x/>"},
      {"namespaces of copies and computed elements: xsl:copy of an element in no namespace below a default "
       "namespace undeclares it, a literal element declaring xmlns=\"\" declares it once, xsl:element of an "
       "unprefixed name takes the default namespace in scope",
       "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" xmlns=\"urn:d\">"
       "<xsl:template match=\"/\"><xsl:element name=\"out\" namespace=\"\"><k xmlns=\"urn:d\">"
       "<xsl:for-each select=\"r/*\"><xsl:copy/></xsl:for-each><e2 xmlns=\"\"/><xsl:element name=\"z\"/></k>"
       "</xsl:element></xsl:template></xsl:stylesheet>",
       "<r><plain/></r>", "<k xmlns=\"urn:d\"><plain xmlns=\"\"/><e2 xmlns=\"\"/><z/></k>"},
      {"a key whose pattern matches attributes indexes them",
       stylesheet("<xsl:key name=\"a\" match=\"@k\" use=\".\"/><xsl:key name=\"b\" match=\"i|@c\" use=\"'v'\"/>"
                  "<xsl:template match=\"/\"><out><xsl:value-of select=\"count(key('a', 'x'))\"/>"
                  "<xsl:value-of select=\"name(key('a', 'x')/..)\"/><xsl:value-of select=\"count(key('b', 'v'))\"/>"
                  "</out></xsl:template>"),
       "<r><s k=\"x\"/><i c=\"1\"/><i k=\"y\"/></r>", "1s3"},
      {"12: a key's use value is one key, white space included",
       stylesheet("<xsl:key name=\"k\" match=\"item\" use=\"concat(region, '|', location)\"/>"
                  "<xsl:template match=\"/\"><out><xsl:value-of select=\"count(key('k', 'west|United States'))\"/>"
                  "<xsl:value-of select=\"count(key('k', 'States'))\"/></out></xsl:template>"),
       "<r><item><region>west</region><location>United States</location></item></r>", "10"},
  };
  for (const Case &c : cases) {
    Outcome run = transform(c.sheet, c.source);
    ASSERT_TRUE(run.ok) << c.cause << ": " << run.error;
    EXPECT_EQ(out_of(run.text), c.expected) << c.cause;
  }
}

}  // namespace
