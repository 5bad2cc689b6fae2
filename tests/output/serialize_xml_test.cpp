// The XML output method through the public interface: round trips,
// escaping, indentation, the XML declaration and the extension options.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/records/document.h"
#include "core/records/node_records.h"
#include "output/serializer_settings.h"
#include "serialize_support.h"

namespace {

using qvtest::DocPtr;
using qvtest::parse_text;
using qvtest::reserialized;
using qvtest::serialized;
using qvtest::take_string;

// Checks the writer against inputs that are already in the form it produces: double quotes around
// values, a short tag for an empty element, "&gt;" for a bare ">", and decimal references for tab,
// line feed and carriage return inside a value. An apostrophe inside a value stays as it is. Input
// in another style, such as single-quoted values, belongs in the tables of the later tests, since
// it parses but does not come back byte for byte.
TEST(SerializeXml, ParsedDocumentsComeBackByteForByte) {
  const char *const same[] = {
      "<r a=\"1\"><!--c--><?p d?><x>&lt;&amp;</x><![CDATA[z]]></r>",
      "<a v=\"&lt;x&gt;\"/>",
      "<a xmlns=\"urn:a\" xmlns:p=\"urn:p\"><p:b p:c=\"1\">t<i/>u</p:b></a>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?><a/>",
      "<!--before--><?pi data?><a/><!--after-->",
      "<a><![CDATA[x]]]]><![CDATA[>y]]></a>",
      "<a b=\"&quot;&amp;&#9;&#10;&#13;'\">&gt;</a>",
      "<a>caf\xC3\xA9</a>",
  };
  // The left side is a std::string, so this compares contents and not the two pointers.
  for (const char *text : same) EXPECT_EQ(reserialized(text), text);
}

TEST(SerializeXml, StoredTextIsEscapedWhole) {
  // Stored text is decoded already: every '&' is escaped, so a text that
  // looks like a reference stays text.
  const struct {
    const char *input;
    const char *output;
  } cases[] = {
      {"<a>&amp;lt;</a>", "<a>&amp;lt;</a>"},
      {"<a v='&amp;lt;'/>", "<a v=\"&amp;lt;\"/>"},
      {"<a>x &amp;amp; &amp;#169; &amp;bogus; &amp; z<b/></a>", "<a>x &amp;amp; &amp;#169; &amp;bogus; &amp; z<b/></a>"},
      {"<a v='single \"quoted\"'/>", "<a v=\"single &quot;quoted&quot;\"/>"},
      // A carriage return from a character reference survives a re-read in
      // mixed content as in a sole text child.
      {"<a>x&#13;<b>y&#13;</b></a>", "<a>x&#13;<b>y&#13;</b></a>"},
  };
  // In the first case the parser turns "&amp;lt;" into the four characters "&lt;", and the writer
  // escapes their "&" again, which gives "&amp;lt;". A writer that spared things looking like
  // references would print "&lt;", which reads back as "<".
  for (const auto &c : cases) {
    const std::string out = reserialized(c.input);
    EXPECT_EQ(out, c.output) << c.input;
    // The output must be a fixed point: reading and writing it once more may not add or drop a
    // level of escaping.
    EXPECT_EQ(reserialized(out), out) << "second round of " << c.input;
  }
  DocPtr doc = parse_text("<a>&amp;lt;</a>");
  DocPtr again = parse_text(serialized(doc.get()));
  // Looks at the stored text itself, since two escaping mistakes that cancel out would not show in
  // the serialized form.
  EXPECT_STREQ(quorvel_element_text(quorvel_document_root(again.get())), "&lt;");
}

// Long texts and values live in heap blocks of their own exact size. The
// escapers' last bytes short of a 16-byte block are read one by one in
// sanitizer builds (a clang AddressSanitizer build reports any read past
// the block), and in every build they come out whole.
TEST(SerializeXml, LongTextsEndingShortOfABlock) {
  // Counted from the start of the text, 70001 leaves one byte after the last full block of 16 and
  // 100003 leaves three. In the first case "<" is the last byte of a full block with "b" alone in
  // the tail; in the second, "a<b" is the whole tail.
  for (size_t length : {size_t{70001}, size_t{100003}}) {
    QuorvelElement *root = nullptr;
    DocPtr doc(qvtest::make_document("r", &root));
    // "<b" fills the two bytes taken off the run of "a", so the text is exactly length bytes long
    // and the character to escape is next to last.
    const std::string text = std::string(length - 2, 'a') + "<b";
    ASSERT_EQ(quorvel_element_set_text(root, text.c_str()), QUORVEL_OK);
    // The same text goes into a value too, so that both text and attribute escaping meet this
    // ending.
    ASSERT_EQ(quorvel_element_set_attribute(root, "v", text.c_str()), QUORVEL_OK);
    const std::string escaped = std::string(length - 2, 'a') + "&lt;b";
    // Compared inside EXPECT_TRUE so that a failure prints the length and not two strings of more
    // than 140000 bytes.
    EXPECT_TRUE(serialized(doc.get()) == "<r v=\"" + escaped + "\">" + escaped + "</r>") << length;
  }
}

// The verbatim flag belongs to a single text node. The test writes the flagged node first as the
// sole child and then among siblings, where a later text without the flag is still escaped.
TEST(SerializeXml, VerbatimTextIsWrittenUnchanged) {
  QuorvelElement *root = nullptr;
  DocPtr doc(qvtest::make_document("r", &root));
  QuorvelNode *only = qvtest::add_text(doc.get(), root, "<b>&amp;</b>");
  // Set straight on the node record, on top of the flags the node already has.
  only->flags |= kTextFlagVerbatim;
  EXPECT_EQ(serialized(doc.get()), "<r><b>&amp;</b></r>");
  qvtest::add_element(doc.get(), root, "e");
  qvtest::add_text(doc.get(), root, "<");
  // The tree has grown since the previous call, which also ran without options, so a text kept in
  // the document from that call must not be returned here.
  EXPECT_EQ(serialized(doc.get()), "<r><b>&amp;</b><e/>&lt;</r>");
}

TEST(SerializeXml, IndentationLeavesMixedContentAlone) {
  // Two spaces for a level, no forced declaration and no encoding label.
  const QuorvelSerializeOptions indent2 = {2, 0, nullptr};
  const struct {
    const char *input;
    const char *output;
  } cases[] = {
      {"<a><b/><c/></a>", "<a>\n  <b/>\n  <c/>\n</a>"},
      {"<p>Hello <b>x</b></p>", "<p>Hello <b>x</b></p>"},
      {"<r><p>Hello <b>x</b> y</p><q><s>t</s></q></r>",
       "<r>\n  <p>Hello <b>x</b> y</p>\n  <q>\n    <s>t</s>\n  </q>\n</r>"},
      {"<a>\n      <b/>\n</a>", "<a>\n  <b/>\n</a>"},
      {"<a><b><c/></b>t</a>", "<a><b><c/></b>t</a>"},
      {"<!--c--><a><?p?><b/></a>", "<!--c-->\n<a>\n  <?p?>\n  <b/>\n</a>"},
  };
  // An element with a non-blank text child is written on one line together with its whole subtree.
  // In "<a><b><c/></b>t</a>" the text comes last, so the choice depends on the full child list and
  // not on the first child. Blank text between elements is replaced by the new indentation.
  for (const auto &c : cases) {
    DocPtr doc = parse_text(c.input);
    const std::string out = serialized(doc.get(), &indent2);
    EXPECT_EQ(out, c.output) << c.input;
    DocPtr again = parse_text(out);
    // The second pass reads the line breaks and spaces that the first one added. It has to replace
    // them; if it kept them, the output would grow with each round.
    EXPECT_EQ(serialized(again.get(), &indent2), out) << "indenting is stable for " << c.input;
  }
}

TEST(SerializeXml, DeclarationKeptForcedOrNeverForElements) {
  // The label keeps its own spelling, "utf-8" in lower case, while the quotes around the three
  // values change from single to double.
  EXPECT_EQ(reserialized("<?xml version='1.0' encoding='utf-8' standalone='yes'?><a/>"),
            "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?><a/>");
  DocPtr doc = parse_text("<a><b/></a>");
  // This document was parsed without a declaration, so the forced one names a version but no
  // encoding.
  const QuorvelSerializeOptions forced = {0, 1, nullptr};
  EXPECT_EQ(serialized(doc.get(), &forced), "<?xml version=\"1.0\"?><a><b/></a>");
  // With indentation on, a line break follows the declaration; the forced case above has none
  // because its indentation is 0.
  const QuorvelSerializeOptions labelled = {2, 1, "ISO-8859-1"};
  EXPECT_EQ(serialized(doc.get(), &labelled), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>\n  <b/>\n</a>");
  // A declaration may stand only at the start of a document, so the forcing option has no effect
  // when a single element is written.
  EXPECT_EQ(serialized(quorvel_document_root(doc.get()), &forced), "<a><b/></a>");
  // The options of the earlier calls leave no trace: without them the document is again written
  // with no declaration.
  EXPECT_EQ(serialized(doc.get()), "<a><b/></a>");

  // The output is UTF-8 whatever the input was: the declaration never names
  // the input's encoding.
  const std::string latin = "<?xml version='1.0' encoding='latin1'?><a>caf\xE9</a>";
  DocPtr latin_doc(quorvel_parse_string_with_encoding(latin.data(), latin.size(), nullptr));
  ASSERT_NE(latin_doc, nullptr);
  // The single input byte E9 comes out as the two bytes C3 A9.
  EXPECT_EQ(serialized(latin_doc.get()), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>caf\xC3\xA9</a>");
}

// A single-byte output encoding writes each character it holds as its
// byte and any other as a reference; where no reference can stand (a
// comment), the whole text falls back to UTF-8 and says so.
TEST(SerializeXml, SingleByteOutputEncodings) {
  // The text holds the euro sign U+20AC, the Cyrillic letter U+0416 and the accented letter
  // U+00E9, and the encodings below differ in which of them they hold. windows-1251 has the first
  // two as 88 and C6 and needs "&#xE9;" for the third; koi8-r has just the Cyrillic letter, as F6.
  // The value repeats the euro sign to show that attributes are encoded in the same way.
  DocPtr doc = parse_text("<a t=\"\xE2\x82\xAC\">\xE2\x82\xAC \xD0\x96 \xC3\xA9</a>");
  const struct {
    const char *label;
    const char *body;
  } cases[] = {
      {"ISO-8859-15", "<a t=\"\xA4\">\xA4 &#x416; \xE9</a>"},
      {"windows-1251", "<a t=\"\x88\">\x88 \xC6 &#xE9;</a>"},
      {"koi8-r", "<a t=\"&#x20AC;\">&#x20AC; \xF6 &#xE9;</a>"},
      {"windows-1252", "<a t=\"\x80\">\x80 &#x416; \xE9</a>"},
  };
  for (const auto &c : cases) {
    const QuorvelSerializeOptions options = {0, 1, c.label};
    EXPECT_EQ(serialized(doc.get(), &options),
              std::string("<?xml version=\"1.0\" encoding=\"") + c.label + "\"?>" + c.body)
        << c.label;
  }
  // ISO-8859-2 has no Cyrillic letters, and "&#x416;" inside a comment would be seven plain
  // characters and not a reference.
  DocPtr commented = parse_text("<a><!--\xD0\x96--></a>");
  const QuorvelSerializeOptions latin2 = {0, 1, "ISO-8859-2"};
  EXPECT_EQ(serialized(commented.get(), &latin2),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a><!--\xD0\x96--></a>");
}

TEST(SerializeXml, DocumentsWithoutRoot) {
  DocPtr empty(quorvel_document_create());
  // Calls the library directly, so that the null result itself is checked and not what take_string
  // makes of it.
  EXPECT_EQ(quorvel_document_serialize(empty.get(), nullptr), nullptr);
  quorvel_document_add_comment(empty.get(), "only");
  // A root is not required; one top-level comment is enough to give output.
  EXPECT_EQ(serialized(empty.get()), "<!--only-->");
  quorvel_document_set_version(empty.get(), "1.0");
  // Setting a version alone brings in the declaration, which then names UTF-8 although no encoding
  // was set.
  EXPECT_EQ(serialized(empty.get()), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!--only-->");
  EXPECT_EQ(quorvel_document_serialize(nullptr, nullptr), nullptr);
  EXPECT_EQ(quorvel_element_serialize(nullptr, nullptr), nullptr);
  EXPECT_EQ(quorvel_serialize_document(nullptr), nullptr);
}

TEST(SerializeXml, ExtensionReadsOnlyTheFieldsItsSizeCovers) {
  DocPtr doc = parse_text("<a><b/></a>");
  const QuorvelSerializeOptions indent1 = {1, 0, nullptr};
  // A tab as the indent string, and a flag that writes empty elements with a separate end tag.
  const QuorvelSerializeOptionsExt ext = {0, "\t", 1, 0, 0};
  const struct {
    size_t size;
    const char *output;
  } cases[] = {
      {sizeof ext, "<a>\n\t<b></b>\n</a>"},
      {20, "<a>\n\t<b></b>\n</a>"},
      {19, "<a>\n\t<b/>\n</a>"},
      {8, "<a>\n <b/>\n</a>"},
      {0, "<a>\n <b/>\n</a>"},
  };
  // The sizes rest on pointers of eight bytes. The flag for "<b></b>" ends at byte 20, so 20 is as
  // good as the full size, while 19 cuts it off and leaves just the tab. At 8 the indent string is
  // not covered either, and the one space of indent1 applies again.
  for (const auto &c : cases) {
    EXPECT_EQ(take_string(quorvel_document_serialize_ext_sized(doc.get(), &indent1, &ext, c.size)), c.output)
        << c.size;
    EXPECT_EQ(take_string(quorvel_element_serialize_ext_sized(quorvel_document_root(doc.get()), &indent1, &ext,
                                                               c.size)),
              c.output)
        << c.size;
  }
  EXPECT_EQ(take_string(quorvel_document_serialize_ext(doc.get(), &indent1, &ext)), "<a>\n\t<b></b>\n</a>");
  EXPECT_EQ(take_string(quorvel_document_serialize_ext(doc.get(), nullptr, nullptr)), "<a><b/></a>");
  // With collapse_newlines a text gets a line of its own.
  const QuorvelSerializeOptionsExt collapse = {1, nullptr, 0, 0, 0};
  DocPtr mixed = parse_text("<a>x<b/></a>");
  // Without this option the text would make the content mixed, and "<a>x<b/></a>" would stay on
  // one line.
  EXPECT_EQ(take_string(quorvel_document_serialize_ext(mixed.get(), &indent1, &collapse)), "<a>\n x\n <b/>\n</a>");
}

// The empty br shows which method ran: "<br/>" is XML and "<br>" is HTML. The document and element
// calls answer the same method value differently: with QUORVEL_SERIALIZE_XML the document is
// written as XML and the element as HTML, and with QUORVEL_SERIALIZE_DOCUMENT_DEFAULT it is the
// other way round.
TEST(SerializeXml, MethodsForDocumentsAndElements) {
  DocPtr doc(quorvel_document_create_html());
  QuorvelElement *div = quorvel_element_create(doc.get(), "div");
  ASSERT_EQ(quorvel_document_set_root(doc.get(), div), QUORVEL_OK);
  quorvel_element_create_child(div, "br");
  QuorvelSerializeOptionsExt ext = {0, nullptr, 0, QUORVEL_SERIALIZE_XML, 0};
  EXPECT_EQ(take_string(quorvel_document_serialize_ext(doc.get(), nullptr, &ext)), "<div><br/></div>");
  EXPECT_EQ(take_string(quorvel_element_serialize_ext(div, nullptr, &ext)), "<div><br></div>");
  ext.method = QUORVEL_SERIALIZE_DOCUMENT_DEFAULT;
  EXPECT_EQ(take_string(quorvel_document_serialize_ext(doc.get(), nullptr, &ext)), "<div><br></div>");
  EXPECT_EQ(take_string(quorvel_element_serialize_ext(div, nullptr, &ext)), "<div><br/></div>");
  // With no options at all the document is written by its own kind, here HTML.
  EXPECT_EQ(serialized(doc.get()), "<div><br></div>");
}

TEST(SerializeXml, NamespacesAndDocumentType) {
  QuorvelElement *root = nullptr;
  DocPtr doc(qvtest::make_document("r", &root));
  // The name holds "&", a double quote, "<" and ">", so a declaration's value has to pass through
  // the same escaping as an attribute's.
  ASSERT_EQ(quorvel_element_add_namespace_definition(root, "p", "urn:a&b\"<c>"), QUORVEL_OK);
  EXPECT_EQ(serialized(doc.get()), "<r xmlns:p=\"urn:a&amp;b&quot;&lt;c&gt;\"/>");
  // A default namespace declared by attribute only does not bind a child
  // made later: the child is written in no namespace.
  ASSERT_EQ(quorvel_element_set_attribute(root, "xmlns", "urn:d"), QUORVEL_OK);
  quorvel_element_create_child(root, "c");
  // Without xmlns="" on the child, a reader would place it in "urn:d", which it inherits from the
  // parent, and the tree would change on the way.
  EXPECT_EQ(serialized(doc.get()), "<r xmlns:p=\"urn:a&amp;b&quot;&lt;c&gt;\" xmlns=\"urn:d\"><c xmlns=\"\"/></r>");

  const std::string with_doctype =
      "<!DOCTYPE r PUBLIC \"-//p\" \"s.dtd\" [ <!ENTITY e 'v'><!ELEMENT r ANY> ]><r>&e;</r>";
  // A plain parse replaces "&e;" by its value, so the content is written as "v" while the
  // declaration of the entity stays in the document type.
  EXPECT_EQ(reserialized(with_doctype),
            "<!DOCTYPE r PUBLIC \"-//p\" \"s.dtd\" [\n<!ENTITY e 'v'>\n<!ELEMENT r ANY>\n]><r>v</r>");
  // Line breaks go only between declarations: "><" inside a literal, a
  // comment or an instruction is written as it stands, so an entity value
  // reads back unchanged. The reference to an entity holding markup is
  // read as that markup (it was once read as text: "&lt;a&gt;&lt;/a&gt;").
  EXPECT_EQ(reserialized("<!DOCTYPE r [<!ENTITY e \"<a></a>\"><!-- x><y' --><?p a><b?><!ENTITY f 'x><y'>]><r>&e;</r>"),
            "<!DOCTYPE r [\n<!ENTITY e \"<a></a>\">\n<!-- x><y' -->\n<?p a><b?>\n<!ENTITY f 'x><y'>\n]>"
            "<r><a/></r>");
  DocPtr refs(quorvel_parse_string_flags(with_doctype.data(), with_doctype.size(), QUORVEL_PARSE_KEEP_ENTITY_REFS,
                                         nullptr));
  // With the references kept, "&e;" is a node of its own and is written back by name. Starting
  // from the root leaves out the document type.
  EXPECT_EQ(serialized(quorvel_document_root(refs.get())), "<r>&e;</r>");
}

TEST(SerializeXml, CdataSectionElementsCollectTheirText) {
  QuorvelElement *root = nullptr;
  DocPtr doc(qvtest::make_document("r", &root));
  QuorvelElement *script = quorvel_element_create_child(root, "script");
  // "]]>" would end a CDATA section early, so the writer closes the section after "]]" and opens
  // another one for ">b)".
  quorvel_element_set_text(script, "if (a]]>b)");
  QuorvelElement *blank = quorvel_element_create_child(root, "script");
  // Text of white space alone is written as ordinary text, with no section around it.
  quorvel_element_set_text(blank, " \n ");
  QuorvelElement *mixed = quorvel_element_create_child(root, "script");
  // A text and a CDATA node side by side are joined in one section, "a<b", which ends before the
  // element that follows.
  qvtest::add_text(doc.get(), mixed, "a<");
  quorvel_element_append_child(mixed, quorvel_cdata_node_create(doc.get(), "b"));
  quorvel_element_create_child(mixed, "i");
  const char *names[] = {"script"};
  SerializerSettings settings{};
  // The settings hold a pointer to the local array, which has to live until the serialize call
  // returns.
  settings.cdata_elements = names;
  settings.cdata_element_count = 1;
  EXPECT_EQ(take_string(quorvel_document_serialize_ex(doc.get(), nullptr, &settings)),
            "<r><script><![CDATA[if (a]]]]><![CDATA[>b)]]></script><script> \n </script>"
            "<script><![CDATA[a<b]]><i/></script></r>");
}

TEST(SerializeXml, IntoReportsTheSizeAndCopiesOnlyWhenItFits) {
  DocPtr doc = parse_text("<a><b>text</b></a>");
  const std::string expected = "<a><b>text</b></a>";
  uint64_t length = 0;
  // A null buffer of size 0 asks for the size. The text has 18 bytes, so the result is 19 with the
  // closing zero, while length reports 18 without it.
  EXPECT_EQ(quorvel_document_serialize_into(doc.get(), nullptr, 0, &length, nullptr), expected.size() + 1);
  EXPECT_EQ(length, expected.size());
  // One byte short: the text would fit but not its closing zero. The "#" filling shows that
  // nothing is written, not even a part of the text.
  std::string small(expected.size(), '#');
  EXPECT_EQ(quorvel_document_serialize_into(doc.get(), small.data(), small.size(), nullptr, nullptr),
            expected.size() + 1);
  EXPECT_EQ(small, std::string(expected.size(), '#'));
  std::string exact(expected.size() + 1, '#');
  EXPECT_EQ(quorvel_document_serialize_into(doc.get(), exact.data(), exact.size(), nullptr, nullptr),
            expected.size() + 1);
  // The appended zero is counted by std::string, so this also checks the terminator in the last
  // byte.
  EXPECT_EQ(exact, expected + '\0');
  ASSERT_NE(doc->serialization_cache.text, nullptr);  // kept without options
  EXPECT_EQ(doc->serialization_cache.text, expected);

  QuorvelElement *b = quorvel_element_first_child_any(quorvel_document_root(doc.get()));
  const QuorvelSerializeOptions declared = {0, 1, nullptr};
  char buffer[16];
  // Eleven characters and the closing zero make 12; the forced declaration adds nothing for an
  // element.
  EXPECT_EQ(quorvel_element_serialize_into(b, buffer, sizeof buffer, &length, &declared), 12u);
  EXPECT_STREQ(buffer, "<b>text</b>");
  EXPECT_EQ(quorvel_element_serialize_into(nullptr, buffer, sizeof buffer, &length, nullptr), 0u);
  EXPECT_EQ(quorvel_document_serialize_into(nullptr, buffer, sizeof buffer, &length, nullptr), 0u);
}

std::string read_file(const std::string &path) {
  size_t length = 0;
  // The length is passed on to the string, so zero bytes in the file do not cut it short.
  // "<missing>" tells an unreadable file from an empty one.
  char *bytes = quorvel_load_file(path.c_str(), &length);
  std::string out = bytes ? std::string(bytes, length) : "<missing>";
  quorvel_free_string(bytes);
  return out;
}

void write_file(const std::string &path, const std::string &content) {
  std::FILE *file = std::fopen(path.c_str(), "wb");
  // A failed assertion leaves just this helper, not the test that called it, and it compiles only
  // because the function returns void.
  ASSERT_NE(file, nullptr);
  std::fwrite(content.data(), 1, content.size(), file);
  std::fclose(file);
}

TEST(SerializeXml, SavingWritesExactlyTheText) {
  const std::string path = testing::TempDir() + "quorvel_save_test.xml";
  DocPtr doc = parse_text("<a x=\"1\"><b>t</b></a>");
  ASSERT_EQ(quorvel_document_save_file(doc.get(), path.c_str(), nullptr), QUORVEL_OK);
  EXPECT_EQ(read_file(path), serialized(doc.get()));
  ASSERT_EQ(quorvel_document_save_html(doc.get(), path.c_str(), nullptr), QUORVEL_OK);
  EXPECT_EQ(read_file(path), take_string(quorvel_document_serialize_html(doc.get(), nullptr)));

  EXPECT_EQ(quorvel_document_save_file(doc.get(), "/nonexistent-dir/x/out.xml", nullptr), QUORVEL_ERROR_IO);
  EXPECT_EQ(quorvel_document_save_file(nullptr, path.c_str(), nullptr), QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_document_save_file(doc.get(), nullptr, nullptr), QUORVEL_ERROR_NULL);
  // Nothing to write: the existing file stays as it was.
  write_file(path, "old");
  DocPtr empty(quorvel_document_create());
  // An empty document serializes to null, which is reported as QUORVEL_ERROR_MEMORY. That has to
  // be found out before the file is opened for writing, or the old content would be lost.
  EXPECT_EQ(quorvel_document_save_file(empty.get(), path.c_str(), nullptr), QUORVEL_ERROR_MEMORY);
  EXPECT_EQ(read_file(path), "old");
  std::remove(path.c_str());
}

// A chain of a million nested elements is written without recursion.
TEST(SerializeXml, DeepChainsNeedNoRecursion) {
  constexpr int kDepth = 1000000;
  QuorvelElement *element = nullptr;
  DocPtr doc(qvtest::make_document("e", &element));
  // Built with the builders' append, which does not look the document up
  // through the ancestors.
  for (int i = 1; i < kDepth; ++i) element = qvtest::add_element(doc.get(), element, "e");
  ASSERT_NE(element, nullptr);
  qvtest::add_text(doc.get(), element, "&");

  std::string expected;
  // A level takes seven bytes, three for "<e>" and four for "</e>", so eight per level leaves
  // ample room for "&amp;".
  expected.reserve(8 * kDepth + 16);
  for (int i = 0; i < kDepth; ++i) expected += "<e>";
  expected += "&amp;";
  for (int i = 0; i < kDepth; ++i) expected += "</e>";
  EXPECT_TRUE(serialized(doc.get()) == expected);

  // There are no attributes, namespaces or empty elements, so both canonical forms equal the plain
  // output, and the canonical writer is held to the same depth.
  std::string canonical = take_string(quorvel_c14n_canonicalize(doc.get()));
  EXPECT_TRUE(canonical == expected);
  canonical = take_string(quorvel_c14n_canonicalize_ex(doc.get(), nullptr, QUORVEL_C14N_EXCLUSIVE, nullptr, 0));
  EXPECT_TRUE(canonical == expected);
}

}  // namespace
