// Shared helpers of the XPath value tests: parsed documents, node lookups
// and owned results.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/memory/alloc.h"
#include "core/tree/tree_walk.h"
#include "quorvel.h"
#include "xpath/values/node_array.h"
#include "xpath/values/result.h"

namespace xptest {

struct DocFree {
  void operator()(QuorvelDocument *d) const { quorvel_document_free(d); }
};
using DocPtr = std::unique_ptr<QuorvelDocument, DocFree>;

inline DocPtr parse(const std::string &xml) {
  int status = 0;
  return DocPtr(quorvel_parse_string(xml.data(), xml.size(), &status));
}

struct ResultFree {
  void operator()(QuorvelXPathResult *r) const { quorvel_xpath_result_free(r); }
};
using ResultPtr = std::unique_ptr<QuorvelXPathResult, ResultFree>;

struct StringFree {
  void operator()(char *s) const { quorvel_free_string(s); }
};
using StringPtr = std::unique_ptr<char, StringFree>;

// Every node of the document's tree in document order (root subtree).
inline std::vector<QuorvelNode *> tree_nodes(QuorvelDocument *doc) {
  std::vector<QuorvelNode *> out;
  QuorvelNode *top = quorvel_element_as_node(quorvel_document_root(doc));
  for (QuorvelNode *n = top; n; n = tree_next_preorder(n, top)) out.push_back(n);
  return out;
}

// The first element of that name in document order.
inline QuorvelElement *element_named(QuorvelDocument *doc, const char *name) {
  for (QuorvelNode *n : tree_nodes(doc))
    if (n->kind == QUORVEL_NODE_ELEMENT && std::strcmp(quorvel_element_name(quorvel_node_as_element(n)), name) == 0)
      return quorvel_node_as_element(n);
  return nullptr;
}

inline QuorvelNode *node_of(QuorvelElement *e) { return quorvel_element_as_node(e); }

// A node-set result holding the items, owning the pseudo-node kinds given.
inline ResultPtr node_set(const std::vector<QuorvelNode *> &items, bool owns_carriers = false,
                          bool owns_attributes = false) {
  QuorvelXPathResult *r = xpath_result_new(QUORVEL_XPATH_NODESET);
  if (!r) return nullptr;
  r->value.nodes = xpath_nodeset_new();
  if (!r->value.nodes) return ResultPtr(r);
  r->value.nodes->owns_carriers = owns_carriers;
  r->value.nodes->owns_attributes = owns_attributes;
  for (QuorvelNode *n : items) xpath_nodeset_add_fast(r->value.nodes, n);
  return ResultPtr(r);
}

inline std::string take(char *s) {
  std::string out = s ? s : "<null>";
  qv::rt_free(s);
  return out;
}

}  // namespace xptest
