// The head and body pass: gives the html element its final shape from the
// chain of nodes gathered while no element was open, using the marks that
// the main loop recorded.
#include <cstring>

#include "core/records/compact_link.h"
#include "core/records/element.h"
#include "core/records/leaf.h"
#include "core/records/node.h"
#include "core/tree/root_registry.h"
#include "html/bytes.h"
#include "html/insertion.h"
#include "html/tree_rules.h"

namespace {

enum class Place {
  kLeading,         // in front of the head, a child of html
  kHeadRun,         // into the head
  kExplicitHead,    // the head element of the chain
  kBetweenSpace,    // whitespace text between head and body
  kBetweenComment,  // comment between head and body
  kAfterRoot,       // document level, after the root
  kBody,            // starts the body part (with everything after it)
  kSplit,           // text: leading whitespace to the head, the rest starts the body part
  kSplitBetween,    // text: leading whitespace between head and body, the rest starts the body part
};

bool is_comment_like(const QuorvelNode *n) {
  return n->kind == QUORVEL_NODE_COMMENT || n->kind == QUORVEL_NODE_PI;
}

bool element_named(const QuorvelNode *n, const char *lower) {
  return n->kind == QUORVEL_NODE_ELEMENT && h_ieq_raw(element_local_name(reinterpret_cast<const QuorvelElement *>(n)), lower);
}

bool head_level(const HtmlParserContext *ctx, const QuorvelNode *n) {
  static constexpr const char *kHtml5[] = {"base",     "basefont", "bgsound", "link",     "meta", "noframes",
                                           "noscript", "script",   "style",   "template", "title"};
  static constexpr const char *kHtml4[] = {"base", "link", "meta", "title"};
  if (n->kind != QUORVEL_NODE_ELEMENT) return false;
  const char *name = element_local_name(reinterpret_cast<const QuorvelElement *>(n));
  if (ctx->html5_structure) {
    for (const char *h : kHtml5)
      if (h_ieq_raw(name, h)) return true;
  } else {
    for (const char *h : kHtml4)
      if (h_ieq_raw(name, h)) return true;
  }
  return false;
}

struct TextView {
  const char *data;
  size_t length;
};
TextView text_of(const QuorvelNode *n) {
  auto *t = reinterpret_cast<const QuorvelTextRecord *>(n);
  const char *data = text_content_decode(t);
  return {data ? data : "", data ? t->length : 0};
}
bool blank_text(const QuorvelNode *n) {
  TextView t = text_of(n);
  return h_all_bytes(t.data, t.data + t.length, h_is_space);
}
size_t leading_space(const QuorvelNode *n) {
  TextView t = text_of(n);
  size_t i = 0;
  while (i < t.length && h_is_space(static_cast<unsigned char>(t.data[i]))) ++i;
  return i;
}

// The classification walk of the chain. The same walk runs twice: once to
// find where the body part starts, once to move the nodes.
struct Walk {
  const HtmlParserContext *ctx;
  bool head_closed;
  bool head_started;
  bool head_content = false;   // a node joined the head run, or the explicit head was met
  bool body_after_next = false;

  explicit Walk(const HtmlParserContext *c)
      : ctx(c),
        head_closed(c->head_ended && !c->head_end_mark),
        head_started(c->head_seen && !c->head_mark) {}

  Place classify(const QuorvelNode *n) {
    if (body_after_next) return Place::kBody;
    Place place = decide(n);
    if (place == Place::kHeadRun || place == Place::kSplit) head_started = head_content = true;
    if (n == ctx->head_end_mark) head_closed = true;
    if (n == ctx->head_mark) head_started = true;
    // A body start tag (or the first body-level tag) came right after
    // this node: what follows is the body's.
    if (n == ctx->body_start_mark && ctx->head_ended) body_after_next = true;
    return place;
  }

