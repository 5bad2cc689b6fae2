// Open-addressing tables of the matcher's chain numbers and known failures.
#include "schema/regex/regex_memo.h"

#include "core/alloc.h"

namespace qv {
namespace {

// The capacity must be a power of two, because the mask stands in for a modulo; insert starts at
// 64 and only doubles. The shift folds high hash bits into the low ones that the mask keeps.
size_t slot_of(uint64_t first, uint64_t second, size_t capacity) {
  uint64_t hash = first * 0x9E3779B97F4A7C15ull ^ (second + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
  hash ^= hash >> 29;
  return static_cast<size_t>(hash) & (capacity - 1);
}

}  // namespace

RegexMemo::~RegexMemo() {
  rt_free(chains_.entries);
  rt_free(failures_.entries);
}

const RegexMemo::Entry *RegexMemo::find(const Table &table, uint64_t first, uint64_t second) {
  if (table.capacity == 0) return nullptr;
  // Linear probing ends without a bound check because insert leaves at least half the slots free,
  // and entries are not removed one by one.
  for (size_t slot = slot_of(first, second, table.capacity);; slot = (slot + 1) & (table.capacity - 1)) {
    const Entry &entry = table.entries[slot];
    if (entry.value == 0) return nullptr;
    if (entry.first == first && entry.second == second) return &entry;
  }
}

bool RegexMemo::insert(Table &table, uint64_t first, uint64_t second, uint32_t value) {
  // Keeps the table at most half full: with 64 slots the 32nd entry still fits, and the 33rd (66 >
  // 64) doubles the table first.
  if ((table.used + 1) * 2 > table.capacity) {
    size_t capacity = table.capacity == 0 ? 64 : table.capacity * 2;
    auto *entries = static_cast<Entry *>(rt_calloc(capacity, sizeof(Entry)));
    // The old table is still in place here, so a failed allocation loses no entry.
    if (entries == nullptr) return false;
    for (size_t i = 0; i < table.capacity; ++i) {
      const Entry &old = table.entries[i];
      if (old.value == 0) continue;
      size_t slot = slot_of(old.first, old.second, capacity);
      while (entries[slot].value != 0) slot = (slot + 1) & (capacity - 1);
      entries[slot] = old;
    }
    rt_free(table.entries);
    table.entries = entries;
    table.capacity = capacity;
  }
  size_t slot = slot_of(first, second, table.capacity);
  while (table.entries[slot].value != 0) slot = (slot + 1) & (table.capacity - 1);
  table.entries[slot] = Entry{first, second, value};
  ++table.used;
  return true;
}

// As `next` is already canonical, comparing one node address and one number settles equality of
// whole chains.
uint32_t RegexMemo::chain_number(const SchemaRegexNode *node, uint32_t next) {
  const auto key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(node));
  if (const Entry *entry = find(chains_, key, next)) return entry->value;
  // Stops short of UINT32_MAX, which the matcher reserves for chains through an iteration end.
  if (next_number_ == UINT32_MAX - 1) return 0;
  uint32_t number = next_number_;
  if (!insert(chains_, key, next, number)) return 0;
  ++next_number_;
  return number;
}

bool RegexMemo::known_failure(uint32_t chain, size_t offset) const {
  return find(failures_, chain, offset) != nullptr;
}

// The 1 only marks the slot as taken; known_failure tests for presence.
bool RegexMemo::add_failure(uint32_t chain, size_t offset) { return insert(failures_, chain, offset, 1); }

}  // namespace qv
