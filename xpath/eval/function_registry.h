// The function registry: the table through which the XPath engine calls
// every function. The evaluator resolves a call by name, checks its arity and
// hands the handler the argument expressions unevaluated; the handler
// evaluates the ones it needs on the same context.
#pragma once

#include <cstddef>
#include <cstdint>

struct XPathEvalContext;
struct XPathAstNode;
struct QuorvelXPathResult;

// handler(context, argument nodes, argument count, entry's user data,
// minimum arity, maximum arity) -> a new result owned by the caller, or NULL
// with a message (at most 255 characters) in the context.
typedef QuorvelXPathResult *(*XPathFunctionHandler)(XPathEvalContext *ctx, XPathAstNode **args,
                                                    size_t nargs, void *user_data, int min_args,
                                                    int max_args);

struct XPathFunctionEntry {
  const char *name;  // not owned
  XPathFunctionHandler handler;
  int32_t min_args;
  int32_t max_args;  // negative: unbounded
  void *user_data;   // not owned
};

// A zeroed record is an empty registry. The entry array grows to 8 at the
// first registration and doubles after that. A finished registry (the
// standard one, a copy) also has an index of its names: `slots` holds
// entry index + 1 by the name's hash, 0 for a free slot; NULL, the entries
// are scanned.
struct XPathRegistry {
  XPathFunctionEntry *entries;
  uint64_t count;
  uint64_t capacity;
  uint32_t *slots;
  uint64_t slot_capacity;  // a power of two, at least twice the count
};

// Replaces the handler, arity range and user data of the entry with an equal
// name in place, or appends one. NULL registry, name or handler does nothing;
// a registration that finds no room is dropped.
void xpath_function_registry_register_ud(XPathRegistry *registry, const char *name,
                                         XPathFunctionHandler handler, int min, int max,
                                         void *user_data);
// First entry whose name equals `name` byte for byte; NULL when none (or for
// NULL arguments). Valid until the registry changes or is freed.
const XPathFunctionEntry *xpath_function_registry_get(const XPathRegistry *registry,
                                                      const char *name);
// Frees the entry array, the index and the record (names and user data are
// borrowed).
void xpath_function_registry_free(XPathRegistry *registry);
// Builds the index of the registry's names (kept up to date by later
// registrations); without memory the registry stays without one and is
// scanned.
void xpath_function_registry_index(XPathRegistry *registry);
// The process-wide standard registry, created and filled on first call under
// a lock and never changed afterwards; NULL only when its
// record cannot be allocated.
XPathRegistry *xpath_function_registry_get_standard();

// Fills a zeroed registry with the standard functions by find-or-append.
// Defined by the function library; NULL is ignored. A row whose growth
// fails is skipped.
void xpath_function_registry_init_standard(XPathRegistry *registry);
// Number of rows of the standard table (defined by the function library).
extern const uint64_t kXPathStandardFunctionCount;
// A new registry holding the whole standard table, or NULL (nothing kept)
// when memory runs out, so that a registry missing rows is never shared.
XPathRegistry *xpath_function_registry_build_standard();
