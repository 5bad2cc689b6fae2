// Declarations included nodes rely on come along into the host (XInclude
// 1.0 section 4.5.2): unparsed entities named by ENTITY and ENTITIES
// attributes, their notations and the entities of unexpanded references.
// The same declaration twice is fine; two different ones under one name
// are a fatal error, and so are the xpointer() scheme over unexpanded
// references and set-xml-id on text. The W3C cases below are copies in
// tests/data/xinclude_entities.
#include <string>

#include "xinclude/xinclude_fixture.h"

namespace {

const std::string kCases = std::string(QUORVEL_TEST_DATA_DIR) + "/xinclude_entities/docs/";

struct Processed {
  int rc = 0;
  std::string text;   // the whole document serialized after processing
  std::string error;  // quorvel_last_error() after a failure
};

Processed process_file(const std::string &file) {
  Processed out;
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_file(file.c_str(), &status);
  if (!doc) {
    out.rc = 1000 + status;
    return out;
  }
  out.rc = quorvel_xinclude_process(doc, file.c_str());
  if (out.rc != 0) out.error = quorvel_last_error() ? quorvel_last_error() : "";
  char *text = quorvel_document_serialize(doc, nullptr);
  out.text = text ? text : "";
  quorvel_free_string(text);
  quorvel_document_free(doc);
  return out;
}

// The serialization must read back: every entity it references is declared.
bool reads_back(const std::string &text) {
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string(text.data(), text.size(), &status);
  quorvel_document_free(doc);
  return doc != nullptr && status == 0;
}

TEST(XIncludeDeclarations, W3CCasesOfEntitiesAndNotations) {
  struct Case {
    const char *file;
    bool fails;
    const char *needle;  // in the error when it fails, else in the result
  };
  const Case cases[] = {
      // The host declares the same unparsed entity already: nothing added.
      {"nist-include-21.xml", false, "<!ENTITY image SYSTEM \"gris.jpg\" NDATA jpg>"},
      {"nist-include-55.xml", false, "<view sun=\"image\"/>"},
      // Same name, another system identifier.
      {"nist-include-56.xml", true, "unparsed entity 'image' differs"},
      // An unexpanded reference brings its entity's declaration, relative
      // to the host.
      {"nist-include-49.xml", false, "<!ENTITY e SYSTEM \"../ents/004.ent\">"},
      // xpointer() over a document with unexpanded references.
      {"nist-include-48.xml", true, "unexpanded entity references"},
      {"no-id-on-text.xml", true, "set-xml-id"},
  };
  for (const Case &c : cases) {
    Processed got = process_file(kCases + c.file);
    if (c.fails) {
      EXPECT_EQ(got.rc, QUORVEL_ERROR_INVALID) << c.file << "\n" << got.text;
      EXPECT_NE(got.error.find(c.needle), std::string::npos) << c.file << ": " << got.error;
      EXPECT_NE(got.text.find("include"), std::string::npos) << c.file << ": the include element stays";
    } else {
      EXPECT_EQ(got.rc, 0) << c.file << ": " << got.error;
      EXPECT_NE(got.text.find(c.needle), std::string::npos) << c.file << "\n" << got.text;
      EXPECT_TRUE(reads_back(got.text)) << c.file << "\n" << got.text;
    }
  }
}

class XIncludeMerged : public xitest::XIncludeFiles {
 protected:
  // Processes the host text (written as h.xml) and returns the result.
  Processed run(const std::string &host_text) { return process_file(write("h.xml", host_text)); }
};

const std::string kPicture =
    "<!DOCTYPE pic [<!NOTATION png PUBLIC \"-//P//PNG\" \"png-viewer\">"
    "<!ENTITY a SYSTEM \"img/a.png\" NDATA png><!ENTITY b SYSTEM \"img/b.png\" NDATA png>"
    "<!ENTITY unused SYSTEM \"img/u.png\" NDATA png>"
    "<!ATTLIST pic src ENTITIES #IMPLIED alt CDATA #IMPLIED>]>"
    "<pic src=\" a  b \" alt=\"unused\"/>";

TEST_F(XIncludeMerged, AHostWithoutDoctypeGetsTheEntitiesItsNewNodesName) {
  write("sub/pic.xml", kPicture);
  Processed got = run("<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"sub/pic.xml\"/></r>");
  ASSERT_EQ(got.rc, 0) << got.error;
  // Both tokens of the ENTITIES attribute, resolved from sub/, and their
  // notation; a CDATA value that happens to name an entity brings nothing.
  EXPECT_NE(got.text.find("<!ENTITY a SYSTEM \"sub/img/a.png\" NDATA png>"), std::string::npos) << got.text;
  EXPECT_NE(got.text.find("<!ENTITY b SYSTEM \"sub/img/b.png\" NDATA png>"), std::string::npos) << got.text;
  EXPECT_NE(got.text.find("<!NOTATION png PUBLIC \"-//P//PNG\" \"sub/png-viewer\">"), std::string::npos) << got.text;
  EXPECT_EQ(got.text.find("unused SYSTEM"), std::string::npos) << got.text;
  EXPECT_TRUE(reads_back(got.text)) << got.text;
}

TEST_F(XIncludeMerged, SameNamesAreFineOnlyWhenTheDeclarationsAgree) {
  write("sub/pic.xml", kPicture);
  struct Case {
    const char *subset;
    bool fails;
  };
  const Case cases[] = {
      // The same resource written from the host's place.
      {"<!NOTATION png PUBLIC \"-//P//PNG\" \"sub/png-viewer\"><!ENTITY a SYSTEM \"sub/img/a.png\" NDATA png>", false},
      // Written alike counts as the same too (as the W3C suite expects),
      // though it resolves elsewhere from the host.
      {"<!NOTATION png PUBLIC \"-//P//PNG\" \"sub/png-viewer\"><!ENTITY a SYSTEM \"img/a.png\" NDATA png>", false},
      // Another file under the same name.
      {"<!NOTATION png PUBLIC \"-//P//PNG\" \"sub/png-viewer\"><!ENTITY a SYSTEM \"a.png\" NDATA png>", true},
      // The entity agrees but its notation does not.
      {"<!NOTATION png SYSTEM \"other\"><!ENTITY a SYSTEM \"sub/img/a.png\" NDATA png>", true},
      // A parsed entity under the unparsed entity's name.
      {"<!ENTITY b \"text\">", true},
  };
  for (const Case &c : cases) {
    Processed got = run(std::string("<!DOCTYPE r [") + c.subset +
                        "]><r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"sub/pic.xml\"/></r>");
    EXPECT_EQ(got.rc, c.fails ? QUORVEL_ERROR_INVALID : 0) << c.subset << "\n" << got.error << "\n" << got.text;
    if (c.fails) {
      EXPECT_NE(got.text.find("xi:include"), std::string::npos) << c.subset;
    }
  }
}

TEST_F(XIncludeMerged, AFallbackIsNotTakenForAConflict) {
  write("sub/pic.xml", kPicture);
  Processed got = run(
      "<!DOCTYPE r [<!ENTITY a SYSTEM \"elsewhere.png\" NDATA png>]>"
      "<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"sub/pic.xml\">"
      "<xi:fallback>none</xi:fallback></xi:include></r>");
  EXPECT_EQ(got.rc, QUORVEL_ERROR_INVALID) << got.text;
  // The include element stays, fallback and all.
  EXPECT_NE(got.text.find("<xi:include href=\"sub/pic.xml\"><xi:fallback>none</xi:fallback>"), std::string::npos)
      << got.text;
}

TEST_F(XIncludeMerged, OtherPointerSchemesStillWorkOverUnexpandedReferences) {
  write("sub/ref.xml", "<!DOCTYPE d [<!ENTITY e SYSTEM \"e.txt\">]><d><p xml:id=\"p\">&e;</p></d>");
  Processed got = run(
      "<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"sub/ref.xml\" xpointer=\"element(/1/1)\"/>"
      "<xi:include href=\"sub/ref.xml\" xpointer=\"p\"/></r>");
  ASSERT_EQ(got.rc, 0) << got.error;
  EXPECT_NE(got.text.find("<!ENTITY e SYSTEM \"sub/e.txt\">"), std::string::npos) << got.text;
  EXPECT_TRUE(reads_back(got.text)) << got.text;
  got = run("<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"sub/ref.xml\" "
            "xpointer=\"xmlns(x=urn:x) xpointer(/d/p)\"><xi:fallback/></xi:include></r>");
  EXPECT_EQ(got.rc, QUORVEL_ERROR_INVALID) << got.text;
}

}  // namespace

