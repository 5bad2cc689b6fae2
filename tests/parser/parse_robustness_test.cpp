// Mutated and truncated inputs: every parse either fails cleanly or gives a
// document that serializes and frees; the sanitizer build checks that no
// byte outside the input is read and nothing leaks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "quorvel.h"

namespace {

const char *const kSeeds[] = {
    "<?xml version='1.0' encoding='UTF-8'?>\n<!DOCTYPE r [<!ENTITY e 'v&#65;'><!ATTLIST r d CDATA 'x'>]>"
    "<r a='1' b=\"x&amp;y\" xmlns:p='urn:p'><p:c p:k='v'>t&e;<![CDATA[c]]><!--m--><?pi d?></p:c>&lt;<e/></r>",
    "<a><b x='1'/><b x='2'>text &#x1F600; more</b><c><d/></c></a>",
    "\xEF\xBB\xBF<root>\r\n  <item id=\"1\">one</item>\r\n</root>\n<!-- tail -->",
};

const unsigned char kInteresting[] = {'<', '>', '/', '!', '?', '&', ';', '#', 'x', '"', '\'', '=', ':', '[', ']',
                                      '-', ' ', '\n', '\r', 0, 0x80, 0xC3, 0xFF, 'a'};

std::string mutate(const std::string &seed, std::mt19937 &rng) {
  std::string s = seed;
  int edits = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < edits && !s.empty(); ++i) {
    size_t at = rng() % s.size();
    switch (rng() % 5) {
      case 0:
        s[at] = static_cast<char>(kInteresting[rng() % sizeof kInteresting]);
        break;
      case 1:
        s.erase(at, 1 + rng() % 8);
        break;
      case 2:
        s.insert(at, 1, static_cast<char>(kInteresting[rng() % sizeof kInteresting]));
        break;
      case 3:
        s.resize(at);
        break;
      default:
        s.insert(at, s.substr(rng() % s.size(), 1 + rng() % 16));
        break;
    }
  }
  return s;
}

TEST(ParseRobustness, MutatedInputsFailCleanlyOrRoundTrip) {
  std::mt19937 rng(20261212);
  int parsed = 0;
  for (int round = 0; round < 40000; ++round) {
    const std::string input = mutate(kSeeds[round % std::size(kSeeds)], rng);
    // Exact-size heap copy, so the sanitizer sees any read past the end.
    std::unique_ptr<char[]> exact(new char[input.size() ? input.size() : 1]);
    std::memcpy(exact.get(), input.data(), input.size());
    const unsigned flags[] = {0u, QUORVEL_PARSE_RECOVER, QUORVEL_PARSE_KEEP_ENTITY_REFS | QUORVEL_PARSE_DTD_DEFAULTS};
    for (unsigned f : flags) {
      int status = 0;
      QuorvelDocument *doc = quorvel_parse_string_flags(exact.get(), input.size(), f, &status);
      if (!doc) {
        EXPECT_EQ(status, QUORVEL_ERROR_PARSE);
        continue;
      }
      ++parsed;
      // What the serializer writes of a well-formed input parses again.
      // (Trees repaired by recovery may hold names whose end tags the
      // parser's colon rules cannot match, so they are only written.)
      // A tree holding a prefix bound nowhere (a repaired one, say) is
      // refused by the writer, which says so: no declaration can be made.
      char *text = quorvel_serialize_document(doc);
      if (!text) {
        ASSERT_NE(quorvel_last_error(), nullptr);
        EXPECT_NE(std::strstr(quorvel_last_error(), "is bound to no namespace"), nullptr)
            << "input: " << input << "\nerror: " << quorvel_last_error();
        quorvel_document_free(doc);
        continue;
      }
      if (!(f & QUORVEL_PARSE_RECOVER)) {
        // Read back with the same flags: an entity kept as a reference is
        // not parsed, so its text need not be well-formed content (an
        // entity whose text is "<A" fails the parse once expanded).
        QuorvelDocument *again = quorvel_parse_string_flags(text, std::strlen(text), f, &status);
        EXPECT_NE(again, nullptr) << "input: " << input << "\nwritten: " << text;
        quorvel_document_free(again);
      }
      quorvel_free_string(text);
      quorvel_document_free(doc);
    }
    int status = 0;
    QuorvelDocument *doc = quorvel_parse_string_with_encoding(exact.get(), input.size(), &status);
    quorvel_document_free(doc);
  }
  EXPECT_GT(parsed, 100);
}

}  // namespace

