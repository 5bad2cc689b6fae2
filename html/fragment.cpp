// Fragment parsing on the whole-document machinery: the context element's
// tokenizer state and insertion mode, the stand-in elements that keep that
// mode on the stack, and the document that holds the fragment's nodes.
#include "html/fragment.h"

#include <cstring>
#include <string_view>

#include "core/records/compact_link.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/leaf.h"
#include "core/records/node.h"
#include "core/memory/pool.h"
#include "core/tree/root_registry.h"
#include "html/bytes.h"
#include "html/char_refs.h"
#include "html/foreign_content.h"
#include "html/formatting.h"
#include "html/insertion.h"
#include "html/text_copies.h"
#include "html/tree_rules.h"

namespace {

using std::string_view;

constexpr size_t kContextNameLimit = 64;

// The context as the caller writes it: "td", or "svg path" / "math mi" for
// a foreign element. kind 0 HTML, 1 SVG, 2 MathML; the name lower-cased.
struct ContextName {
  int kind = 0;
  char name[kContextNameLimit] = {};
  size_t length = 0;
  string_view view() const { return string_view(name, length); }
};

ContextName read_context(const char *text) {
  ContextName c;
  string_view t(text);
  if (t.substr(0, 4) == "svg ") {
    c.kind = 1;
    t.remove_prefix(4);
  } else if (t.substr(0, 5) == "math ") {
    c.kind = 2;
    t.remove_prefix(5);
  }
  c.length = t.size() < kContextNameLimit ? t.size() : 0;
  for (size_t i = 0; i < c.length; ++i) c.name[i] = h_lower(t[i]);
  return c;
}

// How the tokenizer starts for an HTML context: the content of these
// elements is text up to the end of input (no end tag is appropriate while
// no start tag has been seen); RCDATA content has its references decoded.
enum class TextState { kMarkup, kRcdata, kRaw };

TextState text_state(const HtmlParserContext *ctx, const ContextName &c) {
  if (c.kind) return TextState::kMarkup;
  string_view n = c.view();
  if (n == "title" || n == "textarea") return TextState::kRcdata;
  if (h_one_of(n, {"style", "xmp", "iframe", "noembed", "noframes", "script", "plaintext"})) return TextState::kRaw;
  if (n == "noscript" && ctx->scripting) return TextState::kRaw;
  return TextState::kMarkup;
}

// The stand-in elements for the insertion mode an HTML context resets to;
// at most three names, NULL-terminated.
struct Chain {
  const char *names[kHtmlFragmentChainLimit] = {};
};

Chain chain_for(string_view n) {
  if (n == "table") return {{"table"}};
  if (n == "tbody" || n == "thead" || n == "tfoot") return {{"table", n == "tbody" ? "tbody" : n == "thead" ? "thead" : "tfoot"}};
  if (n == "tr") return {{"table", "tbody", "tr"}};
  if (n == "caption") return {{"table", "caption"}};
  if (n == "colgroup") return {{"table", "colgroup"}};
  if (n == "select") return {{"select"}};
  if (n == "template") return {{"template"}};
  if (n == "frameset") return {{"frameset"}};
  return {};
}

// Opens a stand-in element on the stack, out of the tree.
bool push_stand_in(HtmlParserContext *ctx, const char *name, int kind) {
  QuorvelElement *element;
  if (kind) {
    const char *pooled = quorvel_pool_strndup(ctx->pool, name, std::strlen(name));
    element = pooled ? h_open_foreign(ctx, pooled, kind) : nullptr;
  } else {
    element = h_open_element(ctx, name);
  }
  if (!element || h_top(ctx) != element) return false;
  h_detach(ctx, &element->header);
  int32_t k = ctx->fragment_chain_length++;
  ctx->fragment_chain[k] = element;
  ctx->fragment_chain_kind[k] = ctx->foreign[ctx->depth - 1];
  ctx->fragment_chain_tag[k] = ctx->tag_id[ctx->depth - 1];
  return true;
}

// The whole input as one text node of the root.
void take_input_as_text(HtmlScan &s, TextState state) {
  HtmlParserContext *ctx = s.ctx;
  size_t length = 0;
  char *text = state == TextState::kRcdata
                   ? h_decode_ex(ctx->pool, s.begin, s.end, 0, 1, &length)
                   : h_nul_fffd_copy(ctx->pool, s.begin, static_cast<size_t>(s.end - s.begin), &length);
  if (text && length)
    if (QuorvelTextRecord *node = quorvel_text_create_borrowed(text, length, ctx->pool, ctx->document))
      h_append(ctx, &node->header);
  s.pos = s.text_start = s.end;
  s.stopped = true;
}

// How many entries from the bottom still hold the root and stand-ins.
size_t kept_stand_ins(const HtmlParserContext *ctx) {
  size_t n = static_cast<size_t>(ctx->fragment_chain_length);
  size_t kept = 0;
  while (kept < n && kept < ctx->depth && ctx->element[kept] == ctx->fragment_chain[kept]) ++kept;
  return kept;
}

QuorvelNode *last_child_of(QuorvelElement *element) {
  QuorvelNode *last = nullptr;
  for (QuorvelNode *n = element_first_child(element); n; n = quorvel_node_get_next_sibling(n)) last = n;
  return last;
}

}  // namespace

