// The cache's table and retired list, shared by the cache's own files.
// Read and written only under g_cache_mutex.
#pragma once

#include "xpath/expression_cache.h"

extern XPathCacheEntry g_cache[kXPathCacheSlots];
extern XPathRetiredEntry *g_graveyard;

// Frees what an entry owned.
void free_cached_parts(char *text, XPathAstNode *tree, XPathProgram *program, XPathProgramRelease release);

// The holder of a tree, live or retired; both NULL when the tree is not
// cached. The caller holds g_cache_mutex.
struct XPathTreeHolder {
  XPathCacheEntry *entry;
  XPathRetiredEntry *retired;
};
XPathTreeHolder cache_find_tree_locked(const XPathAstNode *tree);
