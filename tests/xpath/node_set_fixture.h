// Node arrays built from a list of nodes and read back as one, for tests of
// what sorts and set operations leave in them.
#pragma once

#include <memory>
#include <vector>

#include "xpath/values/node_array.h"

namespace xptest {

struct SetFree {
  void operator()(XPathNodeArray *a) const { xpath_nodeset_free(a); }
};
using SetPtr = std::unique_ptr<XPathNodeArray, SetFree>;

inline SetPtr set_of(const std::vector<QuorvelNode *> &items) {
  SetPtr a(xpath_nodeset_new());
  for (QuorvelNode *n : items) xpath_nodeset_add_fast(a.get(), n);
  return a;
}

inline std::vector<QuorvelNode *> items_of(const XPathNodeArray *a) { return {a->items, a->items + a->count}; }

}  // namespace xptest
