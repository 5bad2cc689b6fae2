// The start-tag rules of the HTML5 mode: phase flags, head and body
// markers, frameset, select, noscript and template rules, list, paragraph
// and implied closes, table structure. They stand in for the insertion
// modes of the HTML standard.
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "core/records/leaf.h"
#include "core/records/node.h"
#include "html/bytes.h"
#include "html/foreign_content.h"
#include "html/formatting.h"
#include "html/insertion.h"
#include "html/scanner.h"
#include "html/stack_search.h"
#include "html/tree_rules.h"

namespace {

using std::string_view;

bool is_head_content(string_view n) {
  return h_one_of(n, {"base", "basefont", "bgsound", "link", "meta", "noscript", "script", "style", "template",
                    "title", "noframes", "html"});
}

bool is_table_part(string_view n) {
  return h_one_of(n, {"col", "colgroup", "caption", "head", "tbody", "td", "tfoot", "th", "thead", "tr"});
}

bool only_html_entry(const HtmlParserContext *ctx) { return ctx->depth == 1 && ctx->tag_id[0] == h_id_html; }

void mark_body_start(HtmlParserContext *ctx) {
  if (ctx->body_start_seen) return;
  ctx->body_start_seen = 1;
  ctx->body_start_mark = h_mark(ctx);
}

void stash(HtmlScan &s, const HtmlStartTag &tag, char **slots, int32_t *count) {
  h_stash_attrs(s.ctx, tag.attributes, s.end, slots, count);
}

// Pops through the topmost element named "select"; false when there is none.
bool pop_through_select(HtmlParserContext *ctx) {
  size_t i = h_find_name(ctx, "select");
  if (i == kNotOnStack) return false;
  ctx->depth = i;
  return true;
}

// How far cut_to_table goes: to the table, to a nearer table section, or
// to a nearer row or section.
enum class TableLevel { kTable, kSection, kRow };

// Cuts the stack back so that the nearest table (or a nearer element of
// the level) is the current node; a template ends the walk unchanged.
void cut_to_table(HtmlParserContext *ctx, TableLevel level) {
  for (size_t i = ctx->depth; i-- > 0;) {
    const char *name = element_local_name(ctx->element[i]);
    if (std::strcmp(name, "template") == 0) return;
    bool stop = std::strcmp(name, "table") == 0 ||
                (level != TableLevel::kTable && h_one_of(name, {"tbody", "thead", "tfoot"})) ||
                (level == TableLevel::kRow && std::strcmp(name, "tr") == 0);
    if (stop && !ctx->foreign[i]) {
      ctx->depth = i + 1;
      return;
    }
  }
}

// After a head start or end tag, the whitespace in front of the first
// body-level tag belongs to the head or follows it: it is handed on before
// the body's start is marked, the rest of the pending text after it. The
// whitespace is copied: a text node borrowed from the input would end it
// with a NUL over the rest.
void flush_leading_space(HtmlScan &s, char *lt) {
  char *space_end = s.text_start;
  while (space_end < lt && h_is_space(static_cast<unsigned char>(*space_end))) ++space_end;
  if (space_end == s.text_start) return;
  if (space_end == lt) {
    h_flush_text(s, lt, HtmlFlush::kPlain);
    return;
  }
  size_t length = static_cast<size_t>(space_end - s.text_start);
  if (QuorvelTextRecord *text = quorvel_text_create(s.text_start, length, s.ctx->pool, s.ctx->document))
    h_append(s.ctx, &text->header);
  s.text_start = space_end;
}

enum class Rule { kGoOn, kConsumed };

// Rules 1-6: top level, head and body markers, frameset.
Rule structure_rules(HtmlScan &s, HtmlStartTag &tag) {
  HtmlParserContext *ctx = s.ctx;
  string_view n(tag.name, tag.name_length);
  bool marker_name = n == "head" || n == "body";
  if (!ctx->body_content_seen && !is_head_content(n) && !marker_name && n != "frameset") {
    bool pending = s.text_start < tag.lt;
    if (pending && !ctx->head_seen && !ctx->head_ended && !ctx->head_done && !ctx->frameset_mode &&
        h_all_space_or_nul(s.text_start, tag.lt) &&
        (ctx->depth == 0 || (only_html_entry(ctx) && !element_first_child(ctx->element[0]))))
      h_drop_text(s, tag.lt);
    else if (pending && (ctx->head_seen || ctx->head_ended) && !ctx->frameset_mode)
      flush_leading_space(s, tag.lt);
    ctx->body_content_seen = 1;
    mark_body_start(ctx);
  }
  if ((ctx->depth == 0 || only_html_entry(ctx)) && !ctx->frameset_mode && marker_name) {
    h_flush_text(s, tag.lt, HtmlFlush::kPlain);
    // A second head start tag, or one after the head's end, is ignored.
    if (n == "head" && (ctx->head_seen || ctx->head_ended)) return Rule::kConsumed;
    if (n == "body") {
      ctx->head_done = 1;
      ctx->frameset_ok = 0;
      mark_body_start(ctx);
      stash(s, tag, ctx->body_attrs, &ctx->body_attr_count);
    } else {
      ctx->head_seen = 1;
      ctx->head_mark = h_mark(ctx);
      stash(s, tag, ctx->head_attrs, &ctx->head_attr_count);
    }
    return Rule::kConsumed;
  }
  bool frameset_go_to_6 = false;
  if (n == "frameset" && !h_top_foreign(ctx)) {
    if (ctx->frameset_mode) {
      if (ctx->depth == 0) {
        h_flush_text(s, tag.lt);
        return Rule::kConsumed;
      }
    } else if (!ctx->frameset_ok || h_on_stack(ctx, h_id_template)) {
      h_flush_text(s, tag.lt);
      return Rule::kConsumed;
    } else {
      ctx->frameset_mode = 1;
      ctx->depth = ctx->depth && ctx->tag_id[0] == h_id_html ? 1 : 0;
    }
    frameset_go_to_6 = true;
  }
  if (!frameset_go_to_6) {
    if (ctx->frameset_mode && (marker_name || (n == "html" && !ctx->html_tag_seen))) {
      h_drop_text(s, tag.lt);
      return Rule::kConsumed;
    }
    if ((marker_name || n == "html") && h_on_stack(ctx, h_id_template)) {
      h_flush_text(s, tag.lt, HtmlFlush::kPlain);
      return Rule::kConsumed;
    }
  }
  if (ctx->frameset_mode && (ctx->depth || ctx->html_ended || ctx->frameset_seen)) {
    if (h_all_bytes(s.text_start, tag.lt, h_is_space))
      h_flush_text(s, tag.lt, HtmlFlush::kPlain);
    else
      h_drop_text(s, tag.lt);
    if (!h_one_of(n, {"frameset", "frame", "noframes", "html"})) return Rule::kConsumed;
  }
  return Rule::kGoOn;
}

// Rules 8-10: select, noscript in head, repeated and misplaced tags.
Rule placement_rules(HtmlScan &s, HtmlStartTag &tag) {
  HtmlParserContext *ctx = s.ctx;
  string_view n(tag.name, tag.name_length);
  // Inside a select, content is read as in the body (a select may hold
  // buttons, divs, formatting and foreign elements): only another select
  // closes it (and is dropped), an input closes it first, and table
  // structure closes it when a table is open around it.
  if (h_on_stack(ctx, h_id_select)) {
    if (n == "select") {
      pop_through_select(ctx);
      return Rule::kConsumed;
    }
    if (n == "html") {
      stash(s, tag, ctx->html_attrs, &ctx->html_attr_count);
      return Rule::kConsumed;
    }
    if (h_one_of(n, {"td", "th", "tr", "tbody", "thead", "tfoot", "caption", "table"})) {
      size_t select = h_find_name(ctx, "select");
      size_t table = h_find_name(ctx, "table");
      if (select != kNotOnStack && table != kNotOnStack && table < select) ctx->depth = select;
    } else if (n == "input") {
      pop_through_select(ctx);
    }
  }
  if (h_in_head_noscript(ctx)) {
    if (n == "html") {
      stash(s, tag, ctx->html_attrs, &ctx->html_attr_count);
      return Rule::kConsumed;
    }
    if (n == "head" || n == "noscript") return Rule::kConsumed;
    if (!h_one_of(n, {"link", "meta", "style", "base", "basefont", "bgsound", "template", "script", "noframes"}))
      --ctx->depth;
  }
  // A head start tag counts only before the head (the structure rules
  // take it there); anywhere else it is ignored.
  if (n == "head") {
    while (h_top_foreign(ctx)) --ctx->depth;
    return Rule::kConsumed;
  }
  if (n == "form" && ctx->form_open) return Rule::kConsumed;
  if (n == "html" && ((!ctx->html_tag_seen && ctx->depth >= 2) || ctx->html_tag_seen)) {
    stash(s, tag, ctx->html_attrs, &ctx->html_attr_count);
    return Rule::kConsumed;
  }
  if (n == "body" && ctx->body_content_seen && !ctx->frameset_mode) {
    stash(s, tag, ctx->body_attrs, &ctx->body_attr_count);
    ctx->frameset_ok = 0;
    return Rule::kConsumed;
  }
  if (is_table_part(n) && !h_top_foreign(ctx) && !h_on_stack(ctx, h_id_table) && !h_on_stack(ctx, h_id_colgroup) &&
      !h_on_stack(ctx, h_id_template))
    return Rule::kConsumed;
  if (n == "frame" && (!ctx->frameset_mode || ctx->frameset_seen)) return Rule::kConsumed;
  return Rule::kGoOn;
}

// Rules 12-14: list items, paragraphs and the implied closes. Returns the
// tag id of the last element rule 14 popped (kHtmlUnknownTag when none).
uint8_t closing_rules(HtmlParserContext *ctx, const HtmlStartTag &tag) {
  const HtmlTagLuts &luts = h_id_luts();
  uint8_t id = tag.id;
  if (id == h_id_dd || id == h_id_dt) {
    for (size_t i = ctx->depth; i-- > 0;) {
      uint8_t t = ctx->tag_id[i];
      if (t == h_id_dd || t == h_id_dt) {
        ctx->depth = i;
        break;
      }
      if (luts.dd_fence[t] || h_is_int_point(ctx, i)) break;
    }
  }
  if (ctx->formatting_enabled && (id == h_id_li || id == h_id_dd || id == h_id_dt)) {
    for (size_t i = ctx->depth; i-- > 0;) {
      uint8_t t = ctx->tag_id[i];
      bool match = id == h_id_li ? t == h_id_li : (t == h_id_dd || t == h_id_dt);
      if (match) {
        ctx->depth = i;
        break;
      }
      if ((id == h_id_li && (t == h_id_ol || t == h_id_ul)) || luts.li_fence[t] || h_is_int_point(ctx, i)) break;
    }
  }
  if (ctx->formatting_enabled && id != kHtmlUnknownTag && (h_tag_infos[id].p_closing & 1)) {
    size_t p = h_scope_find(ctx, h_id_p, luts.p_fence);
    if (p != kNotOnStack) ctx->depth = p;
  }
  uint8_t last_popped = kHtmlUnknownTag;
  uint8_t closes = id == kHtmlUnknownTag ? 0 : h_tag_infos[id].closes_classes;
  while (ctx->depth) {
    uint8_t t = h_top_id(ctx);
    bool candidate = false;
    if (t != kHtmlUnknownTag && (h_tag_infos[t].close_class & closes)) {
      candidate = !(t == h_id_option && id == h_id_select);
    } else if (h_closes_ww_ids(t, id)) {
      candidate = !(t == h_id_optgroup && (id == h_id_hr || id == h_id_select) && !h_on_stack(ctx, h_id_select));
    } else if (id == h_id_table) {
      bool cut = false;
      for (size_t i = ctx->depth; i-- > 0;) {
        if (ctx->foreign[i]) continue;
        uint8_t e = ctx->tag_id[i];
        if (e == h_id_td || e == h_id_th || e == h_id_caption || e == h_id_template || (e == h_id_p && ctx->quirks_mode))
          break;
        if (e == h_id_table) {
          ctx->depth = i + 1;
          cut = true;
          break;
        }
      }
      if (cut) continue;
    }
    if (!candidate) break;
    if ((t == h_id_p && id == h_id_table && ctx->quirks_mode) ||
        (id == h_id_table && (t == h_id_td || t == h_id_th)) || t == h_id_template)
      break;
    if (t == h_id_table) {
      for (int32_t k = ctx->afe_count; k-- > 0;) {
        if (ctx->afe[k].afe_marker && ctx->afe[k].afe_table_marker) {
          h_afe_remove_idx(ctx, k);
          break;
        }
      }
    }
    --ctx->depth;
    last_popped = t;
  }
  return last_popped;
}

// Rule 15: templates and table structure. kConsumed when the tag is
// ignored.
Rule table_rules(HtmlParserContext *ctx, const HtmlStartTag &tag, uint8_t last_popped) {
  string_view n(tag.name, tag.name_length);
  if ((last_popped == h_id_tbody || last_popped == h_id_thead || last_popped == h_id_tfoot ||
       last_popped == h_id_caption || last_popped == h_id_colgroup) &&
      h_top_named(ctx, "template"))
    ctx->template_mode[ctx->depth - 1] = 1;
  bool table_name = h_one_of(n, {"td", "th", "tr", "tbody", "thead", "tfoot", "caption", "colgroup", "col"});
  if (h_top_named(ctx, "template")) {
    switch (h_tmpl_content_start(ctx, tag.name)) {
      case 1: return Rule::kConsumed;
      case 2: h_open_element(ctx, "tr"); break;
      case 3: h_open_element(ctx, "tbody"); break;
      case 4:
        h_open_element(ctx, "tbody");
        h_open_element(ctx, "tr");
        break;
      default: break;
    }
  } else if (table_name && h_on_stack(ctx, h_id_template)) {
    bool table_entry = false;
    for (size_t i = ctx->depth; i-- > 0 && ctx->tag_id[i] != h_id_template;) {
      if (h_one_of(element_local_name(ctx->element[i]),
                 {"table", "tbody", "thead", "tfoot", "td", "th", "tr", "caption", "colgroup", "col"})) {
        table_entry = true;
        break;
      }
    }
    if (!table_entry) return Rule::kConsumed;
  }
  uint8_t t = h_top_id(ctx);
  bool section = t == h_id_tbody || t == h_id_thead || t == h_id_tfoot;
  bool row_or_cell = section || t == h_id_tr || t == h_id_td || t == h_id_th;
  bool column = n == "caption" || n == "col" || n == "colgroup";
  if (h_one_of(n, {"caption", "col", "colgroup", "tbody", "tfoot", "thead", "td", "th", "tr"})) {
    bool section_name = n == "tbody" || n == "thead" || n == "tfoot";
    bool cut = (t != h_id_table && t != h_id_caption && t != h_id_colgroup && !row_or_cell) ||
               (row_or_cell && (column || section_name)) || t == h_id_caption ||
               (t == h_id_colgroup && (n == "colgroup" || (n != "caption" && n != "col")));
    if (cut)
      cut_to_table(ctx, n == "td" || n == "th" ? TableLevel::kRow : n == "tr" ? TableLevel::kSection : TableLevel::kTable);
  }
  if (t == h_id_colgroup && !h_one_of(n, {"caption", "col", "colgroup", "template"})) cut_to_table(ctx, TableLevel::kTable);
  if (ctx->input_hidden && ctx->depth >= 2 && !ctx->foreign[ctx->depth - 1] && h_top_named(ctx, "form") &&
      ctx->tag_id[ctx->depth - 2] == h_id_table) {
    --ctx->depth;
    ctx->form_open = 0;
  }
  if (h_top_named(ctx, "table")) {
    if (n == "td" || n == "th") {
      h_open_element(ctx, "tbody");
      h_open_element(ctx, "tr");
    } else if (n == "tr") {
      h_open_element(ctx, "tbody");
    } else if (n == "col") {
      h_open_element(ctx, "colgroup");
    }
  } else if ((h_top_named(ctx, "tbody") || h_top_named(ctx, "thead") || h_top_named(ctx, "tfoot")) &&
             (n == "td" || n == "th")) {
    h_open_element(ctx, "tr");
  }
  return Rule::kGoOn;
}

// Rule 16 for buttons: an open button in scope is closed first.
void close_button(HtmlParserContext *ctx) {
  for (size_t i = ctx->depth; i-- > 0;) {
    uint8_t t = ctx->tag_id[i];
    if (t == h_id_button) {
      ctx->depth = i;
      return;
    }
    if (t == h_id_th || t == h_id_marquee || t == h_id_applet || t == h_id_caption || t == h_id_table ||
        t == h_id_td || t == h_id_object || t == h_id_template || h_is_int_point(ctx, i))
      return;
  }
}

// Rule 11: the namespace of the new element. Breakout tags first leave the
// foreign content they are in.
void choose_namespace(HtmlParserContext *ctx, HtmlStartTag &tag) {
  bool foreign_point = !h_top_foreign(ctx);
  int kind = h_start_ns(ctx, tag.name);
  string_view n(tag.name, tag.name_length);
  if (kind && (h_is_breakout(n) || (n == "font" && h_font_break(tag.attributes, tag.end)))) {
    while (h_top_foreign(ctx)) --ctx->depth;
    kind = 0;
  }
  if (!kind && ctx->depth == 0) kind = n == "svg" ? 1 : n == "math" ? 2 : 0;
  tag.ns = static_cast<uint8_t>(kind);
  tag.entered_foreign = kind && foreign_point && (n == "svg" || n == "math");
}

// Rule 16 for a and nobr: an earlier one still in the formatting list is
// closed by the adoption agency and leaves the list and the stack. Inside
// a template the search stops at the template's marker, so only elements
// of the template's own content are found.
// Whether an HTML nobr is open in the default scope.
bool nobr_in_scope(const HtmlParserContext *ctx) {
  for (size_t i = ctx->depth; i-- > 0;) {
    if (h_is_int_point(ctx, i)) return false;
    if (ctx->foreign[i]) continue;
    uint8_t t = ctx->tag_id[i];
    if (t == h_id_nobr) return true;
    if (t == h_id_applet || t == h_id_caption || t == h_id_html || t == h_id_table || t == h_id_td ||
        t == h_id_th || t == h_id_marquee || t == h_id_object || t == h_id_template)
      return false;
  }
  return false;
}

void restart_formatting(HtmlParserContext *ctx, const HtmlStartTag &tag) {
  int listed = h_afe_find_kind(ctx, tag.name);
  // A nobr open in scope whose list entry lies behind a marker is closed
  // as by its end tag.
  if (listed < 0 && tag.id == h_id_nobr && nobr_in_scope(ctx)) h_end_tag_rules(ctx, "nobr", 4, "nobr");
  if (listed < 0) return;
  QuorvelElement *old = ctx->afe[listed].afe_element;
  size_t at = h_stack_index_of(ctx, old);
  if (at != SIZE_MAX) {
    for (size_t i = at + 1; i < ctx->depth; ++i) {
      if (ctx->foreign[i] || h_is_int_point(ctx, i)) return;
      const char *name = element_local_name(ctx->element[i]);
      for (const char *boundary : {"applet", "caption", "table", "td", "th", "marquee", "object", "template"})
        if (h_ieq_raw(name, boundary)) return;
    }
  }
  h_afe_end(ctx, tag.name);
  int still = h_afe_index_of(ctx, old);
  if (still < 0) return;
  h_afe_remove_idx(ctx, still);
  h_stack_remove(ctx, h_stack_index_of(ctx, old));
}

}  // namespace

