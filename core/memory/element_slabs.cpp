// Carving element slots, attribute slots and strings from a document's
// blocks, and handing the blocks back when the document goes.
#include "core/memory/element_slabs.h"

#include <cstring>

#include "core/records/attribute.h"
#include "core/records/document.h"
#include "core/memory/slab_recycle.h"

namespace {

// Obtains a block of the kind and pushes it on the document list whose head
// is `head`; returns the block's data area, or NULL.
char *push_new_block(SlabBlock kind, void **head) {
  void *block = slab_block_obtain(kind);
  if (!block) return nullptr;
  *static_cast<void **>(block) = *head;
  *head = block;
  // The 8-byte link to the previous head stays in front of the data, so callers set their cursors
  // from this address and never overwrite the list.
  return static_cast<char *>(block) + kBlockHeaderSize;
}

void give_back_list(SlabBlock kind, void *head) {
  while (head) {
    // The link lies in the block itself, so it is read before the block is handed over; afterwards
    // those bytes may be reused or freed.
    void *next = *static_cast<void **>(head);
    slab_block_give_back(kind, head);
    head = next;
  }
}

}  // namespace

QuorvelElement *element_slab_slot(QuorvelDocument *doc) {
  auto &slabs = doc->element_slabs;
  // The slab's end is a whole number of slots past its start, so the cursor meets it exactly and
  // an equality test is enough. When no block can be had, cursor and end keep their old values and
  // a later call tries again.
  if (!slabs.cursor || slabs.cursor == slabs.end) {
    char *data = push_new_block(SlabBlock::kElementSlab, &slabs.head);
    if (!data) return nullptr;
    slabs.cursor = data;
    slabs.end = data + kElementSlabSlots * sizeof(QuorvelElement);
  }
  auto *slot = reinterpret_cast<QuorvelElement *>(slabs.cursor);
  slabs.cursor += sizeof(QuorvelElement);
  return slot;
}

bool element_in_current_slab(const QuorvelDocument *doc, const void *record) {
  const auto &slabs = doc->element_slabs;
  // Only the newest slab is looked at: a record in an older slab of the same document also gives
  // false, so false does not prove that the record is foreign.
  if (!slabs.head || !slabs.cursor) return false;
  const char *first = static_cast<const char *>(slabs.head) + kBlockHeaderSize;
  const char *at = static_cast<const char *>(record);
  return at >= first && at < slabs.cursor;
}

QuorvelAttribute *attribute_block_slot(QuorvelDocument *doc) {
  auto &blocks = doc->attribute_blocks;
  if (!blocks.cursor || blocks.remaining == 0) {
    char *data = push_new_block(SlabBlock::kAttributeBlock, &blocks.head);
    if (!data) return nullptr;
    blocks.cursor = data;
    blocks.remaining = kAttributeBlockSlots;
  }
  auto *slot = reinterpret_cast<QuorvelAttribute *>(blocks.cursor);
  blocks.cursor += sizeof(QuorvelAttribute);
  --blocks.remaining;
  return slot;
}

char *name_block_copy(QuorvelDocument *doc, const char *bytes, size_t n, size_t minimum) {
  // The largest accepted n, 4,079, carves 4,072 + 16 = 4,088 bytes, which still fits an empty
  // block of 4,096.
  if (n >= kNameBlockBytes - 16) return nullptr;
  // Covers the 8-byte slot, the n bytes and the NUL in a multiple of 8: n = 7 gives 16, filled
  // exactly, and n = 8 gives 24, of which 17 are used.
  size_t carve = (n & ~size_t{7}) + 16;
  if (carve < minimum) carve = minimum;
  auto &blocks = doc->name_blocks;
  if (!blocks.cursor || static_cast<size_t>(blocks.end - blocks.cursor) < carve) {
    // The rest of the old block is abandoned.
    char *data = push_new_block(SlabBlock::kNameBlock, &blocks.head);
    if (!data) return nullptr;
    blocks.cursor = data;
    blocks.end = data + kNameBlockBytes;
  }
  char *slot = blocks.cursor;
  blocks.cursor += carve;
  char *copy = slot + 8;
  if (n) std::memcpy(copy, bytes, n);
  copy[n] = '\0';
  return copy;
}

char *mut_str_carve(QuorvelDocument *doc, const char *bytes, size_t n) {
  if (!doc || (!bytes && n) || n >= kMutStrCarveLimit) return nullptr;
  return name_block_copy(doc, bytes, n, 0);
}

void document_blocks_release(QuorvelDocument *doc) {
  give_back_list(SlabBlock::kElementSlab, doc->element_slabs.head);
  give_back_list(SlabBlock::kNameBlock, doc->name_blocks.head);
  give_back_list(SlabBlock::kAttributeBlock, doc->attribute_blocks.head);
  // With the cursors NULL, the next request obtains a new block instead of carving from one
  // already given back.
  doc->element_slabs = {nullptr, nullptr, nullptr};
  doc->name_blocks = {nullptr, nullptr, nullptr};
  doc->attribute_blocks = {nullptr, nullptr, 0};
}
