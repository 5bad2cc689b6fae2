// The static shape of a stylesheet: unknown or misplaced XSLT elements
// (XTSE0010), attributes an XSLT element does not define (XTSE0090), values
// of the wrong kind (XTSE0020), each reported with its code first and the
// line of the element; and what must still compile: forwards-compatible
// elements and attributes, extension declarations, attributes in other
// namespaces, attribute value templates.
#include <gtest/gtest.h>

#include <string>

#include "xsltproc_oracle.h"

namespace {

struct Case {
  const char *declarations;  // after one line of xsl:stylesheet
  const char *version;
  const char *code;          // the error code; NULL when the stylesheet compiles
};

constexpr Case kCases[] = {
    // Unknown elements in the XSLT namespace.
    {"<xsl:template match='/'><xsl:no-such-instruction/></xsl:template>", "2.0", "XTSE0010"},
    {"<xsl:template match='/'><out><xsl:value-of-it select='1'/></out></xsl:template>", "1.0", "XTSE0010"},
    {"<xsl:no-such-declaration/>", "3.0", "XTSE0010"},
    // Misplaced elements.
    {"<xsl:template match='/'><xsl:template match='a'/></xsl:template>", "1.0", "XTSE0010"},
    {"<xsl:template match='/'><out><xsl:key name='k' match='a' use='.'/></out></xsl:template>", "2.0", "XTSE0010"},
    {"<xsl:value-of select='1'/>", "1.0", "XTSE0010"},
    {"<xsl:template match='/'><xsl:when test='1'/></xsl:template>", "1.0", "XTSE0010"},
    {"<xsl:template match='/'><xsl:sort select='.'/></xsl:template>", "2.0", "XTSE0010"},
    {"<xsl:template match='/'><out><xsl:with-param name='p'/></out></xsl:template>", "1.0", "XTSE0010"},
    {"<xsl:template match='/'><xsl:choose><xsl:otherwise/></xsl:choose></xsl:template>", "1.0", "XTSE0010"},
    {"<xsl:template match='/'><xsl:choose><xsl:when test='1'/><xsl:otherwise/><xsl:when test='2'/></xsl:choose>"
     "</xsl:template>",
     "1.0", "XTSE0010"},
    {"<xsl:template match='/'><xsl:apply-templates><xsl:value-of select='1'/></xsl:apply-templates>"
     "</xsl:template>",
     "1.0", "XTSE0010"},
    {"<xsl:template match='/'><xsl:call-template name='t'>text</xsl:call-template></xsl:template>"
     "<xsl:template name='t'/>",
     "1.0", "XTSE0010"},
    {"<xsl:template match='/'><xsl:text><b/></xsl:text></xsl:template>", "1.0", "XTSE0010"},
    {"<xsl:attribute-set name='s'><out/></xsl:attribute-set>", "1.0", "XTSE0010"},
    // Attributes an XSLT element does not define.
    {"<xsl:template match='/' nmae='x'/>", "2.0", "XTSE0090"},
    // A 1.0 module passes over an attribute an XSLT element does not define,
    // as 1.0 processors do (real stylesheets carry such attributes); one in
    // the XSLT namespace is refused at every version.
    {"<xsl:template match='/' nmae='x'/>", "1.0", nullptr},
    {"<xsl:template match='/'><xsl:choose><xsl:when test='1'/><xsl:otherwise test='2'/></xsl:choose>"
     "</xsl:template>",
     "1.0", nullptr},
    {"<xsl:template match='/'><xsl:value-of select='1' mode='m'/></xsl:template>", "2.0", "XTSE0090"},
    {"<xsl:template match='/'><xsl:param name='p' default='2'/></xsl:template>", "2.0", "XTSE0090"},
    {"<xsl:template match='/'><xsl:analyze-string select='.' regex='a' regex-flags='i'>"
     "<xsl:matching-substring/></xsl:analyze-string></xsl:template>",
     "2.0", "XTSE0090"},
    {"<xsl:output method='xml' xsl:indent='yes'/>", "1.0", "XTSE0090"},
    {"<xsl:template match='/'><xsl:copy-of select='.' use-attribute-sets='s'/></xsl:template>", "2.0", "XTSE0090"},
    // Values of the wrong kind.
    {"<xsl:template match='/'><xsl:value-of select='1' disable-output-escaping='maybe'/></xsl:template>", "1.0",
     "XTSE0020"},
    {"<xsl:template match='/'><xsl:number level='all'/></xsl:template>", "1.0", "XTSE0020"},
    {"<xsl:output indent='sometimes'/>", "1.0", "XTSE0020"},
    {"<xsl:template match='/'><xsl:message terminate='perhaps'/></xsl:template>", "1.0", "XTSE0020"},
    {"<xsl:mode on-no-match='bogus'/>", "3.0", "XTSE0020"},
    {"<xsl:template match='/'><xsl:for-each select='*'><xsl:sort order='up'/></xsl:for-each></xsl:template>",
     "1.0", "XTSE0020"},
    // A literal result element with an attribute in the XSLT namespace XSLT
    // does not define.
    {"<xsl:template match='/'><out xsl:select='1'/></xsl:template>", "2.0", "XTSE0805"},
    // Top-level elements in no namespace.
    {"<top/>", "1.0", "XTSE0130"},

    // What must compile.
    {"<xsl:template match='/'><xsl:value-of select='1' disable-output-escaping=' true '/></xsl:template>", "3.0",
     nullptr},
    {"<xsl:template match='/'><xsl:message terminate='{1 = 2}'/></xsl:template>", "3.0", nullptr},
    {"<xsl:template match='/'><xsl:for-each select='*'><xsl:sort order='{@o}'/></xsl:for-each></xsl:template>",
     "2.0", nullptr},
    {"<xsl:template match='/' ext:note='kept' xmlns:ext='urn:ext'/>", "1.0", nullptr},
    {"<xsl:template match='/' xml:space='preserve'> <xsl:value-of select='1'/></xsl:template>", "1.0", nullptr},
    {"<xsl:template match='/'><xsl:fallback/><out><xsl:fallback/></out></xsl:template>", "1.0", nullptr},
    {"<ext:data xmlns:ext='urn:ext'><anything/></ext:data>", "1.0", nullptr},
    {"<func:function name='f:g' xmlns:func='http://exslt.org/functions' xmlns:f='urn:f'><xsl:param name='a'/>"
     "<func:result select='$a'/></func:function>",
     "1.0", nullptr},
    {"<xsl:template match='/'><out xsl:use-attribute-sets='s' xsl:exclude-result-prefixes='#default'/>"
     "</xsl:template><xsl:attribute-set name='s'><xsl:attribute name='a'>1</xsl:attribute></xsl:attribute-set>",
     "1.0", nullptr},
    {"<xsl:template match='/'><xsl:analyze-string select='.' regex='a' flags='i'><xsl:matching-substring/>"
     "<xsl:fallback/></xsl:analyze-string></xsl:template>",
     "2.0", nullptr},
    // Shadow attributes stand for the attribute they name.
    {"<xsl:template match='/'><xsl:value-of _select='1' _disable-output-escaping='{\"no\"}'/></xsl:template>",
     "3.0", nullptr},
    {"<xsl:template match='/'><xsl:value-of _mode='m'/></xsl:template>", "3.0", "XTSE0090"},
    // Forwards-compatible: a version above the processor's.
    {"<xsl:template match='/'><xsl:future select='1'><xsl:fallback>f</xsl:fallback></xsl:future>"
     "</xsl:template>",
     "4.0", nullptr},
    {"<xsl:future-declaration/><xsl:template match='/' new-attribute='1'/>", "4.0", nullptr},
    {"<xsl:template match='/'><out xsl:version='5.0'><xsl:future/></out></xsl:template>", "2.0", nullptr},
    {"<xsl:template match='/'><xsl:value-of select='1' new='yes' version='3.5'/></xsl:template>", "1.0", nullptr},
};

TEST(StylesheetStructure, ErrorsCarryTheirCodeFirstAndTheLine) {
  xslttest::ScratchFolder folder;
  for (const Case &c : kCases) {
    std::string text = xslttest::stylesheet(std::string("\n") + c.declarations, c.version);
    std::string path = folder.write("style.xsl", text);
    xslttest::XsltPtr xslt(quorvel_xslt_parse_file(path.c_str()));
    std::string error = !xslt && quorvel_last_error() ? quorvel_last_error() : "";
    if (!c.code) {
      EXPECT_NE(xslt, nullptr) << c.declarations << ": " << error;
      continue;
    }
    EXPECT_EQ(xslt, nullptr) << c.declarations;
    EXPECT_EQ(error.rfind(std::string(c.code) + ": ", 0), 0u) << c.declarations << ": " << error;
    EXPECT_NE(error.find(path + ":2: "), std::string::npos) << c.declarations << ": " << error;
  }
}

// From 2.0 exclude-result-prefixes="#default" needs a default namespace in
// scope (XTSE0809); a 1.0 stylesheet passes it over, as xsltproc does.
TEST(StylesheetStructure, ExcludedDefaultNamespaceMustBeDeclared) {
  const struct {
    const char *version;
    const char *default_namespace;
    bool compiles;
  } cases[] = {{"2.0", "", false}, {"3.0", "", false}, {"1.0", "", true}, {"2.0", " xmlns='urn:d'", true}};
  xslttest::ScratchFolder folder;
  for (const auto &c : cases) {
    std::string text = std::string("<xsl:stylesheet version='") + c.version + "'" + c.default_namespace +
                       " xmlns:xsl='http://www.w3.org/1999/XSL/Transform' exclude-result-prefixes='#default'>"
                       "<xsl:template match='/'><r/></xsl:template></xsl:stylesheet>";
    std::string path = folder.write("style.xsl", text);
    xslttest::XsltPtr xslt(quorvel_xslt_parse_file(path.c_str()));
    const std::string error = !xslt && quorvel_last_error() ? quorvel_last_error() : "";
    EXPECT_EQ(xslt != nullptr, c.compiles) << c.version << c.default_namespace << ": " << error;
    if (!c.compiles) {
      EXPECT_EQ(error.rfind("XTSE0809: ", 0), 0u) << error;
    }
  }
}

// A stylesheet module reached through xsl:import or xsl:include is held to
// the same rules, and the message names that module.
TEST(StylesheetStructure, ImportedModulesAreChecked) {
  xslttest::ScratchFolder folder;
  std::string module =
      folder.write("module.xsl", xslttest::stylesheet("\n<xsl:template match='a' bogus='1'/>", "2.0"));
  for (const char *kind : {"import", "include"}) {
    std::string main = folder.write(
        "main.xsl", xslttest::stylesheet(std::string("<xsl:") + kind + " href='module.xsl'/>"));
    xslttest::XsltPtr xslt(quorvel_xslt_parse_file(main.c_str()));
    EXPECT_EQ(xslt, nullptr) << kind;
    std::string error = quorvel_last_error() ? quorvel_last_error() : "";
    EXPECT_EQ(error.rfind("XTSE0090: ", 0), 0u) << kind << ": " << error;
    EXPECT_NE(error.find(module + ":2: "), std::string::npos) << kind << ": " << error;
  }
}

// Cases of the W3C XSLT test suite, kept as files: each is refused at
// compile time with the code the suite expects first in the message.
TEST(StylesheetStructure, SuiteCasesRaiseTheirCodes) {
  const struct {
    const char *file;
    const char *code;
  } cases[] = {
      {"choose-1803.xsl", "XTSE0010"}, {"as-1601.xsl", "XTSE0090"},     {"static-018.xsl", "XTSE0020"},
      {"error-0130a.xsl", "XTSE0130"}, {"error-0120a.xsl", "XTSE0120"},
  };
  for (const auto &c : cases) {
    std::string path = std::string(QUORVEL_TEST_DATA_DIR) + "/xslt/static_errors/" + c.file;
    xslttest::XsltPtr xslt(quorvel_xslt_parse_file(path.c_str()));
    EXPECT_EQ(xslt, nullptr) << c.file;
    std::string error = quorvel_last_error() ? quorvel_last_error() : "";
    EXPECT_EQ(error.rfind(std::string(c.code) + ": " + path + ":", 0), 0u) << c.file << ": " << error;
  }
}

}  // namespace