  Place decide(const QuorvelNode *n) {
    if (pending_mark == n) {
      if (!head_closed) return take_mark();
      pending_mark = nullptr;  // after the head's end the mark is placed like any node
    }
    bool in_head = head_content || head_started;
    if (is_comment_like(n)) {
      if (!ctx->html5_structure) return Place::kBody;
      if (head_closed) return Place::kBetweenComment;
      return in_head ? Place::kHeadRun : Place::kLeading;
    }
    if (n->kind == QUORVEL_NODE_ELEMENT) {
      if (head_closed && ctx->html_ended) return Place::kBody;
      if (element_named(n, "head")) {
        head_closed = true;
        head_content = true;
        if (!ctx->head_ended) body_after_next = true;
        return Place::kExplicitHead;
      }
      if (head_level(ctx, n)) {
        const QuorvelNode *next = quorvel_node_get_next_sibling(n);
        if (next && next == ctx->body_start_mark) pending_mark = next;
        return Place::kHeadRun;
      }
      return Place::kBody;
    }
    if (n->kind == QUORVEL_NODE_TEXT) {
      if (!ctx->html5_structure || !in_head) return Place::kBody;
      if (head_closed && leading_space(n))
        return blank_text(n) ? Place::kBetweenSpace : Place::kSplitBetween;
      if (head_closed) return Place::kBody;
      if (blank_text(n)) return Place::kHeadRun;
      return leading_space(n) ? Place::kSplit : Place::kBody;
    }
    return Place::kBody;
  }

  // The node after a head-level element is the body mark: it joins the
  // head run and the body part starts after it.
  const QuorvelNode *pending_mark = nullptr;
  Place take_mark() {
    pending_mark = nullptr;
    body_after_next = true;
    return Place::kHeadRun;
  }
};

struct NodeList {
  QuorvelNode *first = nullptr;
  QuorvelNode *last = nullptr;
  void push(QuorvelNode *n) {
    quorvel_node_set_next_sibling(n, nullptr);
    if (last)
      quorvel_node_set_next_sibling(last, n);
    else
      first = n;
    last = n;
  }
  void append(NodeList &other) {
    if (!other.first) return;
    if (last)
      quorvel_node_set_next_sibling(last, other.first);
    else
      first = other.first;
    last = other.last;
    other = NodeList{};
  }
};

// Makes the nodes of the list (linked already) the children of `parent`,
// after those it has; returns the number of elements among them.
uint32_t adopt(QuorvelDocument *doc, QuorvelElement *parent, const NodeList &list) {
  if (!list.first) return 0;
  uint32_t elements = 0;
  for (QuorvelNode *n = list.first; n; n = quorvel_node_get_next_sibling(n)) {
    if (CompactLink *up = node_parent_field(n)) link_store_doc(n, up, parent, doc);
    if (n->kind == QUORVEL_NODE_ELEMENT) ++elements;
    if (n == list.last) break;
  }
  QuorvelNode *tail = quorvel_elem_last_child(parent);
  if (tail)
    quorvel_node_set_next_sibling(tail, list.first);
  else
    link_store_doc(parent, &parent->first_child, list.first, doc);
  parent->child_count += elements;
  parent->header.flags += kElementStampStep;
  return elements;
}

QuorvelElement *make_element(HtmlParserContext *ctx, const char *name) {
  return h_make_named(ctx, name);
}

// The chain stays as it is, as the children of html.
void keep_chain(HtmlParserContext *ctx, QuorvelElement *html, QuorvelNode *first) {
  if (element_first_child(html) == first) return;
  NodeList chain;
  chain.first = first;
  for (QuorvelNode *n = first; n; n = quorvel_node_get_next_sibling(n)) chain.last = n;
  adopt(ctx->document, html, chain);
}

// Whether the chain from `from` on holds an element of that name.
QuorvelNode *find_element(QuorvelNode *from, const char *lower) {
  for (QuorvelNode *n = from; n; n = quorvel_node_get_next_sibling(n))
    if (element_named(n, lower)) return n;
  return nullptr;
}

// The body part's start without moving anything.
QuorvelNode *body_start_of(const HtmlParserContext *ctx, QuorvelNode *first) {
  Walk walk(ctx);
  for (QuorvelNode *n = first; n; n = quorvel_node_get_next_sibling(n)) {
    Place place = walk.classify(n);
    if (place == Place::kBody || place == Place::kSplit || place == Place::kSplitBetween) return n;
  }
  return nullptr;
}

}  // namespace

