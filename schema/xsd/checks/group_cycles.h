// Refusing model groups that refer to themselves.
#pragma once

#include <cstddef>

#include "core/memory/growable_array.h"
#include "schema/xsd/model/model.h"

// A directed graph of n nodes: the edges of node i are
// edges[edge_start[i]] up to edges[edge_start[i + 1]].
struct XsdGraphEdges {
  qv::GrowableArray<size_t, 8> edge_start;  // one extra at the end
  qv::GrowableArray<size_t, 8> edges;
};

// A node on a cycle, -1 when there is none, -2 when memory ran out.
long xsd_node_on_cycle(const XsdGraphEdges &graph, size_t n);

// 0, or -1 with "mg-props-correct.2: circular group definition 'NAME'" as
// the compile error (or the handle marked for exhausted memory).
int xsd_check_group_cycles(QuorvelXsd *xsd);
