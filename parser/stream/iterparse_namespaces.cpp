// Iterparse: the stack of namespace declarations and the table of the
// bindings in scope when the last element closed.
#include <cstring>

#include "core/memory/alloc.h"
#include "parser/stream/iterparse.h"

namespace {

// Keeps the declarations in two forms: a linked stack, newest first, each entry marked with its
// element's depth, and a flat table with one binding per prefix. The table is rebuilt from the
// stack when an element closes, just before that element's entries are popped, so it still shows
// them afterwards. Each form owns its strings.
constexpr size_t kFirstBindings = 8;

void free_bindings(QuorvelIterparse *it) {
  for (size_t i = 0; i < it->binding_count; ++i) {
    qv::rt_free(it->bindings[i].prefix);
    qv::rt_free(it->bindings[i].uri);
  }
  // The array and its capacity stay for the next rebuild.
  it->binding_count = 0;
}

bool bound(const QuorvelIterparse *it, const char *prefix) {
  for (size_t i = 0; i < it->binding_count; ++i)
    if (std::strcmp(it->bindings[i].prefix, prefix) == 0) return true;
  return false;
}

void free_entry(IterparseNamespace *ns) {
  qv::rt_free(ns->prefix);
  qv::rt_free(ns->uri);
  qv::rt_free(ns);
}

}  // namespace

bool iterparse_push_namespace(QuorvelIterparse *it, const char *prefix, const char *uri) {
  auto *ns = static_cast<IterparseNamespace *>(qv::rt_alloc(sizeof(IterparseNamespace)));
  if (!ns) return false;
  ns->prefix = qv::rt_strdup(prefix ? prefix : "");
  ns->uri = qv::rt_strdup(uri ? uri : "");
  if (!ns->prefix || !ns->uri) {
    free_entry(ns);
    return false;
  }
  // A mapping arrives before its start-element event, while depth still counts the parent: a
  // declaration on the root gets 0 + 1 = 1.
  ns->depth = it->depth + 1;
  ns->next = it->namespaces;
  it->namespaces = ns;
  return true;
}

void iterparse_pop_namespaces(QuorvelIterparse *it, uint32_t depth) {
  // Depths never grow from the top of the stack down, so the first shallower entry ends the walk.
  // A depth of 0 empties the stack.
  while (it->namespaces && it->namespaces->depth >= depth) {
    IterparseNamespace *next = it->namespaces->next;
    free_entry(it->namespaces);
    it->namespaces = next;
  }
}

void iterparse_rebuild_bindings(QuorvelIterparse *it) {
  free_bindings(it);
  // Newest first, so the innermost declaration of each prefix wins.
  for (const IterparseNamespace *ns = it->namespaces; ns; ns = ns->next) {
    // With p declared at depth 1 and again at depth 3, the entry of depth 3 is met first and the
    // older one is skipped here.
    if (bound(it, ns->prefix)) continue;
    if (it->binding_count == it->binding_capacity) {
      const size_t capacity = it->binding_capacity ? it->binding_capacity * 2 : kFirstBindings;
      void *grown = qv::rt_realloc(it->bindings, capacity * sizeof(IterparseBinding));
      if (!grown) return;
      it->bindings = static_cast<IterparseBinding *>(grown);
      it->binding_capacity = capacity;
    }
    IterparseBinding binding{qv::rt_strdup(ns->prefix), qv::rt_strdup(ns->uri)};
    if (!binding.prefix || !binding.uri) {
      qv::rt_free(binding.prefix);
      qv::rt_free(binding.uri);
      return;
    }
    // Counted only once both strings exist, so lookups never meet half a binding.
    it->bindings[it->binding_count++] = binding;
  }
}

void iterparse_free_namespaces(QuorvelIterparse *it) {
  iterparse_pop_namespaces(it, 0);
  free_bindings(it);
  qv::rt_free(it->bindings);
  it->bindings = nullptr;
  it->binding_capacity = 0;
}
