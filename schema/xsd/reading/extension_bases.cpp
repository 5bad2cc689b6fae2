// Completing complex types that extend a base captured after them.
#include <cstring>

#include "core/memory/alloc.h"
#include "schema/xsd/reading/capture.h"
#include "schema/xsd/model/lookup.h"
#include "schema/xsd/reading/particles.h"
#include "schema/xsd/model/support.h"

namespace {

XsdComplexType *find_base(QuorvelXsd *xsd, XsdComplexType *type) {
  // A base named in a namespace is that namespace's type or none.
  if (type->base_ns && *type->base_ns) return xsd_find_complex_exact(xsd, type->pending_extension_base, type->base_ns);
  const char *ns = type->ns;
  // With no namespace on the base or on the type, the name alone decides. Otherwise the search
  // starts from the type's own namespace and may accept a base from another one.
  if (!ns || !*ns) return xsd_find_complex(xsd, type->pending_extension_base);
  return xsd_ladder_complex(xsd, type->pending_extension_base, ns, true);
}

// Puts copies of the base's attribute rows in front of the extension's own and passes on the
// base's wildcard. The base must be complete by now, because only the rows it holds at this moment
// are copied.
void inherit_attributes(QuorvelXsd *xsd, XsdComplexType *type, XsdComplexType *base) {
  XsdComplexTypeAttrs *from = xsd_find_type_attrs_exact(xsd, base->name, base->ns);
  if (!from) return;
  XsdComplexTypeAttrs *to = xsd_find_type_attrs_exact(xsd, type->name, type->ns);
  // An extension without an attribute record gets one here, linked into the handle's list so that
  // types extending this one find the inherited rows in their turn.
  if (!to) {
    to = xsd_new<XsdComplexTypeAttrs>(xsd);
    if (!to) return;
    to->type_name = xsd_strdup(xsd, type->name);
    to->target_namespace = xsd_strdup(xsd, type->ns);
    to->next = xsd->type_attrs;
    xsd->type_attrs = to;
  }
  // The rows are copied because the last one is relinked to the type's own rows below; doing that
  // to the base's list would change the base as well.
  XsdAttributeUse *rows = xsd_copy_attr_rows(xsd, from->rows);
  if (rows) {
    XsdAttributeUse *last = rows;
    while (last->next) last = last->next;
    last->next = to->rows;
    to->rows = rows;
  }
  // A wildcard the type has already inherited is kept.
  if (!to->inherited_wildcard)
    xsd_inherit_attribute_wildcard(xsd, from, &to->inherited_wildcard, &to->inherited_wildcard_tns,
                                   &to->inherited_wildcard_process);
}

// Whether the space-separated list (" a b ") holds the name.
bool written(const char *names, const char *name) {
  // A NULL or empty name gives n = 0, which ends the loop before its first test and returns false.
  size_t n = name ? std::strlen(name) : 0;
  // A hit counts only with a space on both sides. In " ab b " the name "b" is first found inside
  // "ab" and refused, then found as a word of its own. The list's leading space keeps p[-1] inside
  // the string.
  for (const char *p = std::strstr(names, name ? name : ""); n && p; p = std::strstr(p + 1, name))
    if (p[-1] == ' ' && p[n] == ' ') return true;
  return false;
}

// A restriction whose base was captured after it takes the base's
// attribute uses that it does not write itself.
void complete_restriction(QuorvelXsd *xsd, XsdComplexType *type, XsdComplexType *base) {
  XsdComplexTypeAttrs *from = xsd_find_type_attrs_exact(xsd, base->name, base->ns);
  XsdComplexTypeAttrs *to = xsd_find_type_attrs_exact(xsd, type->name, type->ns);
  if (from && to) {
    XsdAttributeUse *kept = xsd_copy_attr_rows(xsd, from->rows);
    // link points at the pointer that leads to the current row, so a row can be cut out without
    // tracking its predecessor. With base rows a, b, c and restricted_names " b ", the copy
    // becomes a, c, and link ends on c's next, where the type's own rows are attached.
    XsdAttributeUse **link = &kept;
    while (*link) {
      XsdAttributeUse *row = *link;
      if (written(type->restricted_names, row->name)) {
        *link = row->next;
        // Cleared so that the release takes this row alone and not the rest of the list.
        row->next = nullptr;
        xsd_attr_rows_free(row);
      } else {
        link = &row->next;
      }
    }
    *link = to->rows;
    to->rows = kept;
  }
  type->attributes_unknown = base->attributes_unknown;
  // Dropping the names marks the restriction as complete. xsd_resolve_extension_bases tests this
  // field on a type and on its base, so it must be cleared only after the rows are merged.
  qv::rt_free(type->restricted_names);
  type->restricted_names = nullptr;
}

XsdComplexType *restriction_base(QuorvelXsd *xsd, XsdComplexType *type) {
  if (!type->base_type) return nullptr;
  return xsd_find_complex_exact(xsd, type->base_type, type->base_ns ? type->base_ns : "");
}

}  // namespace

// Own or inherited is decided by own_wildcard alone for all three outputs, so the namespaces,
// target namespace and processing mode come from the same wildcard. The outputs stay untouched
// when the base has neither.
void xsd_inherit_attribute_wildcard(QuorvelXsd *xsd, const XsdComplexTypeAttrs *base, char **wildcard, char **tns,
                                    uint32_t *process) {
  // An extension keeps the wildcard its base has, whether the base wrote it
  // or took it from its own base in turn.
  const char *from = base->own_wildcard ? base->own_wildcard : base->inherited_wildcard;
  const char *from_tns = base->own_wildcard ? base->own_wildcard_tns : base->inherited_wildcard_tns;
  if (!from) return;
  *process = base->own_wildcard ? base->own_wildcard_process : base->inherited_wildcard_process;
  *wildcard = xsd_strdup(xsd, from);
  *tns = xsd_strdup(xsd, from_tns);
}

// Repeats passes over the types until one completes nothing, since a base may itself be waiting.
// If C extends B, B extends A and the list runs C, B, A, the first pass skips C and completes B,
// the second completes C, and the third ends the loop. Each completion clears a marker and none is
// set here, so the loop ends; types in a cycle or without a known base stay pending.
void xsd_resolve_extension_bases(QuorvelXsd *xsd) {
  bool completed = true;
  while (completed && !xsd->alloc_failed) {
    completed = false;
    for (XsdComplexType *type = xsd->complex_types; type; type = type->next_sibling) {
      if (type->restricted_names) {
        XsdComplexType *base = restriction_base(xsd, type);
        if (base && base != type && !base->pending_extension_base && !base->restricted_names) {
          complete_restriction(xsd, type, base);
          completed = true;
        }
        continue;
      }
      if (!type->pending_extension_base) continue;
      XsdComplexType *base = find_base(xsd, type);
      if (!base || base->pending_extension_base || base->restricted_names) continue;
      // Without content of its own the extension has its base's content
      // type, mixed or not.
      if (!type->first_child) type->mixed = base->mixed;
      // The base's content comes first and the extension's after it. The base's part is a deep
      // copy, so the two types share no particles.
      XsdParticle *combined = xsd_particles_append(xsd_cm_copy_list(xsd, base->first_child), type->first_child);
      XsdParticle *root = xsd_wrap_sequence(xsd, combined);
      // Stored before the failure test: when wrapping fails the old list has already been freed,
      // and first_child must not go on pointing at it.
      type->first_child = root;
      if (combined && !root) return;
      inherit_attributes(xsd, type, base);
      qv::rt_free(type->pending_extension_base);
      type->pending_extension_base = nullptr;
      completed = true;
    }
  }
}
