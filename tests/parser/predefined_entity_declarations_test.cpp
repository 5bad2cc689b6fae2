// Declarations of the five predefined entities (XML 1.0 section 4.6): a
// document may declare them, their built-in meaning stands whatever the
// declaration says, and lt and amp declared with a replacement text that
// is not a reference to their own character (or declared external, like
// any of the five) make the document not well-formed. The tree parser and
// the push parser agree; xmllint accepts every case below with a warning
// for the wrong ones, which are errors here as the rule says.
#include <gtest/gtest.h>

#include <string>

#include "quorvel.h"

namespace {

struct Row {
  const char *declarations;
  bool well_formed;
};

constexpr Row kRows[] = {
    {"<!ENTITY gt '&gt;'>", true},
    {"<!ENTITY lt '&lt;'><!ENTITY gt '&gt;'><!ENTITY amp '&amp;'>", true},
    {"<!ENTITY lt '&#38;#60;'><!ENTITY gt '&#62;'><!ENTITY amp '&#38;#38;'>"
     "<!ENTITY apos \"&#39;\"><!ENTITY quot '&#34;'>",
     true},
    {"<!ENTITY lt '&#38;#x3C;'><!ENTITY amp '&#38;#x26;'>", true},
    {"<!ENTITY gt '>'><!ENTITY quot '\"'><!ENTITY apos \"'\">", true},
    {"<!ENTITY gt 'anything at all'>", true},
    {"<!ENTITY lt '&#60;'>", false},
    {"<!ENTITY amp '&#38;'>", false},
    {"<!ENTITY lt '<'>", false},
    {"<!ENTITY amp 'x'>", false},
    {"<!ENTITY lt '&#38;#62;'>", false},
    {"<!ENTITY gt SYSTEM 'gt.ent'>", false},
    // A parameter entity of the same name is another entity.
    {"<!ENTITY % lt 'x'>", true},
};

std::string document_with(const char *declarations) {
  return std::string("<!DOCTYPE r [") + declarations + "]>\n<r a='&lt;&gt;&amp;&quot;&apos;'>&lt;&gt;&amp;&quot;&apos;</r>";
}

struct Collected {
  std::string text, attribute;
  int errors = 0;
};

int sax_parse(const std::string &xml, Collected *out) {
  QuorvelSaxHandlers handlers{};
  handlers.start_element = [](void *data, const char *, const char **attributes) {
    if (attributes && attributes[0] && attributes[1]) static_cast<Collected *>(data)->attribute = attributes[1];
  };
  handlers.characters = [](void *data, const char *text, uint64_t length) {
    static_cast<Collected *>(data)->text.append(text, length);
  };
  handlers.error = [](void *data, const char *, int32_t, int32_t) { ++static_cast<Collected *>(data)->errors; };
  return quorvel_sax_parse(xml.data(), xml.size(), &handlers, out);
}

TEST(PredefinedEntityDeclarations, BuiltInMeaningStandsAndWrongLtAmpAreErrors) {
  for (const Row &row : kRows) {
    const std::string xml = document_with(row.declarations);
    QuorvelDocument *doc = quorvel_parse_string(xml.data(), xml.size(), nullptr);
    EXPECT_EQ(doc != nullptr, row.well_formed) << row.declarations << ": " << quorvel_last_error();
    if (doc) {
      char *text = quorvel_serialize_document(doc);
      ASSERT_NE(text, nullptr);
      EXPECT_NE(std::string(text).find("<r a=\"&lt;&gt;&amp;&quot;'\">&lt;&gt;&amp;\"'</r>"), std::string::npos)
          << row.declarations << ": " << text;
      quorvel_free_string(text);
      quorvel_document_free(doc);
    } else {
      EXPECT_NE(std::string(quorvel_last_error()).find("predefined entity"), std::string::npos)
          << quorvel_last_error();
    }
    Collected sax;
    const int status = sax_parse(xml, &sax);
    EXPECT_EQ(status == 0 && sax.errors == 0, row.well_formed) << "push parser: " << row.declarations;
    if (row.well_formed) {
      EXPECT_EQ(sax.text, "<>&\"'") << row.declarations;
      EXPECT_EQ(sax.attribute, "<>&\"'") << row.declarations;
    }
  }
}

}  // namespace
