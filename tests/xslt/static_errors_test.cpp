// Errors found when a stylesheet compiles: a prefix an expression or a
// pattern uses that nothing declares where it is written, and an
// xsl:call-template of a name no template has. Each names the module and
// the line of the element.
#include <gtest/gtest.h>

#include <string>

#include "xsltproc_oracle.h"

namespace {

struct Case {
  const char *body;     // the content of a template matching "/"
  const char *message;  // a part of the error; NULL when the stylesheet compiles
};

constexpr Case kCases[] = {
    {"<xsl:value-of select=\"count(self::ng:*)\"/>", "undeclared namespace prefix \"ng\""},
    {"<xsl:for-each select=\"//a[ng:b]\"/>", "undeclared namespace prefix \"ng\""},
    {"<xsl:if test=\"ng:f(1)\"/>", "undeclared namespace prefix \"ng\""},
    {"<xsl:value-of select=\"$ng:v\"/>", "undeclared namespace prefix \"ng\""},
    {"<xsl:apply-templates select=\"@ng:a\"/>", "undeclared namespace prefix \"ng\""},
    // A static error in 2.0 code; 1.0 code reports it when the call is made.
    {"<xsl:call-template name=\"nowhere\" version=\"2.0\"/>", "xsl:call-template: no template is named \"nowhere\""},
    // Expressions that do not parse.
    {"<xsl:value-of select=\"1 +\"/>", "in the select expression \"1 +\""},
    {"<xsl:if test=\"a[\"/>", "in the test expression \"a[\""},
    // Prefixes only in appearance.
    {"<xsl:value-of select=\"concat('ng:x', &quot;ng:y&quot;)\"/>", nullptr},
    {"<xsl:value-of select=\"count(child::a | descendant-or-self::node()/attribute::b)\"/>", nullptr},
    {"<xsl:value-of select=\"@xml:lang\"/>", nullptr},
    {"<xsl:value-of select=\"count(ok:*) + count(//ok:a/@ok:b)\" xmlns:ok=\"urn:ok\"/>", nullptr},
    {"<xsl:call-template name=\"named\"/>", nullptr},
};

TEST(StaticErrors, ReportedWithModuleAndLine) {
  xslttest::ScratchFolder folder;
  for (const Case &c : kCases) {
    std::string text = xslttest::stylesheet(std::string("<xsl:template name=\"named\"/>\n<xsl:template match=\"/\">\n") +
                                            c.body + "</xsl:template>");
    std::string path = folder.write("style.xsl", text);
    xslttest::XsltPtr xslt(quorvel_xslt_parse_file(path.c_str()));
    if (!c.message) {
      EXPECT_NE(xslt, nullptr) << c.body << ": " << quorvel_last_error();
      continue;
    }
    EXPECT_EQ(xslt, nullptr) << c.body;
    std::string error = quorvel_last_error() ? quorvel_last_error() : "";
    EXPECT_NE(error.find(c.message), std::string::npos) << c.body << ": " << error;
    EXPECT_NE(error.find(path + ":3: "), std::string::npos) << c.body << ": " << error;
  }
}

// Each message starts with the error code of its kind.
TEST(StaticErrors, MessagesStartWithTheErrorCode) {
  const struct {
    const char *body;
    const char *code;
  } cases[] = {
      {"<xsl:value-of select=\"count(self::ng:*)\"/>", "XPST0081: "},
      {"<xsl:call-template name=\"nowhere\" version=\"2.0\"/>", "XTSE0650: "},
      {"<xsl:value-of select=\"1 +\"/>", "XPST0003: "},
      {"<xsl:for-each select=\"(1, 2\"/>", "XPST0003: "},
  };
  for (const auto &c : cases) {
    xslttest::XsltPtr xslt =
        xslttest::parse(xslttest::stylesheet(std::string("<xsl:template match=\"/\">") + c.body + "</xsl:template>"));
    EXPECT_EQ(xslt, nullptr) << c.body;
    std::string error = quorvel_last_error() ? quorvel_last_error() : "";
    EXPECT_EQ(error.rfind(c.code, 0), 0u) << c.body << ": " << error;
  }
}

TEST(StaticErrors, UndeclaredPrefixInAPattern) {
  xslttest::XsltPtr xslt =
      xslttest::parse(xslttest::stylesheet("<xsl:template match=\"/\"/>\n<xsl:template match=\"a/ng:x\"/>"));
  EXPECT_EQ(xslt, nullptr);
  std::string error = quorvel_last_error() ? quorvel_last_error() : "";
  EXPECT_NE(error.find("line 2: undeclared namespace prefix \"ng\" in the expression \"a/ng:x\""), std::string::npos)
      << error;
}

}  // namespace
