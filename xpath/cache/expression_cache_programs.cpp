// Bytecode programs in the expression cache, matched to the tree they were
// compiled from, and inspection of entries by tree.
#include "xpath/cache/expression_cache_table.h"

// Finds the cache record that holds a given syntax tree and works through it to attach or lend a
// compiled program, count references or report where the tree sits. The lookup compares tree
// addresses, first in the live table, skipping slots with a zero hash, then in the one retired
// bucket the address selects. At most one half of the holder is set, and g_cache_mutex must stay
// held for as long as the holder is used.
XPathTreeHolder cache_find_tree_locked(const XPathAstNode *tree) {
  XPathTreeHolder holder{nullptr, nullptr};
  if (!tree) return holder;
  for (XPathCacheEntry &entry : g_cache) {
    if (entry.hash != 0 && entry.tree == tree) {
      holder.entry = &entry;
      return holder;
    }
  }
  for (XPathRetiredEntry *retired = *graveyard_bucket(tree); retired; retired = retired->next) {
    if (retired->tree == tree) {
      holder.retired = retired;
      return holder;
    }
  }
  return holder;
}

// A reference is counted only when a program is returned, so NULL leaves the caller nothing to
// give back.
XPathProgram *xpath_ast_cache_acquire_bc(const XPathAstNode *tree) {
  std::lock_guard<std::mutex> hold(g_cache_mutex);
  XPathTreeHolder holder = cache_find_tree_locked(tree);
  if (holder.entry && holder.entry->bytecode) {
    ++holder.entry->references;
    return holder.entry->bytecode;
  }
  if (holder.retired && holder.retired->bytecode) {
    ++holder.retired->references;
    return holder.retired->bytecode;
  }
  return nullptr;
}

// Takes over the program: the first one stored for a tree stays, and a later one, or one for an
// uncached tree, is released. The caller's pointer may therefore be dead on return.
void xpath_ast_cache_store_bc(const XPathAstNode *tree, XPathProgram *program, XPathProgramRelease release) {
  if (!program) return;
  {
    std::lock_guard<std::mutex> hold(g_cache_mutex);
    XPathTreeHolder holder = cache_find_tree_locked(tree);
    if (holder.entry && !holder.entry->bytecode) {
      holder.entry->bytecode = program;
      holder.entry->release_bytecode = release;
      return;
    }
    if (holder.retired && !holder.retired->bytecode) {
      holder.retired->bytecode = program;
      holder.retired->release_bytecode = release;
      return;
    }
  }
  // The lock's block has closed by here, so the release callback runs without g_cache_mutex held.
  if (release) release(program);
}

bool xpath_ast_cache_retain(const XPathAstNode *tree) {
  std::lock_guard<std::mutex> hold(g_cache_mutex);
  XPathTreeHolder holder = cache_find_tree_locked(tree);
  if (holder.entry) ++holder.entry->references;
  else if (holder.retired) ++holder.retired->references;
  return holder.entry || holder.retired;
}

int32_t xpath_ast_cache_references(const XPathAstNode *tree) {
  std::lock_guard<std::mutex> hold(g_cache_mutex);
  XPathTreeHolder holder = cache_find_tree_locked(tree);
  if (holder.entry) return holder.entry->references;
  if (holder.retired) return holder.retired->references;
  return -1;
}

bool xpath_ast_cache_is_retired(const XPathAstNode *tree) {
  std::lock_guard<std::mutex> hold(g_cache_mutex);
  return cache_find_tree_locked(tree).retired != nullptr;
}

int xpath_ast_cache_slot_of(const XPathAstNode *tree) {
  std::lock_guard<std::mutex> hold(g_cache_mutex);
  XPathTreeHolder holder = cache_find_tree_locked(tree);
  // Pointer subtraction gives the index in g_cache; retired and unknown trees both give -1.
  return holder.entry ? static_cast<int>(holder.entry - g_cache) : -1;
}
