// The process-wide root-document registry and the per-thread memo of its
// last answer.
#include "core/tree/root_registry.h"

#include <atomic>
#include <mutex>

#include "core/memory/alloc.h"
#include "core/records/compact_link.h"
#include "core/records/document.h"
#include "core/memory/pool.h"
#include "core/memory/thread_state.h"
#include "core/tree/detached_names.h"

namespace {

constexpr size_t kInitialBuckets = 256;
constexpr size_t kEntriesPerChunk = 128;

struct RootDocChunk {
  RootDocChunk *next;
  RootDocEntry entries[kEntriesPerChunk];
};

// The bucket table starts in static storage and grows fourfold whenever
// the entries outnumber the buckets twice, so that a lookup stays short
// however many detached elements are registered (clearing an element of
// many children registers each child). A replaced heap table is freed; the
// last one is kept for the life of the process, like the entry chunks.
RootDocEntry *g_initial_buckets[kInitialBuckets];
RootDocEntry **g_root_doc_buckets = g_initial_buckets;
size_t g_bucket_mask = kInitialBuckets - 1;
size_t g_entry_count = 0;
RootDocEntry *g_free_list = nullptr;
RootDocChunk *g_entry_chunks = nullptr;   // kept for the life of the process
RootDocEntry *g_entry_cursor = nullptr;
RootDocEntry *g_entry_end = nullptr;
std::mutex g_root_doc_lock;
std::atomic<uint64_t> g_rootmap_generation{0};

QV_THREAD_LOCAL const QuorvelElement *g_memo_root = nullptr;
QV_THREAD_LOCAL QuorvelDocument *g_memo_doc = nullptr;
QV_THREAD_LOCAL uint64_t g_memo_generation = 0;

inline size_t bucket_of(const QuorvelElement *element) {
  auto a = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(element));
  a ^= a >> 29;
  a *= 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(a >> 32) & g_bucket_mask;
}

inline void raise_generation() { g_rootmap_generation.fetch_add(1, std::memory_order_acq_rel); }

inline void clear_memo() {
  g_memo_root = nullptr;
  g_memo_doc = nullptr;
  g_memo_generation = 0;
}

inline QuorvelDocument *back_pointer_document(const QuorvelElement *element) {
  return element_name_back_pointer(element);
}

// The back-pointer's document when its memory is not lent to an owner.
inline QuorvelDocument *resident_document(const QuorvelElement *element) {
  QuorvelDocument *doc = back_pointer_document(element);
  return doc && !doc->owner ? doc : nullptr;
}

// Whether the element lies in the memo document's own arena. Records pass
// from one document to another only as copies, except when a document that
// another absorbed lends its memory (its owner is then set), so a record in
// the arena of a document that is not lent belongs to that document: the
// parser's records find their document this way without a climb, whatever
// their depth.
inline bool in_memo_arena(const QuorvelElement *element) {
  const QuorvelDocument *doc = g_memo_doc;
  if (!doc || doc->owner || !doc->pool || !doc->pool->arena) return false;
  const QuorvelArena *arena = doc->pool->arena;
  auto *p = reinterpret_cast<const char *>(element);
  return p >= arena->data && p < arena->data + arena->capacity;
}

template <typename Record>
const QuorvelElement *decoded_parent(const QuorvelNode *node) {
  auto *record = reinterpret_cast<const Record *>(node);
  return static_cast<const QuorvelElement *>(link_decode(record, &record->parent));
}

// Parent element of any node kind that has a parent link.
const QuorvelElement *parent_element(const QuorvelNode *node) {
  switch (node->kind) {
    case QUORVEL_NODE_ELEMENT:
      return decoded_parent<QuorvelElement>(node);
    case QUORVEL_NODE_TEXT:
      return decoded_parent<QuorvelTextRecord>(node);
    case QUORVEL_NODE_COMMENT:
    case QUORVEL_NODE_CDATA:
    case QUORVEL_NODE_ENTITY_REF:
      return decoded_parent<QuorvelCommentRecord>(node);
    case QUORVEL_NODE_PI:
      return decoded_parent<QuorvelPiRecord>(node);
    default:
      return nullptr;
  }
}

