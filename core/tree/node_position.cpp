// Source positions of nodes: byte offset, line and columns, computed from
// the document's source text through a lazily built newline index.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/node.h"

namespace {

// Appends an offset to the growing index; false when it cannot grow.
bool index_push(uint32_t *&index, size_t &count, size_t &capacity, uint32_t offset) {
  if (count == capacity) {
    void *grown = qv::rt_realloc(index, capacity * 2 * sizeof(uint32_t));
    if (!grown) return false;
    index = static_cast<uint32_t *>(grown);
    capacity *= 2;
  }
  index[count++] = offset;
  return true;
}

// Builds the array of line-feed offsets of the source text once: the line
// feeds still in the text, merged in order with those the parser overwrote
// while terminating names in place.
bool ensure_newline_index(QuorvelDocument *doc) {
  if (doc->newline_index) return true;
  size_t capacity = 256, count = 0;
  auto *index = static_cast<uint32_t *>(qv::rt_alloc(capacity * sizeof(uint32_t)));
  if (!index) return false;
  const char *text = doc->source_text;
  const char *end = text + doc->source_length;
  const uint32_t *overwritten = doc->overwritten_newlines;
  const uint32_t *overwritten_end = overwritten + (overwritten ? doc->overwritten_newline_count : 0);
  bool ok = true;
  for (const char *p = text; ok && p < end;) {
    const void *hit = std::memchr(p, '\n', static_cast<size_t>(end - p));
    const char *lf = hit ? static_cast<const char *>(hit) : end;
    auto offset = static_cast<uint32_t>(lf - text);
    for (; ok && overwritten < overwritten_end && *overwritten < offset; ++overwritten)
      ok = index_push(index, count, capacity, *overwritten);
    if (!hit || !ok) break;
    ok = index_push(index, count, capacity, offset);
    p = lf + 1;
  }
  for (; ok && overwritten < overwritten_end; ++overwritten) ok = index_push(index, count, capacity, *overwritten);
  if (!ok) {
    qv::rt_free(index);
    return false;
  }
  doc->newline_index = index;
  doc->newline_count = count;
  return true;
}

// Number of line feeds before the offset.
size_t newlines_before(const QuorvelDocument *doc, uint64_t offset) {
  size_t lo = 0, hi = doc->newline_count;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (doc->newline_index[mid] < offset)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

uint32_t column_of(const QuorvelDocument *doc, uint64_t offset) {
  size_t before = newlines_before(doc, offset);
  if (before == 0) return static_cast<uint32_t>(offset + 1);
  return static_cast<uint32_t>(offset - doc->newline_index[before - 1]);
}

// The document of the node whose source text holds it and the node's
// offset there; null when its position is unknown.
QuorvelDocument *source_of(QuorvelNode *node, uint64_t *offset) {
  if (!node || node->source_offset1 == 0 || node->kind > QUORVEL_NODE_PI) return nullptr;
  QuorvelDocument *doc = nullptr;
  if (node->kind == QUORVEL_NODE_ELEMENT) {
    doc = node_public_document(node);
  } else {
    QuorvelNode *parent = node_get_parent(node);
    if (!parent) return nullptr;
    doc = node_public_document(parent);
  }
  *offset = node->source_offset1 - 1;
  if (!doc || !doc->source_text || *offset > doc->source_length) return nullptr;
  return ensure_newline_index(doc) ? doc : nullptr;
}

}  // namespace

extern "C" {

void quorvel_node_source_position(QuorvelNode *node, QuorvelSourcePosition *out) {
  if (!out) return;
  *out = {0, 0, 0};
  uint64_t offset = 0;
  QuorvelDocument *doc = source_of(node, &offset);
  if (!doc) return;
  out->line = static_cast<uint32_t>(1 + newlines_before(doc, offset));
  if (node->kind != QUORVEL_NODE_ELEMENT) return;
  uint32_t first = 0, second = 0;
  if (!quorvel_elem_pos_lookup(doc, reinterpret_cast<QuorvelElement *>(node), &first, &second)) return;
  if (first > doc->source_length || second > doc->source_length) return;
  out->column = column_of(doc, first);
  if (second != 0) out->column2 = column_of(doc, second);
}

long quorvel_node_byte_offset(QuorvelNode *node) {
  return node && node->source_offset1 ? static_cast<long>(node->source_offset1 - 1) : 0;
}

// The line alone: the columns cost a lookup of the element's start tag.
int quorvel_node_line(QuorvelNode *node) {
  uint64_t offset = 0;
  QuorvelDocument *doc = source_of(node, &offset);
  return doc ? static_cast<int>(1 + newlines_before(doc, offset)) : 0;
}

}  // extern "C"
