// The HTML tag table. Rows are built at compile time from the name lists of
// each flag, so that every flag column reads as the list it is.
#include "html/tag_table.h"

#include <array>
#include <cstring>
#include <string_view>

#include "core/records/element.h"

namespace {

using namespace std::string_view_literals;

// Answers questions about HTML tag names from constant tables: which row a name has, which flags
// it carries and which open elements a new start tag closes. A name's position in this list is its
// tag id, and the flag lists below pick out members by text. make_row and make_luts turn those
// lists into per-id rows and 256-entry tables, while make_buckets notes where each first letter
// starts. At run time h_tag_lookup maps a name to its id through the buckets, and predicates such
// as h_is_formatting index the tables with it.
constexpr std::array kNames = {
    "a"sv, "annotation-xml"sv, "address"sv, "applet"sv, "area"sv, "article"sv, "aside"sv, "b"sv, "big"sv,
    "base"sv, "basefont"sv, "bgsound"sv, "blockquote"sv, "body"sv, "br"sv, "button"sv, "code"sv, "caption"sv,
    "center"sv, "col"sv, "colgroup"sv, "desc"sv, "dd"sv, "details"sv, "dialog"sv, "dir"sv, "div"sv, "dl"sv,
    "dt"sv, "em"sv, "embed"sv, "font"sv, "foreignobject"sv, "fieldset"sv, "figcaption"sv, "figure"sv,
    "footer"sv, "form"sv, "frame"sv, "frameset"sv, "h1"sv, "h2"sv, "h3"sv, "h4"sv, "h5"sv, "h6"sv, "head"sv,
    "header"sv, "hgroup"sv, "hr"sv, "html"sv, "i"sv, "iframe"sv, "img"sv, "input"sv, "keygen"sv, "li"sv,
    "link"sv, "listing"sv, "mi"sv, "mn"sv, "mo"sv, "ms"sv, "mtext"sv, "main"sv, "marquee"sv, "menu"sv,
    "meta"sv, "nobr"sv, "nav"sv, "noembed"sv, "noframes"sv, "noscript"sv, "object"sv, "ol"sv, "option"sv,
    "optgroup"sv, "p"sv, "param"sv, "plaintext"sv, "pre"sv, "rb"sv, "rp"sv, "rt"sv, "rtc"sv, "s"sv,
    "small"sv, "strike"sv, "strong"sv, "script"sv, "search"sv, "section"sv, "select"sv, "source"sv,
    "style"sv, "summary"sv, "tt"sv, "table"sv, "tbody"sv, "td"sv, "template"sv, "textarea"sv, "tfoot"sv,
    "th"sv, "thead"sv, "title"sv, "tr"sv, "track"sv, "u"sv, "ul"sv, "wbr"sv, "xmp"sv,
};
static_assert(kNames.size() == kHtmlTagCount);

constexpr std::array kSpecial = {
    "address"sv, "applet"sv, "area"sv, "article"sv, "aside"sv, "base"sv, "basefont"sv, "bgsound"sv,
    "blockquote"sv, "body"sv, "br"sv, "button"sv, "caption"sv, "center"sv, "col"sv, "colgroup"sv, "dd"sv,
    "details"sv, "dialog"sv, "dir"sv, "div"sv, "dl"sv, "dt"sv, "embed"sv, "fieldset"sv, "figcaption"sv,
    "figure"sv, "footer"sv, "form"sv, "frame"sv, "frameset"sv, "h1"sv, "h2"sv, "h3"sv, "h4"sv, "h5"sv, "h6"sv,
    "head"sv, "header"sv, "hgroup"sv, "hr"sv, "html"sv, "iframe"sv, "img"sv, "input"sv, "keygen"sv, "li"sv,
    "link"sv, "listing"sv, "main"sv, "marquee"sv, "menu"sv, "meta"sv, "nav"sv, "noembed"sv, "noframes"sv,
    "noscript"sv, "object"sv, "ol"sv, "p"sv, "param"sv, "plaintext"sv, "pre"sv, "script"sv, "search"sv,
    "section"sv, "select"sv, "source"sv, "style"sv, "summary"sv, "table"sv, "tbody"sv, "td"sv, "template"sv,
    "textarea"sv, "tfoot"sv, "th"sv, "thead"sv, "title"sv, "tr"sv, "track"sv, "ul"sv, "wbr"sv, "xmp"sv,
};

// Membership is independent of kSpecial: br is special but not structural, mi is structural but
// not special, so a new name must be weighed for each list.
constexpr std::array kStructural = {
    "annotation-xml"sv, "address"sv, "article"sv, "aside"sv, "base"sv, "basefont"sv, "bgsound"sv,
    "blockquote"sv, "body"sv, "caption"sv, "center"sv, "col"sv, "colgroup"sv, "desc"sv, "dd"sv, "details"sv,
    "dialog"sv, "dir"sv, "div"sv, "dl"sv, "dt"sv, "foreignobject"sv, "fieldset"sv, "figcaption"sv, "figure"sv,
    "footer"sv, "form"sv, "frame"sv, "frameset"sv, "h1"sv, "h2"sv, "h3"sv, "h4"sv, "h5"sv, "h6"sv, "head"sv,
    "header"sv, "hgroup"sv, "hr"sv, "html"sv, "li"sv, "link"sv, "listing"sv, "mi"sv, "mn"sv, "mo"sv, "ms"sv,
    "mtext"sv, "main"sv, "menu"sv, "meta"sv, "nav"sv, "noframes"sv, "ol"sv, "p"sv, "plaintext"sv, "pre"sv,
    "script"sv, "search"sv, "section"sv, "style"sv, "summary"sv, "table"sv, "tbody"sv, "td"sv, "template"sv,
    "textarea"sv, "tfoot"sv, "th"sv, "thead"sv, "title"sv, "tr"sv, "ul"sv,
};

// Block-level names: a start tag closes an open p first, and closes an
// open p through the close classes (class 1).
constexpr std::array kBlock = {
    "address"sv, "article"sv, "aside"sv, "blockquote"sv, "center"sv, "details"sv, "dialog"sv, "dir"sv, "div"sv,
    "dl"sv, "fieldset"sv, "figcaption"sv, "figure"sv, "footer"sv, "form"sv, "h1"sv, "h2"sv, "h3"sv, "h4"sv,
    "h5"sv, "h6"sv, "header"sv, "hgroup"sv, "listing"sv, "main"sv, "menu"sv, "nav"sv, "ol"sv, "p"sv,
    "plaintext"sv, "pre"sv, "search"sv, "section"sv, "summary"sv, "ul"sv,
};
// p_closing adds these to the block names (their own closes_classes differ).
constexpr std::array kAlsoPClosing = {"dd"sv, "dt"sv, "hr"sv, "li"sv, "xmp"sv};

constexpr std::array kVoidFrameset = {"area"sv, "br"sv, "embed"sv, "hr"sv, "img"sv, "input"sv, "keygen"sv,
                                      "wbr"sv};
constexpr std::array kVoidOnly = {"base"sv, "basefont"sv, "bgsound"sv, "col"sv, "frame"sv,
                                  "link"sv, "meta"sv,     "param"sv,   "source"sv, "track"sv};
constexpr std::array kFramesetOnly = {"applet"sv,  "button"sv,   "dd"sv,     "dt"sv,     "iframe"sv,
                                      "li"sv,      "listing"sv,  "marquee"sv, "noembed"sv, "noframes"sv,
                                      "object"sv,  "plaintext"sv, "pre"sv,    "select"sv, "table"sv,
                                      "textarea"sv, "xmp"sv};

// Compares exact text one entry at a time, which costs nothing at run time because the tables are
// built by the compiler. A flag list entry missing from kNames has no effect and raises no error.
template <size_t N>
constexpr bool in(const std::array<std::string_view, N> &list, std::string_view name) {
  for (std::string_view entry : list)
    if (entry == name) return true;
  return false;
}

// Gives an open element at most one class bit, for closes_classes_of to combine into masks. The
// values 1 to 128 use up all eight bits of the uint8_t field, so a ninth class needs a wider type.
constexpr uint8_t close_class_of(std::string_view n) {
  if (n == "p") return 1;
  if (n == "li") return 2;
  if (n == "dd" || n == "dt") return 4;
  if (n == "td" || n == "th") return 8;
  if (n == "tr") return 16;
  if (n == "tbody" || n == "tfoot" || n == "thead") return 32;
  if (n == "option") return 64;
  if (n == "optgroup") return 128;
  return 0;
}

// Sums the class bits of the open elements that a start tag n ends. For tr the result is 24 = 16 +
// 8, so it matches an open tr or td but not a tbody, whose bit is 32.
constexpr uint8_t closes_classes_of(std::string_view n) {
  // The block test comes first and returns class 1 alone, so li, dd, dt and hr must stay out of
  // kBlock or they would lose their further bits.
  if (in(kBlock, n)) return 1;
  if (n == "li") return 3;
  if (n == "dd" || n == "dt") return 5;
  if (n == "td" || n == "th") return 8;
  if (n == "tr" || n == "thead") return 24;
  if (n == "tbody" || n == "tfoot") return 56;
  if (n == "table") return 57;
  if (n == "option" || n == "select") return 64;
  if (n == "hr") return 65;
  if (n == "optgroup") return 192;
  return 0;
}

constexpr HtmlTagInfo make_row(std::string_view n) {
  // The row starts zeroed, so the bytes behind the name stay NUL. The 16-byte field leaves room
  // for 15 characters and a terminator; annotation-xml, at 14, is the longest here.
  HtmlTagInfo row{};
  for (size_t i = 0; i < n.size(); ++i) row.name[i] = n[i];
  row.length = static_cast<uint8_t>(n.size());
  row.special = in(kSpecial, n);
  row.structural = in(kStructural, n);
  row.p_closing = in(kBlock, n) || in(kAlsoPClosing, n);
  // The two bits are combined from three separate lists: img gets 3 (void and clearing
  // frameset_ok), meta 1 (void only), table 2 (clearing only).
  row.content_class = in(kVoidFrameset, n) ? 3 : in(kVoidOnly, n) ? 1 : in(kFramesetOnly, n) ? 2 : 0;
  row.close_class = close_class_of(n);
  row.closes_classes = closes_classes_of(n);
  return row;
}

constexpr std::array<HtmlTagInfo, kHtmlTagCount> make_table() {
  std::array<HtmlTagInfo, kHtmlTagCount> rows{};
  for (size_t i = 0; i < kHtmlTagCount; ++i) rows[i] = make_row(kNames[i]);
  return rows;
}

constexpr std::array<HtmlTagInfo, kHtmlTagCount> kRows = make_table();

// Only ids below kHtmlTagCount are written, so entry 255, the unknown tag, keeps its initial 0 and
// may be indexed without a check.
template <size_t N>
constexpr void mark(uint8_t (&lut)[256], const std::array<std::string_view, N> &names) {
  for (std::string_view name : names)
    for (size_t id = 0; id < kHtmlTagCount; ++id)
      if (kNames[id] == name) lut[id] = 1;
}

constexpr HtmlTagLuts make_luts() {
  HtmlTagLuts luts{};
  mark(luts.fmt4, std::array{"a"sv, "b"sv, "big"sv, "code"sv, "em"sv, "font"sv, "i"sv, "nobr"sv, "s"sv,
                             "small"sv, "strike"sv, "strong"sv, "tt"sv, "u"sv});
  mark(luts.foster, std::array{"caption"sv, "col"sv, "colgroup"sv, "form"sv, "script"sv, "style"sv, "table"sv,
                               "tbody"sv, "td"sv, "template"sv, "tfoot"sv, "th"sv, "thead"sv, "tr"sv});
  for (size_t id = 0; id < kHtmlTagCount; ++id) {
    std::string_view n = kNames[id];
    // The digit range keeps hr out, the other two-letter name beginning with h.
    if (n.size() == 2 && n[0] == 'h' && n[1] >= '1' && n[1] <= '6') luts.heading[id] = 1;
  }
  mark(luts.ruby, std::array{"rb"sv, "rp"sv, "rt"sv, "rtc"sv});
  // The dd set is the union of the p and li sets: html stops only li and dd searches, button and
  // select stop only p and dd searches.
  mark(luts.p_fence, std::array{"applet"sv, "button"sv, "caption"sv, "marquee"sv, "object"sv, "select"sv,
                                "table"sv, "td"sv, "template"sv, "th"sv});
  mark(luts.li_fence, std::array{"applet"sv, "caption"sv, "html"sv, "marquee"sv, "object"sv, "table"sv, "td"sv,
                                 "template"sv, "th"sv});
  mark(luts.dd_fence, std::array{"applet"sv, "button"sv, "caption"sv, "html"sv, "marquee"sv, "object"sv,
                                 "select"sv, "table"sv, "td"sv, "template"sv, "th"sv});
  return luts;
}

constexpr HtmlTagLuts kLuts = make_luts();

constexpr std::array<uint8_t, 27> make_buckets() {
  std::array<uint8_t, 27> buckets{};
  size_t row = 0;
  // row never moves back, so each letter gets the first row whose initial is not smaller. A letter
  // without names shares its successor's start: g and h both get 40, which makes g an empty range.
  for (size_t letter = 0; letter < 26; ++letter) {
    while (row < kHtmlTagCount && kNames[row][0] < 'a' + static_cast<char>(letter)) ++row;
    buckets[letter] = static_cast<uint8_t>(row);
  }
  buckets[26] = kHtmlTagCount;
  return buckets;
}

constexpr std::array<uint8_t, 27> kBuckets = make_buckets();
constexpr std::array<uint8_t, 27> kExpectedBuckets = {0,  7,  16, 21, 29, 31, 40,  40,  51,  55,  55,  56,  59, 68,
                                                      73, 77, 81, 81, 85, 96, 108, 110, 110, 111, 112, 112, 112};
// Adding or removing a name shifts the later rows, so this list and the HtmlTagId values must
// change with it. Swapping names of one letter passes here yet still changes ids.
static_assert(kBuckets == kExpectedBuckets);

// Rows must stay grouped by first letter for the bucket index to hold.
constexpr bool grouped_by_letter() {
  for (size_t i = 1; i < kHtmlTagCount; ++i)
    if (kNames[i][0] < kNames[i - 1][0]) return false;
  return true;
}
// Bucket starts alone cannot show this: an a-name in row 18 would leave them unchanged, but lookup
// scans only rows 0 to 6 for a.
static_assert(grouped_by_letter());

// Folds only the text, so name must already be lower-case. A shorter string ends the loop through
// its NUL, which differs from the other's byte.
inline bool lower_eq(const char *text, const char *name) {
  for (;; ++text, ++name) {
    unsigned char c = static_cast<unsigned char>(*text);
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
    if (c != static_cast<unsigned char>(*name)) return false;
    if (c == 0) return true;
  }
}

}  // namespace