// Callers hold the lock.
RootDocEntry *find_entry(const QuorvelElement *element) {
  for (RootDocEntry *entry = g_root_doc_buckets[bucket_of(element)]; entry; entry = entry->next_in_bucket) {
    if (entry->element == element) return entry;
  }
  return nullptr;
}

RootDocEntry *new_entry() {
  if (RootDocEntry *entry = g_free_list) {
    g_free_list = entry->next_in_bucket;
    return entry;
  }
  if (g_entry_cursor == g_entry_end) {
    auto *chunk = static_cast<RootDocChunk *>(qv::rt_alloc(sizeof(RootDocChunk)));
    if (!chunk) return nullptr;
    chunk->next = g_entry_chunks;
    g_entry_chunks = chunk;
    g_entry_cursor = chunk->entries;
    g_entry_end = chunk->entries + kEntriesPerChunk;
  }
  return g_entry_cursor++;
}

void unlink_from_bucket(RootDocEntry *entry) {
  for (RootDocEntry **link = &g_root_doc_buckets[bucket_of(entry->element)]; *link;
       link = &(*link)->next_in_bucket) {
    if (*link == entry) {
      *link = entry->next_in_bucket;
      return;
    }
  }
}

void unlink_from_document(RootDocEntry *entry) {
  QuorvelDocument *doc = entry->document;
  if (!doc) return;
  for (RootDocEntry **link = &doc->registry_entries; *link; link = &(*link)->next_in_document) {
    if (*link == entry) {
      *link = entry->next_in_document;
      return;
    }
  }
}

// Callers hold the lock. Rehashes into a table four times as large once
// the entries outnumber the buckets twice; without memory the table stays
// as it is (lookups only get longer).
void grow_buckets_if_crowded() {
  size_t count = g_bucket_mask + 1;
  if (g_entry_count <= 2 * count) return;
  size_t grown = count * 4;
  auto *table = static_cast<RootDocEntry **>(qv::rt_alloc(grown * sizeof(RootDocEntry *)));
  if (!table) return;
  for (size_t i = 0; i < grown; ++i) table[i] = nullptr;
  RootDocEntry **old = g_root_doc_buckets;
  g_root_doc_buckets = table;
  g_bucket_mask = grown - 1;
  for (size_t i = 0; i < count; ++i) {
    RootDocEntry *entry = old[i];
    while (entry) {
      RootDocEntry *next = entry->next_in_bucket;
      RootDocEntry **head = &table[bucket_of(entry->element)];
      entry->next_in_bucket = *head;
      *head = entry;
      entry = next;
    }
  }
  if (old != g_initial_buckets) qv::rt_free(old);
}

// Puts an entry that is on no list any more on the free list.
void release_entry(RootDocEntry *entry) {
  if (g_entry_count) --g_entry_count;
  entry->element = nullptr;
  entry->document = nullptr;
  entry->next_in_document = nullptr;
  entry->next_in_bucket = g_free_list;
  g_free_list = entry;
}

void push_on_document(RootDocEntry *entry, QuorvelDocument *doc) {
  entry->document = doc;
  entry->next_in_document = doc->registry_entries;
  doc->registry_entries = entry;
}

// A registration names the document the element answers to from now on
// (a fragment linked into another document's top level, say): a name that
// carries another document stops speaking for it. The name bytes stay.
void forget_other_back_pointer(QuorvelElement *element, QuorvelDocument *doc) {
  QuorvelDocument *named = back_pointer_document(element);
  if (named && named != doc) element->flags2 &= static_cast<uint8_t>(~kElementNameBackPointer);
}

}  // namespace

