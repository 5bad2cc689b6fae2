// XSLT 3.0 forms that were passed over without a word: the pattern "." and
// predicate patterns ".[...]" (which match any item, document nodes
// included), xsl:source-document (run as a for-each over the document its
// href names), and xsl:import-schema / xsl:use-package, which this
// processor cannot honour and so must refuse with their codes. Also
// function-lookup of a name written with a prefix of the stylesheet's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "quorvel.h"
#include "suite_case_check.h"
#include "transform_helpers.h"

namespace {

struct PatternCase {
  const char *pattern;
  const char *expected;  // what the mode writes for /, then for each of //node() | //@*
};

// Each node is shown as [kind:name]; nodes the pattern does not match fall
// to a rule of lower priority that writes "-".
constexpr PatternCase kPatterns[] = {
    {".", "[document:][element:r][element:x][attribute:a][text:][comment:]"},
    {".[self::x]", "--[element:x]---"},
    {".[. instance of document-node()]", "[document:]-----"},
    {".[. instance of attribute()]", "---[attribute:a]--"},
    {".[not(self::node()/..)]", "[document:]-----"},
    {" . ", "[document:][element:r][element:x][attribute:a][text:][comment:]"},
};

TEST(XsltItemPatterns, DotMatchesEveryKindOfNode) {
  constexpr char kSource[] = "<r><x a='1'/>t<!--c--></r>";
  for (const PatternCase &c : kPatterns) {
    const std::string templates =
        "<xsl:output method='text'/>"
        "<xsl:template match='/'><xsl:apply-templates select='., //node() | //@*' mode='m'/></xsl:template>"
        "<xsl:template match='" + std::string(c.pattern) +
        "' mode='m' priority='2'>[<xsl:value-of select=\"if (. instance of document-node()) then 'document' "
        "else if (. instance of element()) then 'element' else if (. instance of attribute()) then 'attribute' "
        "else if (. instance of text()) then 'text' else 'comment'\"/>:<xsl:value-of select='name()'/>]"
        "</xsl:template>"
        "<xsl:template match='node() | @* | /' mode='m' priority='1'>-</xsl:template>";
    EXPECT_EQ(xslttest::run_templates(templates, kSource, "3.0").value_or("<failed>"), c.expected) << c.pattern;
  }
}

// The default priorities: "." is -1, below a name test's 0, and ".[...]" is
// +1, above it.
TEST(XsltItemPatterns, DefaultPriorities) {
  const std::string templates =
      "<xsl:output method='text'/>"
      "<xsl:template match='/'><xsl:apply-templates select='r/x' mode='m'/>"
      "<xsl:apply-templates select='r/x' mode='n'/></xsl:template>"
      "<xsl:template match='.' mode='m'>dot</xsl:template>"
      "<xsl:template match='x' mode='m'>name</xsl:template>"
      "<xsl:template match='.[true()]' mode='n'>predicate</xsl:template>"
      "<xsl:template match='x' mode='n'>name</xsl:template>";
  EXPECT_EQ(xslttest::run_templates(templates, "<r><x/></r>", "3.0").value_or("<failed>"), "namepredicate");
}

// A document a test writes, removed when the test ends.
class TempDocument {
 public:
  explicit TempDocument(const char *text) {
    int fd = mkstemp(path_);
    if (fd < 0) return;
    std::FILE *file = fdopen(fd, "w");
    std::fputs(text, file);
    std::fclose(file);
  }
  ~TempDocument() { std::remove(path_); }
  TempDocument(const TempDocument &) = delete;
  TempDocument &operator=(const TempDocument &) = delete;
  std::string path() const { return path_; }
  std::string directory() const { return std::string(path_).substr(0, std::string(path_).rfind('/')); }
  std::string name() const { return std::string(path_).substr(std::string(path_).rfind('/') + 1); }

