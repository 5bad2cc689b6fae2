// Capturing content particles, attribute rows and inline anonymous types.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/memory/alloc.h"
#include "schema/xsd/reading/capture.h"
#include "schema/xsd/model/lookup.h"
#include "schema/xsd/reading/particles.h"
#include "schema/xsd/model/simple_types.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"
#include "schema/xsd/derivation/type_derivation.h"

namespace {

// Both bounds start at 1, the XML Schema default, and -1 stands for unbounded: minOccurs="0" with
// maxOccurs="unbounded" gives 0 and -1. This also replaces the wider range that xsd_capture_any
// puts on a wildcard.
void read_occurrence(XsdParticle *p, QuorvelElement *e) {
  p->min_occurs = p->max_occurs = 1;
  if (const char *min = xsd_attr(e, "minOccurs")) p->min_occurs = xsd_eq(min, "unbounded") ? 0 : xsd_read_int32(min);
  if (const char *max = xsd_attr(e, "maxOccurs")) p->max_occurs = xsd_eq(max, "unbounded") ? -1 : xsd_read_int32(max);
}

// A built-in type named with a prefix bound to XML Schema's namespace on an
// inner element (the document-wide reading of prefixes misses it): its
// "xs:" name, else NULL.
char *builtin_named_in_scope(QuorvelXsd *xsd, QuorvelElement *c, const char *type) {
  // A name without a colon is left to the caller's ordinary normalization.
  if (!std::strchr(type, ':') || std::strcmp(xsd_qname_namespace(c, type), kXsdNamespace) != 0) return nullptr;
  char name[kXsdNameScratch];
  // snprintf returns the length it needed, so a result at or above the buffer size means the name
  // was cut short and must not be looked up.
  if (std::snprintf(name, sizeof name, "xs:%s", xsd_qname_local(type)) >= static_cast<int>(sizeof name)) return nullptr;
  // With "my" bound to the XML Schema namespace, "my:string" becomes "xs:string"; a name absent
  // from the built-in table gives null.
  return xsd_builtin_row(name) >= 0 ? xsd_strdup(xsd, name) : nullptr;
}

// The namespace of a local declaration: the one it names (XML Schema 1.1
// `targetNamespace`), else by its form, else its schema document's default
// (`default_form` names the attribute that holds it).
const char *local_namespace(QuorvelXsd *xsd, QuorvelElement *c, const char *default_form) {
  if (const char *ns = xsd_attr(c, "targetNamespace")) return ns;
  const char *form = xsd_attr(c, "form");
  if (!form) {
    QuorvelElement *schema = c;
    while (schema && !xsd_is(schema, "schema")) schema = quorvel_element_parent(schema);
    form = schema ? xsd_attr(schema, default_form) : nullptr;
  }
  // No namespace is written as an empty string, not null. A declaration is placed in the target
  // namespace only if its form is "qualified" and the schema has one.
  return xsd_eq(form, "qualified") && xsd->target_namespace ? xsd->target_namespace : "";
}

// The namespace of an element particle: a reference's by its prefix, a
// local declaration's by its form.
const char *element_namespace(QuorvelXsd *xsd, QuorvelElement *c) {
  if (const char *ref = xsd_attr(c, "ref")) return xsd_qname_namespace(c, ref);
  return local_namespace(xsd, c, "elementFormDefault");
}

// Null means either that the child is not a particle, such as an annotation, or that memory ran
// out; xsd_cm_parse skips it in both cases. Compositors recurse through xsd_cm_parse, so nested
// groups become a tree.
XsdParticle *parse_one(QuorvelXsd *xsd, QuorvelElement *c) {
  const char *local = xsd_local(c);
  uint32_t kind;
  if (std::strcmp(local, "sequence") == 0) kind = kParticleSequence;
  else if (std::strcmp(local, "choice") == 0) kind = kParticleChoice;
  else if (std::strcmp(local, "all") == 0) kind = kParticleAll;
  else if (std::strcmp(local, "element") == 0) kind = kParticleElement;
  else if (std::strcmp(local, "group") == 0) kind = kParticleGroupRef;
  else if (std::strcmp(local, "any") == 0) kind = kParticleWildcard;
  else return nullptr;
  if (kind == kParticleWildcard) {
    XsdParticle *p = xsd_capture_any(xsd, c);
    if (p) read_occurrence(p, c);
    return p;
  }
  auto *p = xsd_new<XsdParticle>(xsd);
  if (!p) return nullptr;
  p->kind = kind;
  xsd_source_position(c, &p->line, &p->column);
  if (kind == kParticleElement) {
    const char *name = xsd_attr(c, "name");
    p->name = name ? xsd_strdup(xsd, name) : xsd_normalized_ref_copy(xsd, xsd_attr(c, "ref"));
    p->ns = xsd_strdup(xsd, element_namespace(xsd, c));
    // A fixed value also counts as a default, since it too supplies the content of an empty
    // element.
    p->has_default = xsd_attr(c, "default") || xsd_attr(c, "fixed");
    p->has_fixed = xsd_attr(c, "fixed") != nullptr;
    p->fixed = xsd_strdup(xsd, xsd_attr(c, "fixed"));
    p->nillable = xsd_boolean_true(xsd_attr(c, "nillable"));
    p->block = xsd_capture_block(xsd, c, kXsdBlockExtension | kXsdBlockRestriction | kXsdBlockSubstitution);
    const char *type = xsd_attr(c, "type");
    if (type) {
      // The in-scope reading goes first because the normalized copy works from document-wide
      // prefixes and would miss a binding made on an inner element.
      p->type_name = builtin_named_in_scope(xsd, c, type);
      if (!p->type_name) p->type_name = xsd_normalized_copy(xsd, type);
      p->type_ns = xsd_type_attribute_namespace(xsd, c, type);
    } else if (p->name) {
      char generated[kXsdNameScratch];
      // An inline type is registered under a generated name, and the particle then refers to it by
      // that name just as it would to a named type.
      xsd_generated_name(xsd, generated, "element:", p->name);
      // A reference without a `type` attribute comes here too. Its `name` is null, so unless an
      // inline type was captured its `type_name` stays unset instead of becoming xs:anyType.
      bool own_type = xsd_capture_inline(xsd, c, generated);
      // A local declaration without a type has xs:anyType.
      if (own_type || name) p->type_name = xsd_strdup(xsd, own_type ? generated : "xs:anyType");
    }
  } else if (kind == kParticleGroupRef) {
    const char *ref = xsd_attr(c, "ref");
    p->name = xsd_normalized_ref_copy(xsd, ref);
    if (ref) p->ns = xsd_strdup(xsd, xsd_qname_namespace(c, ref));
  } else {
    // Only sequence, choice and all get this far; their children hang off `first_child` and are
    // linked by `next_sibling`.
    p->first_child = xsd_cm_parse(xsd, c);
  }
  read_occurrence(p, c);
  return p;
}

// A use of an attribute of the XML namespace that the schema does not
// declare itself (xml:lang, xml:space, xml:base, xml:id, as imported
// without a schema document): without a type here, validation assesses it
// as the W3C's schema document for that namespace declares it. NULL for
// any other name.
XsdAttributeUse *xml_attribute_row(QuorvelXsd *xsd, const char *local, const char *ns, const char *use) {
  if (!xsd_eq(ns, kXmlNamespace) || !local) return nullptr;
  bool known = false;
  for (const char *name : {"lang", "space", "base", "id"}) known = known || std::strcmp(local, name) == 0;
  if (!known) return nullptr;
  auto *row = xsd_new<XsdAttributeUse>(xsd);
  if (!row) return nullptr;
  row->name = xsd_strdup(xsd, local);
  row->ns = xsd_strdup(xsd, kXmlNamespace);
  row->prohibited = xsd_eq(use, "prohibited");
  row->required = xsd_eq(use, "required");
  return row;
}

// A named attribute is read from its own element, a reference copies the global declaration it
// finds, and one without such a declaration can still match the XML namespace. Null is a normal
// result, and the caller's append accepts it.
XsdAttributeUse *row_from_attribute(QuorvelXsd *xsd, QuorvelElement *c) {
  const char *name = xsd_attr(c, "name");
  const char *use = xsd_attr(c, "use");
  if (name) {
    auto *row = xsd_new<XsdAttributeUse>(xsd);
    if (!row) return nullptr;
    row->name = xsd_strdup(xsd, name);
    row->ns = xsd_strdup(xsd, local_namespace(xsd, c, "attributeFormDefault"));
    // A prohibited use still yields a row, with the flag set, so it is not mistaken for an
    // attribute that was never mentioned.
    row->prohibited = xsd_eq(use, "prohibited");
    xsd_source_position(c, &row->line, &row->column);
    if (const char *type = xsd_attr(c, "type")) {
      row->type_name = xsd_normalized_copy(xsd, type);
    } else if (QuorvelElement *inline_type = xsd_find_child_any_ns(c, "simpleType")) {
      // The inline simple type is captured as a type of its own, and the row keeps only the name
      // it was given.
      row->type_name = xsd_capture_simple_named(xsd, inline_type, "attribute:", name);
    }
    row->fixed = xsd_strdup(xsd, xsd_attr(c, "fixed"));
    row->required = xsd_eq(use, "required");
    return row;
  }
  const char *ref = xsd_attr(c, "ref");
  if (!ref) return nullptr;
  char scratch[kXsdNameScratch];
  const char *ref_ns = xsd_qname_namespace(c, ref);
  // The global declaration's values are copied at this point, so it has to be captured before any
  // reference to it is read.
  XsdGlobalAttribute *global = xsd_find_global_attribute_ns(xsd, xsd_normalize_ref(xsd, ref, scratch), ref_ns);
  if (!global) return xml_attribute_row(xsd, xsd_qname_local(ref), ref_ns, use);
  auto *row = xsd_new<XsdAttributeUse>(xsd);
  if (!row) return nullptr;
  row->name = xsd_strdup(xsd, global->name);
  row->ns = xsd_strdup(xsd, global->target_namespace ? global->target_namespace : "");
  row->prohibited = xsd_eq(use, "prohibited");
  // The row carries the position of the global declaration, not that of the reference.
  row->line = global->line;
  row->column = global->column;
  row->type_name = xsd_strdup(xsd, global->type_name);
  row->fixed = xsd_strdup(xsd, global->fixed);
  // A `use` on the reference decides by itself: with use="optional" the row is not required even
  // if `global->required` is set. Only without it does the global's flag carry over.
  row->required = use ? xsd_eq(use, "required") : global->required;
  return row;
}

}  // namespace

