// The list of active formatting elements and reconstruction.
#include "html/formatting.h"

#include <cstring>

#include "core/records/attribute.h"
#include "core/records/compact_link.h"
#include "core/records/element.h"
#include "core/records/node.h"
#include "html/bytes.h"
#include "html/foreign_points.h"
#include "html/insertion.h"

namespace {

// Compares attributes without regard to their order: class="x" id="y" matches id="y" class="x".
// Names and values are compared byte for byte.
bool attributes_match(QuorvelElement *fresh, QuorvelElement *listed, QuorvelDocument *doc) {
  size_t fresh_count = 0, listed_count = 0;
  for (QuorvelAttribute *a = attribute_first(fresh); a; a = attribute_next(a)) ++fresh_count;
  for (QuorvelAttribute *a = attribute_first(listed); a; a = attribute_next(a)) ++listed_count;
  // Equal counts let the search below run in one direction only. Without this test, a fresh
  // element with one attribute would match a listed one that has the same attribute and a second
  // besides.
  if (fresh_count != listed_count) return false;
  for (QuorvelAttribute *a = attribute_first(fresh); a; a = attribute_next(a)) {
    const char *name = attribute_name(a);
    const char *value = attribute_value(a, doc);
    bool found = false;
    for (QuorvelAttribute *b = attribute_first(listed); b && !found; b = attribute_next(b))
      found = std::strcmp(attribute_name(b), name) == 0 && std::strcmp(attribute_value(b, doc), value) == 0;
    if (!found) return false;
  }
  return true;
}

bool identical(QuorvelElement *fresh, QuorvelElement *listed, QuorvelDocument *doc) {
  if (fresh == listed) return true;
  return std::strcmp(element_local_name(fresh), element_local_name(listed)) == 0 &&
         attributes_match(fresh, listed, doc);
}

// The -1 for a list without markers lets callers start at the result plus one, which is then entry
// 0.
int last_marker(const HtmlParserContext *ctx) {
  for (int k = ctx->afe_count; k-- > 0;)
    if (ctx->afe[k].afe_marker) return k;
  return -1;
}

// Newest non-marker entry above `floor` named `name`; -1 when none.
int find_named_above(const HtmlParserContext *ctx, int floor, const char *name) {
  // Visits afe_count - 1 down to floor + 1: with 5 entries and floor 2 it looks at 4, then 3. A
  // floor of -1 searches the whole list.
  for (int k = ctx->afe_count; k-- > floor + 1;) {
    // A marker holds a null element, so it must be skipped before the name is read. Table markers
    // can lie above the floor that h_afe_find_kind passes.
    if (ctx->afe[k].afe_marker) continue;
    if (std::strcmp(element_local_name(ctx->afe[k].afe_element), name) == 0) return k;
  }
  return -1;
}

// Stops at the first attribute that cannot be added and returns false; those added before it stay
// on `to`.
bool copy_attributes(HtmlParserContext *ctx, const QuorvelElement *from, QuorvelElement *to) {
  QuorvelAttribute *last = nullptr;
  for (QuorvelAttribute *a = attribute_first(from); a; a = attribute_next(a)) {
    const char *name = attribute_name(a);
    const char *value = attribute_value(a, ctx->document);
    last = quorvel_element_add_attribute_as_given(to, name, std::strlen(name), value, std::strlen(value), ctx->pool,
                                                  ctx->document, last);
    if (!last) return false;
  }
  return true;
}

bool on_stack(const HtmlParserContext *ctx, const QuorvelElement *element) {
  return h_stack_index_of(ctx, element) != SIZE_MAX;
}

bool blocks_reconstruction(const QuorvelElement *top) {
  const char *name = element_local_name(top);
  return h_one_of(name, {"title", "textarea", "script", "style", "xmp", "iframe", "noembed", "noscript"});
}

}  // namespace

size_t h_stack_index_of(const HtmlParserContext *ctx, const QuorvelElement *element) {
  for (size_t i = ctx->depth; i-- > 0;)
    if (ctx->element[i] == element) return i;
  return SIZE_MAX;
}

// A stack entry is spread over five parallel arrays, so each must shift by the same amount.
// Removing index 2 at depth 5 moves the two entries above it down by one.
void h_stack_remove(HtmlParserContext *ctx, size_t index) {
  if (index >= ctx->depth) return;
  size_t above = ctx->depth - index - 1;
  std::memmove(&ctx->element[index], &ctx->element[index + 1], above * sizeof ctx->element[0]);
  // The length is a bare entry count, which is right only while this array has one-byte entries;
  // the same holds for tag_id and template_mode.
  std::memmove(&ctx->foreign[index], &ctx->foreign[index + 1], above);
  std::memmove(&ctx->last_child[index], &ctx->last_child[index + 1], above * sizeof ctx->last_child[0]);
  std::memmove(&ctx->tag_id[index], &ctx->tag_id[index + 1], above);
  std::memmove(&ctx->template_mode[index], &ctx->template_mode[index + 1], above);
  --ctx->depth;
}

