// Character maps and normalization-form applied by the serializer as it
// writes text and attribute values (Serialization 3.0 §11): a mapped
// character's string is written as it stands, neither escaped nor
// normalized; characters escaped as markup are not mapped; names,
// comments, instructions, CDATA-section elements and text written with
// escaping disabled are left alone; the html method keeps its URI
// attributes out of the maps (unless escape-uri-attributes="no") and writes
// the control characters #x7F-#x9F as references. Expected texts are
// Saxon-HE's (line breaks after the declaration and indentation as this
// library writes them; Saxon 9.9 refuses the control characters, which
// Serialization 3.0 has written as references for HTML5).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stylesheet_outcome.h"
#include "xmllint_check.h"

namespace {

using namespace xslttest;

constexpr const char *kMapC =
    "<xsl:character-map name=\"m\"><xsl:output-character character=\"c\" string=\"[C]\"/></xsl:character-map>";
constexpr const char *kMapZ =
    "<xsl:character-map name=\"m\"><xsl:output-character character=\"z\" string=\"[Z]\"/></xsl:character-map>";

struct Case {
  const char *label;
  std::string declarations;
  const char *body;      // of the template matching "/"
  const char *expected;  // the result after the XML declaration's line
  bool markup;           // the result is XML to parse again
};

const std::vector<Case> &cases() {
  static const std::vector<Case> table = {
      {"mapped characters are written unescaped; escaped ones stay escaped",
       "<xsl:output use-character-maps=\"m\"/><xsl:character-map name=\"m\"><xsl:output-character "
       "character=\"&gt;\" string=\"GT\"/><xsl:output-character character=\"«\" string=\"&lt;!--\"/>"
       "<xsl:output-character character=\"»\" string=\"--&gt;\"/></xsl:character-map>",
       "<a v=\"&lt;&gt;«\">1 &lt; 2 &gt; 0 «c»</a>", "<a v=\"&lt;GT<!--\">1 &lt; 2 GT 0 <!--c--></a>", false},
      {"names, comments and instructions are not mapped; mixed content is",
       std::string("<xsl:output use-character-maps=\"m\"/>") + kMapC,
       "<cc c=\"c\">c<xsl:comment>c</xsl:comment><xsl:processing-instruction name=\"pc\">c"
       "</xsl:processing-instruction><c/>c</cc>",
       "<cc c=\"[C]\">[C]<!--c--><?pc c?><c/>[C]</cc>", true},
      {"cdata-section elements and disabled escaping are not mapped",
       std::string("<xsl:output use-character-maps=\"m\" cdata-section-elements=\"d\"/>") + kMapC,
       "<a><d>c&lt;c</d><e><xsl:value-of select=\"'c&amp;amp;'\" disable-output-escaping=\"yes\"/></e>c</a>",
       "<a><d><![CDATA[c<c]]></d><e>c&amp;</e>[C]</a>", true},
      {"indented output maps text and attributes",
       std::string("<xsl:output use-character-maps=\"m\" indent=\"yes\"/>") + kMapC,
       "<a><b>c</b><b x=\"c\"><d/>c</b></a>", "<a>\n   <b>[C]</b>\n   <b x=\"[C]\">\n      <d/>[C]</b>\n</a>\n", true},
      {"the text method maps without reading markup",
       "<xsl:output method=\"text\" use-character-maps=\"m\"/><xsl:character-map name=\"m\"><xsl:output-character "
       "character=\"#\" string=\"&amp;\"/><xsl:output-character character=\"q\" string=\"&quot;\"/>"
       "</xsl:character-map>",
       "<a>x &lt;b q=\"#\"&gt; #q</a>", "x <b \"=\"&\"> &\"", false},
      {"the html method maps text and attributes, not the URI attributes it escapes",
       std::string("<xsl:output method=\"html\" indent=\"no\" use-character-maps=\"m\"/>") + kMapZ,
       "<html><body><a href=\"z.html\" title=\"z\">z</a><p>z<br/>z</p></body></html>",
       "<html><body><a href=\"z.html\" title=\"[Z]\">[Z]</a><p>[Z]<br>[Z]</p></body></html>", false},
      {"escape-uri-attributes=no maps URI attributes too",
       std::string("<xsl:output method=\"html\" indent=\"no\" escape-uri-attributes=\"no\" "
                   "use-character-maps=\"m\"/>") + kMapZ,
       "<html><body><a href=\"z.html\">z</a></body></html>", "<html><body><a href=\"[Z].html\">[Z]</a></body></html>",
       false},
      {"NFD leaves the strings of mapped characters alone",
       "<xsl:output normalization-form=\"NFD\" use-character-maps=\"m\"/><xsl:character-map name=\"m\">"
       "<xsl:output-character character=\"c\" string=\"#\xC3\xA7#\"/></xsl:character-map>",
       "<out att=\"abc\xC3\xA7\x64\x65\">abc\xC3\xA7\x64\x65<i>\xC3\xA9</i></out>",
       "<out att=\"ab#\xC3\xA7#c\xCC\xA7\x64\x65\">ab#\xC3\xA7#c\xCC\xA7\x64\x65<i>e\xCC\x81</i></out>", true},
      {"NFC composes text, attribute values and CDATA sections",
       "<xsl:output normalization-form=\"NFC\" cdata-section-elements=\"d\"/>",
       "<out a=\"A\xCC\x81\">A\xCC\x81<d>A\xCC\x81</d></out>",
       "<out a=\"\xC3\x81\">\xC3\x81<d><![CDATA[\xC3\x81]]></d></out>", true},
      {"NFKC in the text method", "<xsl:output method=\"text\" normalization-form=\"NFKC\"/>",
       "<out>\xEF\xAC\x83\xE2\x91\xA0</out>", "ffi1", false},
      {"the html method writes control characters as references",
       "<xsl:output method=\"html\" indent=\"no\" version=\"5.0\"/>",
       "<html><body><p title=\"&#x85;\">&#x7f;a&#x9f;</p><p>&#x80;x</p></body></html>",
       "<!DOCTYPE HTML>\n<html><body><p title=\"&#133;\">&#127;a&#159;</p><p>&#128;x</p></body></html>", false},
  };
  return table;
}

// The result after the XML declaration's line.
std::string outcome(const Case &c) {
  std::string whole = stylesheet_outcome(
      "<xsl:stylesheet version=\"3.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">" + c.declarations +
          "<xsl:template match=\"/\">" + c.body + "</xsl:template></xsl:stylesheet>",
      "<r/>");
  if (whole.rfind("<?xml", 0) != 0) return whole;
  size_t end = whole.find("?>");
  if (end == std::string::npos) return whole;
  end += whole.compare(end, 3, "?>\n") == 0 ? 3 : 2;  // indented output's declaration ends its line
  return whole.substr(end);
}

TEST(CharacterMapSerializer, ResultsAsSaxonGivesThem) {
  for (const Case &c : cases()) EXPECT_EQ(outcome(c), c.expected) << c.label;
}

TEST(CharacterMapSerializer, ResultsParseWithNamespaces) {
  if (!xmllint_installed()) GTEST_SKIP() << "xmllint is not installed";
  ScratchFolder folder;
  for (const Case &c : cases()) {
    if (!c.markup) continue;
    const std::string text = outcome(c);
    std::string errors;
    EXPECT_TRUE(parses_with_xmllint(folder, text, &errors)) << c.label << ": " << errors << "\n" << text;
  }
}

}  // namespace
