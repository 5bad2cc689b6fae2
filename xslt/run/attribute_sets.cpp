// xsl:use-attribute-sets: each named set is expanded as the instructions it
// holds. The declarations of one name run from the lowest import precedence
// to the highest (declaration order within one), each running the sets it
// uses first and then its own xsl:attribute children, so a later attribute
// of a name replaces an earlier one. The instructions see the global
// variables only (XSLT 1.0 section 7.1.4), whatever the element is built in.
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "xslt/model/engine.h"
#include "xslt/model/written_names.h"
#include "xslt/compile/xslt_compile.h"

namespace {

// References between sets nest at most this deep; deeper ones (cycles
// included) are ignored.
constexpr int kMaxSetDepth = 9;

// A set's name or a name that use-attribute-sets gives, split for
// comparing with every declaration.
struct SetName {
  std::string_view local;
  bool qualified;   // by a prefix or an EQName's namespace
  const char *uri;  // that namespace, NULL when unknown (an unbound prefix)
};

SetName read_set_name(const char *name, const char *uri) {
  const XsltWrittenName written = xslt_read_name(name);
  return {written.local, written.braced ? !written.uri.empty() : written.prefixed, uri};
}

// Names compare as expanded names: the namespace each is in and the local
// part. The local parts are compared first: they settle almost every
// declaration.
bool set_name_matches(const XsltAttributeSet *set, const SetName &wanted) {
  if (!set->name) return false;
  const SetName declared = read_set_name(set->name, set->namespace_uri);
  if (declared.local != wanted.local) return false;
  if (!declared.qualified && !wanted.qualified) return true;
  bool set_known = declared.qualified && declared.uri;
  bool name_known = wanted.qualified && wanted.uri;
  if (set_known && name_known) return std::strcmp(declared.uri, wanted.uri) == 0;
  return set_known == name_known;
}

struct Declaration {
  const XsltAttributeSet *set;
  size_t position;  // in the stylesheet's list, 0 = newest
};

// Lowest import precedence first; within one, in declaration order.
int attrset_decl_cmp(const void *a, const void *b) {
  const auto *x = static_cast<const Declaration *>(a);
  const auto *y = static_cast<const Declaration *>(b);
  if (x->set->import_rank != y->set->import_rank) return x->set->import_rank < y->set->import_rank ? -1 : 1;
  if (x->position != y->position) return x->position > y->position ? -1 : 1;
  return 0;
}

// The global variables only, for the time an attribute set runs: locals
// made inside it are released when it ends.
class GlobalsOnly {
 public:
  explicit GlobalsOnly(XsltTransformState *state)
      : state_(state), variables_(state->variables), view_(state->view) {
    state->variables = state->globals_top;
    state->view = {};
  }
  ~GlobalsOnly() {
    xslt_pop_vars_to(state_, state_->globals_top);
    xslt_view_free(&state_->view);
    state_->variables = variables_;
    state_->view = view_;
  }
  GlobalsOnly(const GlobalsOnly &) = delete;
  GlobalsOnly &operator=(const GlobalsOnly &) = delete;

