// Canonical XML of a document subset: the nodes of an XPath node set, or of
// the node set an expression selects, handed to the canonical writer as the
// subset it writes.
#include "core/errors/last_error.h"
#include "core/records/element.h"
#include "output/c14n.h"
#include "output/c14n_subset.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"

namespace {

// Turns an XPath node set into canonical XML by copying its items into a C14nSubset and handing
// that to the writer. The expression entry evaluates first and then goes through the node-set
// entry, so both share the same checks and conversion. Attributes and namespaces are recorded
// under their owner element, other nodes by their own address. All items must be added before
// finish is called, and the writer runs after it.
std::string_view view_of(const char *text) { return text ? std::string_view(text) : std::string_view(); }

// Adds one item of the node set; atomic items and the document node add
// nothing. False without memory.
bool add_item(C14nSubset *subset, const QuorvelNode *item) {
  switch (item->kind) {
    case QUORVEL_NODE_ATTRIBUTE: {
      const auto *a = reinterpret_cast<const XPathAttributeNode *>(item);
      // An attribute item without an owner is skipped and counts as success, because a subset
      // entry needs the element it belongs to. Namespace items follow the same rule.
      return !a->owner || subset->add_attribute(a->owner, view_of(a->name));
    }
    case QUORVEL_NODE_NAMESPACE: {
      const auto *n = reinterpret_cast<const XPathNamespaceNode *>(item);
      return !n->owner || subset->add_namespace(n->owner, view_of(n->prefix), view_of(n->uri));
    }
    case QUORVEL_NODE_ELEMENT:
    case QUORVEL_NODE_TEXT:
    case QUORVEL_NODE_CDATA:
    case QUORVEL_NODE_COMMENT:
    case QUORVEL_NODE_PI:
      return subset->add_node(item);
    default:
      return true;
  }
}

}  // namespace

extern "C" {

QUORVEL_API char *quorvel_c14n_canonicalize_nodeset(QuorvelDocument *doc, const QuorvelXPathResult *nodes,
                                                    int32_t mode, const char *const *inclusive_prefixes,
                                                    int32_t with_comments) {
  if (!doc || !nodes) return nullptr;
  if (nodes->kind != QUORVEL_XPATH_NODESET) {
    qv::set_last_error_message("canonical XML of a document subset needs a node set, not an atomic value");
    return nullptr;
  }
  C14nSubset subset;
  // A null array is an empty node set: nothing is added, and the writer still runs with an empty
  // subset.
  if (const XPathNodeArray *array = nodes->value.nodes) {
    for (uint64_t i = 0; i < array->count; ++i) {
      const QuorvelNode *item = array->items[i];
      // Markers are skipped before add_item, which reads the item's kind. One failed addition
      // gives up the whole output, so a subset lacking a selected node is not written.
      if (!xpath_item_is_marker(item) && !add_item(&subset, item)) return nullptr;
    }
  }
  subset.finish();
  // Any mode value other than QUORVEL_C14N_EXCLUSIVE selects inclusive canonicalization.
  return c14n_canonicalize_subset(doc, subset,
                                  mode == QUORVEL_C14N_EXCLUSIVE ? C14nMode::kExclusive : C14nMode::kInclusive,
                                  inclusive_prefixes, with_comments != 0);
}

QUORVEL_API char *quorvel_c14n_canonicalize_xpath(QuorvelDocument *doc, const char *expression,
                                                  QuorvelXPathNamespaceSet *ns, int32_t mode,
                                                  const char *const *inclusive_prefixes, int32_t with_comments) {
  if (!doc || !expression) return nullptr;
  QuorvelXPathResult *selected = quorvel_xpath_eval_ns(doc, nullptr, expression, ns);
  if (!selected) return nullptr;
  // The subset is filled from names and URIs held by the result's items, so the result is released
  // only after the text has been produced. An expression yielding a number, string or boolean is
  // refused in this call and still freed below.
  char *text = quorvel_c14n_canonicalize_nodeset(doc, selected, mode, inclusive_prefixes, with_comments);
  quorvel_xpath_result_free(selected);
  return text;
}

}  // extern "C"
