// xsl:copy written straight into the output text: the text must be the one
// the tree builder and serializer give, byte for byte, and whatever the
// text cannot express (namespaces, CDATA sections, attributes after content
// or from two elements, an html root) must make the run start again in
// tree mode rather than write something else. Tree mode and xsltproc are
// the oracles for the generated documents.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "xslt/model/apply_internal.h"
#include "xslt/model/engine.h"
#include "text_under_alloc_failure.h"
#include "xslt_fixture.h"
#include "xsltproc_agreement.h"

namespace {

using xslttest::compile;
using xslttest::parse_document;

constexpr const char *kIdentity =
    "<xsl:template match=\"@*|node()\"><xsl:copy><xsl:apply-templates select=\"@*|node()\"/></xsl:copy>"
    "</xsl:template>";

std::string direct_text(const xslttest::XsltPtr &xslt, QuorvelDocument *doc) {
  char *text = quorvel_xslt_apply_string(xslt.get(), doc);
  std::string out = text ? text : "<null>";
  quorvel_free_string(text);
  return out;
}

// The same run in tree mode: a caller that takes the messages as they come
// keeps the transform out of direct mode.
std::string tree_text(const xslttest::XsltPtr &xslt, QuorvelDocument *doc) {
  QuorvelXsltMessages *messages = quorvel_xslt_messages_new();
  QuorvelXsltInvocation how{};
  how.on_message = quorvel_xslt_messages_keep;
  how.message_user_data = messages;
  char *text = nullptr;
  QuorvelStatus status = quorvel_xslt_invoke(xslt.get(), doc, &how, &text);
  std::string out = status == QUORVEL_OK && text ? text : "<failed>";
  quorvel_free_string(text);
  quorvel_xslt_messages_free(messages);
  return out;
}

// Whether the run finished in direct mode (no start again in tree mode).
bool stayed_direct(const xslttest::XsltPtr &xslt, QuorvelDocument *doc) {
  XsltTransformState *state = xslt_apply_run(xslt.get(), doc, nullptr, 0);
  if (!state) return false;
  bool direct = state->direct_mode && !state->direct_fallback;
  xslt_exec_free(state);
  return direct;
}

TEST(XsltDirectCopy, TextEqualsTheTreeModeTextAndFallsBackWhereItMust) {
  struct Case {
    const char *templates;
    const char *source;
    bool direct;  // the run may finish in direct mode
  } cases[] = {
      {kIdentity, "<r a=\"1\" b=\"x&lt;&amp;&gt;&quot;'\"><e/><e c=\"\"/>t&amp;u&gt;<f>&#13;</f></r>", true},
      // Attribute values keep tab, line feed and carriage return as references.
      {kIdentity, "<r a=\"&#9;&#10;&#13;\"/>", true},
      {kIdentity, "<!--c0--><?p0 d?><r><!--c1--><?p1?><?p2 x y?></r><!--c2-->", true},
      {kIdentity, "<r xml:lang=\"en\" xml:space=\"preserve\"> <e xml:lang=\"fr\"/></r>", true},
      {kIdentity, "<r>caf\xc3\xa9 \xe2\x82\xac <e a=\"\xf0\x9f\x98\x80\"/></r>", true},
      // Empty elements end as empty-element tags, also when their content
      // ran and wrote nothing.
      {"<xsl:template match=\"*\"><xsl:copy><xsl:value-of select=\"''\"/><xsl:apply-templates select=\"@*\"/>"
       "</xsl:copy></xsl:template>",
       "<r a=\"1\"/>", true},
      // Content of another kind inside the copy.
      {"<xsl:template match=\"*\"><xsl:copy><xsl:apply-templates select=\"@*\"/><lit k=\"v\"/>"
       "<xsl:comment/><xsl:processing-instruction name=\"pi\"/><xsl:value-of select=\"name()\"/>"
       "<xsl:apply-templates/></xsl:copy></xsl:template>",
       "<r a=\"1\"><s b=\"2\"/></r>", true},
      {"<xsl:template match=\"/\"><out><xsl:for-each select=\"//e\"><xsl:copy/></xsl:for-each></out></xsl:template>",
       "<r><e/><e/></r>", true},
      // Attributes after content: the tree builder drops them.
      {"<xsl:template match=\"*\"><xsl:copy><xsl:apply-templates select=\"node()\"/>"
       "<xsl:apply-templates select=\"@*\"/></xsl:copy></xsl:template>"
       "<xsl:template match=\"@*\"><xsl:copy/></xsl:template>",
       "<r a=\"1\">t<e b=\"2\"/></r>", false},
      // Attributes of two elements onto one copy: the later one of a name wins.
      {"<xsl:template match=\"r\"><xsl:copy><xsl:apply-templates select=\"@*|e/@*\"/></xsl:copy></xsl:template>"
       "<xsl:template match=\"@*\"><xsl:copy/></xsl:template>",
       "<r a=\"1\"><e a=\"2\" b=\"3\"/></r>", false},
      // An attribute inside a literal element's content.
      {"<xsl:template match=\"/\"><out><xsl:for-each select=\"r/@a\"><xsl:copy/></xsl:for-each></out>"
       "</xsl:template>",
       "<r a=\"1\"/>", false},
      // A source with namespaces runs in tree mode from the start.
      {kIdentity, "<p:r xmlns:p=\"urn:p\" xmlns=\"urn:d\"><e p:a=\"1\"/></p:r>", false},
      {kIdentity, "<r><e xmlns=\"urn:d\"/></r>", false},
      // CDATA sections stay what the tree builder makes of them.
      {kIdentity, "<r><![CDATA[a<b]]></r>", false},
      // An html root switches a stylesheet without xsl:output to the html method.
      {kIdentity, "<html><body><br/></body></html>", false},
  };
  for (const Case &c : cases) {
    auto xslt = compile(c.templates);
    ASSERT_NE(xslt, nullptr) << c.templates;
    EXPECT_TRUE(xslt->stylesheet->direct_output_ok) << c.templates;
    auto doc = parse_document(c.source);
    ASSERT_NE(doc, nullptr) << c.source;
    std::string tree = tree_text(xslt, doc.get());
    EXPECT_NE(tree, "<failed>") << c.source;
    EXPECT_EQ(direct_text(xslt, doc.get()), tree) << c.templates << "\n" << c.source;
    EXPECT_EQ(stayed_direct(xslt, doc.get()), c.direct) << c.templates << "\n" << c.source;
  }
}

TEST(XsltDirectCopy, EmptyCommentIsWritten) {
  auto xslt = compile("<xsl:template match=\"/\"><r><xsl:comment/></r></xsl:template>");
  ASSERT_TRUE(xslt->stylesheet->direct_output_ok);
  auto doc = parse_document("<x/>");
  EXPECT_EQ(direct_text(xslt, doc.get()), "<?xml version=\"1.0\"?>\n<r><!----></r>");
  EXPECT_EQ(tree_text(xslt, doc.get()), "<?xml version=\"1.0\"?>\n<r><!----></r>");
}

TEST(XsltDirectCopy, ResultDocumentOfACopyingStylesheetIsBuiltAsATree) {
  auto xslt = compile(kIdentity);
  auto doc = parse_document("<r a=\"1\"><e>t</e></r>");
  xslttest::DocumentPtr result(quorvel_xslt_apply(xslt.get(), doc.get()));
  ASSERT_NE(result, nullptr);
  QuorvelElement *root = quorvel_document_root(result.get());
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(quorvel_element_name(root), "r");
  EXPECT_STREQ(quorvel_element_attribute(root, "a"), "1");
}

// A random document of the shapes identity transforms meet: nested
// elements, attributes and text holding every character that needs a
// reference, comments, processing instructions, empty elements.
std::string generated_document(std::mt19937 &random) {
  static constexpr const char *kNames[] = {"a", "item", "x-y", "n.1", "_z"};
  static constexpr const char *kPieces[] = {"t", " ", "&amp;", "&lt;", "&gt;", "&quot;", "'", "&#9;", "&#10;",
                                            "&#13;", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "]]&gt;"};
  auto pick = [&random](size_t n) { return static_cast<size_t>(random() % n); };
  auto text = [&]() {
    std::string s;
    for (size_t i = pick(5); i > 0; --i) s += kPieces[pick(std::size(kPieces))];
    return s;
  };
  std::string out;
  std::vector<std::string> open;
  out += "<root>";
  open.push_back("root");
  for (int step = 0; step < 60; ++step) {
    switch (pick(7)) {
      case 0:
      case 1: {
        std::string name = kNames[pick(std::size(kNames))];
        out += "<" + name;
        for (size_t i = pick(3); i > 0; --i) out += " a" + std::to_string(i) + "=\"" + text() + "\"";
        if (pick(3) == 0) {
          out += "/>";
        } else {
          out += ">";
          open.push_back(name);
        }
        break;
      }
      case 2:
        if (open.size() > 1) {
          out += "</" + open.back() + ">";
          open.pop_back();
        }
        break;
      case 3:
        out += "<!--" + std::string(pick(2) ? "c" : "") + "-->";
        break;
      case 4:
        out += pick(2) ? "<?pi data?>" : "<?pi?>";
        break;
      default:
        out += text();
    }
  }
  while (!open.empty()) {
    out += "</" + open.back() + ">";
    open.pop_back();
  }
  return out;
}

TEST(XsltDirectCopy, GeneratedDocumentsMatchTreeModeAndXsltproc) {
  auto xslt = compile(kIdentity);
  ASSERT_NE(xslt, nullptr);
  std::mt19937 random(20261214);
  xslttest::ScratchFolder folder;
  std::string stylesheet = folder.write(
      "identity.xsl",
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">" + std::string(kIdentity) +
          "</xsl:stylesheet>");
  for (int i = 0; i < 150; ++i) {
    std::string source = generated_document(random);
    auto doc = parse_document(source);
    ASSERT_NE(doc, nullptr) << source;
    std::string direct = direct_text(xslt, doc.get());
    ASSERT_TRUE(stayed_direct(xslt, doc.get())) << source;
    EXPECT_EQ(direct, tree_text(xslt, doc.get())) << source;
    // Every tenth document through xsltproc, compared as parsed markup:
    // xsltproc writes characters beyond ASCII in attribute values as
    // character references, which is the one difference kept.
    if (i % 10 == 0 && xslttest::xsltproc_installed()) {
      std::string file = folder.write("doc" + std::to_string(i) + ".xml", source);
      EXPECT_EQ(xslttest::xsltproc_disagreement(stylesheet, file, folder.path()), "") << source;
    }
  }
}

// Sources of several hundred kilobytes: the text is then sized from the
// source's length at once and handed over in its own block, the
// declaration moved in front of it. An output four times the source (raw
// '>' written as "&gt;") outgrows that size; one that starts with text
// takes the declaration without its line end.
TEST(XsltDirectCopy, LargeSourcesMatchTreeMode) {
  std::mt19937 random(20261216);
  std::string generated = "<all>";
  while (generated.size() < (size_t{400} << 10)) generated += generated_document(random);
  generated += "</all>";
  const std::string gts = "<r a=\"&gt;&amp;\">" + std::string(size_t{300} << 10, '>') + "<e/>" +
                          std::string(size_t{5} << 10, '>') + "</r>";
  const std::string long_attribute = "<r a=\"" + std::string(size_t{300} << 10, 'y') + "&quot;&#9;\"/>";
  constexpr const char *kTextFirst =
      "<xsl:template match=\"/\">lead &amp; <xsl:apply-templates/></xsl:template>"
      "<xsl:template match=\"@*|node()\"><xsl:copy><xsl:apply-templates select=\"@*|node()\"/></xsl:copy>"
      "</xsl:template>";
  constexpr const char *kOmitted = "<xsl:output omit-xml-declaration=\"yes\"/>";
  struct Case {
    std::string templates;
    const std::string *source;
  } cases[] = {
      {kIdentity, &generated},
      {kIdentity, &gts},
      {kIdentity, &long_attribute},
      {kTextFirst, &gts},
      {std::string(kOmitted) + kIdentity, &generated},
  };
  for (const Case &c : cases) {
    auto xslt = compile(c.templates);
    ASSERT_NE(xslt, nullptr) << c.templates;
    auto doc = parse_document(*c.source);
    ASSERT_NE(doc, nullptr) << c.source->substr(0, 200);
    ASSERT_TRUE(stayed_direct(xslt, doc.get())) << c.templates;
    const std::string tree = tree_text(xslt, doc.get());
    const std::string direct = direct_text(xslt, doc.get());
    EXPECT_EQ(direct.size(), tree.size()) << c.templates;
    EXPECT_TRUE(direct == tree) << c.templates << "\n" << direct.substr(0, 200);
    // A second run reuses the block the first one's text was freed into.
    EXPECT_TRUE(direct_text(xslt, doc.get()) == tree) << c.templates;
  }
}

TEST(XsltDirectCopy, SurvivesAllocationFailure) {
  auto xslt = compile(kIdentity);
  auto doc = parse_document("<r a=\"1\"><!--c--><e b=\"&lt;\">t</e><?p d?></r>");
  const std::string expected = direct_text(xslt, doc.get());
  xslttest::expect_whole_text_or_null(xslt, doc.get(), expected, 5);
}

}  // namespace
