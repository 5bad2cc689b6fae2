// The blocks a document carves the records of its editing interface from:
// element slabs of 1,024 element slots, name blocks of 4,096 bytes of string
// space and attribute blocks of 128 attribute slots. Each block starts with
// the link to the next block of its document's list; the current block of
// each kind is the head of that list. Blocks are never released one by one:
// a freed document hands them to the thread's recycle lists.
#pragma once

#include <cstddef>

#include "core/records/node_records.h"

struct QuorvelAttribute;

inline constexpr size_t kBlockHeaderSize = 8;
inline constexpr size_t kElementSlabSlots = 1024;
inline constexpr size_t kNameBlockBytes = 4096;
inline constexpr size_t kAttributeBlockSlots = 128;
// mut_str_carve copies strings shorter than this.
inline constexpr size_t kMutStrCarveLimit = 1024;

// The next element slot of the document's current slab (a new slab when
// there is none or it is full); NULL when no slab can be had. The slot is
// not initialised.
QuorvelElement *element_slab_slot(QuorvelDocument *doc);
// True when the record lies in the document's current slab, between its
// first slot and the next free one.
bool element_in_current_slab(const QuorvelDocument *doc, const void *record);

// The next attribute slot of the document's current attribute block; NULL
// when no block can be had. Not initialised.
QuorvelAttribute *attribute_block_slot(QuorvelDocument *doc);

// A carve of (n with its low three bits cleared) + 16 bytes (at least
// `minimum`) from the document's name blocks: an 8-byte slot, then the n
// bytes and a NUL. Returns the address of the copied bytes; the slot is left
// for the caller. NULL when no block can be had or n is 4,080 or more.
char *name_block_copy(QuorvelDocument *doc, const char *bytes, size_t n, size_t minimum);

// NUL-terminated copy of the bytes in the document's name blocks; NULL for
// a length of 1,024 or more, or when no block can be had.
char *mut_str_carve(QuorvelDocument *doc, const char *bytes, size_t n);

// Document free: every block of the three lists goes to the thread's
// recycle lists (or is freed beyond their caps); the lists, cursors and
// ends are cleared.
void document_blocks_release(QuorvelDocument *doc);
