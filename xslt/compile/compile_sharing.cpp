// What one compile shares between the records it builds: the handles of
// equal expression texts, which share one parsed tree, and the namespace
// set of each scope, which the stylesheet owns once and every template and
// instruction of that scope borrows.
//
// Both lookups are open-addressed tables in the compile context, dropped
// when the compile ends. The expression table borrows the handles of the
// stylesheet being built; the scope table borrows elements of the document
// being compiled and is emptied whenever a module's document is freed.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "xpath/entry/compiled.h"
#include "xslt/compile/xslt_compile.h"

namespace {

constexpr size_t kFirstTableSize = 64;

size_t pointer_slot(const void *pointer, size_t size) {
  auto bits = reinterpret_cast<uintptr_t>(pointer);
  return static_cast<size_t>((bits >> 4) ^ (bits >> 16)) & (size - 1);
}

// Doubles a table of `size` slots (0: makes the first one). The grown
// arrays are filled by `rehash`; false (the old table kept) when memory
// runs out.
template <typename Entry, typename Slot>
bool grow_table(Entry **table, size_t *size, Slot slot_of) {
  size_t grown_size = *size ? *size * 2 : kFirstTableSize;
  auto *grown = static_cast<Entry *>(qv::rt_calloc(grown_size, sizeof(Entry)));
  if (!grown) return false;
  for (size_t i = 0; i < *size; ++i) {
    const Entry &entry = (*table)[i];
    if (!entry.key) continue;
    size_t slot = slot_of(entry, grown_size);
    while (grown[slot].key) slot = (slot + 1) & (grown_size - 1);
    grown[slot] = entry;
  }
  qv::rt_free(*table);
  *table = grown;
  *size = grown_size;
  return true;
}

// The table has room for one more entry, growing at three quarters full.
template <typename Entry, typename Slot>
bool make_room(Entry **table, size_t *size, size_t count, Slot slot_of) {
  if (*size && (count + 1) * 4 <= *size * 3) return true;
  return grow_table(table, size, slot_of);
}

size_t expression_slot(const XsltSharedExpression &entry, size_t size) {
  return xslt_hash_slot(entry.hash, size);
}

size_t scope_slot(const XsltScopeNamespaces &entry, size_t size) { return pointer_slot(entry.key, size); }

// The element whose declarations decide the namespace set of `element`:
// the element itself or its nearest ancestor that declares a namespace or
// carries an xpath-default-namespace.
// NULL when no element on the way up declares one. Siblings are asked one
// after another, so the answer for the last parent is kept.
//
// A declaration that repeats the binding its parent has already (generated
// stylesheets repeat theirs on every literal result element) changes no
// prefix of the set: such an element shares its parent's scope. Default
// namespace declarations do not reach the set at all.
bool declares(QuorvelElement *element) {
  if (xslt_own_xpath_default_namespace(element)) return true;
  size_t count = quorvel_element_namespace_count(element);
  QuorvelElement *parent = count > 0 ? quorvel_element_parent(element) : nullptr;
  for (size_t i = 0; i < count; ++i) {
    const char *prefix = quorvel_element_namespace_decl_prefix(element, i);
    if (!prefix || !*prefix) continue;
    const char *uri = quorvel_element_namespace_decl_uri(element, i);
    const char *inherited = parent ? quorvel_element_namespace_for_prefix(parent, prefix) : nullptr;
    if (!uri || !*uri || !inherited || std::strcmp(inherited, uri) != 0) return true;
  }
  return false;
}

QuorvelElement *declaring_scope(XsltCompileContext *ctx, QuorvelElement *element) {
  if (declares(element)) return element;
  QuorvelElement *parent = quorvel_element_parent(element);
  if (!parent) return nullptr;
  if (parent == ctx->last_parent) return ctx->last_parent_scope;
  QuorvelElement *scope = parent;
  while (scope && !declares(scope)) scope = quorvel_element_parent(scope);
  ctx->last_parent = parent;
  ctx->last_parent_scope = scope;
  return scope;
}

// Hands the set to the stylesheet, which frees it; false (the set freed)
// when the list cannot grow.
bool keep_set(XsltCompileContext *ctx, QuorvelXPathNamespaceSet *set) {
  XsltCompiledStylesheet *sheet = ctx->stylesheet;
  if (sheet->namespace_set_count == ctx->namespace_set_capacity) {
    size_t capacity = ctx->namespace_set_capacity ? ctx->namespace_set_capacity * 2 : 8;
    auto **grown = static_cast<QuorvelXPathNamespaceSet **>(
        qv::rt_realloc(sheet->namespace_sets, capacity * sizeof(QuorvelXPathNamespaceSet *)));
    if (!grown) {
      quorvel_xpath_ns_set_free(set);
      return false;
    }
    sheet->namespace_sets = grown;
    ctx->namespace_set_capacity = capacity;
  }
  sheet->namespace_sets[sheet->namespace_set_count++] = set;
  return true;
}

}  // namespace

