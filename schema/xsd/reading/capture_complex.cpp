// Capturing a complex type: its content particles (with extension of a
// base's content), simple content, attribute rows and wildcards, XSD 1.1
// open content and assertions.
#include <cstring>

#include "core/memory/alloc.h"
#include "schema/xsd/reading/attribute_wildcards.h"
#include "schema/xsd/reading/capture.h"
#include "schema/xsd/model/lookup.h"
#include "schema/xsd/reading/particles.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"
#include "schema/xsd/derivation/type_derivation.h"

namespace {

XsdAttributeUse *copy_rows_of_type(QuorvelXsd *xsd, const XsdComplexType *type);
const XsdComplexTypeAttrs *attrs_of_type(const QuorvelXsd *xsd, const XsdComplexType *type);
XsdComplexType *base_of(QuorvelXsd *xsd, QuorvelElement *derivation);

// What the walk over a complexType's children gathers.
struct ComplexParts {
  XsdParticle *content = nullptr;
  XsdAttributeUse *rows = nullptr;
  char *own_wildcard = nullptr;
  char *own_wildcard_tns = nullptr;
  char *inherited_wildcard = nullptr;
  char *inherited_wildcard_tns = nullptr;
  uint32_t own_wildcard_process = kXsdAttributeProcessUnknown;
  uint32_t inherited_wildcard_process = kXsdAttributeProcessUnknown;
  bool rows_found = false;
  bool own_wildcard_set = false;
  // A complex-content restriction: its attributes are checked even when it
  // keeps none, since its base's wildcard does not carry over.
  bool restriction = false;
  // A complex base was not captured yet: the attribute uses it lends are
  // not known.
  bool base_unknown = false;
  // A restriction of such a base: the names it writes (see XsdParticle).
  char *restricted_names = nullptr;

