// End-tag rules: which open elements an end tag closes, which end tags only
// set phase flags, and which are ignored.
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "core/records/element.h"
#include "html/bytes.h"
#include "html/formatting.h"
#include "html/insertion.h"
#include "html/stack_search.h"
#include "html/tree_rules.h"

namespace {

using std::string_view;

// HTML4 mode: the nearest open element of that name, wherever it lies, is
// popped through; void end tags and names with no open element are ignored.
void pop_through_nearest(HtmlParserContext *ctx, const char *lower) {
  if (ctx->depth == 0) return;
  if (h_is_void_id(h_tag_lookup(lower, std::strlen(lower)))) return;
  size_t i = h_find_name(ctx, lower);
  if (i != kNotOnStack) ctx->depth = i;
}

bool is_heading_name(const char *name) {
  return name[0] == 'h' && name[1] >= '1' && name[1] <= '6' && name[2] == '\0';
}

void open_and_close(HtmlParserContext *ctx, const char *name) {
  QuorvelElement *element = h_open_element(ctx, name);
  if (element) h_pop_if_top(ctx, element);
}

// Drops active formatting entries back to and including the last marker.
void clear_formatting_to_marker(HtmlParserContext *ctx) {
  while (ctx->afe_count > 0) {
    bool marker = ctx->afe[--ctx->afe_count].afe_marker;
    if (marker) return;
  }
}

// The generic rule: the walk down the stack for a matching element.
void generic_end_tag(HtmlParserContext *ctx, const char *raw, size_t n, string_view name) {
  if (ctx->depth == 0) return;
  bool heading = is_heading_name(name.data());
  bool passes_all = name == "template" || heading;
  bool formatting = ctx->formatting_enabled && h_is_formatting(name.data());
  bool special = h_is_special_ww(name.data());
  size_t match = kNotOnStack;
  // A foreign element matches only among the foreign entries at the top;
  // below an HTML entry the end tag names HTML elements.
  bool below_html = false;
  for (size_t i = ctx->depth; i-- > 0;) {
    const char *element_name = element_local_name(ctx->element[i]);
    if (ctx->foreign[i]) {
      if (!below_html && h_ieq_fold(raw, n, element_name)) {
        match = i;
        break;
      }
      continue;
    }
    below_html = true;
    if (name == element_name) {
      match = i;
      break;
    }
    if (passes_all) continue;
    uint8_t t = ctx->tag_id[i];
    bool entry_special = h_is_special_id(t);
    if (formatting) {
      if (entry_special && t != h_id_div && t != h_id_p && std::strcmp(element_name, "address") != 0) return;
    } else if (special) {
      if ((t == h_id_button || t == h_id_marquee || t == h_id_object || t == h_id_applet) && name != "address")
        return;
      if ((name == "li" || name == "dd" || name == "dt") && (t == h_id_ul || t == h_id_ol)) return;
    } else if (entry_special) {
      return;
    }
  }
  if (match == kNotOnStack) return;
  if (!ctx->foreign[match] && name != "template") {
    for (size_t i = match + 1; i < ctx->depth; ++i)
      if (h_is_int_point(ctx, i) || ctx->tag_id[i] == h_id_template) return;
  }
  uint8_t popped = ctx->tag_id[match];
  ctx->depth = match;
  if (name == "table") {
    while (ctx->depth && !ctx->foreign[ctx->depth - 1] && h_is_formatting(element_local_name(h_top(ctx))) &&
           h_afe_find(ctx, element_local_name(h_top(ctx))) >= 0)
      --ctx->depth;
    int32_t markers = 0;
    for (int32_t k = 0; k < ctx->afe_count; ++k) markers += ctx->afe[k].afe_marker;
    if (ctx->afe_count > 0 && ctx->afe[ctx->afe_count - 1].afe_marker &&
        ctx->afe[ctx->afe_count - 1].afe_table_marker)
      --ctx->afe_count;
    if (markers >= 2) ctx->reconstruct_blocked = 1;
  }
  if (name == "frameset" && ctx->frameset_mode) ctx->frameset_seen = 1;
  if (h_top_named(ctx, "template")) {
    uint8_t &mode = ctx->template_mode[ctx->depth - 1];
    if (name == "tr") mode = 2;
    else if (name == "td" || name == "th") mode = 3;
    else if (h_one_of(name, {"tbody", "thead", "tfoot", "caption", "colgroup"})) mode = 1;
  }
  if (ctx->formatting_enabled &&
      (popped == h_id_applet || popped == h_id_marquee || popped == h_id_object || popped == h_id_td ||
       popped == h_id_th || popped == h_id_caption || popped == h_id_template))
    clear_formatting_to_marker(ctx);
}

// A table end tag met while the table's own content is the insertion point
// (no cell, caption or template opened inside it): the elements fostered
// out of the table and still open are closed with it.
void cut_to_open_table(HtmlParserContext *ctx) {
  for (size_t i = ctx->depth; i-- > 0;) {
    if (ctx->foreign[i]) continue;
    uint8_t t = ctx->tag_id[i];
    if (t == h_id_td || t == h_id_th || t == h_id_caption || t == h_id_template) return;
    if (t == h_id_table) {
      ctx->depth = i + 1;
      return;
    }
  }
}

// An end tag inside foreign content: a matching foreign element or an
// integration point leaves the stack as it is for the rules that follow;
// br and p outside any match first leave the foreign content.
void foreign_end_tag(HtmlParserContext *ctx, const char *raw, size_t n, string_view name) {
  for (size_t i = ctx->depth; i-- > 0;) {
    if (!ctx->foreign[i]) break;
    if (h_is_int_point(ctx, i)) return;
    const char *element_name = element_local_name(ctx->element[i]);
    if (h_ieq_fold(raw, n, element_name)) return;
  }
  if (name == "br" || name == "p")
    while (h_top_foreign(ctx)) --ctx->depth;
}

void html5_end_tag(HtmlParserContext *ctx, const char *raw, size_t n, const char *lower) {
  string_view name(lower);
  if (n != 0 && ctx->depth && ctx->foreign[ctx->depth - 1]) foreign_end_tag(ctx, raw, n, name);
  if (n == 2 && name == "br") {
    if (h_in_head_noscript(ctx)) --ctx->depth;
    open_and_close(ctx, "br");
    ctx->body_content_seen = 1;
    return;
  }
  if (ctx->depth == 0) {
    string_view written(raw, n);
    bool go_on = written == "body" || written == "html" || (name == "p" && ctx->body_content_seen);
    if (!go_on) {
      if (n == 4 && (name[0] == 'h' || name[0] == 'b')) {
        ctx->content_started = 1;
        if (name == "head" || name == "html") {
          // A head end tag before any head implies an empty head there.
          if (name == "head" && !ctx->head_seen && !ctx->head_ended && !ctx->body_content_seen &&
              !ctx->frameset_mode) {
            ctx->head_seen = 1;
            ctx->head_mark = ctx->top_last;
          }
          if (!ctx->head_ended) ctx->head_end_mark = ctx->top_last;
          ctx->head_ended = 1;
          if (name == "html") ctx->html_ended = 1;
        } else if (name == "body") {
          ctx->body_ended = 1;
          ctx->html_tag_seen = 1;
        }
      }
      return;
    }
  }
  if (h_is_void_id(h_tag_lookup(lower, name.size()))) return;
  if (name == "menuitem") {
    for (size_t i = ctx->depth; i-- > 0;) {
      if (std::strcmp(element_local_name(ctx->element[i]), "menuitem") == 0) {
        ctx->depth = i;
        return;
      }
      if (h_is_special_id(ctx->tag_id[i])) return;
    }
    return;
  }
  if (name == "form") {
    while (ctx->depth && h_one_of(element_local_name(h_top(ctx)), {"option", "optgroup", "dd", "dt", "li", "p"}))
      --ctx->depth;
    if (h_top_named(ctx, "form")) --ctx->depth;
    ctx->form_open = 0;
    return;
  }
  if (is_heading_name(lower)) {
    for (size_t i = ctx->depth; i-- > 0;) {
      if (is_heading_name(element_local_name(ctx->element[i]))) {
        ctx->depth = i;
        return;
      }
    }
  }
  if (name == "p" && ctx->body_content_seen) {
    if (h_scope_find(ctx, h_id_p, h_id_luts().p_fence) == kNotOnStack) {
      open_and_close(ctx, "p");
      return;
    }
  }
  if (ctx->formatting_enabled && h_is_formatting(lower) && h_afe_end(ctx, lower)) return;
  if (name == "table" && h_on_stack(ctx, h_id_select)) {
    size_t select = h_find_name(ctx, "select");
    if (select != kNotOnStack) ctx->depth = select;
  }
  if (name == "html") {
    // The head's end stays where a head end tag put it.
    if (!ctx->head_ended) ctx->head_end_mark = h_mark(ctx);
    ctx->html_ended = ctx->body_ended = ctx->head_ended = 1;
    ctx->text_after_body = 0;
    return;
  }
  if (name == "body") {
    ctx->body_ended = 1;
    if (h_find_name(ctx, "body") != kNotOnStack) {
      ctx->text_after_body = 0;
    } else {
      ctx->html_tag_seen = 1;
      if (!ctx->body_start_seen) {
        ctx->body_start_seen = 1;
        ctx->body_start_mark = h_mark(ctx);
      }
    }
    return;
  }
  if (name == "head") {
    if (h_on_stack(ctx, h_id_head)) {
      ctx->head_ended = 1;
      ctx->head_end_mark = h_mark(ctx);
    } else if (!ctx->head_ended && !ctx->body_content_seen && !ctx->frameset_mode) {
      ctx->head_seen = ctx->head_ended = 1;
      ctx->head_end_mark = h_mark(ctx);
      return;
    }
  }
  if (name == "table") cut_to_open_table(ctx);
  if (ctx->depth && h_one_of(name, {"td", "th", "tr", "tbody", "thead", "tfoot", "caption", "colgroup", "table"})) {
    for (size_t i = ctx->depth; i-- > 0;) {
      if (ctx->foreign[i]) continue;
      if (name == element_local_name(ctx->element[i])) {
        ctx->depth = i + 1;
        break;
      }
      if (h_is_special_id(ctx->tag_id[i]) || i == 0) break;
    }
  }
  generic_end_tag(ctx, raw, n, name);
}

}  // namespace

void h_end_tag_rules(HtmlParserContext *ctx, const char *raw, size_t n, const char *lower) {
  if (ctx->html5_mode)
    html5_end_tag(ctx, raw, n, lower);
  else
    pop_through_nearest(ctx, lower);
}