void h_stack_insert(HtmlParserContext *ctx, size_t index, QuorvelElement *element, uint8_t tag_id) {
  // An index equal to depth is allowed and appends. A full stack or a larger index leaves
  // everything unchanged, and the caller gets no sign of it.
  if (ctx->depth >= kHtmlStackLimit || index > ctx->depth) return;
  size_t above = ctx->depth - index;
  std::memmove(&ctx->element[index + 1], &ctx->element[index], above * sizeof ctx->element[0]);
  std::memmove(&ctx->foreign[index + 1], &ctx->foreign[index], above);
  std::memmove(&ctx->last_child[index + 1], &ctx->last_child[index], above * sizeof ctx->last_child[0]);
  std::memmove(&ctx->tag_id[index + 1], &ctx->tag_id[index], above);
  std::memmove(&ctx->template_mode[index + 1], &ctx->template_mode[index], above);
  ctx->element[index] = element;
  ctx->foreign[index] = 0;
  ctx->last_child[index] = nullptr;
  ctx->tag_id[index] = tag_id;
  ctx->template_mode[index] = 0;
  ++ctx->depth;
}

// Counts identical entries after the last marker and drops the oldest when there are already
// three. With b, marker, i, i, i and another identical i, the entry at index 2 goes and the new
// one is added at the end.
void h_afe_push(HtmlParserContext *ctx, QuorvelElement *element) {
  if (!ctx->formatting_enabled) return;
  int marker = last_marker(ctx);
  int same = 0, oldest = -1;
  for (int k = marker + 1; k < ctx->afe_count; ++k) {
    if (ctx->afe[k].afe_marker || !identical(element, ctx->afe[k].afe_element, ctx->document)) continue;
    if (oldest < 0) oldest = k;
    ++same;
  }
  // Removing first also frees a slot, so a full list can still take the new entry in this case.
  if (same >= 3) h_afe_remove_idx(ctx, oldest);
  h_afe_insert(ctx, ctx->afe_count, element);
}

void h_afe_push_marker(HtmlParserContext *ctx, bool table) {
  if (!ctx->formatting_enabled || ctx->afe_count >= kHtmlFormattingLimit) return;
  ctx->afe[ctx->afe_count].afe_element = nullptr;
  ctx->afe[ctx->afe_count].afe_marker = 1;
  ctx->afe[ctx->afe_count].afe_table_marker = table ? 1 : 0;
  ++ctx->afe_count;
}

int h_afe_find(const HtmlParserContext *ctx, const char *name) {
  if (!ctx->formatting_enabled) return -1;
  return find_named_above(ctx, last_marker(ctx), name);
}

int h_afe_find_kind(const HtmlParserContext *ctx, const char *name) {
  if (!ctx->formatting_enabled) return -1;
  int floor = -1;
  // Looks past table markers for the nearest plain one. In the list marker, a, table marker, b, a
  // search for a gives 1 here but -1 in h_afe_find.
  for (int k = ctx->afe_count; k-- > 0;) {
    if (ctx->afe[k].afe_marker && !ctx->afe[k].afe_table_marker) {
      floor = k;
      break;
    }
  }
  // With no plain marker in the list, the newest table marker becomes the bound after all; with no
  // marker of either sort, the floor stays -1.
  if (floor < 0) floor = last_marker(ctx);
  return find_named_above(ctx, floor, name);
}

int h_afe_index_of(const HtmlParserContext *ctx, const QuorvelElement *element) {
  for (int k = ctx->afe_count; k-- > 0;)
    if (!ctx->afe[k].afe_marker && ctx->afe[k].afe_element == element) return k;
  return -1;
}

void h_afe_insert(HtmlParserContext *ctx, int index, QuorvelElement *element) {
  if (ctx->afe_count >= kHtmlFormattingLimit) return;
  // A position past the end becomes an append. The index must not be negative, as only the upper
  // bound is adjusted.
  if (index > ctx->afe_count) index = ctx->afe_count;
  std::memmove(&ctx->afe[index + 1], &ctx->afe[index], sizeof ctx->afe[0] * static_cast<size_t>(ctx->afe_count - index));
  ctx->afe[index].afe_element = element;
  ctx->afe[index].afe_marker = 0;
  ctx->afe[index].afe_table_marker = 0;
  ++ctx->afe_count;
}

