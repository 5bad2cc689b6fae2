// Registry operations: find-or-append registration, lookup, release and the
// lazily built standard registry.
#include "xpath/eval/function_registry.h"

#include <cstring>
#include <mutex>

#include "core/memory/alloc.h"
#include "core/memory/pool.h"
#include "core/memory/thread_state.h"

namespace {

// Guards the lazy creation of the process-wide standard registry.
std::mutex g_standard_registry_mutex;

XPathRegistry *g_standard_registry = nullptr;

// The last lookups of the thread, by the address of the name looked up:
// a parsed expression keeps its function names, so a repeated call finds
// its entry without a scan. An answer is used only while the registry
// still holds an entry of that name at the remembered index; names are
// unique within a registry, so that entry is the one a scan would find.
struct LookupMemo {
  const XPathRegistry *registry;
  const XPathFunctionEntry *entries;
  const char *name;
  uint64_t index;
};
constexpr size_t kLookupMemoSlots = 64;
// The table is on the heap, made by the thread's first lookup and released
// at thread exit; a thread that cannot have one scans.
struct LookupMemoTable {
  LookupMemo slots[kLookupMemoSlots];
};
QV_THREAD_LOCAL LookupMemoTable *t_lookup_memo = nullptr;
QV_THREAD_LOCAL bool t_lookup_memo_tried = false;

void release_lookup_memo() {
  qv::rt_free(t_lookup_memo);
  t_lookup_memo = nullptr;
}

LookupMemoTable *lookup_memo() {
  if (t_lookup_memo || t_lookup_memo_tried) return t_lookup_memo;
  t_lookup_memo_tried = true;
  auto *table = static_cast<LookupMemoTable *>(qv::rt_calloc(1, sizeof(LookupMemoTable)));
  if (table && !qv::run_at_thread_exit(release_lookup_memo)) {
    qv::rt_free(table);
    table = nullptr;
  }
  t_lookup_memo = table;
  return table;
}

uint64_t hash_name(const char *name) { return quorvel_fnv1a32(name, std::strlen(name)); }

// Files the entry at `index` in the index, which has room.
void slot_insert(XPathRegistry *registry, uint64_t index) {
  uint64_t mask = registry->slot_capacity - 1;
  uint64_t at = hash_name(registry->entries[index].name) & mask;
  while (registry->slots[at] != 0) at = (at + 1) & mask;
  registry->slots[at] = static_cast<uint32_t>(index + 1);
}

// The entry of that name through the index; NULL when there is none.
XPathFunctionEntry *indexed_entry(const XPathRegistry *registry, const char *name) {
  uint64_t mask = registry->slot_capacity - 1;
  for (uint64_t at = hash_name(name) & mask; registry->slots[at] != 0; at = (at + 1) & mask) {
    XPathFunctionEntry *entry = &registry->entries[registry->slots[at] - 1];
    if (std::strcmp(entry->name, name) == 0) return entry;
  }
  return nullptr;
}

XPathFunctionEntry *find_entry(const XPathRegistry *registry, const char *name) {
  LookupMemoTable *table = lookup_memo();
  LookupMemo *memo = table ? &table->slots[(reinterpret_cast<uintptr_t>(name) >> 3) % kLookupMemoSlots] : nullptr;
  if (memo && memo->name == name && memo->registry == registry && memo->entries == registry->entries &&
      memo->index < registry->count) {
    const char *entry_name = registry->entries[memo->index].name;
    if (entry_name != nullptr && std::strcmp(entry_name, name) == 0) return &registry->entries[memo->index];
  }
  if (registry->slots != nullptr) {
    XPathFunctionEntry *entry = indexed_entry(registry, name);
    if (entry != nullptr && memo)
      *memo = LookupMemo{registry, registry->entries, name, static_cast<uint64_t>(entry - registry->entries)};
    return entry;
  }
  for (uint64_t i = 0; i < registry->count; ++i) {
    const char *entry_name = registry->entries[i].name;
    // The first byte settles most mismatches without a call.
    if (entry_name != nullptr && entry_name[0] == name[0] && std::strcmp(entry_name, name) == 0) {
      if (memo) *memo = LookupMemo{registry, registry->entries, name, i};
      return &registry->entries[i];
    }
  }
  return nullptr;
}

}  // namespace

void xpath_function_registry_register_ud(XPathRegistry *registry, const char *name,
                                         XPathFunctionHandler handler, int min, int max,
                                         void *user_data) {
  if (registry == nullptr || name == nullptr || handler == nullptr) return;
  XPathFunctionEntry *entry = find_entry(registry, name);
  if (entry == nullptr) {
    if (registry->count == registry->capacity) {
      uint64_t capacity = registry->capacity == 0 ? 8 : registry->capacity * 2;
      void *grown = qv::rt_realloc(registry->entries, capacity * sizeof(XPathFunctionEntry));
      if (grown == nullptr) return;
      registry->entries = static_cast<XPathFunctionEntry *>(grown);
      registry->capacity = capacity;
    }
    entry = &registry->entries[registry->count++];
    entry->name = name;
    if (registry->slots != nullptr) {
      if (registry->count * 2 > registry->slot_capacity) xpath_function_registry_index(registry);
      else slot_insert(registry, registry->count - 1);
    }
  }
  entry->handler = handler;
  entry->min_args = min;
  entry->max_args = max;
  entry->user_data = user_data;
}

const XPathFunctionEntry *xpath_function_registry_get(const XPathRegistry *registry,
                                                      const char *name) {
  if (registry == nullptr || name == nullptr) return nullptr;
  return find_entry(registry, name);
}

void xpath_function_registry_free(XPathRegistry *registry) {
  if (registry == nullptr) return;
  qv::rt_free(registry->entries);
  qv::rt_free(registry->slots);
  qv::rt_free(registry);
}

void xpath_function_registry_index(XPathRegistry *registry) {
  if (registry == nullptr) return;
  qv::rt_free(registry->slots);
  registry->slots = nullptr;
  registry->slot_capacity = 0;
  uint64_t capacity = 64;
  while (capacity < registry->count * 4) capacity *= 2;
  if (capacity > UINT32_MAX) return;
  registry->slots = static_cast<uint32_t *>(qv::rt_calloc(capacity, sizeof(uint32_t)));
  if (registry->slots == nullptr) return;
  registry->slot_capacity = capacity;
  for (uint64_t i = 0; i < registry->count; ++i) slot_insert(registry, i);
}

XPathRegistry *xpath_function_registry_build_standard() {
  auto *registry = static_cast<XPathRegistry *>(qv::rt_calloc(1, sizeof(XPathRegistry)));
  if (registry == nullptr) return nullptr;
  xpath_function_registry_init_standard(registry);
  if (registry->count < kXPathStandardFunctionCount) {  // a row found no room
    xpath_function_registry_free(registry);
    return nullptr;
  }
  xpath_function_registry_index(registry);
  return registry;
}

XPathRegistry *xpath_function_registry_get_standard() {
  std::lock_guard<std::mutex> hold(g_standard_registry_mutex);
  // An incomplete build is never stored, so the next call builds again.
  if (g_standard_registry == nullptr) g_standard_registry = xpath_function_registry_build_standard();
  return g_standard_registry;
}
