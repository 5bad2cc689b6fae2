// Serialized results by the output declarations: html detection with its
// meta element, document type lines, the text method, standalone,
// CDATA-section elements, character maps and the output encodings.
#include <gtest/gtest.h>

#include <string>

#include "transform_helpers.h"

namespace {

using xslttest::run_templates;

std::string text_of(const std::optional<std::string> &text) { return text ? *text : "<failed>"; }

std::string root_template(const std::string &content) {
  return "<xsl:template match=\"/\">" + content + "</xsl:template>";
}

TEST(XsltOutputMethods, HtmlRootWithoutMethodUsesTheHtmlRules) {
  // Eligible for direct output; the html root sends it back to tree mode.
  std::string text = text_of(run_templates(root_template("<HTML><head><title>t</title></head><body/></HTML>")));
  EXPECT_EQ(text.find("<?xml"), std::string::npos) << text;
  size_t head = text.find("<head>");
  ASSERT_NE(head, std::string::npos) << text;
  // An XSLT 1.0 stylesheet writes the HTML 4 form of the meta element (this
  // once expected <meta charset>, which no XSLT 1.0 processor writes).
  size_t meta = text.find("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">", head);
  ASSERT_NE(meta, std::string::npos) << text;
  EXPECT_LT(meta, text.find("<title>"));
  // A version 3.0 stylesheet writes the Content-Type form as well (as
  // Saxon does); only a 1.0 stylesheet asking for output version 5 takes
  // the short form. A media type of the output declaration is named.
  const std::string page = root_template("<html><head><title>t</title></head></html>");
  std::string html5 = text_of(run_templates(page, "<r/>", "3.0"));
  EXPECT_NE(html5.find("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"), std::string::npos)
      << html5;
  html5 = text_of(run_templates("<xsl:output method=\"html\" version=\"5.0\"/>" + page));
  EXPECT_NE(html5.find("<meta charset=\"UTF-8\">"), std::string::npos) << html5;
  std::string typed = text_of(run_templates("<xsl:output method=\"html\" media-type=\"text/x\" encoding=\"ISO-8859-1\"/>" + page));
  EXPECT_NE(typed.find("content=\"text/x; charset=ISO-8859-1\""), std::string::npos) << typed;
  EXPECT_NE(text.find('\n'), text.size() - 1) << "indented: " << text;
  // A head that names its charset keeps its own; html in a namespace is XML.
  std::string own = text_of(run_templates(
      root_template("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html\"/></head></html>")));
  EXPECT_EQ(own.find("charset="), std::string::npos) << own;
  std::string namespaced = text_of(run_templates(root_template("<html xmlns=\"urn:h\"><head/></html>")));
  EXPECT_EQ(namespaced.rfind("<?xml", 0), 0u) << namespaced;
}

TEST(XsltOutputMethods, DocumentTypeLines) {
  EXPECT_EQ(text_of(run_templates("<xsl:output doctype-system=\"x.dtd\"/>" + root_template("<out/>"))),
            "<?xml version=\"1.0\"?>\n<!DOCTYPE out SYSTEM \"x.dtd\">\n<out/>");
  EXPECT_EQ(text_of(run_templates("<xsl:output doctype-public=\"-//P//EN\" doctype-system=\"x.dtd\"/>" +
                                  root_template("<out/>"))),
            "<?xml version=\"1.0\"?>\n<!DOCTYPE out PUBLIC \"-//P//EN\" \"x.dtd\">\n<out/>");
  std::string html5 = text_of(run_templates("<xsl:output method=\"html\" version=\"5\" doctype-system=\"x.dtd\"/>" +
                                            root_template("<html/>")));
  EXPECT_EQ(html5.rfind("<!DOCTYPE html>\n", 0), 0u) << html5;
  // Identifiers of any length are written whole.
  std::string long_id(2000, 'd');
  std::string text =
      text_of(run_templates("<xsl:output doctype-system=\"" + long_id + ".dtd\"/>" + root_template("<out/>")));
  EXPECT_NE(text.find("<!DOCTYPE out SYSTEM \"" + long_id + ".dtd\">\n<out/>"), std::string::npos) << text.size();
}

TEST(XsltOutputMethods, TextMethodWritesAllTextInDocumentOrder) {
  EXPECT_EQ(text_of(run_templates("<xsl:output method=\"text\"/>" +
                                  root_template("<a>x<b>y</b></a><xsl:text>z</xsl:text>"))),
            "xyz");
  EXPECT_EQ(text_of(run_templates("<xsl:output method=\"text\"/>" +
                                  root_template("<xsl:text>1&lt;</xsl:text><a>2<b>3<c>4</c></b>&amp;</a>"))),
            "1<234&");
}

TEST(XsltOutputMethods, StandaloneAndCdataSections) {
  std::string text = text_of(run_templates("<xsl:output standalone=\"yes\" cdata-section-elements=\"c\"/>" +
                                           root_template("<out><c>a&lt;b</c><d>e</d></out>")));
  EXPECT_NE(text.find("standalone=\"yes\""), std::string::npos) << text;
  EXPECT_NE(text.find("<c><![CDATA[a<b]]></c><d>e</d>"), std::string::npos) << text;
}

TEST(XsltOutputMethods, CharacterMapsChangeTextAndValuesNotNames) {
  std::string text = text_of(run_templates(
      "<xsl:output use-character-maps=\"m\"/><xsl:character-map name=\"m\">"
      "<xsl:output-character character=\"a\" string=\"b\"/></xsl:character-map>" +
          root_template("<abc a=\"aa\">banana</abc>"),
      "<r/>", "2.0"));
  EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><abc a=\"bb\">bbnbnb</abc>");
}

TEST(XsltOutputMethods, EncodingsWriteWhatTheyCannotHoldAsReferences) {
  std::string content = root_template("<out t=\"\xC3\xA9\">\xC3\xA9\xE2\x82\xAC</out>");
  std::string ascii = text_of(run_templates("<xsl:output encoding=\"us-ascii\"/>" + content));
  EXPECT_NE(ascii.find("<out t=\"&#233;\">&#233;&#8364;</out>"), std::string::npos) << ascii;
  std::string latin1 = text_of(run_templates("<xsl:output encoding=\"ISO-8859-1\"/>" + content));
  EXPECT_NE(latin1.find("<out t=\"\xE9\">\xE9&#8364;</out>"), std::string::npos) << latin1;
  EXPECT_NE(latin1.find("encoding=\"ISO-8859-1\""), std::string::npos) << latin1;
  std::string utf8 = text_of(run_templates("<xsl:output encoding=\"UTF-8\"/>" + content));
  EXPECT_NE(utf8.find("\xC3\xA9\xE2\x82\xAC</out>"), std::string::npos) << utf8;
}

}  // namespace