HtmlStartAction h_start_tag_rules_html5(HtmlScan &s, HtmlStartTag &tag) {
  HtmlParserContext *ctx = s.ctx;
  if (structure_rules(s, tag) == Rule::kConsumed) return HtmlStartAction::kConsumed;
  h_flush_text(s, tag.lt, HtmlFlush::kTableAware);
  if (placement_rules(s, tag) == Rule::kConsumed) return HtmlStartAction::kConsumed;
  choose_namespace(ctx, tag);
  if (tag.ns) {
    // Foreign elements skip the HTML closing, table and formatting rules;
    // only a column group gives way to them.
    if (h_top_named(ctx, "colgroup") && !ctx->foreign[ctx->depth - 1]) cut_to_table(ctx, TableLevel::kTable);
    // svg and math entered from HTML content reopen the formatting
    // elements around them, as HTML content would.
    if (!tag.entered_foreign) return HtmlStartAction::kCreate;
    ctx->reconstruct_blocked = 0;
    h_reconstruct(ctx);
    return HtmlStartAction::kCreate;
  }
  uint8_t last_popped = closing_rules(ctx, tag);
  if (table_rules(ctx, tag, last_popped) == Rule::kConsumed) return HtmlStartAction::kConsumed;
  if (tag.id == h_id_a || tag.id == h_id_nobr) restart_formatting(ctx, tag);
  if (tag.id == h_id_button) close_button(ctx);
  if (h_reconstructs(tag.name)) {
    ctx->reconstruct_blocked = 0;
    h_reconstruct(ctx);
  }
  return HtmlStartAction::kCreate;
}

QuorvelNode *h_mark(const HtmlParserContext *ctx) {
  if (ctx->depth == 0 || ctx->tag_id[0] != h_id_html) return ctx->top_last;
  QuorvelElement *html = ctx->element[0];
  QuorvelNode *hint = ctx->last_child[0];
  if (hint && node_get_parent(hint) == &html->header && !quorvel_node_get_next_sibling(hint)) return hint;
  return quorvel_elem_last_child(html);
}