QuorvelDocument *quorvel_element_get_document(const QuorvelElement *element) {
  if (!element) return nullptr;
  if (element->header.kind != QUORVEL_NODE_ELEMENT) {
    element = parent_element(&element->header);
    if (!element) return nullptr;
  }
  if (!link_decode(element, &element->parent)) {
    if (QuorvelDocument *doc = back_pointer_document(element)) return doc;
  }
  // An element made through the editing interface lives in its document's
  // memory and names that document before its name: the answer without a
  // climb, whatever the depth. Only the memory of a document absorbed by
  // another is lent into a foreign tree (the splices copy everything else),
  // so such elements climb to learn the tree they are in.
  bool memo_valid = g_memo_root && g_memo_generation == g_rootmap_generation.load(std::memory_order_acquire);
  if (memo_valid && in_memo_arena(element)) return g_memo_doc;
  const QuorvelElement *top = element;
  for (;;) {
    if (QuorvelDocument *doc = resident_document(top)) return doc;
    if (memo_valid && top == g_memo_root && !(top->flags2 & kElementNameBackPointer)) return g_memo_doc;
    const QuorvelElement *parent = parent_element(&top->header);
    if (!parent) break;
    top = parent;
  }
  if (QuorvelDocument *doc = back_pointer_document(top)) return doc;

  QuorvelDocument *doc = nullptr;
  uint64_t generation = 0;
  {
    std::lock_guard<std::mutex> hold(g_root_doc_lock);
    if (RootDocEntry *entry = find_entry(top)) {
      doc = entry->document;
      generation = g_rootmap_generation.load(std::memory_order_acquire);
    }
  }
  if (doc) {
    g_memo_root = top;
    g_memo_doc = doc;
    g_memo_generation = generation;
  }
  return doc;
}

void quorvel_root_doc_register(QuorvelElement *element, QuorvelDocument *doc) {
  if (!element || !doc) return;
  std::lock_guard<std::mutex> hold(g_root_doc_lock);
  raise_generation();
  // The bucket is searched even without the flag, so that an element never
  // holds two entries.
  if (RootDocEntry *entry = find_entry(element)) {
    if (entry->document != doc) {
      unlink_from_document(entry);
      push_on_document(entry, doc);
    }
    element->flags2 |= kElementRegistered;
    forget_other_back_pointer(element, doc);
    return;
  }
  RootDocEntry *entry = new_entry();
  if (!entry) return;
  ++g_entry_count;
  grow_buckets_if_crowded();
  entry->element = element;
  RootDocEntry **head = &g_root_doc_buckets[bucket_of(element)];
  entry->next_in_bucket = *head;
  *head = entry;
  push_on_document(entry, doc);
  element->flags2 |= kElementRegistered;
  forget_other_back_pointer(element, doc);
}

void quorvel_root_doc_unregister(QuorvelElement *element) {
  if (!element || !(element->flags2 & kElementRegistered)) return;
  raise_generation();
  if (g_memo_root == element) clear_memo();
  std::lock_guard<std::mutex> hold(g_root_doc_lock);
  if (RootDocEntry *entry = find_entry(element)) {
    unlink_from_bucket(entry);
    unlink_from_document(entry);
    release_entry(entry);
  }
  element->flags2 &= static_cast<uint8_t>(~kElementRegistered);
}

void quorvel_root_doc_memo_prime(QuorvelElement *element, QuorvelDocument *doc) {
  if (!element || !doc) return;
  uint64_t generation = 0;
  {
    std::lock_guard<std::mutex> hold(g_root_doc_lock);
    RootDocEntry *entry = find_entry(element);
    if (!entry || entry->document != doc) return;
    generation = g_rootmap_generation.load(std::memory_order_acquire);
  }
  g_memo_root = element;
  g_memo_doc = doc;
  g_memo_generation = generation;
}

void root_registry_forget_memo_document(QuorvelDocument *doc) {
  if (!doc || g_memo_doc != doc) return;
  raise_generation();
  clear_memo();
}

void root_registry_release_document(QuorvelDocument *doc) {
  if (!doc) return;
  std::lock_guard<std::mutex> hold(g_root_doc_lock);
  raise_generation();
  RootDocEntry *entry = doc->registry_entries;
  doc->registry_entries = nullptr;
  while (entry) {
    RootDocEntry *next = entry->next_in_document;
    // The element itself is not touched: it may lie in memory already
    // released with another document.
    if (entry->element == g_memo_root) clear_memo();
    unlink_from_bucket(entry);
    release_entry(entry);
    entry = next;
  }
}

void root_registry_clear_thread_memo() { clear_memo(); }

bool root_registry_thread_memo(const QuorvelElement **root, QuorvelDocument **doc) {
  bool valid = g_memo_root && g_memo_generation == g_rootmap_generation.load(std::memory_order_acquire);
  if (root) *root = valid ? g_memo_root : nullptr;
  if (doc) *doc = valid ? g_memo_doc : nullptr;
  return valid;
}
