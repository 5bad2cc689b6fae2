// XSLT 1.0 and XPath 1.0 rules where xsltproc gives the recommendation's
// answer: id() (document order, one element per ID, every node of a node-set
// argument split), names compared by expanded QName, import precedence by
// the import tree, attribute sets, xsl:number punctuation and decimal formats.
// Each stylesheet runs through both processors over the same files.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "markup_normalise.h"
#include "xsltproc_oracle.h"

namespace {

struct Row {
  std::string what;
  std::string stylesheet;
  std::string source = "<doc><a>x</a><a>y</a></doc>";
  // A kept difference: xsltproc is wrong here, for this reason; the
  // library's output must hold `answer` and xsltproc's must not.
  std::string reason = "";
  std::string answer = "";
};

constexpr const char *kXslOpen =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"";

// The results of both processors, markup-normalised, must agree for every
// row; extra files (imported modules) are written first.
void expect_agreement(const std::vector<Row> &rows,
                      const std::vector<std::pair<std::string, std::string>> &modules = {}) {
  xslttest::ScratchFolder folder;
  for (const auto &module : modules) folder.write(module.first, module.second);
  for (const Row &row : rows) {
    std::string source = folder.write("in.xml", row.source);
    std::string path = folder.write("style.xsl", row.stylesheet);
    std::string expected = xslttest::xsltproc_result(path, source, folder.path());
    std::string actual = xslttest::library_result(path, source, folder.path());
    if (!row.reason.empty()) {
      EXPECT_EQ(expected.find(row.answer), std::string::npos) << row.what << ": xsltproc changed; " << row.reason;
      EXPECT_NE(actual.find(row.answer), std::string::npos) << row.what << ": " << actual;
      continue;
    }
    ASSERT_FALSE(expected.empty()) << row.what << ": xsltproc refused the row";
    std::string error;
    auto want = xslttest::normalised_markup(expected, false);
    auto got = xslttest::normalised_markup(actual, false, &error);
    EXPECT_EQ(xslttest::markup_differences(want, got), "")
        << row.what << "\nxsltproc: " << expected << "\nlibrary:  " << actual << error;
  }
}

// id() over generated documents whose IDs the DTD declares (some values
// repeated, so only the first element of each counts), with string,
// node-set and attribute arguments holding tokens in any order, repeated,
// missing and separated (and followed) by every kind of white space.
TEST(Xslt10RulesPeer, IdOverGeneratedDocuments) {
  QUORVEL_REQUIRE_XSLTPROC();
  std::mt19937 random(64);
  const char *separators[] = {" ", "  ", "\t", "\n", " \r\n "};
  std::vector<Row> rows;
  for (int round = 0; round < 24; ++round) {
    auto token = [&] {
      std::string text = "i";
      text += static_cast<char>('0' + random() % 9);
      return text;
    };
    auto token_list = [&] {
      std::string list;  // no leading white space: see IdLeadingWhiteSpace
      for (unsigned n = 1 + random() % 4; n > 0; --n) list += token() + separators[random() % 5];
      return list;
    };
    std::string doc = "<!DOCTYPE doc [<!ATTLIST e key ID #IMPLIED><!ATTLIST f code ID #IMPLIED>]><doc>";
    for (unsigned n = 4 + random() % 8; n > 0; --n) {
      const char *name = random() % 3 ? "e" : "f";
      std::string attribute = name[0] == 'e' ? " key=\"" : " code=\"";
      doc += std::string("<") + name + attribute + token() + "\" n=\"";
      doc += std::to_string(n) + "\">";
      if (random() % 2) doc += "<ref to=\"" + token_list() + "\">" + token_list() + "</ref>";
      doc += std::string("</") + name + ">";
    }
    doc += "<ref to=\"" + token() + "\">" + token_list() + "</ref></doc>";
    const std::string arguments[] = {"'" + token_list() + "'", "//ref", "//ref/@to", "(//ref)[last()]",
                                     "concat(//ref, ' ', //ref/@to)"};
    std::string argument = arguments[random() % 5];
    rows.push_back({"id(" + argument + ") over " + doc,
                    std::string(kXslOpen) +
                        "><xsl:template match=\"/\"><out><xsl:for-each select=\"id(" + argument +
                        ")\"><xsl:value-of select=\"concat(name(), @n, ' ')\"/></xsl:for-each>|<xsl:value-of "
                        "select=\"count(id(" + argument + ")/following::*)\"/></out></xsl:template></xsl:stylesheet>",
                    doc});
  }
  expect_agreement(rows);
}

// Kept difference: libxml2 takes white space before the first token as
// part of it, so xsltproc finds nothing for id(' a'); XPath 1.0 section 4.1
// splits the string at white space, and the library does.
TEST(Xslt10RulesPeer, IdLeadingWhiteSpace) {
  QUORVEL_REQUIRE_XSLTPROC();
  xslttest::ScratchFolder folder;
  std::string source =
      folder.write("in.xml", "<!DOCTYPE d [<!ATTLIST e k ID #IMPLIED>]><d><e k='a'/><r> a</r><r>\ta</r></d>");
  std::string path = folder.write("style.xsl", std::string(kXslOpen) +
                                                   "><xsl:template match='/'><out><xsl:value-of select=\"count(id(' "
                                                   "a'))\"/>,<xsl:value-of select='count(id(//r))'/></out>"
                                                   "</xsl:template></xsl:stylesheet>");
  EXPECT_NE(xslttest::xsltproc_result(path, source).find("<out>0,0</out>"), std::string::npos)
      << "xsltproc changed: the difference may go";
  EXPECT_NE(xslttest::library_result(path, source).find("<out>1,1</out>"), std::string::npos);
}

// xsl:number over generated formats: a prefix, tokens (decimal of several
// widths, alphabetic, Roman, unknown letters) with punctuation between them
// and after the last, grouping, for single values and level="multiple".
TEST(Xslt10RulesPeer, NumberFormatsGenerated) {
  QUORVEL_REQUIRE_XSLTPROC();
  std::mt19937 random(7);
  const char *tokens[] = {"1", "01", "0001", "a", "A", "i", "I", "x"};
  const char *punctuation[] = {"", ".", "-", ") (", "\xC2\xB7", " ", "[", "]"};
  std::vector<Row> rows;
  for (int round = 0; round < 40; ++round) {
    std::string format = punctuation[random() % 8];
    unsigned count = 1 + random() % 3;
    for (unsigned t = 0; t < count; ++t) {
      if (t > 0) format += punctuation[1 + random() % 7];
      format += tokens[random() % 8];
    }
    format += punctuation[random() % 8];
    std::string grouping = random() % 3 ? "" : " grouping-size=\"2\" grouping-separator=\"'\"";
    std::string value = std::to_string(random() % 3000);
    rows.push_back({"format \"" + format + "\"",
                    std::string(kXslOpen) + "><xsl:template match=\"/\"><out><v><xsl:number value=\"" + value +
                        "\" format=\"" + format + "\"" + grouping +
                        "/></v><xsl:apply-templates select=\"//c\"/></out></xsl:template><xsl:template match=\"c\">"
                        "<m><xsl:number level=\"multiple\" count=\"s|c\" format=\"" + format + "\"" + grouping +
                        "/></m></xsl:template></xsl:stylesheet>",
                    "<doc><s/><s><c/><s/><s/><c/><s><c/></s></s><c/></doc>"});
  }
  expect_agreement(rows);
}

// Attribute sets run as instructions: value templates in names, any content
// in xsl:attribute, chains of used sets, declarations of one name merged,
// names compared by expanded name, only global variables in view, and the
// element's own attributes replacing the sets'.
TEST(Xslt10RulesPeer, AttributeSets) {
  QUORVEL_REQUIRE_XSLTPROC();
  auto sheet = [](const std::string &declarations, const std::string &body) {
    return std::string(kXslOpen) + " xmlns:p=\"urn:s\" xmlns:q=\"urn:s\" xmlns:o=\"urn:other\">" + declarations +
           "<xsl:template match=\"/\"><out>" + body + "</out></xsl:template></xsl:stylesheet>";
  };
  const std::string chain =
      "<xsl:attribute-set name=\"a\" use-attribute-sets=\"b\"><xsl:attribute name=\"x\">a</xsl:attribute>"
      "</xsl:attribute-set><xsl:attribute-set name=\"b\" use-attribute-sets=\"c\"><xsl:attribute name=\"y\">b"
      "</xsl:attribute><xsl:attribute name=\"x\">b</xsl:attribute></xsl:attribute-set>"
      "<xsl:attribute-set name=\"c\"><xsl:attribute name=\"z\">c</xsl:attribute><xsl:attribute name=\"y\">c"
      "</xsl:attribute></xsl:attribute-set>";
  const std::vector<Row> rows = {
      {"only globals in view",
       sheet("<xsl:variable name=\"v\" select=\"'global'\"/><xsl:attribute-set name=\"s\"><xsl:attribute name=\"t\">"
             "<xsl:value-of select=\"$v\"/></xsl:attribute></xsl:attribute-set>",
             "<xsl:variable name=\"v\" select=\"'local'\"/><e xsl:use-attribute-sets=\"s\"/>"),
       "<doc/>", "libxslt evaluates the set with the caller's locals in view; XSLT 1.0 section 11.4 gives a "
           "top-level declaration only the top-level bindings (Saxon-HE agrees)",
       "t=\"global\""},
      {"chains of used sets", sheet(chain, "<e xsl:use-attribute-sets=\"a\"/><f xsl:use-attribute-sets=\"c b\"/>")},
      {"declarations of one name merged, the later winning",
       sheet("<xsl:attribute-set name=\"s\"><xsl:attribute name=\"a\">1</xsl:attribute><xsl:attribute name=\"b\">1"
             "</xsl:attribute></xsl:attribute-set><xsl:attribute-set name=\"s\"><xsl:attribute name=\"b\">2"
             "</xsl:attribute></xsl:attribute-set>",
             "<e xsl:use-attribute-sets=\"s\"/>")},
      {"the element's own attributes win",
       sheet(chain, "<e x=\"lit\" xsl:use-attribute-sets=\"a\"/><xsl:element name=\"g\" use-attribute-sets=\"a\">"
                    "<xsl:attribute name=\"y\">own</xsl:attribute></xsl:element><xsl:for-each select=\"doc/a[1]\">"
                    "<xsl:copy use-attribute-sets=\"c\"><xsl:attribute name=\"z\">own</xsl:attribute></xsl:copy>"
                    "</xsl:for-each>")},
      {"names and content computed",
       sheet("<xsl:attribute-set name=\"s\"><xsl:attribute name=\"{concat('n', count(//a))}\">"
             "<xsl:for-each select=\"//a\"><xsl:value-of select=\".\"/>;</xsl:for-each></xsl:attribute>"
             "<xsl:attribute name=\"o:k\">v</xsl:attribute><xsl:attribute name=\"w\" namespace=\"urn:w\">"
             "<xsl:if test=\"count(//a) = 2\">two</xsl:if></xsl:attribute></xsl:attribute-set>",
             "<e xsl:use-attribute-sets=\"s\"/>")},
      {"set names compared by expanded name",
       sheet("<xsl:attribute-set name=\"p:s\"><xsl:attribute name=\"a\">p</xsl:attribute></xsl:attribute-set>"
             "<xsl:attribute-set name=\"q:s\"><xsl:attribute name=\"b\">q</xsl:attribute></xsl:attribute-set>"
             "<xsl:attribute-set name=\"s\"><xsl:attribute name=\"c\">none</xsl:attribute></xsl:attribute-set>",
             "<e xsl:use-attribute-sets=\"q:s\"/><f xsl:use-attribute-sets=\"s\"/>")},
  };
  expect_agreement(rows);
}

// Modes, named templates, keys and decimal formats are named by expanded
// QName: two prefixes bound to one namespace name the same
// thing, one prefix rebound names another.
TEST(Xslt10RulesPeer, NamesByExpandedName) {
  QUORVEL_REQUIRE_XSLTPROC();
  auto sheet = [](const std::string &declarations, const std::string &body) {
    return std::string(kXslOpen) + " xmlns:p=\"urn:s\" xmlns:q=\"urn:s\" xmlns:o=\"urn:other\">" + declarations +
           "<xsl:template match=\"/\"><out>" + body + "</out></xsl:template></xsl:stylesheet>";
  };
  const std::vector<Row> rows = {
      {"modes", sheet("<xsl:template match=\"a\" mode=\"p:m\">p<xsl:value-of select=\".\"/></xsl:template>"
                      "<xsl:template match=\"a\" mode=\"o:m\">o</xsl:template><xsl:template match=\"a\" mode=\"m\">"
                      "none</xsl:template>",
                      "<xsl:apply-templates select=\"doc/a\" mode=\"q:m\"/><xsl:apply-templates select=\"doc/a\" "
                      "mode=\"m\"/><i xmlns:o=\"urn:s\"><xsl:apply-templates select=\"doc/a\" mode=\"o:m\"/></i>")},
      {"named templates", sheet("<xsl:template name=\"p:t\">p</xsl:template><xsl:template name=\"t\">none"
                                "</xsl:template><xsl:template name=\"o:t\">o</xsl:template>",
                                "<xsl:call-template name=\"q:t\"/><xsl:call-template name=\"t\"/>"
                                "<i xmlns:o=\"urn:s\"><xsl:call-template name=\"o:t\"/></i>")},
      {"keys", sheet("<xsl:key name=\"p:k\" match=\"a\" use=\".\"/><xsl:key name=\"k\" match=\"a\" use=\"'x'\"/>",
                     "<xsl:value-of select=\"count(key('q:k', 'x'))\"/>,<xsl:value-of select=\"count(key('k', 'x'))\"/>")},
      {"decimal formats",
       sheet("<xsl:decimal-format name=\"p:f\" decimal-separator=\",\" grouping-separator=\".\"/>",
             "<xsl:value-of select=\"format-number(1234.5, '#.##0,0', 'q:f')\"/>")},
  };
  expect_agreement(rows);
}

// Import precedence follows the import tree: main imports a then b, b
// imports d, so d ranks above a although it is imported more deeply, and
// xsl:apply-imports from b's template looks only into d.
TEST(Xslt10RulesPeer, ImportPrecedenceByTheImportTree) {
  QUORVEL_REQUIRE_XSLTPROC();
  auto module = [](const std::string &content) { return std::string(kXslOpen) + ">" + content + "</xsl:stylesheet>"; };
  const std::vector<std::pair<std::string, std::string>> modules = {
      {"a.xsl", module("<xsl:template match=\"a\">a</xsl:template><xsl:template match=\"doc\" mode=\"x\">a-x"
                       "</xsl:template><xsl:attribute-set name=\"s\"><xsl:attribute name=\"t\">a</xsl:attribute>"
                       "<xsl:attribute name=\"u\">a</xsl:attribute></xsl:attribute-set>")},
      {"b.xsl", module("<xsl:import href=\"d.xsl\"/><xsl:template match=\"doc\" mode=\"x\">b-x[<xsl:apply-imports/>]"
                       "</xsl:template><xsl:template match=\"doc\" mode=\"y\">b-y[<xsl:apply-imports/>]"
                       "</xsl:template>")},
      {"d.xsl", module("<xsl:template match=\"a\" priority=\"-1\">d</xsl:template><xsl:template match=\"doc\" "
                       "mode=\"y\">d-y</xsl:template><xsl:attribute-set name=\"s\"><xsl:attribute name=\"t\">d"
                       "</xsl:attribute></xsl:attribute-set>")},
  };
  const std::vector<Row> rows = {
      {"the later import and what it imports rank above the earlier one",
       module("<xsl:import href=\"a.xsl\"/><xsl:import href=\"b.xsl\"/><xsl:template match=\"/\"><out>"
              "<xsl:apply-templates select=\"doc/a\"/>|<xsl:apply-templates select=\"doc\" mode=\"y\"/>"
              "<e xsl:use-attribute-sets=\"s\"/></out></xsl:template>")},
      {"xsl:apply-imports looks only into the modules the running template's module imports",
       module("<xsl:import href=\"a.xsl\"/><xsl:import href=\"b.xsl\"/><xsl:template match=\"/\"><out>"
              "<xsl:apply-templates select=\"doc\" mode=\"x\"/></out></xsl:template>"),
       "<doc><a>x</a><a>y</a></doc>",
       "libxslt also tries the templates of a.xsl, which b.xsl does not import; XSLT 1.0 section 5.6 allows "
       "only rules imported into the module of the running rule, so the built-in rule runs (Saxon-HE agrees)",
       "b-x[xy]"},
  };
  expect_agreement(rows, modules);
}

// White space before xsl:param and xsl:sort is no content, even where
// xml:space="preserve" keeps the rest.
TEST(Xslt10RulesPeer, WhiteSpaceBeforeParamAndSort) {
  QUORVEL_REQUIRE_XSLTPROC();
  const std::vector<Row> rows = {
      {"preserved white space before parameters and sort keys",
       std::string(kXslOpen) +
           "><xsl:template match=\"/\"><out><xsl:call-template name=\"t\"><xsl:with-param name=\"p\" "
           "select=\"'given'\"/></xsl:call-template></out></xsl:template><xsl:template name=\"t\" "
           "xml:space=\"preserve\">\n  <xsl:param name=\"p\" select=\"'default'\"/>\n  <!-- c -->\t<xsl:param "
           "name=\"q\" select=\"'q'\"/> <v><xsl:value-of select=\"concat($p, $q)\"/></v>\n</xsl:template>"
           "</xsl:stylesheet>"},
      {"preserved white space before a sort key",
       std::string(kXslOpen) +
           "><xsl:template match=\"/\" xml:space=\"preserve\"><out><xsl:for-each select=\"//a\">\n    "
           "<xsl:sort select=\".\" order=\"descending\"/><i><xsl:value-of select=\".\"/></i></xsl:for-each>"
           "</out></xsl:template></xsl:stylesheet>",
       "<doc><a>x</a><a>y</a></doc>",
       "libxslt stops with \"xsl:sort: improper use\" when kept white space stands before xsl:sort; XSLT 3.0 "
       "section 4.3 removes that white space (Saxon-HE agrees)",
       "<out><i>y</i><i>x</i></out>"},
  };
  expect_agreement(rows);
}

}  // namespace
