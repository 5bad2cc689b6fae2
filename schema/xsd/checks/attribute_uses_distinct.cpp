// Distinct attribute uses: a complex type (its base's uses included) or an
// attribute group holds at most one attribute declaration of each expanded
// name. Uses of one and the same declaration (reached twice through
// groups, or redeclared nowhere) are one.
#include "schema/xsd/checks/attribute_uses_distinct.h"

#include "core/memory/growable_array.h"
#include "schema/xsd/model/name_set.h"
#include "schema/xsd/model/support.h"

namespace {

constexpr size_t kAttributeUseMessageSize = 400;

// -1 with the error set when two distinct declarations share a name.
int check_attribute_rows(QuorvelXsd *xsd, const XsdAttributeUse *rows, const char *code, const char *kind, const char *owner) {
  XsdNameSet seen;
  qv::GrowableArray<const XsdAttributeUse *, 16> first;
  for (const XsdAttributeUse *r = rows; r; r = r->next) {
    if (r->prohibited || !r->name) continue;
    const char *ns = r->ns ? r->ns : "";
    long at = seen.value(ns, r->name);
    if (at < 0) {
      if (!seen.set_value(ns, r->name, static_cast<long>(first.size())) || !first.push(r)) {
        xsd->alloc_failed = true;
        return -1;
      }
      continue;
    }
    const XsdAttributeUse *other = first[static_cast<size_t>(at)];
    if (other->line == r->line && other->column == r->column) continue;
    bool later = r->line > other->line || (r->line == other->line && r->column > other->column);
    const XsdAttributeUse *clash = later ? r : other;
    const XsdAttributeUse *earlier = later ? other : r;
    xsd_set_error_pos(xsd, clash->line, clash->column, kAttributeUseMessageSize,
                      "%s: %s '%s' has two attribute declarations named '%s%s%s%s' (the other at line %u)", code, kind,
                      owner ? owner : "(anonymous)", *ns ? "{" : "", ns, *ns ? "}" : "", r->name, earlier->line);
    return -1;
  }
  return 0;
}

}  // namespace

int xsd_check_attribute_uses_distinct(QuorvelXsd *xsd) {
  for (const XsdComplexTypeAttrs *a = xsd->type_attrs; a; a = a->next)
    if (check_attribute_rows(xsd, a->rows, "ct-props-correct.4", "complex type", a->type_name) != 0) return -1;
  for (const XsdAttributeGroup *g = xsd->attribute_groups; g; g = g->next)
    if (check_attribute_rows(xsd, g->rows, "ag-props-correct.2", "attribute group", g->name) != 0) return -1;
  return 0;
}
