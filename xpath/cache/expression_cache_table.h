// The cache's table and retired list, shared by the cache's own files.
// Read and written only under g_cache_mutex.
#pragma once

#include <cstdint>
#include <mutex>

#include "xpath/cache/expression_cache.h"

// Guards the table, the retired list and every reference count.
extern std::mutex g_cache_mutex;

extern XPathCacheEntry g_cache[kXPathCacheSlots];
// Retired entries, chained in buckets by the address of their tree, so that
// releasing one of many retired trees does not walk them all. A large
// stylesheet holds tens of thousands of compiled expressions, nearly all of
// them retired; the buckets are enough for those chains to stay short.
inline constexpr unsigned kXPathGraveyardBuckets = 16384;
extern XPathRetiredEntry *g_graveyard[kXPathGraveyardBuckets];

inline XPathRetiredEntry **graveyard_bucket(const XPathAstNode *tree) {
  uintptr_t address = reinterpret_cast<uintptr_t>(tree) >> 4;
  return &g_graveyard[(address ^ (address >> 14)) % kXPathGraveyardBuckets];
}

// Frees what an entry owned.
void free_cached_parts(char *text, XPathAstNode *tree, XPathProgram *program, XPathProgramRelease release);

// The holder of a tree, live or retired; both NULL when the tree is not
// cached. The caller holds g_cache_mutex.
struct XPathTreeHolder {
  XPathCacheEntry *entry;
  XPathRetiredEntry *retired;
};
XPathTreeHolder cache_find_tree_locked(const XPathAstNode *tree);
