// The finishing steps after the last byte: the html root and the
// document's top-level node list.
#include <cstring>

#include "core/records/compact_link.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/root_registry.h"
#include "html/bytes.h"
#include "html/insertion.h"
#include "html/tree_rules.h"

namespace {

bool is_html_element(const QuorvelNode *n) {
  return n->kind == QUORVEL_NODE_ELEMENT &&
         h_ieq_raw(element_local_name(reinterpret_cast<const QuorvelElement *>(n)), "html");
}

QuorvelElement *first_element(QuorvelNode *n) {
  for (; n; n = quorvel_node_get_next_sibling(n))
    if (n->kind == QUORVEL_NODE_ELEMENT) return reinterpret_cast<QuorvelElement *>(n);
  return nullptr;
}

// The root: the first top-level element when an html element is among the
// top-level nodes; otherwise a new html element that takes the whole
// top-level list as the chain of the head/body pass.
bool make_root(HtmlParserContext *ctx) {
  bool has_html = false;
  for (QuorvelNode *n = ctx->top_first; n && !has_html; n = quorvel_node_get_next_sibling(n))
    has_html = is_html_element(n);
  if (has_html) {
    ctx->root = first_element(ctx->top_first);
    QuorvelNode *first = element_first_child(ctx->root);
    if (ctx->html5_structure && is_html_element(&ctx->root->header) && first)
      h_split_head_body(ctx, ctx->root, first);
    return true;
  }
  QuorvelElement *html = h_make_named(ctx, "html");
  if (!html) return false;
  quorvel_root_doc_register(html, ctx->document);
  ctx->depth = 0;
  // The old list is detached first: html becomes the only top-level node,
  // and the pass then moves the old nodes into it.
  QuorvelNode *chain = ctx->top_first;
  ctx->top_first = ctx->top_last = &html->header;
  ctx->root = html;
  h_split_head_body(ctx, html, chain);
  return true;
}

bool element_named(const QuorvelNode *n, const char *name) {
  return n->kind == QUORVEL_NODE_ELEMENT &&
         std::strcmp(element_local_name(reinterpret_cast<const QuorvelElement *>(n)), name) == 0;
}

// HTML5 structure: the root gets a body (or frameset) and a head when it
// has none.
void add_head_and_body(HtmlParserContext *ctx, QuorvelElement *root) {
  bool has_head = false, has_body = false;
  for (QuorvelNode *n = element_first_child(root); n; n = quorvel_node_get_next_sibling(n)) {
    has_head = has_head || element_named(n, "head");
    has_body = has_body || element_named(n, "body") || element_named(n, "frameset");
  }
  if (!has_body) h_new_child(ctx, root, ctx->frameset_mode ? "frameset" : "body");
  if (has_head) return;
  QuorvelElement *head = h_make_named(ctx, "head");
  if (!head) return;
  QuorvelNode *before = nullptr;  // the last non-element child in front of the first element
  QuorvelNode *first = element_first_child(root);
  for (QuorvelNode *n = first; n && n->kind != QUORVEL_NODE_ELEMENT; n = quorvel_node_get_next_sibling(n))
    before = n;
  QuorvelNode *after = before ? quorvel_node_get_next_sibling(before) : first;
  h_set_next(ctx, &head->header, after);
  if (before)
    h_set_next(ctx, before, &head->header);
  else
    link_store_doc(root, &root->first_child, &head->header, ctx->document);
  quorvel_element_set_parent(head, &root->header);
  ++root->child_count;
  root->header.flags += kElementStampStep;
}

// HTML5 mode: the attributes of repeated html, head and body start tags.
void apply_stashes(HtmlParserContext *ctx, QuorvelElement *root) {
  if (ctx->html_attr_count) h_apply_attrs(ctx, root, ctx->html_attrs, ctx->html_attr_count);
  for (QuorvelNode *n = element_first_child(root); n; n = quorvel_node_get_next_sibling(n)) {
    auto *e = reinterpret_cast<QuorvelElement *>(n);
    if (element_named(n, "head") && ctx->head_attr_count)
      h_apply_attrs(ctx, e, ctx->head_attrs, ctx->head_attr_count);
    else if ((element_named(n, "body") || element_named(n, "frameset")) && ctx->body_attr_count)
      h_apply_attrs(ctx, e, ctx->body_attrs, ctx->body_attr_count);
  }
}

}  // namespace

bool h_finish(HtmlParserContext *ctx) {
  if (!make_root(ctx)) return false;
  if (element_named(&ctx->root->header, "html")) {
    if (ctx->html5_structure) add_head_and_body(ctx, ctx->root);
    if (ctx->html5_mode) apply_stashes(ctx, ctx->root);
  }
  QuorvelDocument *doc = ctx->document;
  doc->root = doc->first_root = ctx->root;
  // Elements inside the tree find their document through their ancestors;
  // the elements of the top level are entered in the registry, once the
  // tree has its final shape (a top-level list that the head/body pass
  // moves into html costs nothing).
  for (QuorvelNode *n = ctx->top_first; n; n = quorvel_node_get_next_sibling(n))
    if (n->kind == QUORVEL_NODE_ELEMENT) quorvel_root_doc_register(reinterpret_cast<QuorvelElement *>(n), doc);
  if (ctx->pre_root_first) {
    h_set_next(ctx, ctx->pre_root_last, ctx->top_first);
    doc->first_top = ctx->pre_root_first;
  } else {
    doc->first_top = ctx->top_first;
  }
  doc->last_top = ctx->top_last;
  if (ctx->post_root_first && ctx->root) {
    QuorvelNode *after = ctx->top_last ? ctx->top_last : &ctx->root->header;
    h_set_next(ctx, after, ctx->post_root_first);
    doc->last_top = ctx->post_root_last;
  }
  return true;
}