  ComplexParts() = default;
  ~ComplexParts() { qv::rt_free(restricted_names); }
  ComplexParts(const ComplexParts &) = delete;
  ComplexParts &operator=(const ComplexParts &) = delete;
};

// The base attribute of a derivation, normalised as the lookups take it.
struct BaseName {
  char scratch[kXsdNameScratch];
  const char *name;
  explicit BaseName(const QuorvelXsd *xsd, QuorvelElement *derivation)
      : name(xsd_normalize_name(xsd, xsd_attr(derivation, "base"), scratch)) {}
};

// Whether the derivation names no base, or a built-in one.
bool builtin_base(const QuorvelXsd *xsd, QuorvelElement *derivation) {
  const BaseName base(xsd, derivation);  // the name may live in its scratch
  return !base.name || xsd_is_builtin_name(base.name);
}

XsdAttributeUse *append_rows(XsdAttributeUse *list, XsdAttributeUse *tail) {
  if (!list) return tail;
  XsdAttributeUse *last = list;
  while (last->next) last = last->next;
  last->next = tail;
  return list;
}

void set_own_wildcard(QuorvelXsd *xsd, ComplexParts *parts, QuorvelElement *holder) {
  qv::rt_free(parts->own_wildcard);
  qv::rt_free(parts->own_wildcard_tns);
  parts->own_wildcard =
      xsd_capture_attribute_wildcard(xsd, holder, &parts->own_wildcard_tns, &parts->own_wildcard_process);
  parts->own_wildcard_set = true;
}

void capture_extension(QuorvelXsd *xsd, XsdComplexType *type, ComplexParts *parts, QuorvelElement *derivation) {
  char *base = xsd_normalized_copy(xsd, xsd_attr(derivation, "base"));
  XsdParticle *own = xsd_cm_parse(xsd, derivation);
  XsdParticle *content = own;
  XsdAttributeUse *rows = nullptr;
  if (xsd_eq(base, "xs:anyType") && !parts->inherited_wildcard) {
    // The ur-type's attribute wildcard admits any attribute, and an
    // extension keeps it.
    parts->inherited_wildcard = xsd_strdup(xsd, "##any");
    parts->inherited_wildcard_process = kXsdAttributeProcessLax;
  } else if (base && !xsd_is_builtin_name(base)) {
    XsdComplexType *found = base_of(xsd, derivation);
    if (found && !found->pending_extension_base && !found->restricted_names) {
      content = xsd_particles_append(xsd_cm_copy_list(xsd, found->first_child), own);
      // Without content of its own the extension has its base's content
      // type, mixed or not.
      if (!own) type->mixed = found->mixed;
      rows = copy_rows_of_type(xsd, found);
      const XsdComplexTypeAttrs *attrs = attrs_of_type(xsd, found);
      if (attrs && !parts->inherited_wildcard)
        xsd_inherit_attribute_wildcard(xsd, attrs, &parts->inherited_wildcard, &parts->inherited_wildcard_tns,
                                       &parts->inherited_wildcard_process);
    } else {
      qv::rt_free(type->pending_extension_base);
      type->pending_extension_base = base;
      base = nullptr;
    }
  }
  qv::rt_free(base);
  parts->content = xsd_particles_append(parts->content, content);
  parts->rows = append_rows(parts->rows, append_rows(rows, xsd_capture_attr_rows(xsd, derivation)));
  parts->rows_found = parts->rows_found || parts->rows;
}

// The local part of an attribute's name or reference.
const char *attribute_local_name(QuorvelElement *attribute) {
  const char *name = xsd_attr(attribute, "name");
  if (!name) name = xsd_attr(attribute, "ref");
  if (!name) return nullptr;
  const char *colon = std::strchr(name, ':');
  return colon ? colon + 1 : name;
}

// Drops the rows of that name from the list.
XsdAttributeUse *drop_rows(XsdAttributeUse *list, const char *name) {
  XsdAttributeUse **link = &list;
  while (*link) {
    XsdAttributeUse *row = *link;
    if (xsd_eq(row->name, name)) {
      *link = row->next;
      row->next = nullptr;
      xsd_attr_rows_free(row);
    } else {
      link = &row->next;
    }
  }
  return list;
}

// The names of the attributes a restriction writes, each followed by a
// space (see XsdParticle::restricted_names).
char *written_names(QuorvelXsd *xsd, QuorvelElement *derivation) {
  size_t length = 1;
  for (QuorvelElement *c = xsd_first(derivation); c; c = xsd_next(c))
    if (xsd_in_xs(c) && std::strcmp(xsd_local(c), "attribute") == 0 && attribute_local_name(c))
      length += std::strlen(attribute_local_name(c)) + 1;
  auto *names = static_cast<char *>(xsd_calloc(xsd, length + 1));
  if (!names) return nullptr;
  names[0] = ' ';
  for (QuorvelElement *c = xsd_first(derivation); c; c = xsd_next(c)) {
    if (!xsd_in_xs(c) || std::strcmp(xsd_local(c), "attribute") != 0 || !attribute_local_name(c)) continue;
    std::strcat(names, attribute_local_name(c));
    std::strcat(names, " ");
  }
  return names;
}

// The attribute uses of a complex-content restriction: those of the base
// it does not mention, then its own, less those it prohibits. A base
// captured later than the restriction lends its uses once capture is done
// (xsd_resolve_extension_bases).
XsdAttributeUse *restricted_rows(QuorvelXsd *xsd, ComplexParts *parts, QuorvelElement *derivation) {
  XsdAttributeUse *own = xsd_capture_attr_rows(xsd, derivation);
  XsdAttributeUse *inherited = nullptr;
  if (!builtin_base(xsd, derivation)) {
    const XsdComplexType *found = base_of(xsd, derivation);
    // A base still waiting for its own base lends its uses once complete.
    if (found && !found->pending_extension_base && !found->restricted_names) {
      inherited = copy_rows_of_type(xsd, found);
    } else if (found || !xsd_find_simple(xsd, BaseName(xsd, derivation).name)) {
      parts->base_unknown = true;
      qv::rt_free(parts->restricted_names);
      parts->restricted_names = written_names(xsd, derivation);
    }
  }
  for (QuorvelElement *c = xsd_first(derivation); c; c = xsd_next(c)) {
    if (!xsd_in_xs(c) || std::strcmp(xsd_local(c), "attribute") != 0) continue;
    const char *name = attribute_local_name(c);
    if (!name) continue;
    inherited = drop_rows(inherited, name);
    if (xsd_eq(xsd_attr(c, "use"), "prohibited")) own = drop_rows(own, name);
  }
  return append_rows(inherited, own);
}

void capture_complex_content(QuorvelXsd *xsd, XsdComplexType *type, ComplexParts *parts, QuorvelElement *content) {
  for (QuorvelElement *d = xsd_first(content); d; d = xsd_next(d)) {
    const char *local = xsd_local(d);
    bool extension = std::strcmp(local, "extension") == 0;
    if (!extension && std::strcmp(local, "restriction") != 0) continue;
    if (extension) {
      capture_extension(xsd, type, parts, d);
    } else {
      parts->restriction = true;
      parts->content = xsd_particles_append(parts->content, xsd_cm_parse(xsd, d));
      XsdAttributeUse *rows = restricted_rows(xsd, parts, d);
      parts->rows = append_rows(parts->rows, rows);
      parts->rows_found = parts->rows_found || parts->rows;
    }
    if (xsd->version_11) xsd_capture_assert_children(xsd, d, type);
    set_own_wildcard(xsd, parts, d);
  }
}

bool has_non_facet_child(QuorvelElement *derivation) {
  for (QuorvelElement *c = xsd_first(derivation); c; c = xsd_next(c)) {
    const char *local = xsd_local(c);
    if (std::strcmp(local, "facet") != 0 && std::strcmp(local, "simpleType") != 0) return true;
  }
  return false;
}

void capture_simple_content(QuorvelXsd *xsd, XsdComplexType *type, const char *name, ComplexParts *parts,
                            QuorvelElement *content) {
  for (QuorvelElement *d = xsd_first(content); d; d = xsd_next(d)) {
    const char *local = xsd_local(d);
    if (std::strcmp(local, "extension") != 0 && std::strcmp(local, "restriction") != 0) continue;
    char *base = xsd_normalized_copy(xsd, xsd_attr(d, "base"));
    char *simple = nullptr;
    // A restriction with a simpleType child has that type, restricted by
    // its facets, whatever its base.
    bool own_simple_type = std::strcmp(local, "restriction") == 0 && xsd_find_child_any_ns(d, "simpleType");
    if (base && (own_simple_type || (!xsd_is_builtin_name(base) && has_non_facet_child(d)))) {
      simple = xsd_capture_simple_named(xsd, d, "complex:", name);
      qv::rt_free(base);
    } else {
      simple = base;
    }
    qv::rt_free(type->simple_content_type);
    type->simple_content_type = simple;
    // The attribute uses of a complex base carry over: all of them to an
    // extension, those not restricted or prohibited to a restriction.
    XsdAttributeUse *rows = nullptr;
    if (std::strcmp(local, "restriction") == 0) {
      rows = restricted_rows(xsd, parts, d);
    } else {
      if (!builtin_base(xsd, d)) {
        const XsdComplexType *found = base_of(xsd, d);
        if (found && !found->pending_extension_base && !found->restricted_names) {
          rows = copy_rows_of_type(xsd, found);
          const XsdComplexTypeAttrs *attrs = attrs_of_type(xsd, found);
          if (attrs && !parts->inherited_wildcard)
            xsd_inherit_attribute_wildcard(xsd, attrs, &parts->inherited_wildcard, &parts->inherited_wildcard_tns,
                                       &parts->inherited_wildcard_process);
        } else if (found || !xsd_find_simple(xsd, BaseName(xsd, d).name)) {
          // A complex base captured later, or not complete yet: its uses
          // are added once it is (xsd_resolve_extension_bases).
          qv::rt_free(type->pending_extension_base);
          type->pending_extension_base = xsd_normalized_copy(xsd, xsd_attr(d, "base"));
        }
      }
      rows = append_rows(rows, xsd_capture_attr_rows(xsd, d));
    }
    parts->rows = append_rows(parts->rows, rows);
    parts->rows_found = parts->rows_found || parts->rows;
    // The derivation's own anyAttribute (and its groups') is the type's, as
    // for complex content.
    set_own_wildcard(xsd, parts, d);
  }
}

const XsdComplexTypeAttrs *attrs_of_type(const QuorvelXsd *xsd, const XsdComplexType *type) {
  return xsd_find_type_attrs_exact(xsd, type->name, type->ns);
}

XsdAttributeUse *copy_rows_of_type(QuorvelXsd *xsd, const XsdComplexType *type) {
  const XsdComplexTypeAttrs *attrs = attrs_of_type(xsd, type);
  return attrs ? xsd_copy_attr_rows(xsd, attrs->rows) : nullptr;
}

// The complex type a derivation's base attribute names, by its expanded
// name; NULL when none is captured yet.
XsdComplexType *base_of(QuorvelXsd *xsd, QuorvelElement *derivation) {
  const char *base = xsd_attr(derivation, "base");
  if (!base) return nullptr;
  return xsd_find_complex_qname(xsd, BaseName(xsd, derivation).name, xsd_qname_namespace(derivation, base));
}

void capture_open_content(QuorvelXsd *xsd, XsdComplexType *type, QuorvelElement *element) {
  for (QuorvelElement *c = xsd_first(element); c; c = xsd_next(c)) {
    if (std::strcmp(xsd_local(c), "openContent") != 0) continue;
    if (!type->open_content) {
      if (QuorvelElement *any = xsd_find_child_any_ns(c, "any")) {
        type->open_content = xsd_capture_any(xsd, any);
        type->owns_open_content = type->open_content != nullptr;
      }
    }
    const char *mode = xsd_attr(c, "mode");
    type->open_content_mode = xsd_eq(mode, "suffix") ? 1 : xsd_eq(mode, "interleave") ? 2 : 0;
  }
}

void push_type_attrs(QuorvelXsd *xsd, XsdComplexType *type, ComplexParts *parts) {
  type->attributes_unknown = parts->base_unknown;
  qv::rt_free(type->restricted_names);
  type->restricted_names = parts->restricted_names;
  parts->restricted_names = nullptr;
  // A restriction of a base captured later gets a record for the uses the
  // base lends it then.
  if (!parts->rows && !parts->own_wildcard && !parts->inherited_wildcard && !parts->restriction &&
      !type->restricted_names)
    return;
  auto *attrs = xsd_new<XsdComplexTypeAttrs>(xsd);
  if (!attrs) {
    xsd_attr_rows_free(parts->rows);
    parts->rows = nullptr;
    return;
  }
  attrs->type_name = xsd_strdup(xsd, type->name);
  attrs->target_namespace = xsd_strdup(xsd, type->ns);
  attrs->own_wildcard = parts->own_wildcard;
  attrs->inherited_wildcard = parts->inherited_wildcard;
  attrs->own_wildcard_tns = parts->own_wildcard_tns;
  attrs->inherited_wildcard_tns = parts->inherited_wildcard_tns;
  attrs->own_wildcard_process = parts->own_wildcard_process;
  attrs->inherited_wildcard_process = parts->inherited_wildcard_process;
  attrs->rows = parts->rows;
  parts->own_wildcard = parts->inherited_wildcard = parts->own_wildcard_tns = parts->inherited_wildcard_tns = nullptr;
  parts->rows = nullptr;
  attrs->next = xsd->type_attrs;
  xsd->type_attrs = attrs;
}

}  // namespace

