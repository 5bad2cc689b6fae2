// A parse context built by hand over a fresh HTML document, for the tests
// of the insertion rules and the head/body pass.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "core/records/compact_link.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/leaf.h"
#include "core/memory/pool.h"
#include "html/insertion.h"
#include "html/tree_rules.h"
#include "support/html_tree_dump.h"

namespace qvtest {

class HtmlContextFixture {
 public:
  explicit HtmlContextFixture(bool html5, size_t arena_size = 1 << 16)
      : ctx_(std::make_unique<HtmlParserContext>()) {
    doc_ = quorvel_document_create_with_arena_size(arena_size);
    doc_->html = 1;
    ctx_->document = doc_;
    ctx_->pool = doc_->pool;
    ctx_->frameset_ok = 1;
    ctx_->html5_mode = ctx_->html5_structure = ctx_->foster_enabled = ctx_->formatting_enabled = html5;
  }
  ~HtmlContextFixture() { quorvel_document_free(doc_); }
  HtmlContextFixture(const HtmlContextFixture &) = delete;
  HtmlContextFixture &operator=(const HtmlContextFixture &) = delete;

  HtmlParserContext &ctx() { return *ctx_; }

  // Opens an element at the current insertion point and pushes it.
  QuorvelElement *open(const char *name) {
    char *pooled = quorvel_pool_strndup(doc_->pool, name, std::strlen(name));
    return pooled ? h_open_element(ctx_.get(), pooled) : nullptr;
  }
  QuorvelNode *text(const std::string &content) {
    return &quorvel_text_create(content.data(), content.size(), doc_->pool, doc_)->header;
  }
  QuorvelNode *comment(const char *content) {
    QuorvelCommentRecord *c = quorvel_comment_create(content, std::strlen(content), doc_->pool);
    c->document = doc_;
    return &c->header;
  }
  // Inserts at the current insertion point.
  QuorvelNode *append(QuorvelNode *node) {
    h_append(ctx_.get(), node);
    return node;
  }
  void pop() { --ctx_->depth; }

  // A detached element, with text children when given.
  QuorvelNode *element(const char *name, const char *child_text = nullptr) {
    QuorvelElement *e = quorvel_element_create_with_view(name, std::strlen(name), doc_->pool);
    if (child_text) quorvel_element_append_child_hint_doc(e, text(child_text), doc_, nullptr);
    return &e->header;
  }
  // Links the node at the end of the top-level list, as the scanner leaves
  // nodes that arrive while no element is open.
  QuorvelNode *chain(QuorvelNode *node) {
    if (ctx_->top_last)
      quorvel_node_set_next_sibling(ctx_->top_last, node);
    else
      ctx_->top_first = node;
    ctx_->top_last = node;
    return node;
  }

  // Runs the finishing steps and dumps the document.
  std::string finish() {
    if (!h_finish(ctx_.get())) return "<finish failed>";
    return html_tree_dump(doc_);
  }

 private:
  std::unique_ptr<HtmlParserContext> ctx_;
  QuorvelDocument *doc_;
};

}  // namespace qvtest
