/*
 * Rounds the block's start up and its end down to 2 MiB boundaries before advising, so that the
 * advice never reaches into neighbouring memory; a block without enough whole pages is left alone.
 */
#include "core/memory/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace qv {

void advise_huge_pages(void *block, size_t size, size_t min_pages) {
  constexpr uintptr_t kHugePage = uintptr_t{1} << 21;
  const uintptr_t first = reinterpret_cast<uintptr_t>(block);
  if (!block || size > UINTPTR_MAX - first) return;
  const uintptr_t start = (first + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (first + size) & ~(kHugePage - 1);
  if (end > start && (end - start) / kHugePage >= min_pages)
    madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace qv
