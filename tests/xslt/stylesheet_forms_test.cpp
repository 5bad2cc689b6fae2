// Stylesheet forms and XSLT attributes known by their namespace: a
// literal result element as the whole stylesheet, XSLT bound to a prefix
// other than "xsl", xsl:use-attribute-sets / xsl:exclude-result-prefixes
// on literal result elements, and stylesheets embedded at any depth of the
// document they transform.
#include <gtest/gtest.h>

#include <string>

#include "markup_normalise.h"
#include "xsltproc_oracle.h"

namespace {

// The URI decides what counts as XSLT, whatever the prefix: the sheets below bind it to xsl, t or
// x, and one row binds xsl to another URI so that xsl:version there is a plain attribute.
constexpr const char *kXslt = "http://www.w3.org/1999/XSL/Transform";

// A row without absent must match xsltproc as normalised markup. One with absent is checked only
// for that text, so the rest of its output goes uncompared.
struct Row {
  const char *what;
  std::string stylesheet;
  // A kept difference from xsltproc, with its reason: the library's result
  // must then lack this text, which xsltproc writes.
  const char *absent = nullptr;
  // Set together with absent; it is printed when xsltproc's output no longer holds that text.
  const char *reason = nullptr;
};

// The leading space lets the declaration follow an element name or another attribute directly, as
// in the rows that append it after version="1.0".
std::string xsl_ns(const char *prefix) { return std::string(" xmlns:") + prefix + "=\"" + kXslt + "\""; }

// Each row compared with xsltproc over the same files.
TEST(StylesheetForms, AgreeWithXsltproc) {
  QUORVEL_REQUIRE_XSLTPROC();
  // The two use-attribute-sets rows declare the same set s. With the XSLT prefix the attribute
  // pulls in a="1" beside b="2"; without a prefix it is ordinary output and the set stays unused.
  const Row rows[] = {
      {"simplified stylesheet",
       "<out xsl:version=\"1.0\"" + xsl_ns("xsl") + "><xsl:value-of select=\"count(//a)\"/></out>"},
      {"simplified stylesheet, XSLT under another prefix",
       "<out t:version=\"1.0\"" + xsl_ns("t") +
           "><t:for-each select=\"//a\"><i n=\"{position()}\"><t:value-of select=\".\"/></i></t:for-each></out>"},
      {"simplified stylesheet with excluded prefixes",
       "<p:out xmlns:p=\"urn:p\" xmlns:q=\"urn:q\" xsl:version=\"1.0\" xsl:exclude-result-prefixes=\"q\"" +
           xsl_ns("xsl") + "><xsl:copy-of select=\"//a[1]\"/></p:out>",
       "xmlns:q", "libxslt ignores xsl:exclude-result-prefixes on the root of a simplified stylesheet; "
                  "XSLT 1.0 §7.1.1 excludes the namespace"},
      {"xsl:use-attribute-sets under another prefix",
       "<x:stylesheet version=\"1.0\"" + xsl_ns("x") +
           "><x:attribute-set name=\"s\"><x:attribute name=\"a\">1</x:attribute></x:attribute-set>"
           "<x:template match=\"/\"><out x:use-attribute-sets=\"s\" b=\"2\"/></x:template></x:stylesheet>"},
      {"an unprefixed use-attribute-sets is a literal attribute",
       "<x:stylesheet version=\"1.0\"" + xsl_ns("x") +
           "><x:attribute-set name=\"s\"><x:attribute name=\"a\">1</x:attribute></x:attribute-set>"
           "<x:template match=\"/\"><out use-attribute-sets=\"s\"/></x:template></x:stylesheet>"},
      {"xsl:exclude-result-prefixes under another prefix",
       "<x:stylesheet version=\"1.0\"" + xsl_ns("x") +
           " xmlns:p=\"urn:p\"><x:template match=\"/\"><out x:exclude-result-prefixes=\"p\"><p:in/></out>"
           "</x:template></x:stylesheet>"},
      {"the prefix xsl bound elsewhere names literal attributes",
       "<x:stylesheet version=\"1.0\"" + xsl_ns("x") +
           " xmlns:xsl=\"urn:not-xslt\"><x:template match=\"/\"><out xsl:version=\"9\" xsl:use-attribute-sets=\"s\"/>"
           "</x:template></x:stylesheet>"},
      {"an exclusion on an outer literal element reaches the inner ones",
       "<xsl:stylesheet version=\"1.0\"" + xsl_ns("xsl") +
           " xmlns:p=\"urn:p\"><xsl:template match=\"/\"><out xsl:exclude-result-prefixes=\"p\"><in><p:x/></in></out>"
           "</xsl:template></xsl:stylesheet>"},
  };
  xslttest::ScratchFolder folder;
  // Two a elements make the counts and positions telling: count(//a) is 2, the for-each row
  // numbers its items 1 and 2, and //a[1] copies only the first.
  std::string source = folder.write("in.xml", "<doc><a>x</a><a>y</a></doc>");
  for (const Row &row : rows) {
    // Each row reuses the name style.xsl, so both processors have to run on it before the next row
    // is written.
    std::string path = folder.write("style.xsl", row.stylesheet);
    std::string expected = xslttest::xsltproc_result(path, source);
    // Stops the whole test, not just this row, since without a result from xsltproc there is
    // nothing to compare with.
    ASSERT_FALSE(expected.empty()) << row.what;
    std::string actual = xslttest::library_result(path, source);
    // A kept difference is checked from both sides. If xsltproc stops writing the text, the first
    // check fails and shows that the exception is no longer needed; the second holds the library
    // to leaving it out. The markup comparison is then skipped because it would report this very
    // difference.
    if (row.absent) {
      EXPECT_NE(expected.find(row.absent), std::string::npos) << row.what << ": xsltproc changed; " << row.reason;
      EXPECT_EQ(actual.find(row.absent), std::string::npos) << row.what << ": " << actual;
      continue;
    }
    std::string error;
    // Both sides go through the same normalisation with the same flag, so a row fails on a
    // difference that survives it. Only the library's side collects an error text, which is added
    // to the failure message.
    auto want = xslttest::normalised_markup(expected, false);
    auto got = xslttest::normalised_markup(actual, false, &error);
    EXPECT_EQ(xslttest::markup_differences(want, got), "") << row.what << ": " << actual << error;
  }
}

// <?xml-stylesheet href="#id"?> names an element anywhere in the document.
TEST(StylesheetForms, EmbeddedStylesheetsAtAnyDepth) {
  // Each closing string must mirror its opening one, or the document is not well-formed. The rows
  // put the stylesheet directly under doc, then one and three elements deeper.
  const struct {
    const char *wrapper_open;
    const char *wrapper_close;
  } depths[] = {
      {"", ""},
      {"<meta>", "</meta>"},
      {"<meta><styles><more>", "</more></styles></meta>"},
  };
  xslttest::ScratchFolder folder;
  for (const auto &depth : depths) {
    // The stylesheet stands between the two a elements, so a count of 2 shows that the whole
    // document is the source, including what follows the stylesheet. The stylesheet holds no a
    // element of its own that would raise the count.
    std::string text = std::string("<?xml-stylesheet type=\"text/xsl\" href=\"#s\"?><doc><a>1</a>") +
                       depth.wrapper_open + "<xsl:stylesheet id=\"s\" version=\"1.0\"" + xsl_ns("xsl") +
                       "><xsl:output omit-xml-declaration=\"yes\"/><xsl:template match=\"/\"><r>"
                       "<xsl:value-of select=\"count(//a)\"/></r></xsl:template></xsl:stylesheet>" +
                       depth.wrapper_close + "<a>2</a></doc>";
    std::string path = folder.write("doc.xml", text);
    // The same path is passed as stylesheet and as source. The comparison is exact, which is why
    // the embedded sheet omits the XML declaration.
    EXPECT_EQ(xslttest::library_result(path, path), "<r>2</r>") << depth.wrapper_open;
  }
}

}  // namespace
