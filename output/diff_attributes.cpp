// Attribute and namespace-declaration changes between two paired elements.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/attribute.h"
#include "core/records/element.h"
#include "output/diff.h"

namespace {

// An element without an extension record yields a null list, which the loops below treat as no
// declarations.
QuorvelNamespace *declarations(const QuorvelElement *element) {
  ElementExtension *extension = element_extension_link(element);
  return extension ? extension->namespaces : nullptr;
}

// A null prefix and an empty one both mean the default namespace, so they compare equal.
bool same_prefix(const char *a, const char *b) {
  return std::strcmp(a ? a : "", b ? b : "") == 0;
}

QuorvelNamespace *find_declaration(QuorvelNamespace *list, const char *prefix) {
  for (; list; list = list->next) {
    if (same_prefix(list->prefix, prefix)) return list;
  }
  return nullptr;
}

bool push_declaration(QuorvelDiff *diff, const char *path, const char *prefix, const char *before,
                      const char *after) {
  if (!prefix || !*prefix) return d_push(diff, kDiffAttribute, path, "xmlns", before, after);
  size_t length = std::strlen(prefix);
  char stack_name[128];
  // The 7 extra bytes are the six of "xmlns:" and the NUL: a prefix of 121 bytes just fits the
  // stack buffer (121 + 7 = 128), one of 122 goes to the heap.
  char *name = length + 7 <= sizeof stack_name ? stack_name : static_cast<char *>(qv::rt_alloc(length + 7));
  if (!name) return false;
  std::memcpy(name, "xmlns:", 6);
  std::memcpy(name + 6, prefix, length + 1);
  bool ok = d_push(diff, kDiffAttribute, path, name, before, after);
  // Only a heap name is freed, and this can happen right away because d_push has stored its own
  // copy.
  if (name != stack_name) qv::rt_free(name);
  return ok;
}

}  // namespace

// Values are compared decoded, as readers see them, so that a value written
// with a character reference and the same value written plainly agree.
bool d_diff_attributes(QuorvelDiff *diff, QuorvelElement *old_element, QuorvelElement *new_element,
                       const char *path) {
  // The old attributes are walked first, giving removals and changed values. The second loop
  // reports only names the old element lacks, so an attribute on both sides is not reported twice.
  // Going from a=1 b=2 to b=3 c=4 records a from 1 to empty, b from 2 to 3, then c from empty to
  // 4.
  for (QuorvelAttribute *a = attribute_first(old_element); a; a = attribute_next(a)) {
    const char *name = attribute_name(a);
    QuorvelAttribute *b = attribute_find_full_name(new_element, name, a->name ? a->name_length : 0);
    const char *before = attribute_value_in(a, old_element);
    if (!b) {
      if (!d_push(diff, kDiffAttribute, path, name, before, "")) return false;
      continue;
    }
    const char *after = attribute_value_in(b, new_element);
    if (std::strcmp(before, after) != 0 && !d_push(diff, kDiffAttribute, path, name, before, after)) return false;
  }
  for (QuorvelAttribute *b = attribute_first(new_element); b; b = attribute_next(b)) {
    const char *name = attribute_name(b);
    if (attribute_find_full_name(old_element, name, b->name ? b->name_length : 0)) continue;
    if (!d_push(diff, kDiffAttribute, path, name, "", attribute_value_in(b, new_element))) return false;
  }
  return true;
}

// Declarations are matched by prefix, so their order in the lists does not matter. A prefix bound
// to another URI becomes one operation with both URIs.
bool d_diff_declarations(QuorvelDiff *diff, QuorvelElement *old_element, QuorvelElement *new_element,
                         const char *path) {
  QuorvelNamespace *old_list = declarations(old_element), *new_list = declarations(new_element);
  for (QuorvelNamespace *ns = old_list; ns; ns = ns->next) {
    QuorvelNamespace *other = find_declaration(new_list, ns->prefix);
    const char *before = ns->uri ? ns->uri : "";
    if (!other) {
      if (!push_declaration(diff, path, ns->prefix, before, "")) return false;
    } else if (std::strcmp(before, other->uri ? other->uri : "") != 0) {
      // The URI may be null here; d_push stores that as an empty string, which agrees with the
      // comparison above.
      if (!push_declaration(diff, path, ns->prefix, before, other->uri)) return false;
    }
  }
  for (QuorvelNamespace *ns = new_list; ns; ns = ns->next) {
    if (find_declaration(old_list, ns->prefix)) continue;
    if (!push_declaration(diff, path, ns->prefix, "", ns->uri)) return false;
  }
  return true;
}
