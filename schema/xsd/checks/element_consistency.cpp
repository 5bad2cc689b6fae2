// Element Declarations Consistent: within one content model (its groups
// and its base's particles included), the local declarations of one
// element name all have the same type. Two anonymous types are two types.
#include "schema/xsd/checks/element_consistency.h"

#include <cstring>

#include "core/memory/growable_array.h"
#include "schema/xsd/model/name_set.h"
#include "schema/xsd/model/particle_walk.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"

namespace {

constexpr size_t kConsistencyMessageSize = 400;

bool edc_same_namespace(const char *a, const char *b) {
  if (!a || !*a) return !b || !*b;
  return b && std::strcmp(a, b) == 0;
}

// An element particle's type: its own, or for a reference the global
// declaration's.
struct EdcElementType {
  const char *name;
  const char *ns;
};

EdcElementType edc_type_of(const QuorvelXsd *xsd, const XsdParticle *p) {
  if (p->type_name) return {p->type_name, p->type_ns};
  const XsdElementDecl *global = xsd_find_element_exact(xsd, p->name, p->ns);
  return global ? EdcElementType{global->type_name, global->type_ns} : EdcElementType{nullptr, nullptr};
}

// A name whose prefix was not read as XML Schema's (declared on an inner
// element) cannot be compared by its text.
bool edc_comparable(const char *name) {
  return name && (!std::strchr(name, ':') || xsd_is_builtin_name(name) || std::strncmp(name, "element:", 8) == 0);
}

bool edc_same_type(const EdcElementType &a, const EdcElementType &b) {
  if (!edc_comparable(a.name) || !edc_comparable(b.name)) return true;
  return xsd_eq(a.name, b.name) && edc_same_namespace(a.ns, b.ns);
}

// The type name as written in a message: anonymous types by what they are.
const char *edc_shown(const EdcElementType &t) {
  return std::strncmp(t.name, "element:", 8) == 0 ? "(anonymous)" : t.name;
}

// -1 with the error set, 0 consistent.
int edc_check_type(QuorvelXsd *xsd, const XsdComplexType *type) {
  XsdNameSet first_seen;
  qv::GrowableArray<const XsdParticle *, 16> declarations;
  const XsdParticle *clash = nullptr, *earlier = nullptr;
  XsdWalkEnd end = xsd_walk_particles(xsd, type->first_child, [&](const XsdParticle *p) {
    if (p->kind != kParticleElement || !p->name || !edc_type_of(xsd, p).name) return true;
    const char *ns = p->ns ? p->ns : "";
    long at = first_seen.value(ns, p->name);
    if (at < 0) {
      if (!first_seen.set_value(ns, p->name, static_cast<long>(declarations.size())) || !declarations.push(p)) {
        xsd->alloc_failed = true;
        return false;
      }
      return true;
    }
    const XsdParticle *seen = declarations[static_cast<size_t>(at)];
    if (seen == p || edc_same_type(edc_type_of(xsd, seen), edc_type_of(xsd, p))) return true;
    // The walk takes the last lists first: report the one later in the document.
    bool later = p->line > seen->line || (p->line == seen->line && p->column > seen->column);
    clash = later ? p : seen;
    earlier = later ? seen : p;
    return false;
  });
  if (end == XsdWalkEnd::kNoMemory) xsd->alloc_failed = true;
  if (!clash) return xsd->alloc_failed ? -1 : 0;
  xsd_set_error_pos(xsd, clash->line, clash->column, kConsistencyMessageSize,
                    "cos-element-consistent: element '%s%s%s%s' is declared with type '%s' and, in the same content model "
                    "(line %u), with type '%s'",
                    clash->ns && *clash->ns ? "{" : "", clash->ns && *clash->ns ? clash->ns : "",
                    clash->ns && *clash->ns ? "}" : "", clash->name, edc_shown(edc_type_of(xsd, clash)), earlier->line, edc_shown(edc_type_of(xsd, earlier)));
  return -1;
}

}  // namespace

int xsd_check_element_consistency(QuorvelXsd *xsd) {
  for (const XsdComplexType *type = xsd->complex_types; type; type = type->next_sibling)
    if (edc_check_type(xsd, type) != 0) return -1;
  return 0;
}
