// The blocks of an element index, releasing an index, and dropping the one
// a document holds when its tree changes.
#include "core/memory/huge_pages.h"
#include "core/records/document.h"
#include "core/tree/element_index.h"
#include "core/tree/element_index_blocks.h"

IndexBlock index_block_obtain(size_t size) {
  IndexBlock obtained{nullptr, size, nullptr};
  size_t real_size = 0;
  obtained.block = retain_take(size, &real_size);
  if (obtained.block) {
    obtained.size = real_size;
    return obtained;
  }
  obtained.block = pool_block_obtain(size, &obtained.release);
  // The index of a large document is written in 2 MiB steps.
  if (obtained.block) qv::advise_huge_pages(obtained.block, size, 1);
  return obtained;
}

void index_block_give(IndexBlock block) {
  if (block.block) retain_give(block.block, block.size, block.release);
}

void document_drop_element_index(QuorvelDocument *doc) {
  if (!doc || !doc->element_index) return;
  quorvel_element_index_free(doc->element_index);
  doc->element_index = nullptr;
}

extern "C" {

QUORVEL_API void quorvel_element_index_free(ElementIndex *index) {
  if (!index) return;
  ElementIndexHeader header = *element_index_header(index);
  if (header.lazy) lazy_index_release(header.lazy);
  index_block_give(header.keys);
  index_block_give(header.main);
}

}  // extern "C"
