// Character maps used through other maps (use-character-maps on
// xsl:character-map), their priorities (a later map of a use list over an
// earlier one, a map's own characters over the maps it uses, a later
// output-character over an earlier one), names compared as expanded QNames,
// their static errors (XTSE1580, XTSE1590, XTSE1600), and the principal
// result made twice by xsl:result-document without href (XTDE1490).
// Expected texts are Saxon-HE's; every result parses again with xmllint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stylesheet_outcome.h"
#include "transform_run.h"
#include "xmllint_check.h"

namespace {

using namespace xslttest;

struct Case {
  const char *label;
  const char *declarations;
  const char *body;      // of the template matching "/"
  const char *expected;  // the result after the XML declaration, or "ERR " and the error code
};

const std::vector<Case> &cases() {
  static const std::vector<Case> table = {
      {"a map that only uses others; a later output-character wins",
       "<xsl:output use-character-maps=\"m1\"/><xsl:character-map name=\"m1\" use-character-maps=\"m2 m3\"/>"
       "<xsl:character-map name=\"m2\"><xsl:output-character character=\"c\" string=\"[C]\"/></xsl:character-map>"
       "<xsl:character-map name=\"m3\"><xsl:output-character character=\"y\" string=\"[Y]\"/><xsl:output-character "
       "character=\"c\" string=\"{C}\"/><xsl:output-character character=\"y\" string=\"{Y}\"/></xsl:character-map>",
       "<a v=\"abcy\">cy</a>", "<a v=\"ab{C}{Y}\">{C}{Y}</a>"},
      {"the later map of a use list wins",
       "<xsl:output use-character-maps=\"m3 m2\"/><xsl:character-map name=\"m2\"><xsl:output-character "
       "character=\"c\" string=\"[C]\"/></xsl:character-map><xsl:character-map name=\"m3\"><xsl:output-character "
       "character=\"c\" string=\"{C}\"/></xsl:character-map>",
       "<a v=\"c\">c</a>", "<a v=\"[C]\">[C]</a>"},
      {"a map's own characters win over the maps it uses",
       "<xsl:output use-character-maps=\"m1\"/><xsl:character-map name=\"m1\" use-character-maps=\"m2\">"
       "<xsl:output-character character=\"c\" string=\"1\"/></xsl:character-map><xsl:character-map name=\"m2\">"
       "<xsl:output-character character=\"c\" string=\"2\"/><xsl:output-character character=\"d\" string=\"3\"/>"
       "</xsl:character-map>",
       "<out>cd</out>", "<out>13</out>"},
      {"names compare by namespace and local name",
       "<xsl:output use-character-maps=\"p:m\" xmlns:p=\"urn:m\"/><xsl:character-map name=\"q:m\" xmlns:q=\"urn:m\" "
       "use-character-maps=\"r:n\" xmlns:r=\"urn:m\"><xsl:output-character character=\"a\" string=\"[A]\"/>"
       "</xsl:character-map><xsl:character-map name=\"s:n\" xmlns:s=\"urn:m\"><xsl:output-character character=\"b\" "
       "string=\"[B]\"/></xsl:character-map>",
       "<out>ab</out>", "<out>[A][B]</out>"},
      {"xsl:output names no map", "<xsl:output use-character-maps=\"none\"/>", "<out/>", "ERR XTSE1590"},
      {"a map uses no map", "<xsl:output use-character-maps=\"m1\"/><xsl:character-map name=\"m1\" "
       "use-character-maps=\"none\"/>", "<out/>", "ERR XTSE1590"},
      {"maps using each other in a ring",
       "<xsl:output use-character-maps=\"m1\"/><xsl:character-map name=\"m1\" use-character-maps=\"m2\"/>"
       "<xsl:character-map name=\"m2\" use-character-maps=\"m3\"/><xsl:character-map name=\"m3\" "
       "use-character-maps=\"m1\"/>",
       "<out/>", "ERR XTSE1600"},
      {"a map using itself, used by no output", "<xsl:character-map name=\"m1\" use-character-maps=\"m1\"/>",
       "<out/>", "ERR XTSE1600"},
      {"two maps of one name in one module",
       "<xsl:output use-character-maps=\"m1\"/><xsl:character-map name=\"m1\"/><xsl:character-map name=\"m1\"/>",
       "<out/>", "ERR XTSE1580"},
      {"the principal result made by xsl:result-document alone", "",
       "<xsl:result-document><out>one</out></xsl:result-document>", "<out>one</out>"},
      {"the principal result written, then claimed", "",
       "<out>one</out><xsl:result-document><out>two</out></xsl:result-document>", "ERR XTDE1490"},
      {"the principal result claimed twice", "",
       "<xsl:result-document><out>one</out></xsl:result-document><xsl:result-document href=\"\"><out>two</out>"
       "</xsl:result-document>",
       "ERR XTDE1490"},
      {"the principal result claimed from inside an element of it", "",
       "<out><xsl:result-document><two/></xsl:result-document></out>", "ERR XTDE1490"},
  };
  return table;
}

std::string sheet_of(const Case &c) {
  return stylesheet(std::string(c.declarations) + "<xsl:template match=\"/\">" + c.body + "</xsl:template>", "3.0");
}

// The result after the XML declaration, or "ERR " and the code that begins
// the error message.
std::string outcome(const Case &c) {
  std::string whole = stylesheet_outcome(sheet_of(c), "<r/>");
  if (whole.rfind("ERR ", 0) == 0) return whole;
  size_t end = whole.find("?>");
  return end == std::string::npos ? whole : whole.substr(end + 2);
}

TEST(CharacterMapChains, ResultsAsSaxonGivesThem) {
  for (const Case &c : cases()) EXPECT_EQ(outcome(c), c.expected) << c.label;
}

TEST(CharacterMapChains, ResultsParseWithNamespaces) {
  if (!xmllint_installed()) GTEST_SKIP() << "xmllint is not installed";
  ScratchFolder folder;
  for (const Case &c : cases()) {
    const std::string text = outcome(c);
    if (text.rfind("ERR ", 0) == 0) continue;
    std::string errors;
    EXPECT_TRUE(parses_with_xmllint(folder, text, &errors)) << c.label << ": " << errors << "\n" << text;
  }
}

}  // namespace