 private:
  XsltTransformState *state_;
  XsltVariableBinding *variables_;
  XsltVariableView view_;
};

int run_named_set(XsltTransformState *state, const char *name, const char *uri, QuorvelNode *context, int depth);

// A declaration's used sets, then its attributes in document order (the
// list holds them in reverse).
int run_declaration(XsltTransformState *state, const XsltAttributeSet *set, QuorvelNode *context, int depth) {
  for (size_t u = 0; u < set->used_set_count; ++u) {
    if (!set->used_set_names[u]) continue;
    int result = run_named_set(state, set->used_set_names[u], set->used_set_uris ? set->used_set_uris[u] : nullptr,
                               context, depth + 1);
    if (result != 0) return result;
  }
  size_t count = 0;
  for (const XsltSetAttribute *a = set->attributes; a; a = a->next) ++count;
  if (count == 0) return 0;
  auto **ordered = static_cast<const XsltSetAttribute **>(qv::rt_alloc(count * sizeof(void *)));
  if (!ordered) {
    xslt_fail(state, "no memory for the attribute set %s", set->name);
    return -1;
  }
  size_t i = count;
  for (const XsltSetAttribute *a = set->attributes; a; a = a->next) ordered[--i] = a;
  int result = 0;
  for (i = 0; i < count && result == 0 && !state->failed; ++i)
    if (ordered[i]->instruction) result = xslt_exec_instrs(state, ordered[i]->instruction, context);
  qv::rt_free(ordered);
  return state->failed ? -1 : result;
}

// Every declaration of the name, in the order they run, on the runtime
// heap; false when memory runs out.
bool gather_declarations(const XsltCompiledStylesheet *stylesheet, const char *name, const char *uri,
                         XsltSetLookup *lookup) {
  const SetName wanted = read_set_name(name, uri);
  size_t count = 0;
  for (const XsltAttributeSet *s = stylesheet->attribute_sets; s; s = s->next)
    if (set_name_matches(s, wanted)) ++count;
  lookup->name = name;
  lookup->uri = uri;
  lookup->sets = nullptr;
  lookup->count = 0;
  if (count == 0) return true;
  auto *declarations = static_cast<Declaration *>(qv::rt_alloc(count * sizeof(Declaration)));
  lookup->sets = static_cast<const XsltAttributeSet **>(qv::rt_alloc(count * sizeof(XsltAttributeSet *)));
  if (!declarations || !lookup->sets) {
    qv::rt_free(declarations);
    qv::rt_free(lookup->sets);
    lookup->sets = nullptr;
    return false;
  }
  size_t n = 0, position = 0;
  for (const XsltAttributeSet *s = stylesheet->attribute_sets; s; s = s->next, ++position)
    if (set_name_matches(s, wanted)) declarations[n++] = {s, position};
  std::qsort(declarations, n, sizeof(Declaration), attrset_decl_cmp);
  for (size_t i = 0; i < n; ++i) lookup->sets[i] = declarations[i].set;
  lookup->count = n;
  qv::rt_free(declarations);
  return true;
}

size_t lookup_slot(const char *name, const char *uri, size_t mask) {
  const uintptr_t key = reinterpret_cast<uintptr_t>(name) ^ (reinterpret_cast<uintptr_t>(uri) >> 3);
  return static_cast<size_t>((key >> 4) * 0x9E3779B97F4A7C15ull >> 20) & mask;
}

// Room for one more name in the run's table (kept at most half full).
bool lookup_room(XsltTransformState *state) {
  if (state->set_lookups && 2 * (state->set_lookup_count + 1) <= state->set_lookup_mask + 1) return true;
  const size_t size = state->set_lookups ? 2 * (state->set_lookup_mask + 1) : 64;
  auto *table = static_cast<XsltSetLookup *>(qv::rt_calloc(size, sizeof(XsltSetLookup)));
  if (!table) return false;
  for (size_t i = 0; state->set_lookups && i <= state->set_lookup_mask; ++i) {
    const XsltSetLookup &old = state->set_lookups[i];
    if (!old.name) continue;
    size_t at = lookup_slot(old.name, old.uri, size - 1);
    while (table[at].name) at = (at + 1) & (size - 1);
    table[at] = old;
  }
  qv::rt_free(state->set_lookups);
  state->set_lookups = table;
  state->set_lookup_mask = size - 1;
  return true;
}

// The declarations of a name as written in the stylesheet, found on the
// first use in the run; NULL when memory runs out.
const XsltSetLookup *declarations_of(XsltTransformState *state, const char *name, const char *uri) {
  if (state->set_lookups) {
    for (size_t at = lookup_slot(name, uri, state->set_lookup_mask); state->set_lookups[at].name;
         at = (at + 1) & state->set_lookup_mask)
      if (state->set_lookups[at].name == name && state->set_lookups[at].uri == uri) return &state->set_lookups[at];
  }
  if (!lookup_room(state)) return nullptr;
  size_t at = lookup_slot(name, uri, state->set_lookup_mask);
  while (state->set_lookups[at].name) at = (at + 1) & state->set_lookup_mask;
  if (!gather_declarations(state->stylesheet, name, uri, &state->set_lookups[at])) {
    state->set_lookups[at] = {};
    return nullptr;
  }
  ++state->set_lookup_count;
  return &state->set_lookups[at];
}

int run_named_set(XsltTransformState *state, const char *name, const char *uri, QuorvelNode *context, int depth) {
  if (depth >= kMaxSetDepth || !name) return 0;
  const XsltSetLookup *lookup = declarations_of(state, name, uri);
  if (!lookup) {
    xslt_fail(state, "no memory for the attribute set %s", name);
    return -1;
  }
  // The table may move while the sets run (a set they use is looked up
  // for the first time); the list stays where it is.
  const XsltAttributeSet *const *sets = lookup->sets;
  const size_t count = lookup->count;
  int result = 0;
  for (size_t i = 0; i < count && result == 0; ++i) result = run_declaration(state, sets[i], context, depth);
  return result;
}

}  // namespace

void xslt_apply_attr_sets(XsltTransformState *state, const XsltInstruction *instruction, QuorvelElement *element,
                          QuorvelNode *context) {
  if (!state || !instruction || !state->stylesheet || !element || instruction->attribute_set_count == 0) return;
  QuorvelElement *parent = state->output_parent;
  state->output_parent = element;
  {
    GlobalsOnly globals(state);
    int result = 0;
    for (size_t i = 0; i < instruction->attribute_set_count && result == 0; ++i) {
      const char *name = instruction->attribute_set_names[i];
      if (!name) continue;
      result = run_named_set(state, name, instruction->attribute_set_uris ? instruction->attribute_set_uris[i] : nullptr,
                             context, 0);
    }
  }
  state->output_parent = parent;
}

void xslt_attribute_set_lookups_free(XsltTransformState *state) {
  for (size_t i = 0; state->set_lookups && i <= state->set_lookup_mask; ++i) qv::rt_free(state->set_lookups[i].sets);
  qv::rt_free(state->set_lookups);
  state->set_lookups = nullptr;
  state->set_lookup_mask = state->set_lookup_count = 0;
}

bool xslt_attribute_set_name_matches(const XsltAttributeSet *set, const char *name, const char *uri) {
  if (!set || !name) return false;
  return set_name_matches(set, read_set_name(name, uri));
}
