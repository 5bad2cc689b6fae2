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
    ASSERT_FALSE(expected.empty()) << row.what << ": xsltproc refused the row";
    std::string actual = xslttest::library_result(path, source, folder.path());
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

}  // namespace
