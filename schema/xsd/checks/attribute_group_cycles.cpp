// Attribute groups that refer to themselves, directly or through others,
// in one schema document: XML Schema 1.0 refuses them
// (src-attribute_group.3; a redefinition's reference to its old self is
// no cycle); 1.1 accepts them.
#include <cstring>

#include "schema/xsd/checks/checks.h"
#include "schema/xsd/checks/group_cycles.h"
#include "schema/xsd/model/name_set.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"

namespace {

struct AttributeGroupGraph : XsdGraphEdges {
  qv::GrowableArray<QuorvelElement *, 8> groups;
  XsdNameSet index;  // name -> position
};

// The references a group makes, by position, to groups of the document's
// own namespace; nested attribute groups stand only at its top level.
bool collect_attribute_group_edges(AttributeGroupGraph *graph, QuorvelElement *group, const char *tns) {
  for (QuorvelElement *c = xsd_first(group); c; c = xsd_next(c)) {
    if (!xsd_in_xs(c) || !xsd_is(c, "attributeGroup")) continue;
    const char *ref = xsd_attr(c, "ref");
    if (!ref) continue;
    char ns[kXsdNsSize], local[kXsdLocalSize];
    ns[0] = local[0] = '\0';
    xsd_resolve_qname(c, ref, ns, local);
    if (std::strcmp(ns, tns) != 0) continue;
    long target = graph->index.value("", local);
    if (target >= 0 && !graph->edges.push(static_cast<size_t>(target))) return false;
  }
  return true;
}

bool build_attribute_group_graph(AttributeGroupGraph *graph, QuorvelElement *root) {
  for (QuorvelElement *c = xsd_first(root); c; c = xsd_next(c)) {
    const char *name = xsd_attr(c, "name");
    if (!xsd_in_xs(c) || !xsd_is(c, "attributeGroup") || !name || graph->index.contains("", name)) continue;
    if (!graph->index.set_value("", name, static_cast<long>(graph->groups.size())) || !graph->groups.push(c))
      return false;
  }
  const char *tns = xsd_attr(root, "targetNamespace");
  for (size_t i = 0; i < graph->groups.size(); ++i) {
    if (!graph->edge_start.push(graph->edges.size())) return false;
    if (!collect_attribute_group_edges(graph, graph->groups[i], tns ? tns : "")) return false;
  }
  return graph->edge_start.push(graph->edges.size());
}

}  // namespace

int xsd_check_attribute_group_cycles(QuorvelXsd *xsd, QuorvelElement *root) {
  if (xsd->version_11) return 0;
  AttributeGroupGraph graph;
  long target = build_attribute_group_graph(&graph, root) ? xsd_node_on_cycle(graph, graph.groups.size()) : -2;
  if (target == -2) {
    xsd->alloc_failed = true;
    return -1;
  }
  if (target < 0) return 0;
  QuorvelElement *group = graph.groups[static_cast<size_t>(target)];
  xsd_set_error_at(xsd, group, 512, "src-attribute_group.3: attribute group '%s' refers to itself",
                   xsd_attr(group, "name"));
  return -1;
}
