// Structural digest: a 64-bit FNV-1a chain over a node and its subtree.
//
// The walk is iterative (a heap stack of one frame per open element), so
// trees of any depth are digested. Callers that digest many overlapping
// subtrees (the tree diff) pass a DigestMemo so that each element's digest
// is computed once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/records/node_records.h"

inline constexpr unsigned kDigestSkipBlankText = 0x01;
inline constexpr unsigned kDigestKeepAttrOrder = 0x02;

inline constexpr uint64_t kFnvPrime64 = 0x100000001B3ull;

inline uint64_t digest_byte(uint64_t h, unsigned char byte) { return (h ^ byte) * kFnvPrime64; }
uint64_t digest_bytes(uint64_t h, const char *bytes, size_t length);
// Length + 1 first, then the bytes; NULL reads as empty.
uint64_t digest_string(uint64_t h, const char *text);
uint64_t digest_run(uint64_t h, const char *bytes, size_t length);
uint64_t digest_number(uint64_t h, uint64_t value);

// The flags in force for a call: `flags` plus the attribute-order flag while
// QUORVEL_DIGEST_ATTR_ORDER is set to a value not starting with '0'.
unsigned digest_effective_flags(unsigned flags);

// Text child made only of space, tab, line feed and carriage return (or
// empty).
bool digest_is_blank_text(const QuorvelNode *node);

// Element digests by element address, for one set of flags.
class DigestMemo {
 public:
  DigestMemo() = default;
  DigestMemo(const DigestMemo &) = delete;
  DigestMemo &operator=(const DigestMemo &) = delete;
  ~DigestMemo();
  bool find(const QuorvelElement *element, uint64_t *digest) const;
  // Records the digest; a table that cannot grow simply remembers less.
  void put(const QuorvelElement *element, uint64_t digest);

 private:
  struct Slot {
    const QuorvelElement *element;
    uint64_t digest;
  };
  bool grow();
  Slot *slots_ = nullptr;
  size_t capacity_ = 0;  // a power of two, or 0
  size_t used_ = 0;
};

// Digest of `node` with the flags as given (digest_effective_flags already
// applied). `failed` (when given) is set when memory ran out and the value
// therefore does not describe the subtree.
uint64_t digest_node(QuorvelNode *node, unsigned flags, DigestMemo *memo, bool *failed);

// The element's own part (names, namespace URI as resolved by the caller,
// declarations, attributes), before its children are counted.
uint64_t digest_element_head(QuorvelElement *element, const char *uri, unsigned flags, bool *failed);
// Part of digest_element_head: the namespace declarations and attributes.
uint64_t digest_declarations(uint64_t h, const QuorvelElement *element, bool *failed);
uint64_t digest_attributes(uint64_t h, QuorvelElement *element, unsigned flags, bool *failed);
