// Redefinitions (xs:redefine) and overrides (xs:override): the components
// written inside them replace the same-named components of the document
// they name. A redefined type, group or attribute group refers to its old
// self: the old record is kept under a hidden name, and the self reference
// is pointed at it while the new component is captured.
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "schema/xsd/reading/capture.h"
#include "schema/xsd/reading/capture_redefine.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"

namespace {

constexpr const char *kRedefinable[] = {"simpleType", "complexType", "group", "attributeGroup"};
constexpr const char *kOverridable[] = {"simpleType", "complexType", "group",   "attributeGroup",
                                        "element",    "attribute",   "notation"};
constexpr const char kHiddenMark[] = "#redefined";

bool listed(const char *local, const char *const *names, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (std::strcmp(local, names[i]) == 0) return true;
  return false;
}

// Gives `*name` the hidden name; false when memory ran out.
bool rename_to(QuorvelXsd *xsd, char **name, const char *hidden) {
  char *copy = xsd_strdup(xsd, hidden);
  if (!copy) return false;
  qv::rt_free(*name);
  *name = copy;
  return true;
}

// Renames the newest record of the kind with the name (the redefined one);
// false when there is none.
bool hide_original(QuorvelXsd *xsd, const char *local, const char *name, const char *hidden) {
  if (std::strcmp(local, "simpleType") == 0) {
    for (XsdSimpleType *t = xsd->simple_types; t; t = t->next)
      if (xsd_eq(t->name, name)) return rename_to(xsd, &t->name, hidden);
  } else if (std::strcmp(local, "complexType") == 0) {
    bool found = false;
    for (XsdComplexType *t = xsd->complex_types; t && !found; t = t->next_sibling)
      if (xsd_eq(t->name, name)) found = rename_to(xsd, &t->name, hidden);
    for (XsdComplexTypeAttrs *a = xsd->type_attrs; a; a = a->next)
      if (xsd_eq(a->type_name, name)) return rename_to(xsd, &a->type_name, hidden) && found;
    return found;
  } else if (std::strcmp(local, "group") == 0) {
    for (XsdModelGroup *g = xsd->groups; g; g = g->next)
      if (xsd_eq(g->name, name)) return rename_to(xsd, &g->name, hidden);
  } else if (std::strcmp(local, "attributeGroup") == 0) {
    for (XsdAttributeGroup *g = xsd->attribute_groups; g; g = g->next)
      if (xsd_eq(g->name, name)) return rename_to(xsd, &g->name, hidden);
  }
  return false;
}

// The attribute of `e` that names the component a redefinition of kind
// `local` refers to itself through, or NULL.
const char *self_attribute(QuorvelElement *e, const char *local) {
  bool type = std::strcmp(local, "simpleType") == 0 || std::strcmp(local, "complexType") == 0;
  if (type) return xsd_is(e, "restriction") || xsd_is(e, "extension") ? "base" : nullptr;
  return xsd_is(e, local) ? "ref" : nullptr;
}

// Appends (or, with `restore`, strips) `mark` on every self reference in
// the redefinition `component`; false when memory ran out.
bool mark_self_references(QuorvelXsd *xsd, QuorvelElement *component, const char *name, const char *mark,
                          bool restore) {
  const char *local = xsd_local(component);
  size_t mark_length = std::strlen(mark);
  int level = 0;
  for (QuorvelElement *e = xsd_first(component); e; e = xsd_walk_next(e, component, true, &level)) {
    const char *attribute = self_attribute(e, local);
    const char *value = attribute ? xsd_attr(e, attribute) : nullptr;
    if (!value) continue;
    char text[kXsdNameScratch];
    size_t length = std::strlen(value);
    if (restore) {
      if (length < mark_length || std::strcmp(value + length - mark_length, mark) != 0) continue;
      std::snprintf(text, sizeof text, "%.*s", static_cast<int>(length - mark_length), value);
    } else {
      char scratch[kXsdNameScratch];
      if (!xsd_eq(xsd_normalize_ref(xsd, value, scratch), name)) continue;
      if (length + mark_length >= sizeof text) continue;
      std::snprintf(text, sizeof text, "%s%s", value, mark);
    }
    if (quorvel_element_set_attribute(e, attribute, text) != QUORVEL_OK) return false;
  }
  return true;
}

}  // namespace

bool xsd_overridden(const QuorvelXsd *xsd, QuorvelElement *component) {
  if (!xsd->overriding) return false;
  const char *local = xsd_local(component);
  const char *name = xsd_attr(component, "name");
  if (!name || !listed(local, kOverridable, sizeof kOverridable / sizeof *kOverridable)) return false;
  for (QuorvelElement *c = xsd_first(xsd->overriding); c; c = xsd_next(c))
    if (xsd_in_xs(c) && xsd_is(c, local) && xsd_eq(xsd_attr(c, "name"), name)) return true;
  return false;
}

void xsd_capture_redefinitions(QuorvelXsd *xsd, QuorvelElement *composition,
                               void (*capture)(QuorvelXsd *, QuorvelElement *), XsdRedefinitionPass pass) {
  bool redefine = xsd_is(composition, "redefine");
  for (QuorvelElement *c = xsd_first(composition); c; c = xsd_next(c)) {
    XsdRedefinitionPass own = xsd_is(c, "attribute")        ? XsdRedefinitionPass::kAttributes
                              : xsd_is(c, "attributeGroup") ? XsdRedefinitionPass::kAttributeGroups
                                                            : XsdRedefinitionPass::kOthers;
    if (!xsd_in_xs(c) || own != pass) continue;
    const char *local = xsd_local(c);
    const char *name = xsd_attr(c, "name");
    if (!name) continue;
    if (!redefine) {
      if (listed(local, kOverridable, sizeof kOverridable / sizeof *kOverridable)) capture(xsd, c);
      continue;
    }
    if (!listed(local, kRedefinable, sizeof kRedefinable / sizeof *kRedefinable)) continue;
    char mark[32];
    std::snprintf(mark, sizeof mark, "%s%u", kHiddenMark, ++xsd->numbered_names);
    char hidden[kXsdNameScratch];
    std::snprintf(hidden, sizeof hidden, "%s%s", name, mark);
    // A redefinition of nothing is reported by the redefinition checks.
    if (!hide_original(xsd, local, name, hidden)) {
      if (xsd->alloc_failed) return;
      capture(xsd, c);
      continue;
    }
    if (!mark_self_references(xsd, c, name, mark, false)) xsd->alloc_failed = true;
    capture(xsd, c);
    if (!mark_self_references(xsd, c, name, mark, true)) xsd->alloc_failed = true;
  }
}
