// The process-wide expression cache: per distinct expression text, the
// syntax tree and (once compiled) its bytecode program, shared by all
// threads under g_cache_mutex.
//
// A fixed table of 16 slots keyed by the text's FNV-1a hash with linear
// probing; slots are never emptied, only taken over. Every holder of a tree
// (an evaluation, a compiled handle) counts as one reference; an entry
// evicted while referenced moves to the retired list and is freed with its
// last reference.
//
// Programs are matched to the tree they were compiled from, never to the
// text alone: an equal text may be cached again, with another tree, after
// its first entry was evicted, and a program may point into its own tree.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory/thread_state.h"
#include "xpath/front/ast.h"

// The bytecode program of a tree; defined by the bytecode compiler. The
// cache frees a program through the release function stored with it.
struct XPathProgram;
using XPathProgramRelease = void (*)(XPathProgram *program);

inline constexpr unsigned kXPathCacheSlots = 16;

struct XPathCacheEntry {
  uint32_t hash;  // 0 marks an empty slot
  char *text;     // owned, NUL-terminated
  uint64_t length;
  XPathAstNode *tree;      // owned
  XPathProgram *bytecode;  // owned, or NULL
  int32_t references;      // holders of the tree; never below 0
  XPathProgramRelease release_bytecode;
};

struct XPathRetiredEntry {
  char *text;
  XPathAstNode *tree;
  XPathProgram *bytecode;
  int32_t references;
  XPathRetiredEntry *next;
  XPathProgramRelease release_bytecode;
};

// What a lookup found: the tree, and the program stored with it (valid
// while the reference the lookup took is held).
struct XPathCacheLookup {
  XPathAstNode *tree;
  XPathProgram *bytecode;
};

// Set by a running transform for its duration; the cache's locking does not
// depend on it.
extern QV_THREAD_LOCAL int g_cache_owner_active;

// FNV-1a over the bytes; 0 is replaced by 1 (0 marks an empty slot).
uint32_t xpath_cache_hash(const char *text, size_t length);

// 1 on a hit, with one reference added and the tree and program in `out`;
// 0 on a miss (out cleared) or for a NULL or empty text.
int xpath_ast_cache_get(const char *text, size_t length, XPathCacheLookup *out);

// Caches the tree for the text and gives back the cached tree with one
// reference for the caller. When an equal text is already cached its tree
// is returned (referenced) and the given one freed. The cache takes the
// tree in every case: NULL when memory runs out (the tree is freed). A NULL
// or empty text, or a NULL tree, returns the tree unchanged and uncached.
XPathAstNode *xpath_ast_cache_insert(const char *text, size_t length, XPathAstNode *tree);

// The program stored with the entry (live or retired) that holds this tree,
// with one reference added to the entry so the program stays alive for the
// run; NULL, and no reference, when the entry holds no program or the tree
// is not cached. The caller gives the reference back with
// xpath_ast_cache_release.
XPathProgram *xpath_ast_cache_acquire_bc(const XPathAstNode *tree);

// Stores a program compiled from this tree with the entry (live or retired)
// that holds the tree. When that entry already has a program, or the tree is
// not cached, the program is released at once. NULL programs are ignored.
void xpath_ast_cache_store_bc(const XPathAstNode *tree, XPathProgram *program, XPathProgramRelease release);

// Adds one reference to the entry (live or retired) that holds this tree;
// false, and nothing changed, when the tree is not cached.
bool xpath_ast_cache_retain(const XPathAstNode *tree);

// Drops one reference of the tree's entry; a retired entry is freed at 0.
// The caller holds g_cache_mutex.
void cache_release_locked(const XPathAstNode *tree);
// Takes g_cache_mutex around cache_release_locked.
void xpath_ast_cache_release(const XPathAstNode *tree);

// Inspection, for tests and diagnostics: the reference count of the tree's
// entry, or -1 when the tree is not cached; whether it is retired; the slot
// that holds it (-1 when none).
int32_t xpath_ast_cache_references(const XPathAstNode *tree);
bool xpath_ast_cache_is_retired(const XPathAstNode *tree);
int xpath_ast_cache_slot_of(const XPathAstNode *tree);
