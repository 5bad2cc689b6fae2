// External parsed general entities: read only with
// QUORVEL_PARSE_EXTERNAL_ENTITIES, from files relative to the document or
// entity that refers to them, in their own encoding, within the nesting
// and expansion limits, and never from the network. The expected content
// is what xmllint --noent gives for the same files.
#include <gtest/gtest.h>

#include <string>

#include "quorvel.h"
#include "support/scratch_dir.h"

namespace {

using EntityDir = testsupport::ScratchDir;

// The root element written out, or the error message.
std::string parse(const std::string &path, unsigned flags) {
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_file_flags(path.c_str(), flags, &status);
  if (!doc) return std::string("error: ") + (quorvel_last_error() ? quorvel_last_error() : "");
  char *text = quorvel_element_serialize(quorvel_document_root(doc), nullptr);
  std::string result = text ? text : "";
  quorvel_free_string(text);
  quorvel_document_free(doc);
  return result;
}

constexpr unsigned kRead = QUORVEL_PARSE_EXTERNAL_ENTITIES;

// A system identifier is relative to the text holding the declaration
// (XML 1.0 section 4.2.2), not to the entity that refers to it: `inner`,
// declared in the document and referred to from sub/outer.xml, is the
// document's neighbour; sub/inner.xml is a decoy.
TEST(ExternalEntities, ReadRelativeToTheirDeclarationInTheirEncoding) {
  EntityDir d;
  d.write("inner.xml", "<i>inner</i>");
  d.write("sub/inner.xml", "<wrong/>");
  d.write("sub/outer.xml", "<?xml version='1.0' encoding='ISO-8859-1'?>\n<o>caf\xe9 &amp; &inner;</o>");
  d.write("plain.txt", "just text");
  d.write("crlf.xml", "a\r\nb");
  std::string doc = d.write("doc.xml",
                            "<!DOCTYPE r [\n"
                            "<!ENTITY outer SYSTEM 'sub/outer.xml'>\n"
                            "<!ENTITY inner SYSTEM 'inner.xml'>\n"
                            "<!ENTITY plain PUBLIC '-//Q//TEXT Plain//EN' 'plain.txt'>\n"
                            "<!ENTITY crlf SYSTEM 'crlf.xml'>\n"
                            "<!ENTITY wrap '[&plain;]'>\n"
                            "]>\n<r>&outer;|&wrap;|&crlf;</r>");
  EXPECT_EQ(parse(doc, kRead), "<r>\n<o>caf\xc3\xa9 &amp; <i>inner</i></o>|[just text]|a\nb</r>");
  // Without the flag nothing is read.
  EXPECT_EQ(parse(doc, 0).find("inner"), std::string::npos);
}

TEST(ExternalEntities, FailuresNameTheEntity) {
  EntityDir d;
  d.write("self.xml", "x&self;");
  d.write("open.xml", "<unclosed>");
  d.write("amp.xml", "a & b");
  d.write("twice.xml", "<a x='1' x='2'/>");
  d.write("cdata_end.xml", "<a>]]></a>");
  d.write("comment.xml", "<!-- a -- b -->");
  d.write("mismatch.xml", "<a></b>");
  d.write("undeclared.xml", "<a>&nowhere;</a>");
  d.write("control.xml", "a\x01b");
  d.write("doctype.xml", "<!DOCTYPE x []><x/>");
  d.write("no_encoding.xml", "<?xml version='1.0'?>text");
  d.write("standalone.xml", "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>text");
  struct Row {
    const char *declaration;
    const char *expected_part;
  } rows[] = {
      {"<!ENTITY e SYSTEM 'missing.xml'>", "External entity 'e' cannot be read"},
      {"<!ENTITY e SYSTEM 'http://example.invalid/e.xml'>", "names no local file"},
      {"<!ENTITY e SYSTEM 'self.xml'><!ENTITY self SYSTEM 'self.xml'>", "refers to itself"},
      {"<!ENTITY e SYSTEM 'open.xml'>", "does not end in it"},
      // The entity's text is checked as content, each error naming it.
      {"<!ENTITY e SYSTEM 'amp.xml'>", "External entity 'e' is not well-formed: entity reference: no name"},
      {"<!ENTITY e SYSTEM 'twice.xml'>", "External entity 'e' is not well-formed: Attribute x redefined"},
      {"<!ENTITY e SYSTEM 'cdata_end.xml'>", "External entity 'e' is not well-formed: Sequence ']]>'"},
      {"<!ENTITY e SYSTEM 'comment.xml'>", "External entity 'e' is not well-formed: '--' inside a comment"},
      {"<!ENTITY e SYSTEM 'mismatch.xml'>", "External entity 'e' is not well-formed: end tag does not match"},
      {"<!ENTITY e SYSTEM 'undeclared.xml'>", "External entity 'e' is not well-formed: Entity 'nowhere' not defined"},
      {"<!ENTITY e SYSTEM 'control.xml'>", "External entity 'e' is not well-formed"},
      {"<!ENTITY e SYSTEM 'doctype.xml'>", "External entity 'e' is not well-formed"},
      {"<!ENTITY e SYSTEM 'no_encoding.xml'>", "no text declaration"},
      {"<!ENTITY e SYSTEM 'standalone.xml'>", "no text declaration"},
  };
  for (const Row &row : rows) {
    std::string doc = d.write("doc.xml", std::string("<!DOCTYPE r [") + row.declaration + "]><r>&e;</r>");
    std::string got = parse(doc, kRead);
    EXPECT_NE(got.find(row.expected_part), std::string::npos) << row.declaration << " -> " << got;
  }
}

TEST(ExternalEntities, ChargedToTheExpansionBudget) {
  EntityDir d;
  std::string big(1 << 20, 'x');
  d.write("big.xml", big);
  std::string refs;
  for (int i = 0; i < 400; ++i) refs += "&b;";
  std::string doc = d.write("doc.xml", "<!DOCTYPE r [<!ENTITY b SYSTEM 'big.xml'>]><r>" + refs + "</r>");
  std::string got = parse(doc, kRead);
  EXPECT_EQ(got.rfind("error: ", 0), 0u) << got.substr(0, 100);
}

// Without the flag an external entity is not read, and its reference stays
// what the document has: a reference (written back as "&e;"), never text
// that was not there, as xmllint without --noent keeps it.
TEST(ExternalEntities, UnreadReferencesStayReferences) {
  EntityDir d;
  d.write("e.xml", "entity <i>text</i>");
  std::string doc = d.write("doc.xml",
                            "<!DOCTYPE r [<!ENTITY e SYSTEM 'e.xml'><!ENTITY i '<b>in</b>'>]>\n"
                            "<r>&i;a &e;&e; b&amp;<x>&e;&i;</x></r>");
  EXPECT_EQ(parse(doc, 0), "<r><b>in</b>a &e;&e; b&amp;<x>&e;<b>in</b></x></r>");
  // The reference holds no text: the string value leaves it out.
  int status = 0;
  QuorvelDocument *parsed = quorvel_parse_file_flags(doc.c_str(), 0, &status);
  ASSERT_NE(parsed, nullptr);
  QuorvelXPathResult *result = quorvel_xpath_eval(parsed, nullptr, "string(/r)");
  ASSERT_NE(result, nullptr);
  char *value = quorvel_xpath_result_string(result);
  EXPECT_STREQ(value, "ina  b&in");
  quorvel_free_string(value);
  quorvel_xpath_result_free(result);
  quorvel_document_free(parsed);
}

}  // namespace