// A built-in array cannot be initialised from a std::array, so the rows are listed one by one. A
// missing entry would be zero-filled without a compile error, so a new name needs its QV_ROW here.
const HtmlTagInfo h_tag_infos[kHtmlTagCount] = {
#define QV_ROW(i) kRows[i]
    QV_ROW(0),   QV_ROW(1),   QV_ROW(2),   QV_ROW(3),   QV_ROW(4),   QV_ROW(5),   QV_ROW(6),   QV_ROW(7),
    QV_ROW(8),   QV_ROW(9),   QV_ROW(10),  QV_ROW(11),  QV_ROW(12),  QV_ROW(13),  QV_ROW(14),  QV_ROW(15),
    QV_ROW(16),  QV_ROW(17),  QV_ROW(18),  QV_ROW(19),  QV_ROW(20),  QV_ROW(21),  QV_ROW(22),  QV_ROW(23),
    QV_ROW(24),  QV_ROW(25),  QV_ROW(26),  QV_ROW(27),  QV_ROW(28),  QV_ROW(29),  QV_ROW(30),  QV_ROW(31),
    QV_ROW(32),  QV_ROW(33),  QV_ROW(34),  QV_ROW(35),  QV_ROW(36),  QV_ROW(37),  QV_ROW(38),  QV_ROW(39),
    QV_ROW(40),  QV_ROW(41),  QV_ROW(42),  QV_ROW(43),  QV_ROW(44),  QV_ROW(45),  QV_ROW(46),  QV_ROW(47),
    QV_ROW(48),  QV_ROW(49),  QV_ROW(50),  QV_ROW(51),  QV_ROW(52),  QV_ROW(53),  QV_ROW(54),  QV_ROW(55),
    QV_ROW(56),  QV_ROW(57),  QV_ROW(58),  QV_ROW(59),  QV_ROW(60),  QV_ROW(61),  QV_ROW(62),  QV_ROW(63),
    QV_ROW(64),  QV_ROW(65),  QV_ROW(66),  QV_ROW(67),  QV_ROW(68),  QV_ROW(69),  QV_ROW(70),  QV_ROW(71),
    QV_ROW(72),  QV_ROW(73),  QV_ROW(74),  QV_ROW(75),  QV_ROW(76),  QV_ROW(77),  QV_ROW(78),  QV_ROW(79),
    QV_ROW(80),  QV_ROW(81),  QV_ROW(82),  QV_ROW(83),  QV_ROW(84),  QV_ROW(85),  QV_ROW(86),  QV_ROW(87),
    QV_ROW(88),  QV_ROW(89),  QV_ROW(90),  QV_ROW(91),  QV_ROW(92),  QV_ROW(93),  QV_ROW(94),  QV_ROW(95),
    QV_ROW(96),  QV_ROW(97),  QV_ROW(98),  QV_ROW(99),  QV_ROW(100), QV_ROW(101), QV_ROW(102), QV_ROW(103),
    QV_ROW(104), QV_ROW(105), QV_ROW(106), QV_ROW(107), QV_ROW(108), QV_ROW(109), QV_ROW(110), QV_ROW(111),
#undef QV_ROW
};

