// Comments, markup declarations (DOCTYPE, CDATA sections, bogus comments),
// processing instructions and end tags.
#include <cstring>

#include "core/records/compact_link.h"
#include "core/records/document.h"
#include "core/records/leaf.h"
#include "core/memory/pool.h"
#include "html/bytes.h"
#include "html/foreign_content.h"
#include "html/insertion.h"
#include "html/text_copies.h"
#include "html/tree_rules.h"


namespace {

// Reads the constructs behind a '<' that are not start tags, called by the scan loop with that
// '<'. Pending text in front of it is handed on before the construct reaches the tree, so nodes
// keep the input's order. Comments are placed by how far the document has come, while end tags go
// to the tree rules. Scanning resumes at the returned byte unless s.stopped is set.
constexpr size_t kEndTagNameBuffer = 64;

// The range test comes first because a negative difference cast to size_t would send memchr far
// past the buffer.
char *find_byte(char *from, char *end, char byte) {
  return from < end ? static_cast<char *>(std::memchr(from, byte, static_cast<size_t>(end - from))) : nullptr;
}

void push_list(QuorvelNode **first, QuorvelNode **last, QuorvelNode *node) {
  if (*last)
    quorvel_node_set_next_sibling(*last, node);
  else
    *first = node;
  *last = node;
}

// The order of the tests matters. In HTML5 mode a comment ahead of all content joins the pre-root
// list. Once the body has ended, text_after_body forces normal insertion even if html has ended
// too; without it, html_ended selects the post-root list.
void place_comment(HtmlParserContext *ctx, QuorvelNode *comment) {
  if (ctx->html5_mode && !ctx->content_started) {
    push_list(&ctx->pre_root_first, &ctx->pre_root_last, comment);
  } else if (ctx->body_ended && !ctx->text_after_body && ctx->html_ended) {
    push_list(&ctx->post_root_first, &ctx->post_root_last, comment);
  } else if (ctx->body_ended && ctx->text_after_body) {
    ctx->after_body_comment = comment;
    h_append(ctx, comment);
  } else if (ctx->body_ended) {
    if (ctx->depth && ctx->html_element_opened)
      h_append(ctx, comment);
    else
      push_list(&ctx->top_first, &ctx->top_last, comment);
  } else {
    h_append(ctx, comment);
  }
}

}  // namespace

char *h_scan_comment(HtmlScan &s, char *lt) {
  HtmlParserContext *ctx = s.ctx;
  h_flush_text(s, lt);
  char *text = lt + 4;
  char *text_end;
  char *after;
  // "<!-->" and "<!--->" are complete, empty comments; the search below would miss their ends and
  // run on to a later "-->".
  if (text < s.end && *text == '>') {
    text_end = text;
    after = text + 1;
  } else if (text + 1 < s.end && text[0] == '-' && text[1] == '>') {
    text_end = text;
    after = text + 2;
  } else {
    text_end = nullptr;
    for (char *d = find_byte(text, s.end, '-'); d; d = find_byte(d + 1, s.end, '-')) {
      // Each further byte is read only after the previous one matched, so the NUL at s.end stops
      // the look-ahead. Restarting one byte on makes "a--->" give "a-": the first dash pair is
      // followed by a dash, the second by '>'.
      if (d[1] != '-') continue;
      if (d[2] == '>') {
        text_end = d;
        after = d + 3;
        break;
      }
      if (d[2] == '!' && d[3] == '>') {
        text_end = d;
        after = d + 4;
        break;
      }
    }
    // Unclosed, the comment takes the rest of the input less trailing dashes: "<!--ab--" gives
    // "ab".
    if (!text_end) {
      text_end = s.end;
      while (text_end > text && text_end[-1] == '-') --text_end;
      after = s.end;
      s.stopped = true;
    }
  }
  QuorvelCommentRecord *comment =
      quorvel_comment_create(text, static_cast<size_t>(text_end - text), ctx->pool);
  if (comment) {
    comment->document = ctx->document;
    place_comment(ctx, &comment->header);
  }
  // The flush left text_start at the '<' and a stopped loop does not move it, so the comment's
  // bytes would come out again as text.
  if (s.stopped) s.text_start = s.end;
  return after;
}

char *h_scan_declaration(HtmlScan &s, char *lt) {
  HtmlParserContext *ctx = s.ctx;
  h_flush_text(s, lt);
  char *body = lt + 2;
  if (s.end - body >= 7 && h_ieq_n(body, "doctype", 7)) return h_scan_doctype(s, lt);
  if (ctx->html5_mode && h_start_ns(ctx, "") && s.end - body >= 7 && std::memcmp(body, "[CDATA[", 7) == 0) {
    char *text = body + 7;
    // Stops at the first "]]>", stepping one byte at a time, so "a]]]>" gives "a]".
    char *close = text;
    while ((close = find_byte(close, s.end, ']')) && !(close[1] == ']' && close[2] == '>')) ++close;
    char *text_end = close ? close : s.end;
    size_t length = 0;
    if (text_end > text) {
      char *copy = h_nul_fffd_copy(ctx->pool, text, static_cast<size_t>(text_end - text), &length);
      if (QuorvelTextRecord *node = copy ? quorvel_text_create(copy, length, ctx->pool, ctx->document) : nullptr)
        h_append(ctx, &node->header);
    }
    return close ? close + 3 : s.end;
  }
  char *gt = find_byte(body, s.end, '>');
  char *text_end = gt ? gt : s.end;
  if (ctx->html5_mode) h_bogus_comment(ctx, body, static_cast<size_t>(text_end - body));
  return gt ? gt + 1 : s.end;
}

