// The tag table: lookup, flag columns, derived tables and the implied-close
// predicate.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "html/tag_table.h"

namespace {

// Pins the contents of the tag table and the answers of the functions built on it. A lower-case
// name is turned into an id, the id is the row's index, and that index reads both the flag columns
// and the derived lookup tables. Names outside the table share one unknown id, which the derived
// tables and the implied-close predicate must accept and answer with 0. Because ids, flags and
// masks are written out as numbers, a change to the table's rows has to be matched here.
uint8_t id_of(const char *name) { return h_tag_lookup(name, std::strlen(name)); }

TEST(HtmlTagTable, EveryRowIsFoundByItsNameAndOthersAreUnknown) {
  for (size_t id = 0; id < kHtmlTagCount; ++id) {
    const HtmlTagInfo &row = h_tag_infos[id];
    ASSERT_EQ(row.length, std::strlen(row.name));
    EXPECT_EQ(h_tag_lookup(row.name, row.length), id) << row.name;
    std::string longer = std::string(row.name) + "x";
    // The longer name only has to miss this row; it need not be unknown.
    EXPECT_NE(h_tag_lookup(longer.data(), longer.size()), id) << longer;
  }
  // Lookup is case-sensitive, so "A" and "P" miss although their lower-case forms are tags.
  // Callers must lower a name first.
  for (const char *name : {"", "A", "P", "1x", "_a", "tablex", "tabl", "zz", "yy", "annotation-xml-x"})
    EXPECT_EQ(id_of(name), kHtmlUnknownTag) << name;
  EXPECT_EQ(id_of("p"), h_id_p);
  EXPECT_EQ(id_of("table"), h_id_table);
  EXPECT_EQ(id_of("template"), h_id_template);
  EXPECT_EQ(id_of("html"), h_id_html);
  // A fixed number, so adding or removing a row ahead of xmp fails here.
  EXPECT_EQ(id_of("xmp"), 111);
  const uint8_t buckets[27] = {0,  7,  16, 21, 29, 31, 40,  40,  51,  55,  55,  56,  59, 68,
                               73, 77, 81, 81, 85, 96, 108, 110, 110, 111, 112, 112, 112};
  EXPECT_EQ(std::memcmp(h_tag_bucket, buckets, sizeof buckets), 0);
}

TEST(HtmlTagTable, FlagColumns) {
  struct Row {
    const char *name;
    uint8_t special, structural, p_closing, content_class, close_class, closes_classes;
  };
  // close_class is the bit an open element answers to, and closes_classes is the mask a new tag
  // brings; a shared bit means the open element is closed. A new tr has 24 = 8 + 16, so it closes
  // an open td (8) or tr (16) but not a tbody (32). A new tbody has 56 = 8 + 16 + 32 and closes
  // those and an open thead or tbody too.
  const Row rows[] = {
      {"p", 1, 1, 1, 0, 1, 1},       {"li", 1, 1, 1, 2, 2, 3},         {"dd", 1, 1, 1, 2, 4, 5},
      {"td", 1, 1, 0, 0, 8, 8},      {"tr", 1, 1, 0, 0, 16, 24},       {"thead", 1, 1, 0, 0, 32, 24},
      {"tbody", 1, 1, 0, 0, 32, 56}, {"table", 1, 1, 0, 2, 0, 57},     {"hr", 1, 1, 1, 3, 0, 65},
      {"option", 0, 0, 0, 0, 64, 64}, {"select", 1, 0, 0, 2, 0, 64},   {"optgroup", 0, 0, 0, 0, 128, 192},
      {"xmp", 1, 0, 1, 2, 0, 0},     {"br", 1, 0, 0, 3, 0, 0},         {"base", 1, 1, 0, 1, 0, 0},
      {"b", 0, 0, 0, 0, 0, 0},       {"desc", 0, 1, 0, 0, 0, 0},       {"input", 1, 0, 0, 3, 0, 0},
      {"div", 1, 1, 1, 0, 0, 1},     {"plaintext", 1, 1, 1, 2, 0, 1},  {"applet", 1, 0, 0, 2, 0, 0},
  };
  for (const Row &r : rows) {
    const HtmlTagInfo *info = h_tag_info(id_of(r.name));
    ASSERT_NE(info, nullptr) << r.name;
    EXPECT_EQ(info->special, r.special) << r.name;
    EXPECT_EQ(info->structural, r.structural) << r.name;
    // Only the lowest bit is compared here, so other bits in this field would go unnoticed by the
    // test.
    EXPECT_EQ(info->p_closing & 1, r.p_closing) << r.name;
    EXPECT_EQ(info->content_class, r.content_class) << r.name;
    EXPECT_EQ(info->close_class, r.close_class) << r.name;
    EXPECT_EQ(info->closes_classes, r.closes_classes) << r.name;
  }
  // A thead does not close an open tbody through the class masks.
  EXPECT_EQ(h_tag_infos[h_id_thead].closes_classes & h_tag_infos[h_id_tbody].close_class, 0);
}

TEST(HtmlTagTable, DerivedTablesAnswerZeroForUnknownNames) {
  const HtmlTagLuts &luts = h_id_luts();
  // The unknown id is used as an index like any other, so each derived table needs an entry for
  // it.
  for (const uint8_t *lut : {luts.fmt4, luts.foster, luts.heading, luts.ruby, luts.p_fence, luts.li_fence,
                             luts.dd_fence})
    EXPECT_EQ(lut[kHtmlUnknownTag], 0);
  EXPECT_EQ(luts.fmt4[id_of("nobr")], 1);
  EXPECT_EQ(luts.fmt4[id_of("span") ], 0);
  EXPECT_EQ(luts.heading[id_of("h6")], 1);
  EXPECT_EQ(luts.heading[id_of("hr")], 0);
  EXPECT_EQ(luts.p_fence[id_of("button")], 1);
  EXPECT_EQ(luts.li_fence[id_of("button")], 0);
  EXPECT_EQ(luts.dd_fence[id_of("html")], 1);
  EXPECT_EQ(luts.foster[id_of("form")], 1);
  EXPECT_EQ(h_is_formatting("strike"), 1);
  EXPECT_EQ(h_is_formatting("span"), 0);
  EXPECT_EQ(h_is_formatting(nullptr), 0);
  EXPECT_EQ(h_is_special_ww("wbr"), 1);
  EXPECT_EQ(h_is_special_ww("custom-tag"), 0);
  // Only the first argument is folded to lower case. The second must already be lower case, which
  // is why swapping the two gives 0.
  EXPECT_EQ(h_ieq_raw("TaBlE", "table"), 1);
  EXPECT_EQ(h_ieq_raw("table", "TABLE"), 0);
  EXPECT_EQ(h_ieq_raw(nullptr, "table"), 0);
}

TEST(HtmlTagTable, ImpliedClosesBeyondTheClassMasks) {
  struct Pair {
    const char *open, *fresh;
    int closes;
  };
  // These closings are ones the masks can miss: hr brings 65 = 64 + 1, which lacks the 128 of
  // optgroup, yet it closes it. The reverse holds too: p and div give 0 here although their masks
  // meet (1 & 1), so this predicate adds to the mask test and does not replace it.
  const Pair pairs[] = {
      {"optgroup", "hr", 1}, {"optgroup", "select", 1}, {"h1", "h2", 1},  {"h3", "h3", 1},
      {"rtc", "rb", 1},      {"rtc", "rtc", 1},          {"rtc", "rt", 0}, {"p", "rt", 1},
      {"rb", "rp", 1},       {"p", "listing", 1},        {"div", "plaintext", 0}, {"table", "table", 1},
      {"p", "div", 0},       {"span", "rt", 0},          {"h1", "hr", 0},
  };
  // The open element comes first and the new tag second; the order matters.
  for (const Pair &p : pairs) EXPECT_EQ(h_closes_ww_ids(id_of(p.open), id_of(p.fresh)), p.closes) << p.open << " " << p.fresh;
  EXPECT_EQ(h_closes_ww_ids(kHtmlUnknownTag, id_of("h1")), 0);
  EXPECT_EQ(h_closes_ww_ids(id_of("h1"), kHtmlUnknownTag), 0);
  for (const char *name : {"table", "tbody", "thead", "tfoot", "tr"}) EXPECT_EQ(h_id_table_ctx(id_of(name)), 1);
  EXPECT_EQ(h_id_table_ctx(id_of("td")), 0);
}

}  // namespace
