// The external DTD subset and the external parameter entities it refers to
// are read from local files when a parse reads external entities: their
// attribute defaults (the internal subset's first), ID types and general
// entities apply as the internal subset's do. Without the flag nothing is
// read. The expected content is what xmllint --noent --dtdattr --loaddtd
// gives for the same files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Every system identifier resolves against the external text that declares
// it (XML 1.0 section 4.2.2): a module the external subset names lies beside
// the subset, a module named by that module beside it, and a general entity
// declared in a module beside the module, whichever entity refers to it.
// Decoys sit where resolving against the document, or against the
// referring entity, would look.
TEST(ExternalSubset, SystemIdentifiersResolveAgainstTheDeclaringFile) {
  testsupport::ScratchDir d;
  d.write("dtd/main.dtd",
          "<!ELEMENT r ANY>\n<!ENTITY % mods SYSTEM \"modules/mods.mod\">\n%mods;\n"
          "<!ENTITY chapter SYSTEM \"text/chapter.xml\">\n");
  d.write("dtd/modules/mods.mod",
          "<!ATTLIST r from-module CDATA \"yes\">\n<!ENTITY % deeper SYSTEM \"../common/deep.mod\">\n%deeper;\n");
  d.write("dtd/common/deep.mod", "<!ATTLIST r from-deep CDATA \"yes\">\n<!ENTITY note SYSTEM \"note.xml\">\n");
  d.write("dtd/common/note.xml", "<note/>");
  d.write("dtd/text/chapter.xml", "<c>&note;</c>");
  // Decoys.
  d.write("doc/modules/mods.mod", "<!ATTLIST r wrong CDATA \"document\">\n");
  d.write("doc/text/chapter.xml", "<wrong/>");
  d.write("dtd/text/note.xml", "<wrong-note/>");
  d.write("common/deep.mod", "<!ATTLIST r wrong CDATA \"parent\">\n");
  const std::string expected = "<r from-module=\"yes\" from-deep=\"yes\"><c><note/></c></r>";
  // The subset named relative to the document, through "..", and by an
  // absolute path: the modules follow it wherever it is.
  for (const std::string &subset : {std::string("../dtd/main.dtd"), std::string("./../dtd/./main.dtd"),
                                    d.dir() + "/dtd/main.dtd", "file://" + d.dir() + "/dtd/main.dtd"}) {
    const std::string doc = d.write("doc/doc.xml", "<!DOCTYPE r SYSTEM \"" + subset + "\"><r>&chapter;</r>");
    EXPECT_EQ(parse(doc, kRead), expected) << subset;
  }
  // The same subset as the document's neighbour, its modules in folders.
  d.write("main.dtd", d.read("dtd/main.dtd"));
  d.write("modules/mods.mod", d.read("dtd/modules/mods.mod"));
  d.write("common/deep.mod", d.read("dtd/common/deep.mod"));
  d.write("common/note.xml", "<note/>");
  d.write("text/chapter.xml", "<c>&note;</c>");
  EXPECT_EQ(parse(d.write("top.xml", "<!DOCTYPE r SYSTEM \"main.dtd\"><r>&chapter;</r>"), kRead), expected);
}

// The diagnostics of a parse reading external entities.
std::vector<std::string> warnings(const std::string &path) {
  std::vector<std::string> texts;
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_file_flags(path.c_str(), kRead, &status);
  if (!doc) return {std::string("error: ") + (quorvel_last_error() ? quorvel_last_error() : "")};
  for (long i = 0; i < quorvel_document_parse_diag_count(doc); ++i) {
    char buffer[512];
    int code = 0, line = 0, column = 0;
    quorvel_document_parse_diag(doc, static_cast<size_t>(i), &code, buffer, sizeof buffer);
    quorvel_document_parse_diag_position(doc, static_cast<size_t>(i), &line, &column);
    texts.push_back(std::to_string(code) + " " + std::to_string(line) + ":" + std::to_string(column) + " " + buffer);
  }
  quorvel_document_free(doc);
  return texts;
}

// An external subset or module that cannot be read is never passed over in
// silence: the document parses without its declarations and each missing
// text is a warning (code 14) at the document type declaration, named as
// it resolves against the document.
TEST(ExternalSubset, UnreadableTextsAreWarnings) {
  testsupport::ScratchDir d;
  d.write("dtd/main.dtd",
          "<!ENTITY % gone SYSTEM \"modules/gone.mod\">\n%gone;\n<!ENTITY % here SYSTEM \"here.mod\">\n%here;\n"
          "<!ATTLIST r after CDATA \"kept\">\n");
  d.write("dtd/here.mod", "<!ENTITY % also SYSTEM \"../lost/also.mod\">\n<!ATTLIST r a %also;>\n");
  const std::string doc = d.write("doc.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE r SYSTEM \"dtd/main.dtd\"><r/>");
  EXPECT_EQ(parse(doc, kRead), "<r after=\"kept\"/>");
  const std::vector<std::string> expected = {"14 2:1 External DTD text cannot be read: dtd/modules/gone.mod",
                                             "14 2:1 External DTD text cannot be read: lost/also.mod"};
  EXPECT_EQ(warnings(doc), expected);
  const std::string missing = d.write("missing.xml", "<!DOCTYPE r SYSTEM \"nowhere.dtd\"><r/>");
  EXPECT_EQ(warnings(missing), std::vector<std::string>{"14 1:1 External DTD text cannot be read: nowhere.dtd"});
  // A document whose external texts all load has no diagnostics.
  d.write("dtd/modules/gone.mod", "");
  d.write("lost/also.mod", "CDATA #IMPLIED");
  EXPECT_EQ(warnings(doc), std::vector<std::string>{});
}

}  // namespace