void h_split_head_body(HtmlParserContext *ctx, QuorvelElement *html, QuorvelNode *first) {
  if (!first) return;
  QuorvelDocument *doc = ctx->document;
  bool all_body = ctx->body_start_seen && !ctx->body_start_mark;
  QuorvelNode *body_start = all_body ? first : body_start_of(ctx, first);
  if (body_start && find_element(body_start, "body")) {
    keep_chain(ctx, html, first);
    return;
  }

  NodeList leading, head_run, between, body_part;
  QuorvelNode *explicit_head = nullptr;
  if (all_body) {
    body_part.first = first;
  } else {
    Walk walk(ctx);
    QuorvelNode *n = first;
    while (n) {
      QuorvelNode *next = quorvel_node_get_next_sibling(n);
      Place place = walk.classify(n);
      if (place == Place::kBody) {
        body_part.first = n;
        break;
      }
      if (place == Place::kSplit || place == Place::kSplitBetween) {
        TextView t = text_of(n);
        size_t keep = leading_space(n);
        // The rest is copied before the whitespace is cut off.
        QuorvelTextRecord *rest = quorvel_text_create(t.data + keep, t.length - keep, ctx->pool, doc);
        if (!rest) {
          body_part.first = n;
          break;
        }
        const_cast<char *>(t.data)[keep] = '\0';
        reinterpret_cast<QuorvelTextRecord *>(n)->length = static_cast<uint32_t>(keep);
        quorvel_node_set_next_sibling(&rest->header, next);
        (place == Place::kSplit ? head_run : between).push(n);
        body_part.first = &rest->header;
        break;
      }
      switch (place) {
        case Place::kLeading: leading.push(n); break;
        case Place::kHeadRun:
          head_run.push(n);
          break;
        case Place::kExplicitHead: explicit_head = n; break;
        case Place::kBetweenSpace:
        case Place::kBetweenComment: between.push(n); break;
        case Place::kAfterRoot: {
          CompactLink *up = node_parent_field(n);
          if (up) *up = 0;
          quorvel_node_set_next_sibling(n, nullptr);
          if (ctx->post_root_last)
            quorvel_node_set_next_sibling(ctx->post_root_last, n);
          else
            ctx->post_root_first = n;
          ctx->post_root_last = n;
          break;
        }
        default: break;
      }
      n = next;
    }
  }
  for (QuorvelNode *n = body_part.first; n; n = quorvel_node_get_next_sibling(n)) body_part.last = n;

  // html's children are rebuilt from here on.
  link_store_doc(html, &html->first_child, nullptr, doc);
  html->child_count = 0;
  NodeList children = leading;
  QuorvelElement *head = nullptr;
  if (explicit_head) {
    head = reinterpret_cast<QuorvelElement *>(explicit_head);
    adopt(doc, head, head_run);
  } else if (head_run.first || between.first) {
    // What lies between head and body follows the head, made here when
    // it is empty.
    head = make_element(ctx, "head");
    if (head) adopt(doc, head, head_run);
  }
  if (head) {
    children.push(&head->header);
  } else {
    children.append(head_run);
  }
  children.append(between);

  // Comments around the body.
  NodeList trailing;
  if (ctx->html5_structure && !ctx->frameset_mode) {
    if (ctx->head_ended) {
      while (body_part.first && is_comment_like(body_part.first)) {
        QuorvelNode *n = body_part.first;
        body_part.first = quorvel_node_get_next_sibling(n);
        if (!body_part.first) body_part.last = nullptr;
        children.push(n);
      }
    }
    if (ctx->body_ended && !ctx->text_after_body && body_part.first) {
      QuorvelNode *run = nullptr, *before_run = nullptr, *prev = nullptr;
      bool marked = false;
      for (QuorvelNode *n = body_part.first; n; prev = n, n = quorvel_node_get_next_sibling(n)) {
        if (!is_comment_like(n)) {
          run = nullptr;
          marked = false;
        } else if (!run) {
          run = n;
          before_run = prev;
        }
        if (run && n == ctx->after_body_comment) marked = true;
      }
      if (run && !marked) {
        trailing.first = run;
        trailing.last = body_part.last;
        if (before_run) {
          quorvel_node_set_next_sibling(before_run, nullptr);
          body_part.last = before_run;
        } else {
          body_part = NodeList{};
        }
      }
    }
  }

  QuorvelNode *frameset = ctx->frameset_mode ? find_element(body_part.first, "frameset") : nullptr;
  if (frameset) {
    // What follows the frameset (whitespace, comments, noframes) stays
    // after it; read before the push cuts the frameset's sibling link.
    QuorvelNode *rest = quorvel_node_get_next_sibling(frameset);
    children.push(frameset);
    if (rest) {
      NodeList after;
      after.first = rest;
      for (QuorvelNode *n = rest; n; n = quorvel_node_get_next_sibling(n)) after.last = n;
      children.append(after);
    }
  } else {
    QuorvelElement *body = make_element(ctx, ctx->frameset_mode ? "frameset" : "body");
    if (body) {
      adopt(doc, body, body_part);
      children.push(&body->header);
      children.append(trailing);
    } else {
      children.append(body_part);
      children.append(trailing);
    }
  }
  adopt(doc, html, children);
}