const uint8_t h_tag_bucket[27] = {
    kBuckets[0],  kBuckets[1],  kBuckets[2],  kBuckets[3],  kBuckets[4],  kBuckets[5],  kBuckets[6],
    kBuckets[7],  kBuckets[8],  kBuckets[9],  kBuckets[10], kBuckets[11], kBuckets[12], kBuckets[13],
    kBuckets[14], kBuckets[15], kBuckets[16], kBuckets[17], kBuckets[18], kBuckets[19], kBuckets[20],
    kBuckets[21], kBuckets[22], kBuckets[23], kBuckets[24], kBuckets[25], kBuckets[26],
};

const HtmlTagLuts &h_id_luts() { return kLuts; }

uint8_t h_tag_lookup(const char *name, size_t length) {
  if (length == 0 || length > 15) return kHtmlUnknownTag;
  unsigned char first = static_cast<unsigned char>(name[0]);
  if (first < 'a' || first > 'z') return kHtmlUnknownTag;
  size_t c = first - 'a';
  for (size_t row = kBuckets[c]; row < kBuckets[c + 1]; ++row) {
    const HtmlTagInfo &info = kRows[row];
    // Cheap rejection before memcmp; a one-byte name skips it because name[1] may lie outside the
    // caller's bytes. For td, rows 96 to 98 fail here and row 99 matches.
    if (length > 1 && info.name[1] != name[1]) continue;
    if (info.length == length && std::memcmp(info.name, name, length) == 0) return static_cast<uint8_t>(row);
  }
  return kHtmlUnknownTag;
}

