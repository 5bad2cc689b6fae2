// Declarations of the five predefined entities (XML 1.0 section 4.6): a
// document may declare them, and their built-in meaning stands whatever the
// declaration says. lt and amp declared with a replacement text that is not
// a reference to their own character, or any of the five declared
// external, is an error of XML 1.0 -- not a fatal error: the document is
// read (a warning, code 17, in the tree's diagnostics), as xmllint reads
// every case below with a warning for the wrong ones. The tree parser and
// the push parser agree.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "quorvel.h"

namespace {

struct Row {
  const char *declarations;
  bool as_the_rule_asks;  // false: read with a warning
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
    {"<!ENTITY lt SYSTEM 'lt.xml'>", false},
    {"<!ENTITY quot PUBLIC '-//x//y' 'q.ent'>", false},
    {"<!ENTITY apos SYSTEM 'a.ent' NDATA n>", false},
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

// The diagnostics of code 17 the parse left, one line each.
std::string warnings_of(QuorvelDocument *doc) {
  std::string out;
  for (long i = 0; i < quorvel_document_parse_diag_count(doc); ++i) {
    char text[400];
    int code = 0;
    quorvel_document_parse_diag(doc, static_cast<size_t>(i), &code, text, sizeof text);
    if (code == 17) out += std::string(text) + "\n";
  }
  return out;
}

TEST(PredefinedEntityDeclarations, BuiltInMeaningStandsAndWrongDeclarationsAreWarnings) {
  for (const Row &row : kRows) {
    const std::string xml = document_with(row.declarations);
    for (unsigned flags : {0u, unsigned{QUORVEL_PARSE_EXTERNAL_ENTITIES}, unsigned{QUORVEL_PARSE_RECOVER}}) {
      int status = 0;
      QuorvelDocument *doc = quorvel_parse_string_flags(xml.data(), xml.size(), flags, &status);
      ASSERT_NE(doc, nullptr) << row.declarations << ": " << quorvel_last_error();
      char *text = quorvel_serialize_document(doc);
      ASSERT_NE(text, nullptr);
      EXPECT_NE(std::string(text).find("<r a=\"&lt;&gt;&amp;&quot;'\">&lt;&gt;&amp;\"'</r>"), std::string::npos)
          << row.declarations << ": " << text;
      quorvel_free_string(text);
      const std::string warnings = warnings_of(doc);
      if (row.as_the_rule_asks) {
        EXPECT_EQ(warnings, "") << row.declarations;
      } else {
        EXPECT_NE(warnings.find("predefined entity"), std::string::npos) << row.declarations;
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << row.declarations << ": " << warnings;
      }
      quorvel_document_free(doc);
    }
    Collected sax;
    const int status = sax_parse(xml, &sax);
    EXPECT_TRUE(status == 0 && sax.errors == 0) << "push parser: " << row.declarations;
    EXPECT_EQ(sax.text, "<>&\"'") << row.declarations;
    EXPECT_EQ(sax.attribute, "<>&\"'") << row.declarations;
  }
}

// A localization file that declares its language files as external
// entities, one of them named lt: every entity but lt is read from its
// file, and &lt; stays the character.
TEST(PredefinedEntityDeclarations, AnExternalLtAmongLanguageFilesIsIgnored) {
  const std::string dir = ::testing::TempDir() + "/predefined_lt_" + std::to_string(::getpid());
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  std::string declarations, body;
  for (const char *language : {"de", "lt", "fr", "lv"}) {
    const std::string file = dir + "/" + language + ".xml";
    FILE *f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "<l name='%s'>text %s</l>", language, language);
    std::fclose(f);
    declarations += std::string("<!ENTITY ") + language + " SYSTEM '" + language + ".xml'>";
    body += std::string("&") + language + ";";
  }
  const std::string path = dir + "/l10n.xml";
  FILE *f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "<!DOCTYPE all [%s]><all>%s</all>", declarations.c_str(), body.c_str());
  std::fclose(f);
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_file_flags(path.c_str(), QUORVEL_PARSE_EXTERNAL_ENTITIES, &status);
  ASSERT_NE(doc, nullptr) << quorvel_last_error();
  char *text = quorvel_serialize_document(doc);
  ASSERT_NE(text, nullptr);
  EXPECT_NE(std::string(text).find("<all><l name=\"de\">text de</l>&lt;<l name=\"fr\">text fr</l><l name=\"lv\">text lv</l></all>"),
            std::string::npos)
      << text;
  quorvel_free_string(text);
  EXPECT_NE(warnings_of(doc).find("'lt'"), std::string::npos);
  quorvel_document_free(doc);
  for (const char *name : {"de.xml", "lt.xml", "fr.xml", "lv.xml", "l10n.xml"}) std::remove((dir + "/" + name).c_str());
  ::rmdir(dir.c_str());
}

}  // namespace