// Returns the particles directly under `element` as a sibling list in document order, or null if
// there are none. The caller applies the parent's meaning, as the list does not record whether it
// came from a sequence or a choice.
XsdParticle *xsd_cm_parse(QuorvelXsd *xsd, QuorvelElement *element) {
  XsdParticle *head = nullptr, **link = &head;
  for (QuorvelElement *c = xsd_first(element); c; c = xsd_next(c)) {
    if (!xsd_xs_or_none(c)) continue;
    if (XsdParticle *p = parse_one(xsd, c)) {
      *link = p;
      link = &p->next_sibling;
    }
  }
  return head;
}

// The first complexType or simpleType child decides the result, and later ones are not looked at.
// Returns 1 if that type was captured under `generated_name`, and 0 if capture failed or there was
// no such child.
int xsd_capture_inline(QuorvelXsd *xsd, QuorvelElement *element, const char *generated_name) {
  for (QuorvelElement *c = xsd_first(element); c; c = xsd_next(c)) {
    if (xsd_is(c, "complexType")) {
      // A counter instead of a flag, so that when an inline type nested in another is finished,
      // the outer one still counts as inline. The decrement must come before the return.
      ++xsd->inline_depth;
      int captured = xsd_capture_complex_model(xsd, c, generated_name) ? 1 : 0;
      --xsd->inline_depth;
      return captured;
    }
    if (xsd_is(c, "simpleType")) return xsd_capture_simple_as(xsd, c, generated_name) ? 1 : 0;
  }
  return 0;
}

