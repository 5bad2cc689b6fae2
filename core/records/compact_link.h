// Compact links: 32-bit self-relative references between node records, with
// a per-thread overflow table for targets that do not fit.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/records/node_records.h"

inline constexpr int32_t kLinkOverflow = INT32_MIN;      // 0x80000000
inline constexpr int32_t kLinkEmptyText = 0x7FFFFFFF;
inline constexpr int16_t kLink16Overflow = INT16_MIN;    // 0x8000

struct OverflowTable;  // core/records/overflow_table.h

struct OverflowEntry {
  const void *field;
  void *target;
  QuorvelDocument *owner;
  OverflowEntry *next_in_bucket;
  OverflowEntry *next_in_document;
};

// Target recorded for a link field holding the overflow marker on this thread.
void *overflow_lookup(const void *field);
// The calling thread's table, created on first use (NULL when it cannot be).
OverflowTable *overflow_table_for_thread();
// Records `target` for `field` (overwriting an entry for the same field).
// 0 on success; -1 for a NULL table or field, or when memory runs out.
int quorvel_compact_overflow_set(OverflowTable *table, const void *field, void *target,
                                 QuorvelDocument *owner);

// Encoders: the value to store in `field` of the record `holder` for
// `target`. Distances that do not fit get an overflow entry and the marker;
// when no entry can be stored the result is 0, so the target is lost rather
// than pointing anywhere wrong.
int32_t quorvel_compact_int32_encode(const void *holder, const void *target, const void *field);
int32_t quorvel_compact_int32_encode_doc(const void *holder, const void *target, const void *field,
                                         QuorvelDocument *owner);
int16_t quorvel_compact_ptr16_encode(const void *holder, const void *target, int shift, const void *field);
// Frees the thread's whole table and the thread's slab recycle lists.
void quorvel_compact_cleanup();
// Drops the document's entries from the thread's table; frees the table when
// that leaves it empty.
void quorvel_compact_cleanup_document(QuorvelDocument *doc);

// Decodes the 32-bit link at `field` of the record `holder`.
inline void *link_decode(const void *holder, const CompactLink *field) {
  int32_t v = *field;
  if (v == 0) return nullptr;
  if (v == kLinkOverflow) return overflow_lookup(field);
  return const_cast<char *>(static_cast<const char *>(holder)) + v;
}

// Stores a link to `target` (NULL clears) in `field` of `holder`.
// The distance from holder to target when it can be stored directly (never
// 0 nor one of the markers); 0 when the encoder's slow path must decide.
inline int32_t link_direct_distance(const void *holder, const void *target) {
  int64_t d = static_cast<int64_t>(reinterpret_cast<uintptr_t>(target) - reinterpret_cast<uintptr_t>(holder));
  return d >= -2147483647 && d <= 2147483646 ? static_cast<int32_t>(d) : 0;
}

inline void link_store(void *holder, CompactLink *field, const void *target) {
  int32_t d = target ? link_direct_distance(holder, target) : 0;
  *field = (d || !target) ? d : quorvel_compact_int32_encode(holder, target, field);
}
inline void link_store_doc(void *holder, CompactLink *field, const void *target, QuorvelDocument *owner) {
  int32_t d = target ? link_direct_distance(holder, target) : 0;
  *field = (d || !target) ? d : quorvel_compact_int32_encode_doc(holder, target, field, owner);
}

// Content of a text record: NULL when none, "" for the empty-text marker.
inline const char *text_content_decode(const QuorvelTextRecord *text) {
  if (text->content == kLinkEmptyText) return "";
  return static_cast<const char *>(link_decode(text, &text->content));
}

// Content of a text record with its length ("" and 0 for none).
inline std::string_view text_record_view(const QuorvelTextRecord *text) {
  const char *content = text_content_decode(text);
  if (!content) return {};
  if (text->header.flags & kTextFlagLengthValid) return {content, text->length};
  return {content, std::strlen(content)};
}

// Decodes a 16-bit attribute link (8-byte units).
inline void *link16_decode(const void *holder, const int16_t *field) {
  int16_t v = *field;
  if (v == 0) return nullptr;
  if (v == kLink16Overflow) return overflow_lookup(field);
  return const_cast<char *>(static_cast<const char *>(holder)) + static_cast<intptr_t>(v) * 8;
}

// Generic sibling and child accessors that dispatch on the node's kind.
QuorvelNode *quorvel_node_get_next_sibling(const QuorvelNode *node);
void quorvel_node_set_next_sibling(QuorvelNode *node, QuorvelNode *next);
QuorvelNode *quorvel_node_first_child_internal(const QuorvelNode *node);
