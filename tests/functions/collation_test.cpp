// Collation arguments of the string functions: the code point, HTML ASCII
// case-insensitive and Unicode Collation Algorithm collations.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/memory/alloc.h"
#include "functions/collation/collation.h"
#include "item_listing.h"

namespace {

using qvtest::EvalDoc;
using qvtest::items;

using Case = qvtest::ItemCase;

// The macro opens an XPath string literal and leaves it open after "lang=en;", so each row has to
// add its own parameters and the closing quote: UCA "strength=primary')" ends both the URI and the
// call.
#define UCA "'http://www.w3.org/2013/collation/UCA?lang=en;"
// Unlike UCA this literal is already closed, so a row follows it directly with the closing
// parenthesis.
#define ASCII_CI "'http://www.w3.org/2005/xpath-functions/collation/html-ascii-case-insensitive'"

// Answers as Saxon-HE gives them, but for the rows marked.
TEST(Collations, StringFunctionTable) {
  EvalDoc d("<r/>");
  // A C++ hex escape swallows every hex digit after it, so a literal is split where the next
  // letter is one, as in "\xC3\x89" "COLE"; joined, the C would become part of the escape. The two
  // 'apple' and 'Banana' rows show why the collation matters: by code point 'a' (97) sorts after
  // 'B' (66) and gives 1, by UCA the letters decide and give -1.
  const Case cases[] = {
      {"compare('r\xC3\xA9sum\xC3\xA9', 'resume', " UCA "strength=primary')", "untyped:0"},
      {"compare('r\xC3\xA9sum\xC3\xA9', 'resume', " UCA "strength=secondary')", "untyped:1"},
      {"compare('Resume', 'resume', " UCA "strength=secondary')", "untyped:0"},
      {"compare('Resume', 'resume', " UCA "strength=tertiary')", "untyped:1"},
      {"compare('apple', 'Banana', " UCA "')", "untyped:-1"},
      {"compare('apple', 'Banana')", "untyped:1"},
      {"compare('Stra\xC3\x9F" "e', 'STRASSE', " UCA "strength=primary')", "untyped:0"},
      {"compare('\xC3\x89" "COLE', '\xC3\xA9" "cole', " UCA "strength=secondary')", "untyped:0"},
      {"compare('Zebra', 'zebra', " ASCII_CI ")", "untyped:0"},
      {"compare('\xC3\x89', '\xC3\xA9', " ASCII_CI ")", "untyped:-1"},
      {"substring-before('Ma\xC3\xB1" "ana Tarde', 'TARDE', " UCA "strength=primary')", "untyped:Ma\xC3\xB1" "ana "},
      {"substring-before('na\xC3\xAFve caf\xC3\xA9', 'CAFE', " UCA "strength=primary')", "untyped:na\xC3\xAFve "},
      {"substring-after('a.b.c', 'B', " ASCII_CI ")", "untyped:.c"},
      {"substring-after('abc', '', " UCA "strength=primary')", "untyped:abc"},
      {"contains('abc', '', " UCA "fallback=yes;foo=bar')", "untyped:true"},
      {"contains('ПРИВЕТ', 'ПРИ', " UCA "strength=primary')", "untyped:true"},
      {"starts-with('Cr\xC3\xA8me', 'CR', " UCA "strength=primary')", "untyped:true"},
      {"string-join(index-of(('a', 'A', '\xC3\xA1', 'b'), 'a', " UCA "strength=primary') ! string(.), ',')",
       "untyped:1,2,3"},
      {"count(distinct-values(('a', 'A', '\xC3\xA1', 'b'), " UCA "strength=primary'))", "untyped:2"},
      {"deep-equal(('Abc', 'x'), ('abc', 'X'), " UCA "strength=secondary')", "untyped:true"},
      {"deep-equal(('Abc', 'x'), ('abc', 'X'))", "untyped:false"},
      {"collation-key('abc', " UCA "strength=primary') eq collation-key('\xC3\x80" "B\xC3\x87', " UCA
       "strength=primary')",
       "untyped:true"},
      {"collation-key('abc', " UCA "strength=tertiary') eq collation-key('ABC', " UCA "strength=tertiary')",
       "untyped:false"},
      {"codepoint-equal('abc', ())", ""},
      // Where Saxon-HE's Java collator answers otherwise, the recommendation:
      // accents inside the searched text are ignored at primary strength,
      // case at secondary, for every script the table folds.
      {"contains('Cr\xC3\xA8me Br\xC3\xBBl\xC3\xA9" "e', 'brulee', " UCA "strength=primary')", "untyped:true"},
      {"contains('Cr\xC3\xA8me Br\xC3\xBBl\xC3\xA9" "e', 'brulee', " UCA "strength=secondary')", "untyped:false"},
      {"ends-with('ПРИВЕТ', 'вет', " UCA "strength=primary')", "untyped:true"},
      {"starts-with('\xCE\xA9mega', '\xCF\x89', " UCA "strength=secondary')", "untyped:true"},
      {"substring-after('x--y--z', 'yz', " UCA "alternate=blanked')", "untyped:"},
      {"substring-after('x--y--z', 'y-z', " UCA "alternate=blanked')", "untyped:"},
      {"substring-before('x--y--z', 'yz', " UCA "alternate=blanked')", "untyped:x--"},
      {"compare('a-b', 'ab', " UCA "alternate=blanked')", "untyped:0"},
  };
  for (const Case &c : cases) EXPECT_EQ(items(d, c.expr), c.expected) << c.expr;
}

// The rows cover a bare name, a refused parameter value, a foreign URI and UCAx, which only begins
// like the UCA URI, so a reader that matched on the beginning alone would fail here.
TEST(Collations, UnknownCollationsFailWithTheirCode) {
  EvalDoc d("<r/>");
  const char *exprs[] = {
      "compare('a', 'a', 'CollationA')",
      "contains('a', 'a', 'http://www.w3.org/2013/collation/UCA?strength=extreme;fallback=no')",
      "starts-with('a', 'a', 'http://www.w3.org/2013/collation/UCAx')",
      "substring-before('a', 'a', 'urn:x')",
      "collation-key('a', 'urn:x')",
  };
  // Errors come back from items as text. Only the code is searched for, so the wording of the
  // message can change freely.
  for (const char *e : exprs) EXPECT_NE(items(d, e).find("FOCH0002"), std::string::npos) << e;
}

// Generated strings over letters with and without accents and case: at
// each strength the key, compare and the search functions agree with a
// model that folds what the strength ignores.
TEST(Collations, GeneratedStringsAgreeWithFoldingModel) {
  // Each symbol: its UTF-8, its primary and its secondary class.
  struct Symbol {
    const char *text;
    char primary;
    // The classes are labels, one byte per symbol. Symbols equal at a strength share a label and
    // all others differ: a and A are 'a' in both, while the accented a is 'a' at primary and 'b'
    // at secondary. A new symbol needs a secondary label that no other class uses.
    char secondary;
  };
  const Symbol alphabet[] = {{"a", 'a', 'a'},        {"A", 'a', 'a'},          {"\xC3\xA1", 'a', 'b'},
                             {"\xC3\x81", 'a', 'b'}, {"e", 'e', 'e'},          {"\xC3\xAB", 'e', 'f'},
                             {"Z", 'z', 'z'},        {"\xC5\xBE", 'z', 'y'},   {"1", '1', '1'}};
  // The fixed seed gives the same strings on every run, so a failing pair can be reproduced.
  std::mt19937 rng(7);
  // Appends to all three strings in step, so they must be empty on entry for the model to match
  // the text.
  auto make = [&](std::string *text, std::string *p, std::string *s) {
    // Lengths run from 0 to 5, so empty texts and empty search strings occur too.
    size_t n = rng() % 6;
    for (size_t i = 0; i < n; ++i) {
      const Symbol &sym = alphabet[rng() % (sizeof alphabet / sizeof alphabet[0])];
      *text += sym.text;
      *p += sym.primary;
      *s += sym.secondary;
    }
  };
  Collation primary, secondary;
  // Every later check needs both collations, hence the assertion that stops the test.
  ASSERT_TRUE(collation_from_uri("http://www.w3.org/2013/collation/UCA?strength=primary", &primary));
  ASSERT_TRUE(collation_from_uri("http://www.w3.org/2013/collation/UCA?strength=secondary", &secondary));
  for (int round = 0; round < 400; ++round) {
    std::string a, ap, as, b, bp, bs;
    make(&a, &ap, &as);
    make(&b, &bp, &bs);
    for (int level = 1; level <= 2; ++level) {
      const Collation &c = level == 1 ? primary : secondary;
      // Picks the model strings for the level. For an accented a against a plain A, the primary
      // models are "a" and "a", equal, and the secondary ones "b" and "a", different.
      const std::string &ma = level == 1 ? ap : as, &mb = level == 1 ? bp : bs;
      bool equal = collation_compare(c, a.c_str(), b.c_str()) == 0;
      // Only equality is compared with the model, because the labels say nothing about sort order.
      EXPECT_EQ(equal, ma == mb) << a << " / " << b << " at " << level;
      char *ka = collation_key(c, a.c_str());
      char *kb = collation_key(c, b.c_str());
      ASSERT_TRUE(ka && kb);
      // The key is held against the result of compare, not the model, so a failure here means that
      // the two functions disagree with each other.
      EXPECT_EQ(std::strcmp(ka, kb) == 0, equal) << a << " / " << b;
      // The keys belong to the caller and go back through the library's own allocator.
      qv::rt_free(ka);
      qv::rt_free(kb);
      // Swapping the arguments must give the exact negation, not merely the opposite sign.
      EXPECT_EQ(collation_compare(c, a.c_str(), b.c_str()), -collation_compare(c, b.c_str(), a.c_str()));
      size_t begin = 0, end = 0;
      bool failed = false;
      bool found = collation_find(c, a.c_str(), b.c_str(), CollationMatch::Anywhere, &begin, &end, &failed);
      // With one byte per symbol, a plain substring search in the model can match only at whole
      // characters. An empty search string is found in every text.
      EXPECT_EQ(found, ma.find(mb) != std::string::npos) << a << " / " << b << " at " << level;
      bool prefix = collation_find(c, a.c_str(), b.c_str(), CollationMatch::Prefix, &begin, &end, &failed);
      // compare cuts the range to the length of ma, so a search string longer than the text gives
      // a nonzero result and no match: "a" against "ab" is not a prefix.
      EXPECT_EQ(prefix, ma.compare(0, mb.size(), mb) == 0) << a << " / " << b;
      EXPECT_FALSE(failed);
    }
  }
}

}  // namespace
