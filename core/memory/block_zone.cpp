#include "core/memory/block_zone.h"

#include <cstdint>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/memory/huge_pages.h"

namespace qv {
namespace {

constexpr size_t kAlign = 16;
// 64 KiB, 256 KiB and 1 MiB, then 8 MiB blocks placed on whole huge pages.
constexpr size_t kFirstBlock = 64 * 1024;
constexpr size_t kLastSmallBlock = 1024 * 1024;
constexpr size_t kLargeBlock = 8 * 1024 * 1024;
constexpr uintptr_t kHugePage = uintptr_t{1} << 21;

// A new block holding at least `size` bytes after its header, made the
// zone's newest; false when memory runs out. A large block is taken one
// huge page longer than it serves, so that what it serves starts and ends
// on huge-page boundaries and is advised whole (the part before the start
// is never written but for the header).
bool add_block(BlockZone *zone, size_t size) {
  size_t serve = zone->next_size ? zone->next_size : kFirstBlock;
  if (serve < size) serve = (size + kAlign - 1) & ~(kAlign - 1);
  const bool large = serve >= kLargeBlock && serve % kHugePage == 0;
  const size_t block_size = large ? serve + kHugePage : serve + kAlign;
  if (block_size < serve) return false;
  auto *block = static_cast<char *>(rt_alloc(block_size));
  if (!block) return false;
  char *start = block + kAlign;
  if (large) {
    start = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(start) + kHugePage - 1) & ~(kHugePage - 1));
    // Advised before any byte of it is written.
    advise_huge_pages(start, serve);
  }
  *reinterpret_cast<void **>(block) = zone->head;
  zone->head = block;
  zone->cursor = start;
  zone->end = start + serve;
  const size_t step = zone->next_size ? zone->next_size : kFirstBlock;
  zone->next_size = step >= kLastSmallBlock ? kLargeBlock : step * 4;
  return true;
}

}  // namespace

void *zone_alloc(BlockZone *zone, size_t size) {
  if (size > SIZE_MAX / 2) return nullptr;
  size = (size + kAlign - 1) & ~(kAlign - 1);
  if ((!zone->head || static_cast<size_t>(zone->end - zone->cursor) < size) && !add_block(zone, size)) return nullptr;
  void *record = zone->cursor;
  zone->cursor += size;
  return record;
}

void *zone_calloc(BlockZone *zone, size_t size) {
  void *record = zone_alloc(zone, size);
  if (record) std::memset(record, 0, size);
  return record;
}

void zone_release(BlockZone *zone) {
  for (void *block = zone->head; block;) {
    void *previous = *static_cast<void **>(block);
    rt_free(block);
    block = previous;
  }
  *zone = BlockZone{};
}

}  // namespace qv