namespace {

class XIncludeParseValues : public xitest::XIncludeFiles {};

TEST_F(XIncludeParseValues, MediaTypesChooseXmlOrTextAndUnknownOnesTakeTheFallback) {
  write("t.txt", "a<b");
  write("d.xml", "<d/>");
  struct Case {
    const char *parse;
    const char *href;
    const char *expected;  // the host's body after processing, or "<rc N>"
  };
  const Case cases[] = {
      {"text/plain", "t.txt", "a&lt;b"},
      {"text/csv; charset=utf-8", "t.txt", "a&lt;b"},
      {"application/xml", "d.xml", "<d/>"},
      {"text/xml", "d.xml", "<d/>"},
      {"image/svg+xml", "d.xml", "<d/>"},
      // A media type that is neither: a resource error, so the fallback.
      {"image/png", "d.xml", "fb"},
      // Not a media type at all: fatal, fallback or not.
      {"xtext", "d.xml", "<rc -5>"},
      {"/plain", "t.txt", "<rc -5>"},
  };
  for (const Case &c : cases) {
    std::string body = std::string("<xi:include href=\"") + c.href + "\" parse=\"" + c.parse +
                       "\"><xi:fallback>fb</xi:fallback></xi:include>";
    std::string got = xitest::include(xitest::host(body), path("h.xml"));
    std::string want = c.expected[0] == '<' && c.expected[1] == 'r' ? c.expected : xitest::expected(c.expected);
    EXPECT_EQ(got, want) << c.parse;
  }
}

}  // namespace
