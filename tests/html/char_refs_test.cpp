// Character references in text and attribute values, in both modes, and
// the generated reference tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/memory/pool.h"
#include "html/char_refs.h"
#include "html/entity_table.h"
#include "support/html_tree_dump.h"

namespace {

// Gives each decode a fresh pool and destroys it at the end of the scope, so decode() has to copy
// the text out before it returns.
struct PoolHolder {
  QuorvelPool *pool = quorvel_pool_create_with_page_size(4096);
  ~PoolHolder() { quorvel_pool_destroy(pool); }
};

// Passes exactly the bytes of the input, end pointer exclusive. A null result turns into "<no
// memory>", which no expected answer equals, so a failed call shows up as a mismatch.
std::string decode(const std::string &input, int attribute_mode, int html5) {
  PoolHolder holder;
  // Starts at a wrong value so that a call that leaves the length unset fails the comparison with
  // strlen below.
  size_t length = 99;
  char *out = h_decode_ex(holder.pool, input.data(), input.data() + input.size(), attribute_mode, html5, &length);
  if (!out) return "<no memory>";
  EXPECT_EQ(length, std::strlen(out)) << input;
  return std::string(out, length);
}

// The four answers cross the kind of value with the mode: text5 is decode(input, 0, 1), attr5 is
// (1, 1), text4 is (0, 0) and attr4 is (1, 0). For "&amp=" only text5 decodes, to "&=", because an
// HTML5 attribute value keeps a reference that lacks its semicolon and is followed by "=".
struct RefCase {
  const char *input;
  const char *text5;
  const char *attr5;
  const char *text4;
  const char *attr4;
};

// One row per reference: text and attribute value, HTML5 and HTML4 mode.
const RefCase kCases[] = {
    {"&amp;", "&", "&", "&", "&"},
    {"&amp", "&", "&", "&amp", "&amp"},
    {"&amp=", "&=", "&amp=", "&amp=", "&amp="},
    {"&notit;", "\xC2\xAC" "it;", "&notit;", "&notit;", "&notit;"},
    {"&notin;", "\xE2\x88\x89", "\xE2\x88\x89", "\xE2\x88\x89", "\xE2\x88\x89"},
    {"&copyx", "\xC2\xA9x", "&copyx", "&copyx", "&copyx"},
    {"&copy x", "\xC2\xA9 x", "\xC2\xA9 x", "&copy x", "&copy x"},
    {"&LT", "&LT", "&LT", "&LT", "&LT"},
    {"&LT;", "<", "<", "<", "<"},
    {"&Aring", "&Aring", "&Aring", "&Aring", "&Aring"},
    {"&Aring;", "\xC3\x85", "\xC3\x85", "\xC3\x85", "\xC3\x85"},
    {"&NotEqualTilde;", "\xE2\x89\x82\xCC\xB8", "\xE2\x89\x82\xCC\xB8", "&NotEqualTilde;", "&NotEqualTilde;"},
    {"&ThickSpace;", "\xE2\x81\x9F\xE2\x80\x8A", "\xE2\x81\x9F\xE2\x80\x8A", "&ThickSpace;", "&ThickSpace;"},
    {"&nGt;", "&nGt;", "&nGt;", "&nGt;", "&nGt;"},
    {"&#128;", "\xE2\x82\xAC", "\xE2\x82\xAC", "\xC2\x80", "\xC2\x80"},
    {"&#x81;", "\xC2\x81", "\xC2\x81", "\xC2\x81", "\xC2\x81"},
    {"&#xD800;", "\xEF\xBF\xBD", "\xEF\xBF\xBD", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
    {"&#xDFFF;", "\xEF\xBF\xBD", "\xEF\xBF\xBD", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
    {"&#0;", "\xEF\xBF\xBD", "\xEF\xBF\xBD", "&#0;", "&#0;"},
    {"&#x110000;", "\xEF\xBF\xBD", "\xEF\xBF\xBD", "&#x110000;", "&#x110000;"},
    {"&#13;", "\r", "\r", "\r", "\r"},
    {"&#x0D;&#x0a;", "\r\n", "\r\n", "\r\n", "\r\n"},
    {"&#65", "A", "A", "&#65", "&#65"},
    {"&#X41;b", "Ab", "Ab", "Ab", "Ab"},
    {"&#0000000000000065;", "\x06", "\x06", "\x06", "\x06"},
    {"&#", "&#", "&#", "&#", "&#"},
    {"&#x;", "&#x;", "&#x;", "&#x;", "&#x;"},
    {"&", "&", "&", "&", "&"},
    {"a&b c&;", "a&b c&;", "a&b c&;", "a&b c&;", "a&b c&;"},
    {"&lt;&gt&quot;", "<>\"", "<>\"", "<&gt\"", "<&gt\""},
};

TEST(HtmlCharRefs, OneTableOverTextValuesAndModes) {
  for (const RefCase &c : kCases) {
    EXPECT_EQ(decode(c.input, 0, 1), c.text5) << c.input;
    EXPECT_EQ(decode(c.input, 1, 1), c.attr5) << c.input;
    EXPECT_EQ(decode(c.input, 0, 0), c.text4) << c.input;
    EXPECT_EQ(decode(c.input, 1, 0), c.attr4) << c.input;
  }
}

TEST(HtmlCharRefs, LongNamesAreNeverLookedUpWhole) {
  // 41 letters that begin with a legacy name: only the legacy prefix counts.
  std::string name = "amp" + std::string(38, 'x');
  // HTML5 text turns the prefix "&amp" into "&" and keeps the other 38 letters and the semicolon;
  // HTML4 mode knows no such prefix and leaves the whole text alone.
  EXPECT_EQ(decode("&" + name + ";", 0, 1), "&" + name.substr(3) + ";");
  EXPECT_EQ(decode("&" + name + ";", 0, 0), "&" + name + ";");
}

TEST(HtmlCharRefs, ValuesAreDecodedOnceEndToEnd) {
  // "&amp;lt;" must stop at "&lt;"; decoding the value a second time would give "<".
  EXPECT_EQ(qvtest::html_parse_dump("<a title=\"&amp;lt;\">", false),
            "| <html>\n|   <body>\n|     <a>\n|       title=\"&lt;\"\n");
  // The same "&copyx" decodes in text and stays as written in the attribute value, within one
  // parse.
  EXPECT_EQ(qvtest::html_parse_dump("<p>&notit; &copyx<a t=&copyx>", true),
            "| <html>\n|   <head>\n|   <body>\n|     <p>\n|       \"\xC2\xAC" "it; \xC2\xA9x\"\n|       <a>\n"
            "|         t=\"&copyx\"\n");
}

TEST(HtmlCharRefs, TablesAreSortedAndComplete) {
  // Strictly ascending order also rules out duplicate names.
  for (size_t i = 1; i < kHtmlEntityCount; ++i)
    ASSERT_LT(std::strcmp(k_html_entities[i - 1].name, k_html_entities[i].name), 0) << k_html_entities[i].name;
  for (const HtmlEntity &row : k_html_entities) EXPECT_EQ(row.second_code_point, 0u) << row.name;
  for (size_t i = 0; i < kHtmlLegacyCount; ++i) {
    if (i) {
      EXPECT_LT(std::strcmp(k_legacy_ent[i - 1], k_legacy_ent[i]), 0);
    }
    // Every legacy name must be found in the full table too, with its length passed apart from the
    // text.
    EXPECT_NE(h_entity_find(k_legacy_ent[i], std::strlen(k_legacy_ent[i])), nullptr) << k_legacy_ent[i];
    EXPECT_STRNE(k_legacy_ent[i], "Aring");
    EXPECT_STRNE(k_legacy_ent[i], "LT");
  }
  const HtmlEntity *amp = h_entity_find("amp", 3);
  ASSERT_NE(amp, nullptr);
  EXPECT_EQ(amp->code_point, 0x26u);
  // A lookup matches whole names only: neither a shorter "am" nor a longer "ampx" finds "amp".
  EXPECT_EQ(h_entity_find("am", 2), nullptr);
  EXPECT_EQ(h_entity_find("ampx", 4), nullptr);
  EXPECT_EQ(h_ent_cmp(&k_html_entities[0], &k_html_entities[1]) < 0, true);
  // Names of the second table must stay out of reach of h_entity_find.
  for (const HtmlEntity &row : k_html_entities2) EXPECT_EQ(h_entity_find(row.name, std::strlen(row.name)), nullptr);
}

TEST(HtmlCharRefs, NoBufferGivesNull) {
  const char text[] = "&amp;";
  EXPECT_EQ(h_decode_ex(nullptr, text, text + 5, 0, 1, nullptr), nullptr);
}

}  // namespace
