// Final check: no definition derives from a type whose {final} holds the
// method it uses (XML Schema 1.0 §3.4.6 cos-ct-extends.1.1 and
// derivation-ok-restriction.1, §3.14.6 st-props-correct.3 and
// cos-st-restricts), and no member of a substitution group has a type its
// head's {substitution group exclusions} rule out (§3.3.6 e-props-correct.4).
// Types and heads are looked up among the document's own global
// definitions; one in another document is left to be.
#include <cstring>

#include "schema/xsd/checks/checks.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"
#include "schema/xsd/model/wildcard_tokens.h"

namespace final_lists {
namespace {

constexpr size_t kMessageSize = 256;
constexpr int kMaxChain = 4096;  // longer derivation chains are cycles, reported elsewhere

constexpr uint32_t kExtension = 1;
constexpr uint32_t kRestriction = 2;
constexpr uint32_t kList = 4;
constexpr uint32_t kUnion = 8;

struct MethodName {
  const char *name;
  uint32_t bit;
};

constexpr MethodName kMethods[] = {
    {"extension", kExtension}, {"restriction", kRestriction}, {"list", kList}, {"union", kUnion}};

const char *method_name(uint32_t bit) {
  for (const MethodName &m : kMethods)
    if (m.bit == bit) return m.name;
  return "";
}

// The methods a final list names; "#all" names every one of `all`.
uint32_t method_bits(const char *list, uint32_t all) {
  uint32_t bits = 0;
  for (WildcardTokens t(list, true); t.next();) {
    if (t.is("#all")) return all;
    for (const MethodName &m : kMethods)
      if (t.is(m.name)) bits |= m.bit;
  }
  return bits & all;
}

// Calls `each` with every QName of a space-separated list as its own
// string, stopping at the first that gives -1.
template <typename Each>
int each_qname(const char *list, Each each) {
  if (!list) return 0;
  char name[kXsdLocalSize + kXsdNsSize];
  for (WildcardTokens t(list, true); t.next();) {
    if (t.length() >= sizeof name) continue;
    std::memcpy(name, t.token(), t.length());
    name[t.length()] = '\0';
    if (each(static_cast<const char *>(name)) != 0) return -1;
  }
  return 0;
}

struct Document {
  QuorvelXsd *xsd;
  QuorvelElement *root;
  const char *tns;

  // The methods a global definition's {final} holds: its final attribute,
  // else the schema's finalDefault. A simple type's own final list that
  // names extension forbids it (a document read as 1.0 at the caller's
  // request refuses the token before); finalDefault's extension reaches
  // simple types only in a document read as 1.1, as in 1.0 "#all" there
  // leaves simple content free to extend them.
  uint32_t final_of(QuorvelElement *definition) const {
    const bool simple = xsd_is(definition, "simpleType");
    uint32_t all = simple ? kRestriction | kList | kUnion : kExtension | kRestriction;
    const char *list = xsd_attr(definition, "final");
    if (simple && (list || xsd->version_11)) all |= kExtension;
    if (!list) list = xsd_attr(root, "finalDefault");
    return list ? method_bits(list, all) : 0;
  }

  // The global definition of that kind the QName names in this document.
  QuorvelElement *global(QuorvelElement *at, const char *qname, const char *kind) const {
    if (!xsd_nonempty(qname)) return nullptr;
    char ns[kXsdNsSize], local[kXsdLocalSize];
    xsd_resolve_qname(at, qname, ns, local);
    if (!local[0] || std::strcmp(ns, tns) != 0) return nullptr;
    for (QuorvelElement *c = xsd_first(root); c; c = xsd_next(c))
      if (xsd_is(c, kind) && xsd_eq(xsd_attr(c, "name"), local)) return c;
    return nullptr;
  }

  // A global simple or complex type the QName names in this document.
  QuorvelElement *type(QuorvelElement *at, const char *qname) const {
    QuorvelElement *found = global(at, qname, "complexType");
    return found ? found : global(at, qname, "simpleType");
  }

  int refuse(QuorvelElement *at, const char *rule, const char *base, uint32_t method) const {
    xsd_set_error_at(xsd, at, kMessageSize, "%s: the {final} of '%.80s' forbids derivation by %s", rule, base,
                     method_name(method));
    return -1;
  }

  // A derivation from the named base by `method`.
  int derive(QuorvelElement *at, const char *base_name, uint32_t method, const char *rule) const {
    QuorvelElement *base = type(at, base_name);
    if (base && (final_of(base) & method)) return refuse(at, rule, base_name, method);
    return 0;
  }

  int check_derivation(QuorvelElement *e) const {
    QuorvelElement *parent = quorvel_element_parent(e);
    bool extension = xsd_is(e, "extension");
    if ((extension || xsd_is(e, "restriction")) &&
        (xsd_is(parent, "complexContent") || xsd_is(parent, "simpleContent")))
      return derive(e, xsd_attr(e, "base"), extension ? kExtension : kRestriction,
                    extension ? "cos-ct-extends.1.1" : "derivation-ok-restriction.1");
    if (xsd_is(e, "restriction") && xsd_is(parent, "simpleType"))
      return derive(e, xsd_attr(e, "base"), kRestriction, "st-props-correct.3");
    if (xsd_is(e, "list")) return derive(e, xsd_attr(e, "itemType"), kList, "cos-st-restricts.2.1");
    if (xsd_is(e, "union"))
      return each_qname(xsd_attr(e, "memberTypes"),
                        [&](const char *name) { return derive(e, name, kUnion, "cos-st-restricts.3.1"); });
    return 0;
  }

