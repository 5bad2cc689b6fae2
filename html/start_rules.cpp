// Start-tag rules: what a start tag does to the open elements before its
// element is made, by the parse's mode.
#include "html/formatting.h"
#include "html/insertion.h"
#include "html/tree_rules.h"

namespace {

// head and body start tags on an empty stack only record where the head or
// the body begins; the head/body pass builds both elements at the end.
bool mark_head_or_body(HtmlScan &s, const HtmlStartTag &tag) {
  HtmlParserContext *ctx = s.ctx;
  if (tag.id != h_id_head && tag.id != h_id_body) return false;
  h_flush_text(s, tag.lt);
  if (tag.id == h_id_body) {
    ctx->head_done = 1;
    ctx->frameset_ok = 0;
    if (!ctx->body_start_seen) {
      ctx->body_start_seen = 1;
      ctx->body_start_mark = ctx->top_last;
    }
  } else {
    ctx->head_seen = 1;
    ctx->head_mark = ctx->top_last;
  }
  return true;
}

// Pops the current node while the new tag closes it by the close classes.
void close_by_classes(HtmlParserContext *ctx, uint8_t id) {
  if (id == kHtmlUnknownTag) return;
  uint8_t closes = h_tag_infos[id].closes_classes;
  while (ctx->depth) {
    uint8_t top = h_top_id(ctx);
    if (top == kHtmlUnknownTag || !(h_tag_infos[top].close_class & closes)) return;
    if (ctx->html5_mode && top == h_id_option && id == h_id_select) return;
    --ctx->depth;
  }
}

HtmlStartAction html4_rules(HtmlScan &s, HtmlStartTag &tag) {
  HtmlParserContext *ctx = s.ctx;
  if (ctx->depth == 0 && mark_head_or_body(s, tag)) return HtmlStartAction::kConsumed;
  h_flush_text(s, tag.lt);
  close_by_classes(ctx, tag.id);
  return HtmlStartAction::kCreate;
}

}  // namespace

HtmlStartAction h_start_tag_rules(HtmlScan &s, HtmlStartTag &tag) {
  return s.ctx->html5_mode ? h_start_tag_rules_html5(s, tag) : html4_rules(s, tag);
}

void h_after_create(HtmlParserContext *ctx, QuorvelElement *, uint8_t id) {
  if (id == h_id_html) {
    ctx->html_tag_seen = 1;
    ctx->html_element_opened = 1;
  } else if (id == h_id_form) {
    ctx->form_open = 1;
  } else if (id == h_id_template && ctx->html5_mode && ctx->depth > 1) {
    ctx->template_mode[ctx->depth - 1] = 0;
  } else if (id == h_id_table) {
    h_afe_push_marker(ctx, true);
  }
}

void h_note_formatting(HtmlParserContext *ctx, QuorvelElement *element, uint8_t id) {
  if (h_id_luts().fmt4[id])
    h_afe_push(ctx, element);
  else if (id == h_id_applet || id == h_id_marquee || id == h_id_object || id == h_id_td || id == h_id_th ||
           id == h_id_caption || id == h_id_template)
    h_afe_push_marker(ctx, false);
}
