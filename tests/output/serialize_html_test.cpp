// The HTML and XHTML output methods.
#include <gtest/gtest.h>

#include <string>

#include "output/html_elements.h"
#include "output/serializer_settings.h"
#include "serialize_support.h"

namespace {

using qvtest::DocPtr;
using qvtest::parse_text;
using qvtest::take_string;

// Compares complete output strings of the HTML and XHTML methods, so each space, quote and line
// break counts. as_html is the plain route without options; indentation is reached through the
// extended options and XHTML through the settings record. One test asks for the element classes
// directly, the flags that mark elements as void, raw text, block or inline.
std::string as_html(QuorvelDocument *doc) { return take_string(quorvel_document_serialize_html(doc, nullptr)); }

TEST(SerializeHtml, VoidElementsLinksAndRawText) {
  DocPtr doc = parse_text("<div><br/><a href=\"x y\">t</a><i/></div>");
  // A void element gets no end tag, while the empty i keeps both tags.
  EXPECT_EQ(as_html(doc.get()), "<div><br><a href=\"x%20y\">t</a><i></i></div>");

  DocPtr link = parse_text("<p><a href=\"a b&amp;caf\xC3\xA9\" title=\"a b\">x</a><?pi d?></p>");
  // Only the link attribute is percent-encoded: its space becomes %20 and the two UTF-8 bytes of
  // the accented letter %C3%A9, while title keeps its space. The ampersand is still escaped, and
  // the processing instruction ends in > alone.
  EXPECT_EQ(as_html(link.get()), "<p><a href=\"a%20b&amp;caf%C3%A9\" title=\"a b\">x</a><?pi d></p>");

  QuorvelElement *root = nullptr;
  DocPtr scripted(qvtest::make_document("body", &root));
  // Text set through the API shows the contrast: inside script it is written raw, inside b the
  // same < is escaped.
  quorvel_element_set_text(quorvel_element_create_child(root, "script"), "if (a < b && c) {}");
  quorvel_element_set_text(quorvel_element_create_child(root, "b"), "a < b");
  EXPECT_EQ(as_html(scripted.get()), "<body><script>if (a < b && c) {}</script><b>a &lt; b</b></body>");
}

TEST(SerializeHtml, ElementClassesComeFromTheTable) {
  DocPtr doc = parse_text("<x><BR/><Script/><p/><h6/><svg:br xmlns:svg='s'/><abcdefghijklmnop/><zz/></x>");
  // One entry per child of x, in order. BR and Script show that case is ignored; svg:br gets 0
  // because a prefixed name is not looked up as br.
  const uint8_t expected[] = {kHtmlVoid | kHtmlInline, kHtmlRawText | kHtmlInline, kHtmlBlock, kHtmlBlock, 0, 0, 0};
  size_t i = 0;
  for (QuorvelElement *e = quorvel_element_first_child_any(quorvel_document_root(doc.get())); e;
       e = quorvel_element_next_sibling_any(e), ++i) {
    // Stops before reading past the table; the count after the loop catches the opposite case, too
    // few children.
    ASSERT_LT(i, std::size(expected));
    EXPECT_EQ(html_elem_sem_flags(e), expected[i]) << quorvel_element_name(e);
  }
  EXPECT_EQ(i, std::size(expected));
}

TEST(SerializeHtml, BlockElementsBreakLinesWhenIndented) {
  DocPtr doc = parse_text("<div><p>a</p><ul><li>x</li><li>y</li></ul></div>");
  QuorvelSerializeOptions indent = {2, 0, nullptr};
  QuorvelSerializeOptionsExt ext = {0, nullptr, 0, QUORVEL_SERIALIZE_HTML, 0};
  EXPECT_EQ(take_string(quorvel_document_serialize_ext(doc.get(), &indent, &ext)),
            "<div>\n<p>a</p>\n<ul>\n<li>x</li>\n<li>y</li>\n</ul>\n</div>");
  // Without this flag block elements only break lines and the width of 2 goes unused; with it, li
  // at depth two starts after four spaces.
  ext.indent_html = 1;
  EXPECT_EQ(take_string(quorvel_document_serialize_ext(doc.get(), &indent, &ext)),
            "<div>\n  <p>a</p>\n  <ul>\n    <li>x</li>\n    <li>y</li>\n  </ul>\n</div>");
}

TEST(SerializeHtml, XhtmlThroughTheSettingsRecord) {
  DocPtr doc = parse_text(
      "<html><head><title>t</title></head>"
      "<body><br/><div/><img src='a b'/><svg:br xmlns:svg='urn:s'/><hr xmlns='urn:other'/></body></html>");
  SerializerSettings settings{};
  settings.xhtml = 1;
  // The xhtml flag takes effect even though the method says XML.
  settings.method = QUORVEL_SERIALIZE_XML;
  const QuorvelSerializeOptions latin = {0, 0, "ISO-8859-1"};
  // The encoding name shows up in the inserted meta element. Only elements without a foreign
  // namespace get the short form: br does, but svg:br and the hr of urn:other get an end tag, as
  // does the empty div.
  EXPECT_EQ(take_string(quorvel_document_serialize_ex(doc.get(), &latin, &settings)),
            "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\" /><title>t</title></head>"
            "<body><br /><div></div><img src=\"a b\" /><svg:br xmlns:svg=\"urn:s\"></svg:br>"
            "<hr xmlns=\"urn:other\"></hr></body></html>");
  // An empty head gets the meta element as its only child; a head that has
  // one of its own gets none.
  DocPtr empty_head = parse_text("<html><head/></html>");
  EXPECT_EQ(take_string(quorvel_document_serialize_ex(empty_head.get(), nullptr, &settings)),
            "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" /></head></html>");
  DocPtr has_meta = parse_text("<html><head><meta http-equiv='content-type' content='x'/></head></html>");
  EXPECT_EQ(take_string(quorvel_document_serialize_ex(has_meta.get(), nullptr, &settings)),
            "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
            "<meta http-equiv=\"content-type\" content=\"x\" /></head></html>");
}

}  // namespace
