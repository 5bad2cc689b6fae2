// Circular model groups: a group that reaches itself through group
// references is refused, so content models never expand without end.
#include "schema/xsd/checks/group_cycles.h"

#include "schema/xsd/model/lookup.h"
#include "schema/xsd/model/name_set.h"
#include "schema/xsd/model/support.h"
#include "core/memory/growable_array.h"

namespace {

// The groups that group references resolve to (the first of each name),
// with the positions of the groups each one refers to.
struct GroupGraph : XsdGraphEdges {
  // A group's position here is its node number in the graph; the index maps namespace and name to
  // that same number.
  qv::GrowableArray<XsdModelGroup *, 8> groups;
  XsdNameSet index;
};

// Groups without a namespace share the empty string as key, so a null never reaches the name set.
const char *ns_key(const XsdModelGroup *g) { return g->target_namespace ? g->target_namespace : ""; }

// Pushes one edge for each reference that resolves to an indexed group, at whatever depth of the
// content it stands. Sibling lists wait on an explicit stack instead of recursion. False means
// memory ran out.
bool collect_edges(const QuorvelXsd *xsd, GroupGraph *graph, const XsdModelGroup *group) {
  qv::GrowableArray<const XsdParticle *, 8> pending;
  if (group->content && !pending.push(group->content)) return false;
  while (!pending.empty()) {
    const XsdParticle *list = pending.back();
    pending.pop();
    for (const XsdParticle *p = list; p; p = p->next_sibling) {
      const XsdModelGroup *referred = p->kind == kParticleGroupRef ? xsd_find_group_ns(xsd, p->name, p->ns) : nullptr;
      if (referred) {
        // Looked up by name rather than by pointer, so the edge leads to the position of the first
        // group of that name. A reference that resolves to nothing adds no edge.
        long target = graph->index.value(ns_key(referred), referred->name);
        if (target >= 0 && !graph->edges.push(static_cast<size_t>(target))) return false;
      }
      if (p->first_child && !pending.push(p->first_child)) return false;
    }
  }
  return true;
}

// Numbers all the groups before collecting edges, because a group may refer to one that comes
// later in the list.
bool build(const QuorvelXsd *xsd, GroupGraph *graph) {
  for (XsdModelGroup *g = xsd->groups; g; g = g->next) {
    if (!g->name || graph->index.contains(ns_key(g), g->name)) continue;
    if (!graph->index.set_value(ns_key(g), g->name, static_cast<long>(graph->groups.size()))) return false;
    if (!graph->groups.push(g)) return false;
  }
  // The edges of node i lie from edge_start[i] up to edge_start[i + 1]. If group 0 refers to group
  // 1 and group 1 to none, edges is [1] and edge_start is [0, 1, 1]; the closing entry gives the
  // last node its end.
  for (size_t i = 0; i < graph->groups.size(); ++i) {
    if (!graph->edge_start.push(graph->edges.size())) return false;
    if (!collect_edges(xsd, graph, graph->groups[i])) return false;
  }
  return graph->edge_start.push(graph->edges.size());
}

}  // namespace

int xsd_check_group_cycles(QuorvelXsd *xsd) {
  GroupGraph graph;
  if (!build(xsd, &graph)) {
    xsd->alloc_failed = true;
    return -1;
  }
  // Returns a node on a cycle, -1 when there is none, or -2 when memory ran out.
  long target = xsd_node_on_cycle(graph, graph.groups.size());
  if (target == -2) {
    xsd->alloc_failed = true;
    return -1;
  }
  if (target >= 0) {
    const XsdModelGroup *group = graph.groups[static_cast<size_t>(target)];
    xsd_set_error_pos(xsd, group->line, group->column, 512, "mg-props-correct.2: circular group definition '%s'",
                      group->name);
    return -1;
  }
  return 0;
}

// Needs n + 1 entries in edge_start and edge targets below n.
long xsd_node_on_cycle(const XsdGraphEdges &graph, size_t n) {
  // Iterative depth-first search: 0 unvisited, 1 on the current path, 2 done.
  qv::GrowableArray<unsigned char, 8> state;
  for (size_t i = 0; i < n; ++i)
    if (!state.push(0)) return -2;
  struct Frame {
    size_t node;
    size_t next_edge;
  };
  qv::GrowableArray<Frame, 8> stack;
  for (size_t start = 0; start < n; ++start) {
    if (state[start]) continue;
    if (!stack.push({start, graph.edge_start[start]})) return -2;
    state[start] = 1;
    while (!stack.empty()) {
      Frame &top = stack.back();
      if (top.next_edge == graph.edge_start[top.node + 1]) {
        state[top.node] = 2;
        stack.pop();
        continue;
      }
      // The edge is advanced before a push, which may move the stack's storage; top is not used
      // after that.
      size_t target = graph.edges[top.next_edge++];
      // A target still on the path closes a cycle. With 0 to 1, 1 to 2 and 2 to 1, the search from
      // 0 returns 1, not the start. A target in state 2 is merely reached twice and is skipped.
      if (state[target] == 1) return static_cast<long>(target);
      if (state[target] == 0) {
        state[target] = 1;
        if (!stack.push({target, graph.edge_start[target]})) return -2;
      }
    }
  }
  return -1;
}
