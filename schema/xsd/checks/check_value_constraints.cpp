// Default and fixed values of element and attribute declarations whose
// type is simple: the value must be valid for the type (XML Schema
// Structures, e-props-correct.2 and a-props-correct.2).
#include <cstring>
#include <initializer_list>

#include "schema/xsd/checks/checks.h"
#include "schema/xsd/model/lookup.h"
#include "schema/xsd/model/particle_walk.h"
#include "schema/xsd/model/simple_types.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"
#include "core/memory/alloc.h"
#include "schema/xsd/values/value_types.h"
#include "schema/xsd/values/white_space.h"

namespace {

constexpr size_t kMessageSize = 400;

bool needs_namespaces(const char *root) {
  return root && (std::strcmp(root, "xs:QName") == 0 || std::strcmp(root, "xs:NOTATION") == 0);
}

// A value against a simple type of the schema: 1 valid, 0 invalid, -1 no
// verdict here. An atomic type is judged by its built-in root unless that
// needs namespace bindings (QName, NOTATION); a list or union as a whole,
// except that a refused value with a ':' in it is left alone, since a
// member or item type may be a QName whose prefixes have no bindings here.
int judge_simple(const QuorvelXsd *xsd, const XsdSimpleType *t, const char *value) {
  const char *root = xsd_builtin_root(xsd, t);
  if (root ? needs_namespaces(root) : t->variety == 0) return -1;
  XsdNormalizedValue normalized(value, xsd_type_white_space(xsd, t));
  if (!normalized.value()) return -1;
  const int verdict = xsd_valid_chain(xsd, t, normalized.value(), 0);
  return verdict == 0 && !root && std::strchr(value, ':') ? -1 : verdict;
}

// A value constraint needs a type with a simple value: a complex type
// takes one by its simple content, or as text when its content is mixed
// (cos-valid-default); element-only and empty content take none. 1 valid,
// 0 invalid, -1 no verdict here.
int judge_complex(const QuorvelXsd *xsd, const XsdComplexType *complex, const char *value) {
  if (complex->simple_content_type) return xsd_judge_captured(xsd, complex->simple_content_type, value);
  return complex->mixed ? -1 : 0;
}

// 1 valid, 0 invalid, -1 no verdict here.
int judge(const QuorvelXsd *xsd, QuorvelElement *declaration, const char *type, const char *value) {
  char ns[kXsdNsSize], local[kXsdLocalSize];
  ns[0] = local[0] = '\0';
  xsd_resolve_qname(declaration, type, ns, local);
  if (!local[0]) return -1;
  if (std::strcmp(ns, kXsdNamespace) == 0) {
    char builtin[kXsdLocalSize + 3] = "xs:";
    std::memcpy(builtin + 3, local, std::strlen(local) + 1);  // local is shorter than kXsdLocalSize
    if (xsd_builtin_row(builtin) < 0 || needs_namespaces(builtin)) return -1;
    XsdNormalizedValue normalized(value, xsd_builtin_white_space(builtin));
    if (!normalized.value()) return -1;
    return xsd_builtin_valid_for(xsd, builtin, normalized.value());
  }
  // Simple and complex types share their names: a complex type of the
  // name is the one meant, judged by the simple type of its content.
  if (const XsdComplexType *complex = xsd_ladder_complex(xsd, local, ns, false))
    return judge_complex(xsd, complex, value);
  const XsdSimpleType *t = xsd_find_simple_ns_pub(xsd, local, ns);
  return t ? judge_simple(xsd, t, value) : -1;
}

// Whether a type named by its QName in the schema document is xs:ID or an
// atomic restriction of it; a complex type counts by its simple content.
bool named_type_is_id(const QuorvelXsd *xsd, QuorvelElement *where, const char *type) {
  char ns[kXsdNsSize], local[kXsdLocalSize];
  ns[0] = local[0] = '\0';
  xsd_resolve_qname(where, type, ns, local);
  if (!local[0]) return false;
  if (std::strcmp(ns, kXsdNamespace) == 0) return std::strcmp(local, "ID") == 0;
  const char *name = nullptr;
  const XsdSimpleType *t = nullptr;
  if (const XsdComplexType *complex = xsd_ladder_complex(xsd, local, ns, false)) {
    name = complex->simple_content_type;
    if (!name) return false;
    if (xsd_builtin_row(name) >= 0) return std::strcmp(name, "xs:ID") == 0;
    t = xsd_find_simple(xsd, name);
  } else {
    t = xsd_find_simple_ns_pub(xsd, local, ns);
  }
  if (!t || t->variety != 0) return false;
  const char *root = xsd_builtin_root(xsd, t);
  return root && std::strcmp(root, "xs:ID") == 0;
}

// XML Schema 1.0 gives no value constraint to a declaration whose type is
// or derives from xs:ID (e-props-correct.5, a-props-correct.3); 1.1 lifts
// the rule.
bool declaration_is_id_typed(const QuorvelXsd *xsd, QuorvelElement *declaration) {
  if (const char *type = xsd_attr(declaration, "type")) return named_type_is_id(xsd, declaration, type);
  QuorvelElement *simple = xsd_find_child(declaration, "simpleType");
  QuorvelElement *restriction = simple ? xsd_find_child(simple, "restriction") : nullptr;
  const char *base = restriction ? xsd_attr(restriction, "base") : nullptr;
  return base && named_type_is_id(xsd, restriction, base);
}

// The value in a form equal for equal values of the type the QName names:
// white space normalized as the type says, numbers in one canonical form.
// NULL when memory runs out.
char *comparable_value(const QuorvelXsd *xsd, QuorvelElement *where, const char *type, const char *value) {
  const char *root = nullptr;
  XsdWhiteSpace mode = xsd_builtin_white_space("xs:string");
  char ns[kXsdNsSize], local[kXsdLocalSize];
  char builtin[kXsdLocalSize + 3] = "xs:";
  ns[0] = local[0] = '\0';
  if (type) xsd_resolve_qname(where, type, ns, local);
  if (local[0] && std::strcmp(ns, kXsdNamespace) == 0) {
    std::memcpy(builtin + 3, local, std::strlen(local) + 1);  // local is shorter than kXsdLocalSize
    if (xsd_builtin_row(builtin) >= 0) {
      mode = xsd_builtin_white_space(builtin);
      root = builtin;
    }
  } else if (const XsdSimpleType *t = local[0] ? xsd_find_simple_ns_pub(xsd, local, ns) : nullptr) {
    mode = xsd_type_white_space(xsd, t);
    root = t->variety == 0 ? xsd_builtin_root(xsd, t) : nullptr;
  }
  XsdNormalizedValue normalized(value, mode);
  return normalized.value() ? xsd_key_value(root, normalized.value()) : nullptr;
}

// The top-level attribute declaration of the document a reference names,
// when it is of the document's own namespace.
QuorvelElement *referred_global_attribute(QuorvelElement *root, QuorvelElement *reference) {
  const char *ref = xsd_attr(reference, "ref");
  const char *tns = xsd_attr(root, "targetNamespace");
  char ns[kXsdNsSize], local[kXsdLocalSize];
  ns[0] = local[0] = '\0';
  xsd_resolve_qname(reference, ref, ns, local);
  if (!local[0] || std::strcmp(ns, tns ? tns : "") != 0) return nullptr;
  for (QuorvelElement *c = xsd_first(root); c; c = xsd_next(c))
    if (xsd_in_xs(c) && xsd_is(c, "attribute") && xsd_eq(xsd_attr(c, "name"), local)) return c;
  return nullptr;
}

// An attribute use referring to a declaration with a fixed value gives no
// default and no other fixed value (au-props-correct.2): 0, or -1 with the
// error set.
int check_attribute_reference(QuorvelXsd *xsd, QuorvelElement *root, QuorvelElement *use) {
  const char *own_fixed = xsd_attr(use, "fixed");
  if (!own_fixed && !xsd_attr(use, "default")) return 0;
  QuorvelElement *declaration = referred_global_attribute(root, use);
  const char *fixed = declaration ? xsd_attr(declaration, "fixed") : nullptr;
  if (!fixed) return 0;
  bool differs = !own_fixed;
  if (own_fixed) {
    const char *type = xsd_attr(declaration, "type");
    char *a = comparable_value(xsd, declaration, type, fixed);
    char *b = comparable_value(xsd, declaration, type, own_fixed);
    differs = a && b && std::strcmp(a, b) != 0;
    qv::rt_free(a);
    qv::rt_free(b);
  }
  if (!differs) return 0;
  xsd_set_error_at(xsd, use, kMessageSize,
                   "au-props-correct.2: the reference to attribute '%s' gives %s '%.80s', but the declaration fixes "
                   "its value to '%.80s'",
                   xsd_attr(use, "ref"), own_fixed ? "the fixed value" : "a default",
                   own_fixed ? own_fixed : xsd_attr(use, "default"), fixed);
  return -1;
}

// The captured name of the type an element declaration of the document
// gives itself (a global one by its name, a local one by where it stands);
// NULL when it is not found.
const char *captured_type_name(const QuorvelXsd *xsd, QuorvelElement *root, QuorvelElement *declaration) {
  const char *name = xsd_attr(declaration, "name");
  if (!name) return nullptr;
  if (quorvel_element_parent(declaration) == root) {
    const char *tns = xsd_attr(root, "targetNamespace");
    const XsdElementDecl *decl = xsd_find_element_exact(xsd, name, tns ? tns : "");
    return decl ? decl->type_name : nullptr;
  }
  uint32_t line = 0, column = 0;
  xsd_source_position(declaration, &line, &column);
  if (!line) return nullptr;
  const char *found = nullptr;
  auto visit = [&](const XsdParticle *p) {
    if (p->kind == kParticleElement && p->line == line && p->column == column && xsd_eq(p->name, name)) {
      found = p->type_name;
      return false;
    }
    return true;
  };
  for (const XsdComplexType *t = xsd->complex_types; t && !found; t = t->next_sibling)
    xsd_walk_particles(xsd, t->first_child, visit);
  for (const XsdModelGroup *g = xsd->groups; g && !found; g = g->next) xsd_walk_particles(xsd, g->content, visit);
  return found;
}

// A value against a captured type, a complex one by its content.
int judge_captured_type(const QuorvelXsd *xsd, const char *name, const char *value) {
  if (const XsdComplexType *complex = xsd_find_complex(xsd, name)) return judge_complex(xsd, complex, value);
  return xsd_judge_captured(xsd, name, value);
}

}  // namespace

