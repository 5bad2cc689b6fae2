// The table of known HTML element names with their flag bytes, the lookup
// of a tag id from a lower-cased name, the derived 256-entry tables and the
// classification predicates of the tree builder.
#pragma once

#include <cstddef>
#include <cstdint>

struct QuorvelElement;

struct HtmlTagInfo {
  char name[16];            // lower-case, NUL-padded
  uint8_t length;
  uint8_t special;          // in the special category
  uint8_t structural;       // opening it does not reconstruct formatting
  uint8_t p_closing;        // bit 0: a start tag first closes an open p
  uint8_t content_class;    // bit 0 void, bit 1 clears frameset_ok
  uint8_t close_class;      // implied-close classes of an open element
  uint8_t closes_classes;   // classes of open elements a start tag closes
};

inline constexpr size_t kHtmlTagCount = 112;
inline constexpr uint8_t kHtmlUnknownTag = 255;

extern const HtmlTagInfo h_tag_infos[kHtmlTagCount];
extern const uint8_t h_tag_bucket[27];

// Tag ids (rows of h_tag_infos).
enum HtmlTagId : uint8_t {
  h_id_a = 0, h_id_annotation_xml = 1, h_id_applet = 3, h_id_b = 7, h_id_body = 13, h_id_br = 14,
  h_id_button = 15, h_id_caption = 17, h_id_col = 19, h_id_colgroup = 20, h_id_dd = 22, h_id_div = 26,
  h_id_dt = 28, h_id_form = 37, h_id_frame = 38, h_id_frameset = 39, h_id_h1 = 40, h_id_h6 = 45,
  h_id_head = 46, h_id_hr = 49, h_id_html = 50, h_id_input = 54, h_id_li = 56, h_id_listing = 58,
  h_id_marquee = 65, h_id_nobr = 68, h_id_noscript = 72, h_id_object = 73, h_id_ol = 74, h_id_option = 75,
  h_id_optgroup = 76, h_id_p = 77, h_id_plaintext = 79, h_id_pre = 80, h_id_rb = 81, h_id_rp = 82,
  h_id_rt = 83, h_id_rtc = 84, h_id_script = 89, h_id_select = 92, h_id_style = 94, h_id_table = 97,
  h_id_tbody = 98, h_id_td = 99, h_id_template = 100, h_id_textarea = 101, h_id_tfoot = 102, h_id_th = 103,
  h_id_thead = 104, h_id_title = 105, h_id_tr = 106, h_id_ul = 109, h_id_xmp = 111,
};

// Tag id of a lower-cased name, kHtmlUnknownTag when not in the table.
uint8_t h_tag_lookup(const char *name, size_t length);

// The derived tables, indexed by tag id; entry 255 is always 0.
struct HtmlTagLuts {
  uint8_t fmt4[256];        // formatting elements
  uint8_t foster[256];      // never foster-parented
  uint8_t heading[256];     // h1-h6
  uint8_t ruby[256];        // rb rp rt rtc
  uint8_t p_fence[256];     // stop set of the p scope search
  uint8_t li_fence[256];    // stop set of the li scope search
  uint8_t dd_fence[256];    // stop set of the dd/dt scope search
};
// The tables are fixed at compile time; this hands them out (no set-up is
// ever needed, so parses on any number of threads may start at once).
const HtmlTagLuts &h_id_luts();
inline void h_id_luts_init() {}

// Row fields by id; 0 for kHtmlUnknownTag.
inline const HtmlTagInfo *h_tag_info(uint8_t id) { return id < kHtmlTagCount ? &h_tag_infos[id] : nullptr; }
inline bool h_is_void_id(uint8_t id) { return id < kHtmlTagCount && (h_tag_infos[id].content_class & 1); }

// 1 when a new start tag `fresh` implicitly closes an open element `open` by
// the extra rules of HTML5 mode (headings, tables, optgroup, ruby, p).
int h_closes_ww_ids(uint8_t open, uint8_t fresh);
int h_id_table_ctx(uint8_t id);
// 1 when the element's local name is table, tbody, thead, tfoot or tr, in
// any letter case.
int h_is_table_context(const QuorvelElement *element);
int h_is_special_ww(const char *name);
int h_is_formatting(const char *name);
// 1 when `text` equals the lower-case `name` after folding A-Z in the text.
int h_ieq_raw(const char *text, const char *name);