QuorvelXPathCompiled *xslt_compile_shared(XsltCompileContext *ctx, const char *text) {
  if (!text || !*text) return nullptr;
  uint64_t hash = xslt_name_hash(text);
  XsltSharedExpression *table = ctx->expressions;
  size_t size = ctx->expression_slots;
  for (size_t slot = size ? xslt_hash_slot(hash, size) : 0; size && table[slot].key;
       slot = (slot + 1) & (size - 1)) {
    const XsltSharedExpression &entry = table[slot];
    if (entry.hash == hash && std::strcmp(quorvel_xpath_compiled_text(entry.key), text) == 0) {
      QuorvelXPathCompiled *shared = xpath_compiled_share(entry.key);
      if (shared) return shared;
      break;  // no memory for the handle: compile it as if it were new
    }
  }
  QuorvelXPathCompiled *compiled = quorvel_xpath_compile(text);
  if (!compiled || !make_room(&ctx->expressions, &ctx->expression_slots, ctx->expression_count, expression_slot))
    return compiled;
  size = ctx->expression_slots;
  size_t slot = xslt_hash_slot(hash, size);
  while (ctx->expressions[slot].key) slot = (slot + 1) & (size - 1);
  ctx->expressions[slot] = XsltSharedExpression{compiled, hash};
  ++ctx->expression_count;
  return compiled;
}

QuorvelXPathNamespaceSet *xslt_namespaces_in_scope(XsltCompileContext *ctx, QuorvelElement *element) {
  QuorvelElement *scope = declaring_scope(ctx, element);
  if (!scope) return nullptr;
  XsltScopeNamespaces *table = ctx->scopes;
  size_t size = ctx->scope_slots;
  for (size_t slot = size ? pointer_slot(scope, size) : 0; size && table[slot].key; slot = (slot + 1) & (size - 1))
    if (table[slot].key == scope) return table[slot].set;
  QuorvelXPathNamespaceSet *set = build_ns_context(scope);
  if (set && !keep_set(ctx, set)) return nullptr;
  if (!make_room(&ctx->scopes, &ctx->scope_slots, ctx->scope_count, scope_slot)) return set;
  size = ctx->scope_slots;
  size_t slot = pointer_slot(scope, size);
  while (ctx->scopes[slot].key) slot = (slot + 1) & (size - 1);
  ctx->scopes[slot] = XsltScopeNamespaces{scope, set};
  ++ctx->scope_count;
  return set;
}

void xslt_forget_scopes(XsltCompileContext *ctx) {
  if (ctx->scopes) std::memset(ctx->scopes, 0, ctx->scope_slots * sizeof(XsltScopeNamespaces));
  ctx->scope_count = 0;
  ctx->last_parent = nullptr;
  ctx->last_parent_scope = nullptr;
}

void xslt_compile_sharing_free(XsltCompileContext *ctx) {
  qv::rt_free(ctx->expressions);
  qv::rt_free(ctx->scopes);
  ctx->expressions = nullptr;
  ctx->scopes = nullptr;
  ctx->expression_slots = ctx->expression_count = 0;
  ctx->scope_slots = ctx->scope_count = 0;
}
