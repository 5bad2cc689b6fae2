// Rules of the output declarations and of xsl:result-document: strict
// schema validation refused by a processor that is not schema-aware
// (XTSE1660), an html-version that is not a decimal (XTSE0020), the
// principal result made a second time (XTDE1490), and CDATA-section
// elements named by expanded name, an unprefixed name taking the default
// namespace. Expected texts were checked against Saxon-HE.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transform_run.h"

namespace {

using namespace xslttest;

// The pointer is tested before use because building a std::string from a null char pointer is
// undefined. With no error recorded the text is empty, so the prefix checks below fail in the
// ordinary way instead of crashing.
std::string last_error() { return quorvel_last_error() ? quorvel_last_error() : ""; }

// One stylesheet that is compiled and never run, put together from three fragments; a fragment a
// case does not need is an empty string.
struct CompileCase {
  const char *label;
  const char *stylesheet_attributes;
  const char *declarations;
  const char *body;  // of the template matching "/"
  const char *code;  // the error code that starts the message; NULL when it compiles
};

// A null result from parse marks a refused stylesheet, and the last error then tells which rule
// refused it. The passing rows sit close to the failing ones, so a check that refuses too much
// shows up as well as one that refuses too little.
TEST(OutputDeclarationRules, CompileErrorsNameTheirCode) {
  // The spaces in " strict " and " 5.0 " check that surrounding whitespace is ignored. The value
  // "{5}" has to compile because a computed html-version is known only when the instruction runs,
  // whereas the fixed "5.x" can be refused at once.
  const std::vector<CompileCase> cases = {
      {"strict validation of an element", "", "", "<xsl:element name=\"e\" validation=\"strict\"/>", "XTSE1660"},
      {"strict validation of a literal element", "", "", "<e xsl:validation=\"strict\"/>", "XTSE1660"},
      {"strict default validation", "default-validation=\"strict\"", "", "<e/>", "XTSE1660"},
      {"strict validation of a copy", "", "", "<xsl:copy-of select=\".\" validation=\" strict \"/>", "XTSE1660"},
      {"lax validation passes", "", "", "<xsl:element name=\"e\" validation=\"lax\"/>", nullptr},
      {"strip validation passes", "default-validation=\"strip\"", "", "<e xsl:validation=\"preserve\"/>", nullptr},
      {"html-version not a decimal", "", "<xsl:output method=\"xhtml\" html-version=\"five\"/>", "<e/>", "XTSE0020"},
      {"html-version of a result document", "", "",
       "<xsl:result-document method=\"html\" html-version=\"5.x\"><e/></xsl:result-document>", "XTSE0020"},
      {"html-version 5.0", "", "<xsl:output method=\"html\" html-version=\" 5.0 \"/>", "<e/>", nullptr},
      {"html-version 5", "", "<xsl:output method=\"html\" html-version=\"5\"/>", "<e/>", nullptr},
      {"html-version computed at run time", "", "",
       "<xsl:result-document method=\"html\" html-version=\"{5}\"><e/></xsl:result-document>", nullptr},
  };
  for (const CompileCase &c : cases) {
    // The declarations go in front of the template, as children of the stylesheet element, and the
    // attributes go on that element itself, which is where default-validation is read from.
    const std::string text = stylesheet(
        std::string(c.declarations) + "<xsl:template match=\"/\">" + c.body + "</xsl:template>", "3.0",
        c.stylesheet_attributes);
    XsltPtr xslt = parse(text);
    // A row without a code only has to compile. The continue keeps it away from the checks below,
    // which would build a std::string from the null code.
    if (!c.code) {
      EXPECT_NE(xslt, nullptr) << c.label << ": " << last_error();
      continue;
    }
    EXPECT_EQ(xslt, nullptr) << c.label;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test. A
    // message "XTSE0020: ..." gives 0, while one that mentions the code further on gives npos. The
    // added ": " makes sure the whole code was compared.
    EXPECT_EQ(last_error().rfind(std::string(c.code) + ": ", 0), 0u) << c.label << ": " << last_error();
  }
}

// Output callback that stores a result as "href=content". The cast is unchecked, so user_data must
// point to a vector of strings. The content is taken by its length and needs no terminating null.
int keep_result(const char *href, const char *data, size_t length, void *user_data) {
  static_cast<std::vector<std::string> *>(user_data)->push_back(std::string(href) + "=" + std::string(data, length));
  return 0;
}

// One template body that must compile and is then run, since the rule tested here is broken only
// at run time.
struct RunCase {
  const char *label;
  const char *body;      // of the template matching "/"
  const char *expected;  // the principal text; NULL when the run fails with XTDE1490
};

// In the first row the href-less result document takes the principal result for "a", and the "b"
// after it would need that result again, hence XTDE1490. An empty href counts as the same
// destination, written out or computed. Content built inside a variable goes to a temporary tree,
// so the last row succeeds with "<a/>" alone.
TEST(OutputDeclarationRules, ThePrincipalResultIsMadeOnce) {
  const std::vector<RunCase> cases = {
      {"text after an href-less result document", "<xsl:result-document>a</xsl:result-document>b", nullptr},
      {"text after an empty href", "<xsl:result-document href=\"\">a</xsl:result-document>b", nullptr},
      {"an element after an empty computed href",
       "<xsl:result-document href=\"{''}\"><a/></xsl:result-document><b/>", nullptr},
      {"an empty href inside a secondary result",
       "<xsl:result-document href=\"one.xml\"><xsl:result-document href=\"{''}\"><a/></xsl:result-document>"
       "</xsl:result-document>",
       nullptr},
      {"an empty href alone", "<xsl:result-document href=\"\"><a/></xsl:result-document>", "<a/>"},
      {"a variable after it writes nothing",
       "<xsl:result-document href=\"\"><a/></xsl:result-document><xsl:variable name=\"v\"><b/></xsl:variable>",
       "<a/>"},
  };
  for (const RunCase &c : cases) {
    XsltPtr xslt = parse(stylesheet(
        std::string("<xsl:output method=\"xml\" omit-xml-declaration=\"yes\"/><xsl:template match=\"/\">") + c.body +
            "</xsl:template>",
        "3.0"));
    // A stylesheet that fails to compile ends the whole test here, as there would be nothing to
    // run.
    ASSERT_NE(xslt, nullptr) << c.label << ": " << last_error();
    DocumentPtr source = parse_document("<r/>");
    std::vector<std::string> written;
    // The members are filled by position, so their order matters. The structure holds the address
    // of the vector, which therefore has to outlive the call below.
    QuorvelXsltOutput output{nullptr, keep_result, &written};
    char *text = nullptr;
    const QuorvelStatus status = quorvel_xslt_apply_output(xslt.get(), source.get(), nullptr, 0, &output, &text);
    if (!c.expected) {
      EXPECT_EQ(text, nullptr) << c.label;
      EXPECT_EQ(last_error().rfind("XTDE1490: ", 0), 0u) << c.label << ": " << last_error();
    } else {
      EXPECT_EQ(status, QUORVEL_OK) << c.label << ": " << last_error();
      // A null text is turned into "<null>", so a missing result is reported as a mismatch rather
      // than read as a string.
      EXPECT_EQ(text ? std::string(text) : "<null>", c.expected) << c.label;
    }
    quorvel_free_string(text);
  }
}

// A "%" in the body marks the place where the shared items are copied in.
struct CdataCase {
  const char *label;
  const char *declarations;
  const char *body;      // of the template matching "/"
  const char *expected;  // the serialized result
};

TEST(OutputDeclarationRules, CdataSectionElementsMatchExpandedNames) {
  // Four elements with the local name a: 1 is in no namespace, 2 and 3 are both in urn:d, one by
  // default namespace and one by prefix, and 4 is in urn:p. Which of the digits come out as CDATA
  // shows exactly which expanded names were matched.
  const char *items = "<out><a>1</a><a xmlns=\"urn:d\">2</a><q:a xmlns:q=\"urn:d\">3</q:a><p:a>4</p:a></out>";
  // With urn:d as default namespace the name "a" wraps 2 and 3 and leaves 1 alone; without one it
  // wraps only 1. The prefix d never occurs in the items, so d:a can match only through its
  // namespace.
  const std::vector<CdataCase> cases = {
      {"unprefixed takes the default namespace",
       "<xsl:output omit-xml-declaration=\"yes\" cdata-section-elements=\"a\" xmlns=\"urn:d\"/>", "%",
       "<out><a>1</a><a xmlns=\"urn:d\"><![CDATA[2]]></a><q:a xmlns:q=\"urn:d\"><![CDATA[3]]></q:a>"
       "<p:a xmlns:p=\"urn:p\">4</p:a></out>"},
      {"unprefixed without a default namespace", "<xsl:output omit-xml-declaration=\"yes\" cdata-section-elements=\"a\"/>",
       "%",
       "<out><a><![CDATA[1]]></a><a xmlns=\"urn:d\">2</a><q:a xmlns:q=\"urn:d\">3</q:a>"
       "<p:a xmlns:p=\"urn:p\">4</p:a></out>"},
      {"prefixed by namespace, not by prefix",
       "<xsl:output omit-xml-declaration=\"yes\" cdata-section-elements=\"d:a Q{urn:p}a\" xmlns:d=\"urn:d\"/>", "%",
       "<out><a>1</a><a xmlns=\"urn:d\"><![CDATA[2]]></a><q:a xmlns:q=\"urn:d\"><![CDATA[3]]></q:a>"
       "<p:a xmlns:p=\"urn:p\"><![CDATA[4]]></p:a></out>"},
      {"a result document's computed names", "<xsl:output omit-xml-declaration=\"yes\"/>",
       "<xsl:result-document cdata-section-elements=\"{'d:a'}\" xmlns:d=\"urn:d\">%</xsl:result-document>",
       "<out><a>1</a><a xmlns=\"urn:d\"><![CDATA[2]]></a><q:a xmlns:q=\"urn:d\"><![CDATA[3]]></q:a>"
       "<p:a xmlns:p=\"urn:p\">4</p:a></out>"},
      {"a result document's names in the default namespace", "<xsl:output omit-xml-declaration=\"yes\"/>",
       "<xsl:result-document cdata-section-elements=\"a\" xmlns=\"urn:d\">%</xsl:result-document>",
       "<out><a>1</a><a xmlns=\"urn:d\"><![CDATA[2]]></a><q:a xmlns:q=\"urn:d\"><![CDATA[3]]></q:a>"
       "<p:a xmlns:p=\"urn:p\">4</p:a></out>"},
      {"a named output definition's names",
       "<xsl:output name=\"f\" omit-xml-declaration=\"yes\" cdata-section-elements=\"z:a\" xmlns:z=\"urn:p\"/>",
       "<xsl:result-document format=\"f\">%</xsl:result-document>",
       "<out><a>1</a><a xmlns=\"urn:d\">2</a><q:a xmlns:q=\"urn:d\">3</q:a>"
       "<p:a xmlns:p=\"urn:p\"><![CDATA[4]]></p:a></out>"},
  };
  for (const CdataCase &c : cases) {
    std::string body = c.body;
    // The items are copied from a variable, out of reach of the default
    // namespaces the cases declare.
    if (const size_t at = body.find('%'); at != std::string::npos) body.replace(at, 1, "<xsl:copy-of select=\"$items\"/>");
    // The prefix p is declared on the stylesheet for the items but excluded from the result, so
    // the expected texts carry its declaration on p:a and not on out.
    const std::string text = apply_text(
        stylesheet(std::string("<xsl:variable name=\"items\">") + items + "</xsl:variable>" + c.declarations +
                       "<xsl:template match=\"/\">" + body + "</xsl:template>",
                   "3.0", "xmlns:p=\"urn:p\" exclude-result-prefixes=\"p\""),
        "<r/>");
    EXPECT_EQ(text, c.expected) << c.label;
  }
}

}  // namespace
