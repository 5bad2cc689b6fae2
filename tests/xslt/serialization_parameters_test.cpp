// Serialization parameters of XSLT 2.0 and 3.0 output: the xhtml method
// (empty elements, its Content-Type meta element, the HTML 5 document
// type), the html method's meta element, yes/no values spelled
// true/false/1/0 with white space around them, the public identifier given
// alone, the byte order mark, characters the encoding lacks inside CDATA
// sections, the XML declaration's encoding, and xsl:result-document without
// href setting the principal result's serialization. Expected texts were
// checked against Saxon-HE (kept differences: Saxon writes no line break
// after the XML declaration and indents by three spaces, and writes
// hexadecimal character references where this library writes decimal
// ones). Every XML and XHTML result parses again with xmllint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transform_run.h"
#include "xsltproc_oracle.h"

namespace {

using namespace xslttest;

struct OutputCase {
  const char *label;
  const char *version;
  const char *declarations;  // top-level, beside the template
  const char *body;          // of the template matching "/"
  const char *expected;      // the whole serialized result
};

const std::vector<OutputCase> &cases() {
  static const std::vector<OutputCase> table = {
      // The xhtml method: void elements minimized with a space, others
      // written with an end tag; a Content-Type meta element first in head;
      // the XML declaration runs on into the document.
      {"xhtml empty elements", "3.0", "<xsl:output method=\"xhtml\"/>",
       "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><br/><p/><hr class=\"x\"/><div/></body></html>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><body><br />"
       "<p></p><hr class=\"x\" /><div></div></body></html>"},
      {"xhtml meta names the media type and encoding", "2.0",
       "<xsl:output method=\"xhtml\" media-type=\"application/xhtml+xml\" encoding=\"US-ASCII\"/>",
       "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head></html>",
       "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
       "<meta http-equiv=\"Content-Type\" content=\"application/xhtml+xml; charset=US-ASCII\" />"
       "<title>t</title></head></html>"},
      {"xhtml without content type", "3.0", "<xsl:output method=\"xhtml\" include-content-type=\"no\"/>",
       "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head></html>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
       "<title>t</title></head></html>"},
      {"xhtml chosen by an XHTML html root", "2.0", "",
       "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head/><body/></html>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" /></head><body></body></html>"},
      {"xhtml for HTML 5 names the root in its document type", "3.0",
       "<xsl:output method=\"xhtml\" html-version=\" 5.0 \" include-content-type=\"false\"/>",
       "<HTML xmlns=\"http://www.w3.org/1999/xhtml\"><p/></HTML>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE HTML><HTML xmlns=\"http://www.w3.org/1999/xhtml\">"
       "<p></p></HTML>"},
      {"xhtml ignores a public identifier alone", "2.0", "<xsl:output method=\"xhtml\" doctype-public=\"-//X//Y\"/>",
       "<html xmlns=\"http://www.w3.org/1999/xhtml\"/>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"></html>"},
      {"xhtml leaves an html of no namespace as it is", "2.0", "<xsl:output method=\"xhtml\"/>",
       "<html lang=\"en\"><head/></html>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><html lang=\"en\"><head></head></html>"},
      {"xhtml for HTML 5 writes no document type for another root", "3.0",
       "<xsl:output method=\"xhtml\" html-version=\"5.0\"/>",
       "<body xmlns=\"http://www.w3.org/1999/xhtml\"><embed/><wbr/><p/></body>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><body xmlns=\"http://www.w3.org/1999/xhtml\"><embed/><wbr/>"
       "<p></p></body>"},
      {"xhtml for HTML 5 writes no document type for html of another namespace", "3.0",
       "<xsl:output method=\"xhtml\" html-version=\"5.0\"/>", "<html xmlns=\"urn:x\"><head/></html>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><html xmlns=\"urn:x\"><head></head></html>"},
      {"xml ignores a public identifier alone", "2.0", "<xsl:output method=\"xml\" doctype-public=\"-//X//Y\"/>",
       "<out/>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><out/>"},
      // The html method replaces a Content-Type meta element of any case.
      {"html replaces a content type", "2.0", "<xsl:output method=\"html\" indent=\"no\"/>",
       "<html><head><META HTTP-EQUIV=\"content-type\" CONTENT=\"text/html; charset=UTF-16\"/><title>t</title>"
       "</head></html>",
       "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"><title>t</title>"
       "</head></html>"},
      {"html of a 3.0 stylesheet names the media type", "3.0",
       "<xsl:output method=\"html\" media-type=\"text/x\" indent=\"no\"/>",
       "<html><head><title>t</title></head></html>",
       "<html><head><meta http-equiv=\"Content-Type\" content=\"text/x; charset=UTF-8\"><title>t</title>"
       "</head></html>"},
      {"html without content type", "2.0", "<xsl:output method=\"html\" include-content-type=\" no \" indent=\"0\"/>",
       "<html><head><title>t</title></head></html>", "<html><head><title>t</title></head></html>"},
      // Yes/no parameters take true/false and 1/0, white space around.
      {"yes spelled true and 1", "3.0", "<xsl:output indent=\" true \" omit-xml-declaration=\"1\"/>", "<a><b/></a>",
       "<a>\n   <b/>\n</a>\n"},
      {"no spelled false and 0", "3.0", "<xsl:output omit-xml-declaration=\"false\" standalone=\"0\"/>", "<a/>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?><a/>"},
      {"standalone omit", "2.0", "<xsl:output standalone=\"omit\"/>", "<a/>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>"},
      {"method with white space", "3.0", "<xsl:output method=\" text \"/>", "<a>x</a>", "x"},
      {"byte order mark", "3.0", "<xsl:output method=\"text\" byte-order-mark=\"yes\"/>", "<a>x</a>",
       "\xEF\xBB\xBFx"},
      {"byte order mark before the declaration", "2.0", "<xsl:output byte-order-mark=\"true\"/>", "<a/>",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>"},
      {"no byte order mark for latin1", "2.0", "<xsl:output byte-order-mark=\"yes\" encoding=\"ISO-8859-1\"/>",
       "<a/>", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>"},
      // A character the encoding lacks ends the CDATA section around its
      // reference (a reference inside one would be text).
      {"cdata in ascii", "2.0", "<xsl:output encoding=\"US-ASCII\" cdata-section-elements=\"c\"/>",
       "<c>x&#xaa;y&#x2022;</c>",
       "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><c><![CDATA[x]]>&#xaa;<![CDATA[y]]>&#x2022;</c>"},
      {"cdata in latin1", "2.0", "<xsl:output encoding=\"ISO-8859-1\" cdata-section-elements=\"c\"/>",
       "<c>&#x2022;e&#x2022;</c>",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><c>&#x2022;<![CDATA[e]]>&#x2022;</c>"},
      {"cdata split around ]]> and a reference", "2.0",
       "<xsl:output encoding=\"US-ASCII\" cdata-section-elements=\"c\"/>", "<c>a]]&gt;&#x2022;</c>",
       "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><c><![CDATA[a]]]]><![CDATA[>]]>&#x2022;</c>"},
      {"declaration names UTF-8 from 2.0", "2.0", "", "<a/>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>"},
      {"a 1.0 declaration names no encoding", "1.0", "", "<a/>", "<?xml version=\"1.0\"?>\n<a/>"},
      // xsl:result-document without href serializes the principal result.
      {"result-document sets the principal output", "2.0", "",
       "<xsl:result-document method=\"xml\" doctype-system=\"a.dtd\" standalone=\"yes\"><a/></xsl:result-document>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<!DOCTYPE a\n  SYSTEM \"a.dtd\">\n<a/>"},
      {"result-document takes a named format", "2.0", "<xsl:output name=\"f\" method=\"text\"/>",
       "<xsl:result-document format=\"f\"><a>text</a></xsl:result-document>", "text"},
      {"result-document attributes are templates", "2.0", "<xsl:output indent=\"no\"/>",
       "<xsl:result-document omit-xml-declaration=\"{'yes'}\" indent=\"{'yes'}\"><a><b/></a></xsl:result-document>",
       "<a>\n   <b/>\n</a>\n"},
      // A result of nothing is the declaration alone, with no line end after
      // it (as Saxon writes it).
      {"empty result-document", "2.0", "", "<xsl:result-document/>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
  };
  return table;
}

std::string stylesheet_of(const OutputCase &c) {
  return stylesheet(std::string(c.declarations) + "<xsl:template match=\"/\">" + c.body + "</xsl:template>",
                    c.version);
}

TEST(SerializationParameters, EachStylesheetGivesTheExpectedText) {
  for (const OutputCase &c : cases()) EXPECT_EQ(apply_text(stylesheet_of(c), "<r/>"), c.expected) << c.label;
}

// Every XML and XHTML result parses with libxml2, namespaces checked.
TEST(SerializationParameters, XmlResultsParseWithNamespaces) {
  if (access("/usr/bin/xmllint", X_OK) != 0) GTEST_SKIP() << "xmllint is not installed";
  ScratchFolder folder;
  for (const OutputCase &c : cases()) {
    const std::string text = apply_text(stylesheet_of(c), "<r/>");
    const bool markup = text.find('<') != std::string::npos && text.find("<html><head>") == std::string::npos;
    const bool element = text.find('<', text.find("?>") == std::string::npos ? 0 : text.find("?>")) != std::string::npos;
    if (!markup || !element || text.find("DOCTYPE a SYSTEM") != std::string::npos) continue;
    std::string path = folder.write("out.xml", text);
    int status = 0;
    std::string errors = command_output("/usr/bin/xmllint --nonet --noout '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << c.label << ": " << errors << "\n" << text;
  }
}

}  // namespace