void h_fragment_mark(const HtmlParserContext *ctx, HtmlFragmentMark &mark) {
  // Only a tag that meets every stand-in on the stack can take one off
  // (after a breakout out of a foreign context they stay off until the
  // stack is back to the root).
  mark.armed = ctx->fragment && ctx->fragment_chain_length > 1 &&
               kept_stand_ins(ctx) == static_cast<size_t>(ctx->fragment_chain_length);
  if (!mark.armed) return;
  mark.saved = *ctx;
  for (int32_t k = 0; k < ctx->fragment_chain_length; ++k) mark.last[k] = last_child_of(ctx->fragment_chain[k]);
}

void h_fragment_settle(HtmlParserContext *ctx, HtmlFragmentMark &mark, bool start_tag) {
  if (!mark.armed) return;
  mark.armed = false;
  size_t kept = kept_stand_ins(ctx);
  size_t n = static_cast<size_t>(ctx->fragment_chain_length);
  if (kept >= n || kept == 0) return;
  if (start_tag && ctx->fragment_chain_kind[kept]) return;
  *ctx = mark.saved;
  if (!start_tag) return;
  for (size_t k = 0; k < n; ++k) {
    QuorvelNode *last = mark.last[k];
    QuorvelNode *node = last ? quorvel_node_get_next_sibling(last) : element_first_child(ctx->fragment_chain[k]);
    while (node) {
      QuorvelNode *next = quorvel_node_get_next_sibling(node);
      if (node->kind == QUORVEL_NODE_ELEMENT) h_detach(ctx, node);
      node = next;
    }
  }
}

bool h_fragment_begin(HtmlScan &s, const char *context) {
  HtmlParserContext *ctx = s.ctx;
  ctx->fragment = 1;
  ctx->quirks_mode = 0;
  QuorvelElement *html = h_open_element(ctx, "html");
  if (!html) return false;
  h_after_create(ctx, html, h_id_html);
  ctx->fragment_chain[0] = html;
  ctx->fragment_chain_kind[0] = 0;
  ctx->fragment_chain_tag[0] = h_id_html;
  ctx->fragment_chain_length = 1;
  ctx->content_started = 1;
  ContextName c = read_context(context);
  // An html context starts before the head: the document rules build head
  // and body inside the root.
  if (c.kind == 0 && c.view() == "html") return true;
  ctx->html5_structure = 0;
  ctx->body_content_seen = ctx->head_seen = ctx->head_ended = ctx->head_done = ctx->body_start_seen = 1;
  ctx->frameset_ok = 0;
  TextState state = text_state(ctx, c);
  if (state != TextState::kMarkup) {
    take_input_as_text(s, state);
    return true;
  }
  if (c.kind) return c.length == 0 || push_stand_in(ctx, c.name, c.kind);
  if (c.view() == "frameset") ctx->frameset_mode = 1;
  for (const char *name : chain_for(c.view()).names)
    if (name && !push_stand_in(ctx, name, 0)) return false;
  return true;
}

void h_fragment_sync(HtmlParserContext *ctx) {
  size_t n = static_cast<size_t>(ctx->fragment_chain_length);
  size_t kept = kept_stand_ins(ctx);
  // A foreign context is the adjusted current node again only once the
  // stack is back to the root.
  bool foreign_only = true;
  for (size_t k = kept; k < n; ++k) foreign_only = foreign_only && ctx->fragment_chain_kind[k];
  if (kept < n && (!foreign_only || ctx->depth <= kept)) {
    for (size_t k = kept; k < n; ++k) {
      ctx->element[k] = ctx->fragment_chain[k];
      ctx->foreign[k] = ctx->fragment_chain_kind[k];
      ctx->tag_id[k] = ctx->fragment_chain_tag[k];
      ctx->last_child[k] = nullptr;
      ctx->template_mode[k] = 0;
    }
    ctx->depth = n;
  }
  QuorvelElement *root = ctx->fragment_chain[0];
  for (size_t k = 1; k < n; ++k) {
    while (QuorvelNode *child = element_first_child(ctx->fragment_chain[k])) {
      h_detach(ctx, child);
      quorvel_element_append_child_hint_doc(root, child, ctx->document, nullptr);
    }
  }
}

bool h_fragment_finish(HtmlParserContext *ctx) {
  h_fragment_sync(ctx);
  QuorvelElement *root = ctx->fragment_chain[0];
  QuorvelNode *after_root = nullptr;
  if (ctx->html5_structure) {
    // Comments after the end of the document stay in the root.
    after_root = ctx->post_root_first;
    ctx->post_root_first = ctx->post_root_last = nullptr;
    if (!h_finish(ctx)) return false;
    root = ctx->root;
    for (QuorvelNode *n = after_root; n;) {
      QuorvelNode *next = quorvel_node_get_next_sibling(n);
      h_set_next(ctx, n, nullptr);
      quorvel_element_append_child_hint_doc(root, n, ctx->document, nullptr);
      n = next;
    }
  }
  QuorvelDocument *doc = ctx->document;
  QuorvelNode *first = element_first_child(root);
  link_store_doc(root, &root->first_child, nullptr, doc);
  root->child_count = 0;
  QuorvelNode *last = nullptr;
  QuorvelElement *first_element = nullptr;
  for (QuorvelNode *n = first; n; n = quorvel_node_get_next_sibling(n)) {
    if (CompactLink *up = node_parent_field(n)) *up = 0;
    if (n->kind == QUORVEL_NODE_ELEMENT) {
      auto *element = reinterpret_cast<QuorvelElement *>(n);
      quorvel_root_doc_register(element, doc);
      if (!first_element) first_element = element;
    }
    last = n;
  }
  doc->first_top = first;
  doc->last_top = last;
  doc->root = doc->first_root = first_element;
  return true;
}
