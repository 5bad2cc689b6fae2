// Type definitions that derive from themselves (ct-props-correct.3,
// st-props-correct.2) and element declarations that stand in their own
// substitution group (e-props-correct.6), among the top-level components
// of one schema document. Each component has at most one next one along
// its chain, so one walk that marks what it has seen finds every cycle in
// time linear in the document, without recursion.
#include <cstring>

#include "core/memory/growable_array.h"
#include "schema/xsd/checks/checks.h"
#include "schema/xsd/model/name_set.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"

namespace {

constexpr size_t kCycleMessageSize = 400;

// The document's top-level types and element declarations, found by kind
// ("t" or "e") and name.
struct CycleComponents {
  qv::GrowableArray<QuorvelElement *, 16> list;
  XsdNameSet index;
  const char *tns = "";
  QuorvelElement *root = nullptr;

  static const char *kind_of(QuorvelElement *c) {
    return xsd_is(c, "simpleType") || xsd_is(c, "complexType") ? "t" : xsd_is(c, "element") ? "e" : nullptr;
  }
  // False when memory ran out.
  bool read(QuorvelElement *schema) {
    root = schema;
    const char *t = xsd_attr(schema, "targetNamespace");
    tns = t ? t : "";
    for (QuorvelElement *c = xsd_first(schema); c; c = xsd_next(c)) {
      const char *kind = kind_of(c);
      const char *name = xsd_attr(c, "name");
      if (!kind || !name || index.contains(kind, name)) continue;
      if (!index.set_value(kind, name, static_cast<long>(list.size())) || !list.push(c)) return false;
    }
    return true;
  }
  // The position of the component of that kind the QName, read at `at`,
  // names in the document's own namespace; -1 none.
  long named(QuorvelElement *at, const char *qname, const char *kind) const {
    if (!qname || !xsd_eq(xsd_qname_namespace(at, qname), tns)) return -1;
    return index.value(kind, xsd_qname_local(qname));
  }
  // The position of the next component along the chain from `c`; -1 none.
  long next(QuorvelElement *c) const {
    if (kind_of(c)[0] == 't') {
      for (QuorvelElement *e = xsd_first(c); e; e = xsd_next(e)) {
        if (xsd_is(e, "restriction")) return named(e, xsd_attr(e, "base"), "t");
        if (!xsd_is(e, "simpleContent") && !xsd_is(e, "complexContent")) continue;
        for (QuorvelElement *f = xsd_first(e); f; f = xsd_next(f))
          if (xsd_is(f, "restriction") || xsd_is(f, "extension")) return named(f, xsd_attr(f, "base"), "t");
      }
      return -1;
    }
    const char *head = xsd_attr(c, "substitutionGroup");
    if (!head || std::strchr(head, ' ')) return -1;  // lists of heads (1.1) are followed no further
    return named(c, head, "e");
  }
};

}  // namespace

int xsd_check_derivation_cycles(QuorvelXsd *xsd, QuorvelElement *root) {
  CycleComponents components;
  qv::GrowableArray<unsigned char, 16> state;  // 0 not seen, 1 on the walk under way, 2 done
  bool read = components.read(root);
  for (size_t i = 0; read && i < components.list.size(); ++i) read = state.push(0);
  if (!read) {
    xsd->alloc_failed = true;
    return -1;
  }
  for (size_t start = 0; start < components.list.size(); ++start) {
    long at = static_cast<long>(start);
    while (at >= 0 && state[static_cast<size_t>(at)] == 0) {
      state[static_cast<size_t>(at)] = 1;
      at = components.next(components.list[static_cast<size_t>(at)]);
    }
    if (at >= 0 && state[static_cast<size_t>(at)] == 1) {
      QuorvelElement *c = components.list[static_cast<size_t>(at)];
      bool type = CycleComponents::kind_of(c)[0] == 't';
      xsd_set_error_at(xsd, c, kCycleMessageSize,
                       type ? "ct-props-correct.3: type '%s' derives from itself"
                            : "e-props-correct.6: element '%s' stands in its own substitution group",
                       xsd_attr(c, "name"));
      return -1;
    }
    for (long walk = static_cast<long>(start); walk >= 0 && state[static_cast<size_t>(walk)] == 1;
         walk = components.next(components.list[static_cast<size_t>(walk)]))
      state[static_cast<size_t>(walk)] = 2;
  }
  return 0;
}
