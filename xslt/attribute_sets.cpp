// xsl:use-attribute-sets: the attributes of the named sets, with sets of
// lower import depth and later declarations winning, a set's own
// attributes winning over the sets it uses, and attributes already on the
// element kept.
#include <cstdlib>
#include <cstring>

#include "core/alloc.h"
#include "xslt/engine.h"
#include "xslt/xslt_compile.h"

namespace {

// References between sets nest at most this deep; deeper ones (cycles
// included) are ignored.
constexpr int kMaxSetDepth = 9;

// A growable array of borrowed names, with owned values when it holds the
// collected attributes.
struct NameList {
  const char **names = nullptr;
  char **values = nullptr;
  size_t count = 0;
  size_t capacity = 0;
  bool with_values = false;

  explicit NameList(bool values_too) : with_values(values_too) {}
  ~NameList() {
    for (size_t i = 0; values && i < count; ++i) qv::rt_free(values[i]);
    qv::rt_free(values);
    qv::rt_free(names);
  }
  NameList(const NameList &) = delete;
  NameList &operator=(const NameList &) = delete;

  long find(const char *name) const {
    for (size_t i = 0; i < count; ++i)
      if (std::strcmp(names[i], name) == 0) return static_cast<long>(i);
    return -1;
  }
  bool grow() {
    if (count < capacity) return true;
    size_t wanted = capacity ? capacity * 2 : 8;
    auto *grown_names = static_cast<const char **>(qv::rt_realloc(names, wanted * sizeof(char *)));
    if (!grown_names) return false;
    names = grown_names;
    if (with_values) {
      auto *grown_values = static_cast<char **>(qv::rt_realloc(values, wanted * sizeof(char *)));
      if (!grown_values) return false;
      values = grown_values;
    }
    capacity = wanted;
    return true;
  }
  void add_name(const char *name) {
    if (find(name) < 0 && grow()) names[count++] = name;
  }
  // Takes the value; a later value of a name replaces the earlier one.
  void set(const char *name, char *value) {
    long at = find(name);
    if (at >= 0) {
      qv::rt_free(values[at]);
      values[at] = value;
      return;
    }
    if (!grow()) {
      qv::rt_free(value);
      return;
    }
    names[count] = name;
    values[count++] = value;
  }
};

struct SetCall {
  XsltTransformState *state;
  QuorvelNode *context;
  NameList *collected;
  NameList *set_so_far;
  // Names computed by the attributes' value templates, owned here while
  // the lists above borrow them.
  char **computed = nullptr;
  size_t computed_count = 0;
  SetCall(XsltTransformState *s, QuorvelNode *c, NameList *all, NameList *so_far)
      : state(s), context(c), collected(all), set_so_far(so_far) {}
  SetCall(const SetCall &) = delete;
  SetCall &operator=(const SetCall &) = delete;
  ~SetCall() { xslt_free_strings(computed, computed_count); }
  // Keeps a computed name; NULL (the name released) when memory runs out.
  const char *keep(char *name) {
    auto *grown = static_cast<char **>(qv::rt_realloc(computed, (computed_count + 1) * sizeof(char *)));
    if (!grown) {
      qv::rt_free(name);
      return nullptr;
    }
    computed = grown;
    computed[computed_count++] = name;
    return name;
  }
};

// The name an attribute of a set gets here: its name as an attribute value
// template; NULL when it does not evaluate or is no QName.
const char *attribute_name(SetCall &call, const XsltSetAttribute *attribute) {
  if (!attribute->instruction || !attribute->instruction->name) return attribute->name;
  char *name = xslt_computed_text(call.state, attribute->instruction->name, call.context);
  if (!name || !xslt_is_qname(name)) {
    qv::rt_free(name);
    return nullptr;
  }
  return call.keep(name);
}

// Its value: the text its content makes; NULL when it fails.
char *attribute_value(SetCall &call, const XsltSetAttribute *attribute) {
  if (!attribute->instruction) return eval_avt(call.state, attribute->value, call.context);
  char *text = nullptr;
  xslt_capture_text(call.state, attribute->instruction->body, call.context, &text);
  return text;
}

const char *local_part(const char *name) {
  const char *colon = std::strchr(name, ':');
  return colon ? colon + 1 : name;
}

bool set_name_matches(const XsltAttributeSet *set, const char *name, const char *uri) {
  if (!set->name || !name) return false;
  bool set_prefixed = std::strchr(set->name, ':') != nullptr;
  bool name_prefixed = std::strchr(name, ':') != nullptr;
  if (!set_prefixed && !name_prefixed) return std::strcmp(set->name, name) == 0;
  bool set_known = set_prefixed && set->namespace_uri;
  bool name_known = name_prefixed && uri;
  if (set_known && name_known)
    return std::strcmp(set->namespace_uri, uri) == 0 && std::strcmp(local_part(set->name), local_part(name)) == 0;
  if (set_known != name_known) return false;
  return std::strcmp(local_part(set->name), local_part(name)) == 0;
}

struct Declaration {
  const XsltAttributeSet *set;
  size_t position;  // in the stylesheet's list, 0 = newest
};

// Import depth ascending; within a depth in declaration order.
int attrset_decl_cmp(const void *a, const void *b) {
  const auto *x = static_cast<const Declaration *>(a);
  const auto *y = static_cast<const Declaration *>(b);
  if (x->set->import_depth != y->set->import_depth) return x->set->import_depth < y->set->import_depth ? -1 : 1;
  if (x->position != y->position) return x->position > y->position ? -1 : 1;
  return 0;
}

void apply_named_set(SetCall &call, const char *name, const char *uri, int depth, const NameList *exclusions);

void apply_declaration(SetCall &call, const XsltAttributeSet *set, int depth, const NameList &excluded) {
  size_t count = 0;
  for (const XsltSetAttribute *a = set->attributes; a; a = a->next) ++count;
  auto **ordered = static_cast<const XsltSetAttribute **>(qv::rt_alloc((count ? count : 1) * sizeof(void *)));
  if (!ordered) return;
  size_t i = count;
  for (const XsltSetAttribute *a = set->attributes; a; a = a->next) ordered[--i] = a;
  NameList own(false);
  for (i = 0; i < count; ++i) {
    const char *name = attribute_name(call, ordered[i]);
    if (!name) continue;
    own.add_name(name);
    if (excluded.find(name) >= 0) continue;
    char *value = attribute_value(call, ordered[i]);
    if (!value) continue;
    call.collected->set(name, value);
    call.set_so_far->add_name(name);
  }
  qv::rt_free(ordered);
  for (size_t u = 0; u < set->used_set_count; ++u)
    if (set->used_set_names[u])
      apply_named_set(call, set->used_set_names[u], set->used_set_uris ? set->used_set_uris[u] : nullptr, depth + 1,
                      &own);
}

void apply_named_set(SetCall &call, const char *name, const char *uri, int depth, const NameList *exclusions) {
  if (depth >= kMaxSetDepth) return;
  size_t count = 0, position = 0;
  for (const XsltAttributeSet *s = call.state->stylesheet->attribute_sets; s; s = s->next)
    if (set_name_matches(s, name, uri)) ++count;
  if (count == 0) return;
  auto *declarations = static_cast<Declaration *>(qv::rt_alloc(count * sizeof(Declaration)));
  if (!declarations) return;
  size_t n = 0;
  for (const XsltAttributeSet *s = call.state->stylesheet->attribute_sets; s; s = s->next, ++position)
    if (set_name_matches(s, name, uri)) declarations[n++] = {s, position};
  std::qsort(declarations, n, sizeof(Declaration), attrset_decl_cmp);
  NameList excluded(false);
  for (size_t i = 0; exclusions && i < exclusions->count; ++i) excluded.add_name(exclusions->names[i]);
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && declarations[i].set->import_depth != declarations[i - 1].set->import_depth)
      for (size_t k = 0; k < call.set_so_far->count; ++k) excluded.add_name(call.set_so_far->names[k]);
    apply_declaration(call, declarations[i].set, depth, excluded);
  }
  qv::rt_free(declarations);
}

}  // namespace

void xslt_apply_attr_sets(XsltTransformState *state, const XsltInstruction *instruction, QuorvelElement *element,
                          QuorvelNode *context) {
  if (!state || !instruction || !state->stylesheet || !element || instruction->attribute_set_count == 0) return;
  NameList collected(true);
  NameList set_so_far(false);
  SetCall call(state, context, &collected, &set_so_far);
  for (size_t i = 0; i < instruction->attribute_set_count; ++i) {
    const char *name = instruction->attribute_set_names[i];
    if (!name) continue;
    apply_named_set(call, name, instruction->attribute_set_uris ? instruction->attribute_set_uris[i] : nullptr, 0,
                    nullptr);
  }
  for (size_t i = 0; i < collected.count; ++i)
    if (!quorvel_element_attribute(element, collected.names[i]))
      quorvel_element_set_attribute(element, collected.names[i], collected.values[i]);
}