namespace {

// Mutated DTDs: the reader sets its malformed flag or builds a DTD, and
// never reads outside the text.
TEST(ParseRobustness, MutatedDtdsAreReadSafely) {
  const std::string seed =
      "<!ENTITY % p 'CDATA'><!ENTITY e \"v&#65;&amp;\"><!ENTITY ext SYSTEM 'x.ent' NDATA gif>"
      "<!ELEMENT r (a|b)*><!ELEMENT a EMPTY><!ELEMENT b (#PCDATA|a)*><!ATTLIST r id ID #REQUIRED k %p; 'v'"
      " t (x|y) 'x'><!NOTATION gif SYSTEM 'image/gif'><![INCLUDE[<!ENTITY i 'in'>]]><![IGNORE[<!ENTITY j 'out'>]]>"
      "<!-- c --><?pi d?>%p;";
  std::mt19937 rng(7);
  for (int round = 0; round < 20000; ++round) {
    const std::string text = mutate(seed, rng);
    std::unique_ptr<char[]> exact(new char[text.size() ? text.size() : 1]);
    std::memcpy(exact.get(), text.data(), text.size());
    QuorvelDtd *dtd = quorvel_dtd_parse(exact.get(), text.size());
    quorvel_dtd_free(dtd);
    // And as a document's internal subset.
    const std::string doc_text = "<!DOCTYPE r [" + text + "]><r a='&e;'>&e;&i;</r>";
    QuorvelDocument *doc =
        quorvel_parse_string_flags(doc_text.data(), doc_text.size(), QUORVEL_PARSE_DTD_DEFAULTS, nullptr);
    quorvel_document_free(doc);
  }
}

// A document type declaration cut off by the end of the input (its subset,
// a comment or a literal in it never closed) is truncated markup and fails
// the parse wherever it stands; the parser took it after the root element,
// and the record it kept wrote back as text that no longer parsed.
TEST(ParseRobustness, DoctypeRunningToTheEndFailsAndClosedOnesRoundTrip) {
  const char *const truncated[] = {
      "<r/><!DOCTYPE r [<!--x", "<r/><!DOCTYPE r [<!ENTITY e 'v", "<r/><!DOCTYPE r SYSTEM \"a.dtd",
      "<r/><!DOCTYPE r [<!ELEMENT r ANY>", "<r/><!DOCTYPE r [<!ELEMENT r ANY>]", "<!DOCTYPE r [<!--x]><r/>",
  };
  for (const char *text : truncated) {
    int status = 0;
    QuorvelDocument *doc = quorvel_parse_string(text, std::strlen(text), &status);
    EXPECT_EQ(doc, nullptr) << text;
    EXPECT_NE(status, QUORVEL_OK) << text;
    quorvel_document_free(doc);
  }
  // Closed declarations read leniently (the first and the last are not
  // well-formed: a declaration after the root, junk in the subset).
  const char *const closed[] = {"<r/><!DOCTYPE x>", "<!DOCTYPE r [<!-- ] -->]><r/>", "<!DOCTYPE r [<!#x41;]><r/>"};
  for (const char *text : closed) {
    QuorvelDocument *doc = quorvel_parse_string_flags(text, std::strlen(text), QUORVEL_PARSE_RECOVER, nullptr);
    ASSERT_NE(doc, nullptr) << text;
    char *written = quorvel_document_serialize(doc, nullptr);
    QuorvelDocument *again = quorvel_parse_string_flags(written, std::strlen(written), QUORVEL_PARSE_RECOVER, nullptr);
    EXPECT_NE(again, nullptr) << text << " wrote " << written;
    if (again) {
      char *rewritten = quorvel_document_serialize(again, nullptr);
      EXPECT_STREQ(rewritten, written);
      quorvel_free_string(rewritten);
    }
    quorvel_free_string(written);
    quorvel_document_free(again);
    quorvel_document_free(doc);
  }
}

}  // namespace