void h_afe_remove_idx(HtmlParserContext *ctx, int index) {
  // A search result of -1 can therefore be passed straight in.
  if (index < 0 || index >= ctx->afe_count) return;
  std::memmove(&ctx->afe[index], &ctx->afe[index + 1], sizeof ctx->afe[0] * static_cast<size_t>(ctx->afe_count - index - 1));
  --ctx->afe_count;
}

int h_reconstructs(const char *name) {
  if (!name || *name < 'a' || *name > 'z') return 1;
  uint8_t id = h_tag_lookup(name, std::strlen(name));
  // The unknown id is tested first, so it is not used as an index into h_tag_infos.
  return id == kHtmlUnknownTag || !h_tag_infos[id].structural;
}

void h_reconstruct(HtmlParserContext *ctx) {
  if (!ctx->formatting_enabled || ctx->afe_count == 0) return;
  if (ctx->depth && blocks_reconstruction(h_top(ctx))) return;
  // Content inside foreign content is inserted as it comes.
  if (h_top_foreign(ctx)) return;
  int newest = ctx->afe_count - 1;
  // An open newest entry, or a marker in its place, means there is nothing to reopen.
  if (ctx->afe[newest].afe_marker || on_stack(ctx, ctx->afe[newest].afe_element)) return;
  int start = 0;
  // Walks back to the nearest marker or open element and starts just after it; without one, start
  // stays 0. For marker, b (open), i, u, the walk stops at index 1 and entries 2 and 3 are
  // reopened.
  for (int k = newest; k-- > 0;) {
    if (ctx->afe[k].afe_marker || on_stack(ctx, ctx->afe[k].afe_element)) {
      start = k + 1;
      break;
    }
  }
  // Going from oldest to newest keeps the nesting: in that example i is opened before u.
  for (int k = start; k <= newest; ++k) {
    QuorvelElement *old = ctx->afe[k].afe_element;
    const char *name = element_local_name(old);
    // Formatting elements are HTML elements whose names live in the pool.
    QuorvelElement *fresh = h_open_element_borrowed(ctx, name, h_tag_lookup(name, std::strlen(name)));
    if (!fresh) continue;
    copy_attributes(ctx, old, fresh);
    // The entry now refers to the open element, so the next call finds it on the stack and does
    // not reopen it.
    ctx->afe[k].afe_element = fresh;
  }
}

QuorvelElement *h_afe_clone(HtmlParserContext *ctx, const QuorvelElement *element) {
  const char *name = element_local_name(element);
  // Formatting elements are HTML elements whose names live in the pool.
  QuorvelElement *clone = h_make_element(ctx, name);
  // A clone with only part of its attributes is not handed out; the caller gets NULL instead.
  if (!clone || !copy_attributes(ctx, element, clone)) return nullptr;
  return clone;
}

void h_detach(HtmlParserContext *ctx, QuorvelNode *node) {
  QuorvelNode *parent = node_get_parent(node);
  QuorvelNode *previous = nullptr;
  QuorvelNode *c = parent ? element_first_child(reinterpret_cast<QuorvelElement *>(parent)) : ctx->top_first;
  // Siblings are linked forwards only, so the predecessor has to be found by walking from the
  // first one.
  for (; c && c != node; c = quorvel_node_get_next_sibling(c)) previous = c;
  // A node that is not in the list it should belong to is left untouched.
  if (!c) return;
  // Read before the node's own link is cleared below, or the siblings after it would be lost.
  QuorvelNode *next = quorvel_node_get_next_sibling(node);
  if (previous) {
    h_set_next(ctx, previous, next);
  } else if (parent) {
    auto *p = reinterpret_cast<QuorvelElement *>(parent);
    link_store_doc(p, &p->first_child, next, ctx->document);
  } else {
    ctx->top_first = next;
  }
  h_set_next(ctx, node, nullptr);
  if (parent) {
    node_set_parent(node, nullptr);
    auto *p = reinterpret_cast<QuorvelElement *>(parent);
    // child_count covers elements only, so taking out text or a comment leaves it as it is.
    if (node->kind == QUORVEL_NODE_ELEMENT && p->child_count) --p->child_count;
    p->header.flags += kElementStampStep;
  } else if (ctx->top_last == node) {
    // If the node was the only one at the top level, previous is null and the list becomes empty
    // at both ends.
    ctx->top_last = previous;
  }
}
