// Document creation and the accessors of the document's content.
#include <cstring>

#include "core/records/document.h"
#include "core/tree/element_index.h"
#include "core/memory/pool.h"

namespace {

// Bytes an arena holds beyond the caller's request: room for the pool header
// and the document record so that small documents stay in one block.
constexpr size_t kArenaSlack = 128;
// With the slack added, a default document asks for an arena of 65536 + 128 = 65664 bytes.
constexpr size_t kDefaultArenaSize = 65536;

}  // namespace

QuorvelDocument *quorvel_document_create_with_arena_size(size_t n) {
  // Rejects sizes for which header, slack and 8 more bytes would pass SIZE_MAX. Without the test
  // the sum could wrap and a huge request would yield a tiny arena.
  if (n > SIZE_MAX - (kArenaHeaderSize + kArenaSlack + 8)) return nullptr;
  QuorvelArena *arena = quorvel_arena_create(n + kArenaSlack);
  return arena ? document_create_in_arena(arena) : nullptr;
}

namespace {

// The document record is allocated from the pool it owns, so destroying the pool also ends the
// record. On failure the pool is destroyed here, and callers have nothing left to release.
QuorvelDocument *document_in_pool(QuorvelPool *pool) {
  auto *doc = static_cast<QuorvelDocument *>(quorvel_pool_alloc(pool, sizeof(QuorvelDocument)));
  if (!doc) {
    quorvel_pool_destroy(pool);
    return nullptr;
  }
  std::memset(doc, 0, sizeof *doc);
  doc->in_own_arena = 1;
  doc->strict = quorvel_get_strict_mode();
  doc->pool = pool;
  doc->pool_data_base = pool->data_base;
  doc->use_count = 1;
  // Zero already means "not standalone", so the undeclared state needs its own value after the
  // zero fill.
  doc->standalone = -1;
  return doc;
}

}  // namespace

QuorvelDocument *document_create_in_arena(QuorvelArena *arena) {
  QuorvelPool *pool = quorvel_pool_create_in_arena(arena, 1);
  if (!pool) return nullptr;  // the arena went back with the failure
  return document_in_pool(pool);
}

QuorvelDocument *document_create_in_lent_block(void *block, size_t size) {
  // The arena record is written at the start of the block, so the address must suit its alignment
  // and at least 8 bytes must remain after the header. This also keeps the capacity subtraction
  // below from wrapping.
  if (!block || reinterpret_cast<uintptr_t>(block) % alignof(QuorvelArena) != 0 || size < kArenaHeaderSize + 8)
    return nullptr;
  auto *arena = static_cast<QuorvelArena *>(block);
  arena->block = block;
  arena->data = static_cast<char *>(block) + kArenaHeaderSize;
  arena->capacity = size - kArenaHeaderSize;
  arena->used = 0;
  arena->overflowed = 0;
  // The block stays with the caller: no release function is recorded, and the pool is created with
  // 0 where document_create_in_arena passes 1.
  arena->release = nullptr;
  QuorvelPool *pool = quorvel_pool_create_in_arena(arena, 0);
  return pool ? document_in_pool(pool) : nullptr;
}

QuorvelNode *quorvel_document_get_node(QuorvelDocument *doc) {
  if (!doc) return nullptr;
  // The node record is made on the first request and then reused, so repeated calls give the same
  // pointer. A failed allocation leaves the field null, and a later call tries again.
  if (!doc->document_node) {
    auto *record = static_cast<QuorvelDocumentNodeRecord *>(
        quorvel_pool_alloc(doc->pool, sizeof(QuorvelDocumentNodeRecord)));
    if (!record) return nullptr;
    record->header = {QUORVEL_NODE_DOCUMENT, 0, 0};
    record->document = doc;
    doc->document_node = record;
  }
  return &doc->document_node->header;
}

void document_record_child_change(QuorvelDocument *doc) {
  if (!doc) return;
  ++doc->mutation_counter;
  // The index describes the tree before the change, so it is dropped here rather than updated.
  if (doc->element_index) {
    quorvel_element_index_free(doc->element_index);
    doc->element_index = nullptr;
  }
}

extern "C" {

QuorvelDocument *quorvel_document_create(void) {
  return quorvel_document_create_with_arena_size(kDefaultArenaSize);
}

QuorvelDocument *quorvel_document_create_html(void) {
  QuorvelDocument *doc = quorvel_document_create();
  if (doc) doc->html = 1;
  return doc;
}

QuorvelElement *quorvel_document_root(QuorvelDocument *doc) { return doc ? document_root_element(doc) : nullptr; }

QuorvelNode *quorvel_document_first_child(QuorvelDocument *doc) {
  if (!doc) return nullptr;
  // The top-level list can be empty although a root exists; the root then stands in as the first
  // child.
  if (doc->first_top) return doc->first_top;
  QuorvelElement *root = document_root_element(doc);
  return root ? &root->header : nullptr;
}

QuorvelNode *quorvel_document_node(QuorvelDocument *doc) { return quorvel_document_get_node(doc); }

}  // extern "C"
