// Structure check: attributes allowed on each schema element, name/ref and
// default/fixed exclusions, inline types beside 'type', occurrence bounds;
// where simple types take their base, item type or member types.
#include <cstring>

#include "schema/xsd/checks/checks.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"
#include "schema/xsd/model/wildcard_tokens.h"

namespace {

constexpr size_t kMessageSize = 160;

bool allowed_attribute(const char *element, const char *attribute, int level) {
  if (std::strcmp(element, "annotation") == 0) return false;
  bool top = level == 0;
  if (std::strcmp(element, "attribute") == 0)
    return !(top && (std::strcmp(attribute, "use") == 0 || std::strcmp(attribute, "form") == 0));
  if (std::strcmp(element, "element") == 0)
    return !(top && (std::strcmp(attribute, "minOccurs") == 0 || std::strcmp(attribute, "maxOccurs") == 0 ||
                     std::strcmp(attribute, "form") == 0));
  return true;
}

// What a reference to a global element or attribute declaration cannot
// carry: the declaration's own properties (XML Schema 1.0 §3.3.3
// src-element.2.2, §3.2.3 src-attribute.3.2). Empty strings end a list.
struct RefExclusions {
  const char *element;
  const char *attributes[9];
  const char *children[6];
};

constexpr RefExclusions kRefExclusions[] = {
    {"element",
     {"type", "nillable", "default", "fixed", "form", "block", "abstract", "final", "substitutionGroup"},
     {"complexType", "simpleType", "key", "keyref", "unique", "alternative"}},
    {"attribute", {"type", "form", "", "", "", "", "", "", ""}, {"simpleType", "", "", "", "", ""}},
};

// -1 (error set) when a reference carries one of them.
int check_ref_exclusions(QuorvelXsd *xsd, QuorvelElement *e, const char *x) {
  for (const RefExclusions &row : kRefExclusions) {
    if (std::strcmp(row.element, x) != 0) continue;
    for (const char *attribute : row.attributes) {
      if (*attribute && xsd_attr(e, attribute)) {
        xsd_set_error_at(xsd, e, kMessageSize, "src-%s: a reference to a declaration cannot carry '%s'", x,
                         attribute);
        return -1;
      }
    }
    for (const char *child : row.children) {
      if (*child && xsd_find_child(e, child)) {
        xsd_set_error_at(xsd, e, kMessageSize, "src-%s: a reference to a declaration cannot hold xs:%s", x, child);
        return -1;
      }
    }
  }
  return 0;
}

// A bound counts as given when it is non-empty, reads at least one digit
// and is not negative.
bool read_bound(const char *text, int64_t *value) {
  *value = 1;
  if (!xsd_nonempty(text)) return false;
  int64_t v = 0;
  if (!xsd_read_long(text, &v) || v < 0) return false;
  *value = v;
  return true;
}

// A wildcard's namespace list: "##any" or "##other" alone, or any number
// of URIs, "##targetNamespace" and "##local".
bool namespace_list_valid(const char *list) {
  int tokens = 0;
  bool alone = false;
  for (WildcardTokens t(list, true); t.next();) {
    ++tokens;
    if (t.is("##any") || t.is("##other")) {
      alone = true;
    } else if (t.length() >= 2 && t.token()[0] == '#' && t.token()[1] == '#' && !t.is("##targetNamespace") &&
               !t.is("##local")) {
      return false;
    }
  }
  return !alone || tokens == 1;
}

// Where a simple type takes its base, item type or member types: from the
// attribute or from simpleType children, not both and not neither
// (src-simple-type.2 to .4); NULL when the element is right.
const char *simple_type_fault(QuorvelElement *e, const char *x) {
  const bool inline_type = xsd_find_child(e, "simpleType") != nullptr;
  if (std::strcmp(x, "restriction") == 0 && xsd_is(quorvel_element_parent(e), "simpleType")) {
    const bool base = xsd_attr(e, "base") != nullptr;
    if (base && inline_type) return "src-simple-type.2: xs:restriction has both a 'base' and a simpleType child";
    if (!base && !inline_type) return "src-simple-type.2: xs:restriction has neither a 'base' nor a simpleType child";
  } else if (std::strcmp(x, "list") == 0) {
    const bool item = xsd_attr(e, "itemType") != nullptr;
    if (item && inline_type) return "src-simple-type.3: xs:list has both an 'itemType' and a simpleType child";
    if (!item && !inline_type) return "src-simple-type.3: xs:list has neither an 'itemType' nor a simpleType child";
  } else if (std::strcmp(x, "union") == 0 && !inline_type) {
    const char *members = xsd_attr(e, "memberTypes");
    if (!members || members[std::strspn(members, " \t\r\n")] == '\0')
      return "src-simple-type.4: xs:union has neither member types nor simpleType children";
  }
  return nullptr;
}

// Whether a simple type's restriction names xs:anySimpleType as its base:
// only the primitive types do that, so only the schema for schemas may.
bool restricts_any_simple_type(const QuorvelXsd *xsd, QuorvelElement *restriction) {
  QuorvelElement *parent = quorvel_element_parent(restriction);
  const char *base = xsd_attr(restriction, "base");
  if (!base || !parent || !xsd_is(parent, "simpleType") || xsd_eq(xsd->target_namespace, kXsdNamespace)) return false;
  char ns[kXsdNsSize], local[kXsdLocalSize];
  ns[0] = local[0] = '\0';
  xsd_resolve_qname(restriction, base, ns, local);
  return std::strcmp(ns, kXsdNamespace) == 0 && std::strcmp(local, "anySimpleType") == 0;
}

int check_element(QuorvelXsd *xsd, QuorvelElement *e, int level) {
  const char *x = xsd_local(e);
  for (QuorvelAttribute *a = quorvel_element_first_attribute(e); a; a = quorvel_attribute_next(a)) {
    const char *name = quorvel_attribute_get_name(a);
    if (std::strncmp(name, "xmlns", 5) == 0 || std::strcmp(name, "id") == 0) continue;
    // attributes of other namespaces are open to every element (the
    // schema for schema documents' ##other wildcards)
    const char *uri = quorvel_attribute_namespace_uri(a);
    if (uri && *uri && std::strcmp(uri, kXsdNamespace) != 0) continue;
    if (!allowed_attribute(x, name, level)) {
      xsd_set_error_at(xsd, e, kMessageSize, "src-%s: The attribute '%s' is not allowed on xs:%s", x, name, x);
      return -1;
    }
  }
  if (std::strcmp(x, "restriction") == 0 && restricts_any_simple_type(xsd, e)) {
    xsd_set_error_at(xsd, e, kMessageSize,
                     "cos-st-restricts: a simple type restricts xs:anySimpleType, which only the primitive types do");
    return -1;
  }
  // A notation names at least one identifier (XML Schema 1.0 second
  // edition, the schema for schema documents' assertion on xs:notation).
  if (std::strcmp(x, "notation") == 0 && !xsd_attr(e, "public") && !xsd_attr(e, "system")) {
    xsd_set_error_at(xsd, e, kMessageSize, "src-notation: xs:notation requires 'public' or 'system'");
    return -1;
  }
  bool is_attribute = std::strcmp(x, "attribute") == 0;
  bool is_element = std::strcmp(x, "element") == 0;
  if (is_attribute || is_element) {
    bool name = xsd_nonempty(xsd_attr(e, "name")), ref = xsd_nonempty(xsd_attr(e, "ref"));
    if (name && ref) {
      xsd_set_error_at(xsd, e, kMessageSize, "src-attribute.1: xs:%s cannot carry both 'name' and 'ref'", x);
      return -1;
    }
    if (!name && !ref) {
      xsd_set_error_at(xsd, e, kMessageSize, "src-attribute.1: xs:%s requires 'name' or 'ref'", x);
      return -1;
    }
    if (ref && check_ref_exclusions(xsd, e, x) != 0) return -1;
    if (is_attribute && xsd_eq(xsd_attr(e, "name"), "xmlns")) {
      xsd_set_error_at(xsd, e, kMessageSize, "scc-no-xmlns: an attribute declaration must not be named 'xmlns'");
      return -1;
    }
    // A default is for an attribute that may be left out (src-attribute.2:
    // with 'default', 'use' is 'optional').
    const char *use = xsd_attr(e, "use");
    if (is_attribute && xsd_attr(e, "default") && use && !xsd_eq(use, "optional")) {
      xsd_set_error_at(xsd, e, kMessageSize, "src-attribute.2: xs:attribute with use '%.20s' cannot carry 'default'",
                       use);
      return -1;
    }
    if (xsd_nonempty(xsd_attr(e, "default")) && xsd_nonempty(xsd_attr(e, "fixed"))) {
      xsd_set_error_at(xsd, e, kMessageSize, "src-element.1: xs:%s cannot carry both 'default' and 'fixed'", x);
      return -1;
    }
  }
  if ((is_element || is_attribute) && xsd_nonempty(xsd_attr(e, "type")) &&
      (xsd_find_child(e, "complexType") || xsd_find_child(e, "simpleType"))) {
    xsd_set_error_at(xsd, e, kMessageSize, "%s: xs:%s cannot carry both a 'type' attribute and an inline type child",
                     is_element ? "src-element.3" : "src-attribute.4", x);
    return -1;
  }
  if (std::strcmp(x, "any") == 0 || std::strcmp(x, "anyAttribute") == 0) {
    const char *list = xsd_attr(e, "namespace");
    if (list && !namespace_list_valid(list)) {
      xsd_set_error_at(xsd, e, kMessageSize,
                    "s4s-att-invalid-value: xs:%s namespace '%.60s' is not '##any', '##other' or a list of URIs, "
                    "'##targetNamespace' and '##local'",
                    x, list);
      return -1;
    }
    if (list && xsd_attr(e, "notNamespace")) {
      xsd_set_error_at(xsd, e, kMessageSize, "src-wildcard: xs:%s cannot carry both 'namespace' and 'notNamespace'", x);
      return -1;
    }
  }
  bool group_ref = std::strcmp(x, "group") == 0 && xsd_attr(e, "ref");
  if (is_element || group_ref || std::strcmp(x, "any") == 0 || std::strcmp(x, "sequence") == 0 ||
      std::strcmp(x, "choice") == 0 || std::strcmp(x, "all") == 0) {
    int64_t min = 1, max = 1;
    bool min_given = read_bound(xsd_attr(e, "minOccurs"), &min);
    const char *max_text = xsd_attr(e, "maxOccurs");
    bool max_given = read_bound(max_text, &max);
    // minOccurs defaults to 1, so maxOccurs='0' alone is below it too
    if ((min_given || max_given) && !xsd_eq(max_text, "unbounded") && ((max_given && max < min) || (!max_given && min > 1))) {
      xsd_set_error_at(xsd, e, kMessageSize, "occurrence: xs:%s minOccurs (%lld) exceeds maxOccurs (%lld)", x,
                    static_cast<long long>(min), static_cast<long long>(max_given ? max : 1));
      return -1;
    }
  }
  return 0;
}

}  // namespace

int xsd_check_structure(QuorvelXsd *xsd, QuorvelElement *parent, int level) {
  int depth = 0;
  for (QuorvelElement *e = xsd_first(parent); e; e = xsd_walk_next(e, parent, true, &depth)) {
    if (xsd_in_xs(e) && check_element(xsd, e, level + depth) != 0) return -1;
  }
  return 0;
}

int xsd_check_simple_type_sources(QuorvelXsd *xsd, QuorvelElement *root) {
  int depth = 0;
  for (QuorvelElement *e = xsd_first(root); e; e = xsd_walk_next(e, root, !xsd_is(e, "annotation"), &depth)) {
    if (!xsd_in_xs(e)) continue;
    if (const char *fault = simple_type_fault(e, xsd_local(e))) {
      xsd_set_error_at(xsd, e, kMessageSize, "%s", fault);
      return -1;
    }
  }
  return 0;
}
