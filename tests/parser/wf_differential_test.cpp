// The library's verdict beside libxml2's (linked in-process) on a few
// thousand malformed variants of generated auction documents: truncations,
// byte flips, repeated attributes, stray '&' and '<', bad names and bad
// UTF-8, each drawn from a fixed seed. Both must accept or refuse alike;
// the differences kept are listed in `kept_difference` with their reason.
#include <gtest/gtest.h>
#include <libxml/parserInternals.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "auction_writer.h"
#include "parser/libxml2_verdict.h"
#include "quorvel.h"
#include "support/seeded_rng.h"

namespace {

using qv_test::Rng;

void silent(void *, const char *, ...) {}

using qvtest::libxml2_accepts;

bool library_accepts(const std::string &text) {
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string(text.data(), text.size(), &status);
  quorvel_document_free(doc);
  return doc != nullptr;
}

// Positions of a byte after which the mutation applies: a start tag's name
// and the start of an attribute inside a start tag.
size_t find_from(const std::string &text, const char *what, size_t from) {
  size_t at = text.find(what, from);
  return at == std::string::npos ? text.find(what) : at;
}

std::string mutate(const std::string &base, Rng &rng, int kind) {
  std::string text = base;
  size_t at = rng.below(text.size());
  switch (kind) {
    case 0:  // truncation
      text = base.substr(0, at);
      break;
    case 1:  // byte flip
      text[at] = static_cast<char>(rng.next() & 0xFF);
      break;
    case 2: {  // an attribute repeated in its start tag
      size_t q = find_from(text, "=\"", at);
      if (q == std::string::npos) break;
      size_t name = text.rfind(' ', q);
      size_t end = text.find('"', q + 2);
      if (name == std::string::npos || end == std::string::npos) break;
      const std::string attribute = base.substr(name, end + 1 - name);
      text = base.substr(0, end + 1) + attribute + base.substr(end + 1);
      break;
    }
    case 3:  // a stray '&'
      text = base.substr(0, at) + "&" + base.substr(at);
      break;
    case 4:  // a stray '<'
      text = base.substr(0, at) + (rng.below(2) ? "<" : "< ") + base.substr(at);
      break;
    case 5: {  // a name that starts with a digit or holds a bad character
      size_t lt = find_from(text, "<", at);
      if (lt == std::string::npos || lt + 1 >= text.size()) break;
      size_t n = text[lt + 1] == '/' ? lt + 2 : lt + 1;
      const char *bad[] = {"9", "-", "\xC2\xA0", "\xCC\x80", "."};
      text = base.substr(0, n) + bad[rng.below(5)] + base.substr(n);
      break;
    }
    default: {  // bad UTF-8: a lone continuation, a cut sequence, an overlong form, a surrogate
      const char *bad[] = {"\x80", "\xC3", "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80", "\xF5\x80\x80\x80", "\xFF"};
      text = base.substr(0, at) + bad[rng.below(7)] + base.substr(at);
      break;
    }
  }
  return text;
}

// Differences kept on purpose, with their reason; "" when the variant
// must get the same verdict from both.
std::string kept_difference(const std::string &text) {
  // An XML declaration naming an encoding libxml2 does not know: libxml2
  // refuses the document, while this parser reads UTF-8 text whatever
  // label it carries.
  if (text.compare(0, 5, "<?xml") == 0) {
    size_t close = text.find("?>");
    size_t enc = text.find("encoding", 0);
    if (enc != std::string::npos && enc < close && text.compare(enc, 25, "encoding=\"UTF-8\"") != 0 &&
        text.compare(enc, 16, "encoding=\"UTF-8\"") != 0)
      return "unknown encoding label";
  }
  return "";
}

TEST(WellFormednessDifferential, MalformedAuctionVariantsGetLibxml2sVerdict) {
  xmlSetGenericErrorFunc(nullptr, silent);
  const std::string bases[] = {auction::write_document(40, 100, 7), auction::write_document(25, 60, 11)};
  Rng rng{0x5eedf00dULL};
  int compared = 0, refused = 0, kept = 0;
  std::string first_disagreements;
  int disagreements = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string &base = bases[i % 2];
    std::string text = mutate(base, rng, i % 7);
    bool ours = library_accepts(text);
    bool theirs = libxml2_accepts(text);
    ++compared;
    if (!theirs) ++refused;
    if (ours == theirs) continue;
    if (!kept_difference(text).empty()) {
      ++kept;
      continue;
    }
    if (++disagreements <= 5)
      first_disagreements += "\n variant " + std::to_string(i) + " (kind " + std::to_string(i % 7) + "): ours " +
                             (ours ? "accepts" : "refuses: " + std::string(quorvel_last_error())) + ", libxml2 " +
                             (theirs ? "accepts" : "refuses") + "\n" + text.substr(0, 0);
  }
  EXPECT_EQ(disagreements, 0) << first_disagreements;
  // The variants are mostly malformed, so the comparison means something.
  EXPECT_GT(refused, compared / 2);
  EXPECT_LE(kept, compared / 100);
}

}  // namespace