  // The derivation step a type definition takes: its method, and the
  // element that names its base (NULL when it has none to follow).
  static uint32_t step(QuorvelElement *type, QuorvelElement **derivation) {
    *derivation = nullptr;
    QuorvelElement *holder = xsd_find_child(type, "complexContent");
    if (!holder) holder = xsd_find_child(type, "simpleContent");
    if (!holder && xsd_is(type, "simpleType")) holder = type;
    if (!holder) return kRestriction;  // a complex type without content derivation restricts xs:anyType
    if (QuorvelElement *found = xsd_find_child(holder, "extension")) {
      *derivation = found;
      return kExtension;
    }
    *derivation = xsd_find_child(holder, "restriction");
    return kRestriction;
  }

  // Whether the QName names the same type as `type_name` written on `head`.
  static bool same_name(QuorvelElement *at, const char *qname, QuorvelElement *head, const char *type_name) {
    if (!xsd_nonempty(qname) || !xsd_nonempty(type_name)) return false;
    char ns_a[kXsdNsSize], local_a[kXsdLocalSize], ns_b[kXsdNsSize], local_b[kXsdLocalSize];
    xsd_resolve_qname(at, qname, ns_a, local_a);
    xsd_resolve_qname(head, type_name, ns_b, local_b);
    return local_a[0] && std::strcmp(ns_a, ns_b) == 0 && std::strcmp(local_a, local_b) == 0;
  }

  // The methods on the way from the member's type up to the head's type;
  // 0 when the way is not known here.
  uint32_t methods_to_head(QuorvelElement *member, QuorvelElement *head) const {
    const char *head_type = xsd_attr(head, "type");
    if (!head_type && (xsd_find_child(head, "complexType") || xsd_find_child(head, "simpleType"))) return 0;
    QuorvelElement *at = member;
    const char *name = xsd_attr(member, "type");
    QuorvelElement *current = nullptr;
    if (name) {
      if (same_name(member, name, head, head_type)) return 0;
      current = type(member, name);
    } else {
      current = xsd_find_child(member, "complexType");
      if (!current) current = xsd_find_child(member, "simpleType");
      if (!current) return 0;  // the head's type
    }
    uint32_t methods = 0;
    for (int steps = 0; current && steps < kMaxChain; ++steps) {
      QuorvelElement *derivation = nullptr;
      methods |= step(current, &derivation);
      const char *base = derivation ? xsd_attr(derivation, "base") : nullptr;
      if (!base) {
        // Only xs:anyType lies above a complex type without a base.
        return !head_type && xsd_is(current, "complexType") ? methods : 0;
      }
      at = derivation;
      if (head_type ? same_name(at, base, head, head_type) : is_any_type(at, base)) return methods;
      current = type(at, base);
    }
    return 0;
  }

  static bool is_any_type(QuorvelElement *at, const char *qname) {
    char ns[kXsdNsSize], local[kXsdLocalSize];
    xsd_resolve_qname(at, qname, ns, local);
    return std::strcmp(ns, kXsdNamespace) == 0 && std::strcmp(local, "anyType") == 0;
  }

  int check_member(QuorvelElement *member) const {
    return each_qname(xsd_attr(member, "substitutionGroup"), [&](const char *name) {
      QuorvelElement *head = global(member, name, "element");
      if (!head) return 0;
      uint32_t excluded = final_of(head);
      uint32_t used = excluded ? methods_to_head(member, head) : 0;
      if (used & excluded) {
        xsd_set_error_at(xsd, member, kMessageSize,
                         "e-props-correct.4: the type of '%.80s' derives from the type of its head '%.80s' by %s, "
                         "which the head's {substitution group exclusions} forbid",
                         xsd_attr(member, "name"), name,
                         method_name((used & excluded & kExtension) ? kExtension : kRestriction));
        return -1;
      }
      return 0;
    });
  }
};

// Whether the document writes a final list anywhere it counts.
bool writes_final(QuorvelElement *root) {
  if (xsd_attr(root, "finalDefault")) return true;
  for (QuorvelElement *c = xsd_first(root); c; c = xsd_next(c))
    if (xsd_attr(c, "final")) return true;
  return false;
}

}  // namespace
}  // namespace final_lists

int xsd_check_final(QuorvelXsd *xsd, QuorvelElement *root) {
  using namespace final_lists;
  if (!writes_final(root)) return 0;
  const char *tns = xsd_attr(root, "targetNamespace");
  const Document document{xsd, root, tns ? tns : ""};
  int depth = 0;
  for (QuorvelElement *e = xsd_first(root); e; e = xsd_walk_next(e, root, !xsd_is(e, "annotation"), &depth)) {
    if (!xsd_in_xs(e)) continue;
    if (document.check_derivation(e) != 0) return -1;
    if (depth == 0 && xsd_is(e, "element") && document.check_member(e) != 0) return -1;
  }
  return 0;
}