char *h_scan_processing_instruction(HtmlScan &s, char *lt) {
  HtmlParserContext *ctx = s.ctx;
  h_flush_text(s, lt);
  char *gt = find_byte(lt + 2, s.end, '>');
  char *after = gt ? gt + 1 : s.end;
  if (ctx->html5_mode) {
    // Starts at the '?', so "<?a b>" becomes the comment "?a b".
    h_bogus_comment(ctx, lt + 1, static_cast<size_t>((gt ? gt : s.end) - (lt + 1)));
    return after;
  }
  char *target = lt + 2;
  char *p = target;
  while (p < s.end && !h_is_space(static_cast<unsigned char>(*p)) && *p != '>') ++p;
  size_t target_length = static_cast<size_t>(p - target);
  if (target_length == 0) return after;
  while (p < s.end && h_is_space(static_cast<unsigned char>(*p))) ++p;
  // Only '>' ends the instruction, so "<?a b?>" has target "a" and data "b?".
  char *data_end = find_byte(target + target_length, s.end, '>');
  if (!data_end) data_end = s.end;
  if (p > data_end) p = data_end;
  // The HTML 4 reading keeps instructions as they come ("<?xml ...>" too),
  // past the checks the editing calls make.
  QuorvelPiRecord *pi = quorvel_pi_create(target, target_length, p, static_cast<size_t>(data_end - p),
                                          ctx->document->pool);
  if (pi) {
    pi->document = ctx->document;
    h_append(ctx, &pi->header);
  }
  return after;
}

char *h_scan_end_tag(HtmlScan &s, char *lt) {
  HtmlParserContext *ctx = s.ctx;
  char *name = lt + 2;
  if (ctx->html5_mode) {
    if (name >= s.end) {
      h_flush_text(s, lt, HtmlFlush::kPlain);
      // A literal, since the flush may have put a NUL at the '<'.
      if (QuorvelTextRecord *text = quorvel_text_create("</", 2, ctx->pool, ctx->document))
        h_append(ctx, &text->header);
      s.stopped = true;
      s.text_start = s.end;
      return s.end;
    }
    if (!h_is_alpha(static_cast<unsigned char>(*name))) {
      h_flush_text(s, lt, HtmlFlush::kPlain);
      char *gt = find_byte(name, s.end, '>');
      h_bogus_comment(ctx, name, static_cast<size_t>((gt ? gt : s.end) - name));
      if (!gt) {
        s.stopped = true;
        s.text_start = s.end;
      }
      return gt ? gt + 1 : s.end;
    }
    // In HTML5 mode an end tag without '>' is dropped before the tree rules see it.
    if (!find_byte(name, s.end, '>')) {
      h_flush_text(s, lt, HtmlFlush::kPlain);
      s.stopped = true;
      s.text_start = s.end;
      return s.end;
    }
  }
  // Whitespace before the first tag of the document is not kept (HTML5).
  bool strip_leading = ctx->html5_mode && !ctx->content_started;
  // Must follow the read into strip_leading; from here on, comments no longer go to the pre-root
  // list.
  ctx->content_started = 1;
  char *p = name;
  while (p < s.end && !h_is_space(static_cast<unsigned char>(*p)) && *p != '/' && *p != '>') ++p;
  size_t n = static_cast<size_t>(p - name);
  char *gt = find_byte(p, s.end, '>');
  // The name is read before the pending text is flushed: flushing may
  // write a NUL at the '<'.
  char buffer[kEndTagNameBuffer];
  // Names of up to 63 bytes fit the buffer with their NUL; longer ones are lowered in the pool.
  char *lower = n < kEndTagNameBuffer ? buffer : h_pooled_lower(ctx->pool, name, n);
  if (!lower) {
    s.stopped = true;
    return s.end;
  }
  if (lower == buffer) {
    for (size_t i = 0; i < n; ++i) buffer[i] = h_lower(name[i]);
    buffer[n] = '\0';
  }
  if (strip_leading) {
    while (s.text_start < lt && (*s.text_start == '\0' || h_is_space(static_cast<unsigned char>(*s.text_start))))
      ++s.text_start;
  }
  h_flush_text(s, lt, HtmlFlush::kTableAware);
  // lower may point into this frame's buffer, so it is valid only during the call.
  h_end_tag_rules(ctx, name, n, lower);
  // Reached only in HTML4 mode, as HTML5 returned above; the unclosed tag has still taken effect.
  if (!gt) {
    s.stopped = true;
    s.text_start = s.end;
    return s.end;
  }
  return gt + 1;
}