int h_closes_ww_ids(uint8_t open, uint8_t fresh) {
  if (open == kHtmlUnknownTag || fresh == kHtmlUnknownTag) return 0;
  if (kLuts.heading[open] && kLuts.heading[fresh]) return 1;
  if (open == h_id_table && fresh == h_id_table) return 1;
  if (open == h_id_optgroup && (fresh == h_id_hr || fresh == h_id_select)) return 1;
  // The rules left concern only ruby parts, listing and plaintext as the new tag; each of them
  // closes an open p.
  bool ruby = kLuts.ruby[fresh];
  if (!ruby && fresh != h_id_listing && fresh != h_id_plaintext) return 0;
  if (open == h_id_p) return 1;
  if (!ruby) return 0;
  if (open == h_id_rb || open == h_id_rt || open == h_id_rp) return 1;
  // rt and rp may stay inside an open rtc, so only rtc and rb close it.
  if (open == h_id_rtc) return fresh == h_id_rtc || fresh == h_id_rb;
  return 0;
}

int h_id_table_ctx(uint8_t id) {
  return id == h_id_table || id == h_id_tbody || id == h_id_thead || id == h_id_tfoot || id == h_id_tr;
}

int h_ieq_raw(const char *text, const char *name) { return text && lower_eq(text, name); }

int h_is_table_context(const QuorvelElement *element) {
  if (!element || element->header.kind != QUORVEL_NODE_ELEMENT) return 0;
  const char *name = element_local_name(element);
  if (!name || !*name) return 0;
  return h_ieq_raw(name, "table") || h_ieq_raw(name, "tbody") || h_ieq_raw(name, "thead") ||
         h_ieq_raw(name, "tfoot") || h_ieq_raw(name, "tr");
}

// Matching is case-sensitive, unlike h_is_table_context, since h_tag_lookup finds lower-case names
// only.
int h_is_special_ww(const char *name) {
  if (!name) return 0;
  uint8_t id = h_tag_lookup(name, std::strlen(name));
  // The unknown id 255 lies past the last row, so it must be caught before indexing;
  // h_is_formatting needs no such check because its table has 256 entries.
  return id == kHtmlUnknownTag ? 0 : kRows[id].special;
}

int h_is_formatting(const char *name) {
  if (!name) return 0;
  return kLuts.fmt4[h_tag_lookup(name, std::strlen(name))];
}
