// Searches of the open-element stack shared by the start- and end-tag rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/records/element.h"
#include "html/context.h"
#include "html/foreign_points.h"

inline constexpr size_t kNotOnStack = SIZE_MAX;

// Index of the topmost entry with the tag id, or kNotOnStack.
inline size_t h_find_id(const HtmlParserContext *ctx, uint8_t id) {
  for (size_t i = ctx->depth; i-- > 0;)
    if (ctx->tag_id[i] == id) return i;
  return kNotOnStack;
}
inline bool h_on_stack(const HtmlParserContext *ctx, uint8_t id) { return h_find_id(ctx, id) != kNotOnStack; }

// Index of the topmost entry whose element is named exactly `name`.
inline size_t h_find_name(const HtmlParserContext *ctx, const char *name) {
  for (size_t i = ctx->depth; i-- > 0;)
    if (std::strcmp(element_local_name(ctx->element[i]), name) == 0) return i;
  return kNotOnStack;
}

inline bool h_top_named(const HtmlParserContext *ctx, const char *name) {
  return ctx->depth && std::strcmp(element_local_name(ctx->element[ctx->depth - 1]), name) == 0;
}

// Scope search: the topmost entry with the target id, failing at an entry
// in the fence table or at an integration point.
inline size_t h_scope_find(const HtmlParserContext *ctx, uint8_t target, const uint8_t *fence) {
  for (size_t i = ctx->depth; i-- > 0;) {
    if (ctx->tag_id[i] == target) return i;
    if (fence[ctx->tag_id[i]] || h_is_int_point(ctx, i)) return kNotOnStack;
  }
  return kNotOnStack;
}

inline bool h_is_special_id(uint8_t id) { return id < kHtmlTagCount && h_tag_infos[id].special; }

// Where a head or body mark points: the last top-level node, or, while an
// html element is the bottom entry, the last child of that element (the
// nodes the head/body pass then walks).
QuorvelNode *h_mark(const HtmlParserContext *ctx);