 private:
  char path_[64] = "/tmp/quorvel-source-document-XXXXXX";
};

TEST(XsltSourceDocument, RunsTheBodyWithTheDocumentAsContext) {
  TempDocument loaded("<d><x>1</x><x>2</x></d>");
  struct Case {
    std::string body;
    const char *expected;
  };
  const Case cases[] = {
      // A literal href; the body sees the document node as its context.
      {"<xsl:source-document href='" + loaded.path() + "'><xsl:value-of select='count(d/x), sum(//x)'/>"
       "|<xsl:value-of select='. instance of document-node()'/></xsl:source-document>",
       "2 3|true"},
      // An attribute value template, with a variable and a doubled brace.
      {"<xsl:variable name='dir' select=\"'" + loaded.directory() + "'\"/><xsl:source-document href='{$dir}/" +
           loaded.name() + "'><xsl:value-of select='d/x[2]'/></xsl:source-document>",
       "2"},
      // streamable="yes" runs the same way when nothing is streamed.
      {"<xsl:source-document streamable='yes' href='" + loaded.path() + "'><xsl:for-each select='d/x'>"
       "<xsl:value-of select='.'/></xsl:for-each></xsl:source-document>",
       "12"},
      // The focus outside is restored after the instruction.
      {"<xsl:source-document href='" + loaded.path() + "'/><xsl:value-of select='name(*)'/>", "r"},
  };
  for (const Case &c : cases) {
    const std::string templates = "<xsl:output method='text'/><xsl:template match='/'>" + c.body + "</xsl:template>";
    EXPECT_EQ(xslttest::run_templates(templates, "<r/>", "3.0").value_or("<failed>"), c.expected) << c.body;
  }
}

TEST(XsltSourceDocument, AMissingDocumentFailsTheRun) {
  const std::string templates =
      "<xsl:template match='/'><xsl:source-document href='/nonexistent/quorvel-none.xml'><x/>"
      "</xsl:source-document></xsl:template>";
  EXPECT_FALSE(xslttest::run_templates(templates, "<r/>", "3.0").has_value());
}

// What the processor cannot do is refused when the stylesheet is compiled,
// with the code and the line.
TEST(XsltSourceDocument, UnsupportedDeclarationsAreStaticErrors) {
  struct Case {
    const char *declaration;
    const char *code;
  };
  const Case cases[] = {
      {"<xsl:import-schema namespace='urn:s' schema-location='s.xsd'/>", "XTSE1650"},
      {"<xsl:use-package name='urn:p' package-version='1.0'/>", "XTSE3000"},
      {"<xsl:template match='/'><xsl:source-document href='a.xml' validation='strict'/></xsl:template>",
       "XTSE1660"},
      {"<xsl:template match='/'><xsl:source-document href='a.xml' type='xs:untyped'/></xsl:template>",
       "XTSE1660"},
      {"<xsl:template match='/'><xsl:source-document href='{a.xml'/></xsl:template>", "XTSE0350"},
  };
  for (const Case &c : cases) {
    const std::string text =
        "<xsl:stylesheet version='3.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'\n"
        " xmlns:xs='http://www.w3.org/2001/XMLSchema'>\n" +
        std::string(c.declaration) + "\n<xsl:template match='r'/></xsl:stylesheet>";
    QuorvelXslt *xslt = quorvel_xslt_parse(text.data(), text.size());
    EXPECT_EQ(xslt, nullptr) << c.declaration;
    quorvel_xslt_free(xslt);
    const std::string message = quorvel_last_error() ? quorvel_last_error() : "";
    EXPECT_NE(message.find(c.code), std::string::npos) << c.declaration << ": " << message;
    EXPECT_NE(message.find("line 3"), std::string::npos) << message;
  }
}

// function-lookup finds a function by the namespace of its name, whatever
// prefix the stylesheet binds to it.
TEST(XsltFunctionLookup, NamesAreMatchedByNamespace) {
  struct Case {
    const char *select;
    const char *expected;
  };
  const Case cases[] = {
      {"function-lookup(xs:QName('fun:string-length'), 1)('abc')", "3"},
      {"function-lookup(xs:QName('m:sqrt'), 1)(16)", "4"},
      {"function-lookup(xs:QName('fun:system-property'), $one)('xsl:version') castable as xs:decimal", "true"},
      {"function-lookup(xs:QName('fun:concat'), 3)('a', 'b', 'c')", "abc"},
      {"exists(function-lookup(QName('urn:none', 'string-length'), 1))", "false"},
      {"exists(function-lookup(xs:QName('fun:string-length'), 7))", "false"},
  };
  for (const Case &c : cases) {
    const std::string text =
        "<xsl:stylesheet version='3.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'"
        " xmlns:xs='http://www.w3.org/2001/XMLSchema' xmlns:fun='http://www.w3.org/2005/xpath-functions'"
        " xmlns:m='http://www.w3.org/2005/xpath-functions/math'><xsl:output method='text'/>"
        "<xsl:param name='one' select='1'/><xsl:template match='/'><xsl:value-of select=\"" +
        std::string(c.select) + "\"/></xsl:template></xsl:stylesheet>";
    EXPECT_EQ(xslttest::transform_string(text, "<r/>").value_or("<failed>"), c.expected) << c.select;
  }
}

// Copied cases of the W3C suite: the fn:snapshot equivalence stylesheet
// (its copying templates match ".") and system-property reached through
// function-lookup with a prefix of the stylesheet's own.
TEST(XsltItemPatterns, SuiteCases) {
  for (const char *name : {"snapshot-0106", "system-property-024"})
    EXPECT_EQ(xslttest::suite_case_differences(name), "");
}

}  // namespace
