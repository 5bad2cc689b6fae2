// The process-wide expression cache: lookup, insertion with eviction, and
// reference release.
#include "xpath/cache/expression_cache.h"

#include <cstring>

#include "core/memory/alloc.h"
#include "core/memory/thread_state.h"
#include "xpath/cache/expression_cache_table.h"

// Shares parsed expressions between threads: a lookup or insertion hashes the text, probes the
// slot table under g_cache_mutex and hands out the tree with one reference, which
// cache_release_locked later takes back. Inserting into a full table takes over a slot; if its
// entry is still in use, it moves to the graveyard, where releases find it by tree. A caller that
// never gives its reference back keeps the entry in memory.
std::mutex g_cache_mutex;
QV_THREAD_LOCAL int g_cache_owner_active = 0;

XPathCacheEntry g_cache[kXPathCacheSlots];
XPathRetiredEntry *g_graveyard[kXPathGraveyardBuckets] = {};

uint32_t xpath_cache_hash(const char *text, size_t length) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < length; ++i) {
    // The cast stops bytes of 0x80 and above from being sign-extended where char is signed: 0xC3
    // must enter as 0xC3, not as 0xFFFFFFC3.
    hash ^= static_cast<unsigned char>(text[i]);
    hash *= 16777619u;
  }
  return hash ? hash : 1;
}

namespace {

bool entry_matches(const XPathCacheEntry &entry, uint32_t hash, const char *text, size_t length) {
  return entry.hash == hash && entry.length == length && std::memcmp(entry.text, text, length) == 0;
}

// Probes from the hash: the matching slot, or -1 with the first empty slot
// of the probe sequence in *empty (-1 when every slot holds another text).
int probe(uint32_t hash, const char *text, size_t length, int *empty) {
  *empty = -1;
  for (unsigned i = 0; i < kXPathCacheSlots; ++i) {
    // Hash 37 starts at slot 5, and the sequence wraps from 15 to 0. Overflow in hash + i does not
    // disturb it, since 2^32 is a multiple of 16.
    unsigned slot = (hash + i) % kXPathCacheSlots;
    const XPathCacheEntry &entry = g_cache[slot];
    // Ending the search at an empty slot is correct only as long as a used slot is never emptied
    // again.
    if (entry.hash == 0) {
      *empty = static_cast<int>(slot);
      return -1;
    }
    if (entry_matches(entry, hash, text, length)) return static_cast<int>(slot);
  }
  return -1;
}

}  // namespace

void free_cached_parts(char *text, XPathAstNode *tree, XPathProgram *program, XPathProgramRelease release) {
  qv::rt_free(text);
  ast_node_free(tree);
  if (program && release) release(program);
}

int xpath_ast_cache_get(const char *text, size_t length, XPathCacheLookup *out) {
  if (out) *out = XPathCacheLookup{};
  if (!text || length == 0 || !out) return 0;
  uint32_t hash = xpath_cache_hash(text, length);
  std::lock_guard<std::mutex> hold(g_cache_mutex);
  int empty = -1;
  int slot = probe(hash, text, length, &empty);
  if (slot < 0) return 0;
  XPathCacheEntry &entry = g_cache[slot];
  // Counted under the lock, so an eviction by another thread can only retire the entry, not free
  // it, while the caller uses the tree.
  ++entry.references;
  out->tree = entry.tree;
  out->bytecode = entry.bytecode;
  return 1;
}

XPathAstNode *xpath_ast_cache_insert(const char *text, size_t length, XPathAstNode *tree) {
  if (!text || length == 0 || !tree) return tree;
  uint32_t hash = xpath_cache_hash(text, length);
  // Everything an insertion may need is allocated before the table is
  // touched, so a failure leaves the table as it was.
  char *copy = qv::rt_strndup(text, length);
  auto *spare = static_cast<XPathRetiredEntry *>(qv::rt_alloc(sizeof(XPathRetiredEntry)));
  if (!copy || !spare) {
    qv::rt_free(copy);
    qv::rt_free(spare);
    ast_node_free(tree);
    return nullptr;
  }
  XPathCacheEntry evicted{};  // an unreferenced entry to free after unlocking
  XPathAstNode *result = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_cache_mutex);
    int empty = -1;
    int slot = probe(hash, text, length, &empty);
    if (slot >= 0) {
      // Another caller cached the same text first: share its tree.
      ++g_cache[slot].references;
      result = g_cache[slot].tree;
    } else {
      if (empty < 0) {
        // With the table full, the slot the hash points to is taken, whatever its age or use.
        empty = static_cast<int>(hash % kXPathCacheSlots);
        XPathCacheEntry &victim = g_cache[empty];
        if (victim.references > 0) {
          XPathRetiredEntry **bucket = graveyard_bucket(victim.tree);
          *spare = XPathRetiredEntry{victim.text, victim.tree, victim.bytecode, victim.references, *bucket,
                                     victim.release_bytecode};
          *bucket = spare;
          spare = nullptr;
        } else {
          evicted = victim;
        }
      }
      // The entry starts with one reference, the caller's, and no program;
      // xpath_ast_cache_store_bc can attach one later.
      g_cache[empty] = XPathCacheEntry{hash, copy, length, tree, nullptr, 1, nullptr};
      copy = nullptr;
      result = tree;
      tree = nullptr;
    }
  }
  // Pointers handed over above were set to null, so only what this call still owns is freed, after
  // the lock is dropped.
  free_cached_parts(evicted.text, evicted.tree, evicted.bytecode, evicted.release_bytecode);
  qv::rt_free(copy);
  qv::rt_free(spare);
  ast_node_free(tree);
  return result;
}

void cache_release_locked(const XPathAstNode *tree) {
  if (!tree) return;
  for (XPathCacheEntry &entry : g_cache) {
    if (entry.hash != 0 && entry.tree == tree) {
      // A table entry stays cached at 0 references, ready for a later hit.
      if (entry.references > 0) --entry.references;
      return;
    }
  }
  // Following the address of each link lets an entry be unlinked the same way at the head or
  // further down.
  for (XPathRetiredEntry **link = graveyard_bucket(tree); *link; link = &(*link)->next) {
    XPathRetiredEntry *retired = *link;
    if (retired->tree != tree) continue;
    if (--retired->references <= 0) {
      *link = retired->next;
      free_cached_parts(retired->text, retired->tree, retired->bytecode, retired->release_bytecode);
      qv::rt_free(retired);
    }
    return;
  }
}

void xpath_ast_cache_release(const XPathAstNode *tree) {
  if (!tree) return;
  std::lock_guard<std::mutex> hold(g_cache_mutex);
  cache_release_locked(tree);
}