XsdComplexType *xsd_capture_complex_model(QuorvelXsd *xsd, QuorvelElement *element, const char *name) {
  auto *type = xsd_new<XsdComplexType>(xsd);
  if (!type) return nullptr;
  xsd_source_position(element, &type->line, &type->column);
  type->kind = kParticleSequence;
  type->min_occurs = 1;
  type->max_occurs = 1;
  type->mixed = xsd_mixed_flag(element);
  xsd_capture_base(xsd, type, element);
  ComplexParts parts;
  for (QuorvelElement *c = xsd_first(element); c; c = xsd_next(c)) {
    if (!xsd_in_xs(c)) continue;
    if (std::strcmp(xsd_local(c), "complexContent") == 0) {
      if (xsd_attr(c, "mixed")) type->mixed = xsd_mixed_flag(c);
      capture_complex_content(xsd, type, &parts, c);
    }
    if (std::strcmp(xsd_local(c), "simpleContent") == 0) capture_simple_content(xsd, type, name, &parts, c);
  }
  if (!parts.content && !type->simple_content_type) {
    parts.content = xsd_cm_parse(xsd, element);
    if (!parts.rows_found) parts.rows = xsd_capture_attr_rows(xsd, element);
    if (!parts.own_wildcard_set) set_own_wildcard(xsd, &parts, element);
  }
  if (xsd->version_11) capture_open_content(xsd, type, element);
  if (type->open_content_mode == 2 && !type->open_content) {
    type->open_content = xsd->default_open_content;
    type->owns_open_content = 0;
  } else if (type->open_content_mode == 0 && xsd->default_open_content &&
             (parts.content || xsd->default_open_applies_to_empty)) {
    if (type->owns_open_content) xsd_particles_free(type->open_content);
    type->open_content_mode = 2;
    type->open_content = xsd->default_open_content;
    type->owns_open_content = 0;
  }
  if (xsd->version_11) xsd_capture_assert_children(xsd, element, type);
  XsdParticle *root = xsd_wrap_sequence(xsd, parts.content);
  if (root) {
    root->open_content = type->open_content;
    root->open_content_mode = type->open_content_mode;
    root->owns_open_content = type->owns_open_content;
  } else if (type->owns_open_content) {
    xsd_particles_free(type->open_content);
  }
  type->open_content = nullptr;
  type->open_content_mode = 0;
  type->owns_open_content = 0;
  type->first_child = root;
  type->name = xsd_strdup(xsd, name);
  type->ns = xsd_strdup(xsd, xsd->target_namespace);
  type->next_sibling = xsd->complex_types;
  xsd->complex_types = type;
  push_type_attrs(xsd, type, &parts);
  qv::rt_free(parts.own_wildcard);
  qv::rt_free(parts.own_wildcard_tns);
  qv::rt_free(parts.inherited_wildcard);
  qv::rt_free(parts.inherited_wildcard_tns);
  return type;
}