// A value against a type by its captured name (a built-in "xs:" name, a
// simple type, or a complex type with simple content, followed to the
// simple type of its content): 1 valid, 0 invalid, -1 no verdict here.
int xsd_judge_captured(const QuorvelXsd *xsd, const char *name, const char *value) {
  constexpr int kMaxSteps = 8;
  for (int step = 0; name && step < kMaxSteps; ++step) {
    if (xsd_builtin_row(name) >= 0) {
      if (needs_namespaces(name)) return -1;
      XsdNormalizedValue normalized(value, xsd_builtin_white_space(name));
      return normalized.value() ? xsd_builtin_valid_for(xsd, name, normalized.value()) : -1;
    }
    if (const XsdComplexType *complex = xsd_find_complex(xsd, name)) {
      name = complex->simple_content_type;
      continue;
    }
    const XsdSimpleType *t = xsd_find_simple(xsd, name);
    return t ? judge_simple(xsd, t, value) : -1;
  }
  return -1;
}


int xsd_check_value_constraints(QuorvelXsd *xsd, QuorvelElement *root) {
  int level = 0;
  for (QuorvelElement *e = xsd_first(root); e; e = xsd_walk_next(e, root, true, &level)) {
    if (!xsd_in_xs(e)) continue;
    const char *kind = xsd_local(e);
    bool element = std::strcmp(kind, "element") == 0;
    if (!element && std::strcmp(kind, "attribute") != 0) continue;
    if (!element && xsd_attr(e, "ref") && check_attribute_reference(xsd, root, e) != 0) return -1;
    const char *constraint = xsd_attr(e, "fixed") ? "fixed" : xsd_attr(e, "default") ? "default" : nullptr;
    if (constraint && !xsd->version_11 && declaration_is_id_typed(xsd, e)) {
      xsd_set_error_at(xsd, e, kMessageSize, "%s: %s '%s' has type xs:ID or one derived from it, so it takes no %s value",
                       element ? "e-props-correct.5" : "a-props-correct.3", kind,
                       xsd_attr(e, "name") ? xsd_attr(e, "name") : "?", constraint);
      return -1;
    }
    const char *type = xsd_attr(e, "type");
    const char *own_type = nullptr;  // the captured name of an inline type
    if (!type) {
      if (!element || !constraint || xsd_attr(e, "ref")) continue;
      own_type = captured_type_name(xsd, root, e);
      if (!own_type) continue;
    }
    for (const char *which : {"default", "fixed"}) {
      const char *value = xsd_attr(e, which);
      if (!value || (xsd->version_11 && xsd_version_dependent_form(value))) continue;
      int verdict = type ? judge(xsd, e, type, value) : judge_captured_type(xsd, own_type, value);
      const char *code = element ? "e-props-correct" : "a-props-correct";
      if (verdict == 0) {
        xsd_set_error_at(xsd, e, kMessageSize, "%s.2: the %s value '%.80s' of %s '%s' is not valid for its type '%s'", code,
                      which, value, kind, xsd_attr(e, "name") ? xsd_attr(e, "name") : "?", type ? type : "(its own)");
        return -1;
      }
    }
  }
  return 0;
}