XsdAttributeUse *xsd_capture_attr_rows(QuorvelXsd *xsd, QuorvelElement *element) {
  XsdAttributeUse *head = nullptr, **link = &head;
  // Walks to the end of what it was given, because an attribute group brings several rows at once.
  // A null list leaves `link` at the same slot, ready for the next append.
  auto append = [&link](XsdAttributeUse *rows) {
    *link = rows;
    while (*link) link = &(*link)->next;
  };
  for (QuorvelElement *c = xsd_first(element); c; c = xsd_next(c)) {
    if (!xsd_xs_or_none(c)) continue;
    const char *local = xsd_local(c);
    if (std::strcmp(local, "attribute") == 0) {
      append(row_from_attribute(xsd, c));
    } else if (std::strcmp(local, "attributeGroup") == 0) {
      // The group's rows are copied because the group keeps its own list; sharing them would tie
      // the two lists together and free the rows twice. The group must already be captured, as its
      // rows are read now.
      if (XsdAttributeGroup *group = xsd_find_attribute_group_ref(xsd, c))
        append(xsd_copy_attr_rows(xsd, group->rows));
    }
  }
  return head;
}

// Duplicates every string, so the copy can be changed or freed without touching the source rows.
XsdAttributeUse *xsd_copy_attr_rows(QuorvelXsd *xsd, const XsdAttributeUse *rows) {
  XsdAttributeUse *head = nullptr, **link = &head;
  for (const XsdAttributeUse *r = rows; r; r = r->next) {
    auto *copy = xsd_new<XsdAttributeUse>(xsd);
    // When memory runs out, the rows copied so far are still returned as a list.
    if (!copy) break;
    copy->name = xsd_strdup(xsd, r->name);
    copy->ns = xsd_strdup(xsd, r->ns);
    copy->prohibited = r->prohibited;
    copy->line = r->line;
    copy->column = r->column;
    copy->type_name = xsd_strdup(xsd, r->type_name);
    copy->fixed = xsd_strdup(xsd, r->fixed);
    copy->required = r->required;
    *link = copy;
    link = &copy->next;
  }
  return head;
}

// Frees the whole chain with its strings, so no row in it may still be linked from another list.
void xsd_attr_rows_free(XsdAttributeUse *rows) {
  while (rows) {
    XsdAttributeUse *next = rows->next;
    qv::rt_free(rows->name);
    qv::rt_free(rows->ns);
    qv::rt_free(rows->type_name);
    qv::rt_free(rows->fixed);
    qv::rt_free(rows);
    rows = next;
  }
}
