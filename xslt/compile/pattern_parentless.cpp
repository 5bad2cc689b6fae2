// Patterns against an attribute or namespace node that has no parent: the
// first step of a pattern reaches such a node on the attribute or namespace
// axis as XSLT 3.0's attribute-or-top and namespace-or-top axes do. The
// pattern runs from a stand-in element that holds a copy of the node alone;
// the node matches when the pattern selects that copy.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "xpath/entry/compiled.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"
#include "xslt/compile/xslt_compile.h"

namespace {

bool same_text(const char *a, const char *b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

// Puts a copy of the node on the holder; false when it cannot be made.
bool hold(QuorvelElement *holder, QuorvelNode *node) {
  if (node->kind == QUORVEL_NODE_NAMESPACE) {
    const XPathNamespaceNode *n = as_namespace_node(node);
    return quorvel_element_add_namespace_definition(holder, n->prefix ? n->prefix : "", n->uri ? n->uri : "") ==
           QUORVEL_OK;
  }
  const XPathAttributeNode *a = as_attribute_node(node);
  if (!a->name) return false;
  const char *colon = std::strchr(a->name, ':');
  if (colon && a->namespace_uri) {
    char *prefix = qv::rt_strndup(a->name, static_cast<size_t>(colon - a->name));
    bool declared = prefix && quorvel_element_add_namespace_definition(holder, prefix, a->namespace_uri) == QUORVEL_OK;
    qv::rt_free(prefix);
    if (!declared) return false;
  }
  return quorvel_element_set_attribute(holder, a->name, a->value ? a->value : "") == QUORVEL_OK;
}

// Whether `member`, selected from the holder, is the copy of `node`.
bool is_copy(QuorvelNode *member, QuorvelNode *node, QuorvelElement *holder) {
  if (xpath_item_is_marker(member) || member->kind != node->kind) return false;
  if (node->kind == QUORVEL_NODE_NAMESPACE) {
    const XPathNamespaceNode *m = as_namespace_node(member);
    const XPathNamespaceNode *n = as_namespace_node(node);
    return m->owner == holder && same_text(m->prefix, n->prefix) && same_text(m->uri, n->uri);
  }
  const XPathAttributeNode *m = as_attribute_node(member);
  const XPathAttributeNode *n = as_attribute_node(node);
  return m->owner == holder && same_text(m->name, n->name) && same_text(m->namespace_uri, n->namespace_uri);
}

}  // namespace

int xslt_parentless_pseudo_matches(const QuorvelXPathCompiled *expression, QuorvelNode *node,
                                   QuorvelXPathNamespaceSet *ns, XsltEvalFunction eval, void *eval_data) {
  if (!expression || !node || (node->kind != QUORVEL_NODE_ATTRIBUTE && node->kind != QUORVEL_NODE_NAMESPACE))
    return 0;
  QuorvelDocument *scratch = quorvel_document_create();
  QuorvelElement *holder = scratch ? quorvel_element_create(scratch, "holder") : nullptr;
  // The holder stands for no node: a path from the root finds nothing.
  if (scratch) scratch->rootless = 1;
  int found = 0;
  if (holder && quorvel_document_set_root(scratch, holder) == QUORVEL_OK && hold(holder, node)) {
    QuorvelXPathResult *result = eval ? eval(eval_data, expression, scratch, quorvel_element_as_node(holder))
                                      : quorvel_xpath_compiled_eval_ctx(expression, scratch,
                                                                        quorvel_element_as_node(holder), ns, nullptr, 1, 1);
    const XPathNodeArray *nodes =
        result && result->kind == QUORVEL_XPATH_NODESET ? result->value.nodes : nullptr;
    for (uint64_t i = 0; nodes && i < nodes->count && !found; ++i) found = is_copy(nodes->items[i], node, holder);
    if (result) quorvel_xpath_result_free(result);
  }
  quorvel_document_free(scratch);
  return found;
}
