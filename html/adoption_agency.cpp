// The adoption agency: the end tag of a formatting element closes it even
// when other elements were opened inside it, moving the content that
// follows a block element into copies of the formatting elements. Bounded
// by 8 outer and 3 cloning inner rounds; it works on a snapshot of the
// open-element stack and never recurses.
#include <cstring>

#include "core/records/element.h"
#include "core/records/node.h"
#include "html/bytes.h"
#include "html/formatting.h"
#include "html/insertion.h"
#include "html/stack_search.h"

namespace {

constexpr int kOuterRounds = 8;
constexpr int kCloningRounds = 3;

bool is_scope_boundary(const HtmlParserContext *ctx, size_t i) {
  if (ctx->foreign[i]) return true;
  uint8_t t = ctx->tag_id[i];
  return t == h_id_applet || t == h_id_caption || t == h_id_table || t == h_id_td || t == h_id_th ||
         t == h_id_marquee || t == h_id_object || t == h_id_template || t == h_id_select;
}

// Removes a list entry and keeps the bookmark on the same place.
void remove_before_bookmark(HtmlParserContext *ctx, int index, int *bookmark) {
  if (index < *bookmark) --*bookmark;
  h_afe_remove_idx(ctx, index);
}

QuorvelNode *usable_hint(const HtmlParserContext *ctx, size_t entry, const QuorvelElement *parent) {
  QuorvelNode *hint = ctx->last_child[entry];
  if (hint && (node_get_parent(hint) != &parent->header || quorvel_node_get_next_sibling(hint))) return nullptr;
  return hint;
}

// Places the detached last node by the common ancestor (the entry below
// the formatting element, `common` its index or SIZE_MAX for none).
void place_last_node(HtmlParserContext *ctx, size_t common, QuorvelNode *node) {
  if (common == SIZE_MAX) {
    h_top_list_append(ctx, node);
    return;
  }
  QuorvelElement *ancestor = ctx->element[common];
  if (!h_is_table_context(ancestor)) {
    quorvel_element_append_child_hint_doc(ancestor, node, ctx->document, usable_hint(ctx, common, ancestor));
    ctx->last_child[common] = node;
    return;
  }
  if (!h_insert_before_table(ctx, node)) h_top_list_insert_before(ctx, &ctx->element[0]->header, node);
}

// One outer round; 1 or 0 when the agency ends with that result, -1 to go
// on with the next round.
int outer_round(HtmlParserContext *ctx, const char *subject) {
  int marker = -1;
  for (int k = ctx->afe_count; k-- > 0;) {
    if (ctx->afe[k].afe_marker) {
      marker = k;
      break;
    }
  }
  int formatting_index = -1;
  for (int k = ctx->afe_count; k-- > marker + 1;) {
    if (std::strcmp(element_local_name(ctx->afe[k].afe_element), subject) == 0) {
      formatting_index = k;
      break;
    }
  }
  if (formatting_index < 0) return 0;
  QuorvelElement *formatting = ctx->afe[formatting_index].afe_element;
  size_t at = h_stack_index_of(ctx, formatting);
  if (at == SIZE_MAX) {
    h_afe_remove_idx(ctx, formatting_index);
    return 1;
  }
  for (size_t i = at + 1; i < ctx->depth; ++i) {
    if (is_scope_boundary(ctx, i)) {
      h_afe_remove_idx(ctx, formatting_index);
      return 1;
    }
  }
  size_t furthest_at = SIZE_MAX;
  for (size_t i = at + 1; i < ctx->depth; ++i) {
    if (!ctx->foreign[i] && h_is_special_id(ctx->tag_id[i])) {
      furthest_at = i;
      break;
    }
  }
  if (furthest_at == SIZE_MAX) {
    ctx->depth = at;
    h_afe_remove_idx(ctx, formatting_index);
    return 1;
  }
  QuorvelElement *furthest = ctx->element[furthest_at];
  size_t common = at > 0 ? at - 1 : SIZE_MAX;
  int bookmark = formatting_index;

  QuorvelElement *snapshot[kHtmlStackLimit];
  size_t snapshot_size = ctx->depth;
  std::memcpy(snapshot, ctx->element, snapshot_size * sizeof snapshot[0]);
  size_t position = furthest_at;
  QuorvelElement *last_node = furthest;
  for (int inner = 1;; ++inner) {
    if (position == 0) break;
    --position;
    QuorvelElement *node = snapshot[position];
    if (position == 0 || node == formatting) break;
    int listed = h_afe_index_of(ctx, node);
    if (listed < 0) {
      h_stack_remove(ctx, h_stack_index_of(ctx, node));
      continue;
    }
    if (inner > kCloningRounds) {
      remove_before_bookmark(ctx, listed, &bookmark);
      h_stack_remove(ctx, h_stack_index_of(ctx, node));
      continue;
    }
    QuorvelElement *clone = h_afe_clone(ctx, node);
    if (!clone) break;
    ctx->afe[listed].afe_element = clone;
    size_t entry = h_stack_index_of(ctx, node);
    if (entry != SIZE_MAX) {
      ctx->element[entry] = clone;
      ctx->last_child[entry] = &last_node->header;
    }
    snapshot[position] = clone;
    if (last_node == furthest) bookmark = listed + 1;
    h_detach(ctx, &last_node->header);
    quorvel_element_append_child_hint_doc(clone, &last_node->header, ctx->document, nullptr);
    last_node = clone;
  }

  h_detach(ctx, &last_node->header);
  place_last_node(ctx, common, &last_node->header);

  QuorvelElement *clone = h_afe_clone(ctx, formatting);
  if (!clone) return 1;
  // The children move in order; each is the block's first child, so taking
  // it out is immediate, and the previous one is the clone's last child.
  QuorvelNode *moved = nullptr;
  while (QuorvelNode *child = element_first_child(furthest)) {
    h_detach(ctx, child);
    quorvel_element_append_child_hint_doc(clone, child, ctx->document, moved);
    moved = child;
  }
  quorvel_element_append_child_hint_doc(furthest, &clone->header, ctx->document, nullptr);

  int old_index = h_afe_index_of(ctx, formatting);
  if (old_index >= 0) remove_before_bookmark(ctx, old_index, &bookmark);
  h_afe_insert(ctx, bookmark, clone);

  size_t formatting_entry = h_stack_index_of(ctx, formatting);
  uint8_t tag_id = kHtmlUnknownTag;
  if (formatting_entry != SIZE_MAX) {
    tag_id = ctx->tag_id[formatting_entry];
    h_stack_remove(ctx, formatting_entry);
  }
  size_t block_entry = h_stack_index_of(ctx, furthest);
  if (block_entry != SIZE_MAX && ctx->depth < kHtmlStackLimit) {
    ctx->last_child[block_entry] = &clone->header;
    h_stack_insert(ctx, block_entry + 1, clone, tag_id);
    ctx->last_child[block_entry + 1] = moved;
  }
  return -1;
}

}  // namespace

int h_afe_end(HtmlParserContext *ctx, const char *subject) {
  if (!ctx->formatting_enabled) return 0;
  if (ctx->depth) {
    QuorvelElement *top = h_top(ctx);
    if (std::strcmp(element_local_name(top), subject) == 0 && h_afe_index_of(ctx, top) < 0) {
      --ctx->depth;
      return 1;
    }
  }
  for (int round = 0; round < kOuterRounds; ++round) {
    int result = outer_round(ctx, subject);
    if (result >= 0) return result;
  }
  return 1;
}
