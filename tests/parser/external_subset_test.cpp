// The external DTD subset and the external parameter entities it refers to
// are read from local files when a parse reads external entities: their
// attribute defaults (the internal subset's first), ID types and general
// entities apply as the internal subset's do. Without the flag nothing is
// read. The expected content is what xmllint --noent --dtdattr --loaddtd
// gives for the same files.
#include <gtest/gtest.h>

#include <string>

#include "quorvel.h"
#include "support/scratch_dir.h"

namespace {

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

constexpr unsigned kRead = QUORVEL_PARSE_EXTERNAL_ENTITIES | QUORVEL_PARSE_DTD_DEFAULTS;

TEST(ExternalSubset, DeclaresDefaultsIdsAndEntities) {
  testsupport::ScratchDir d;
  d.write("r.dtd",
          "<!ELEMENT r ANY>\n<!ATTLIST r kind CDATA \"plain\">\n<!ATTLIST i id ID #IMPLIED>\n"
          "<!ENTITY greeting \"hello &amp; welcome\">\n<!ENTITY % more SYSTEM \"more.ent\">\n%more;\n");
  d.write("more.ent", "<!ENTITY tail \"the end\">\n<!ATTLIST r extra CDATA \"yes\">\n");
  const std::string doc = d.write("doc.xml",
                                  "<?xml version=\"1.0\"?>\n<!DOCTYPE r SYSTEM \"r.dtd\" "
                                  "[<!ATTLIST r kind CDATA \"internal\">]>\n<r>&greeting; <i id=\"x\"/>&tail;</r>\n");
  EXPECT_EQ(parse(doc, kRead), "<r kind=\"internal\" extra=\"yes\">hello &amp; welcome <i id=\"x\"/>the end</r>");
  // The ID type declared there makes id() find the element.
  int status = 0;
  QuorvelDocument *parsed = quorvel_parse_file_flags(doc.c_str(), kRead, &status);
  ASSERT_NE(parsed, nullptr);
  QuorvelXPathResult *result = quorvel_xpath_eval(parsed, nullptr, "count(id('x'))");
  ASSERT_NE(result, nullptr);
  char *value = quorvel_xpath_result_string(result);
  EXPECT_STREQ(value, "1");
  quorvel_free_string(value);
  quorvel_xpath_result_free(result);
  quorvel_document_free(parsed);
  // Without the flag the subset is not read: no default, and the entities
  // it declares stay references.
  EXPECT_EQ(parse(doc, QUORVEL_PARSE_DTD_DEFAULTS).find("extra"), std::string::npos);
}

// A subset that cannot be read, or names no local file, leaves the
// document as the internal subset makes it.
TEST(ExternalSubset, UnreadableSubsetsAreLeftOut) {
  testsupport::ScratchDir d;
  for (const char *system_id : {"missing.dtd", "http://example.invalid/r.dtd"}) {
    const std::string doc = d.write("doc.xml", std::string("<!DOCTYPE r SYSTEM \"") + system_id +
                                                   "\" [<!ATTLIST r kind CDATA \"internal\">]><r/>");
    EXPECT_EQ(parse(doc, kRead), "<r kind=\"internal\"/>") << system_id;
  }
}

}  // namespace
