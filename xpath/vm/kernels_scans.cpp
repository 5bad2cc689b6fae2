// Whole-document kernels: every node in preorder, every element after the
// document node, and the scans for node(), text(), comment() and
// processing-instruction() below the document node. All walks are
// iterative.
#include <cstring>

#include "core/records/document.h"
#include "core/records/element.h"
#include "xpath/eval/document_children.h"
#include "xpath/eval/tree_cursor.h"
#include "xpath/vm/vm_internal.h"

// Builds document-wide node sets in document order for instructions that take no input set. The
// scanning kernels check the document, fill a new array from the walks here and hand it to wrap,
// which makes a result of it or frees it when an append failed; vm_all_elements instead extends
// the result of another kernel. NULL tells the caller that the run fails, not that the set is
// empty.
QuorvelNode *vm_document_node(QuorvelDocument *doc) {
  if (doc == nullptr || (doc->pool == nullptr && doc->document_node == nullptr)) return nullptr;
  return quorvel_document_get_node(doc);
}

namespace {

// The values must follow the order of the names array in vm_node_type_scan, whose index is passed
// on as the type.
enum NodeType { kAnyNode = 0, kText = 1, kComment = 2, kPi = 3 };

bool passes_type(const QuorvelNode *node, int type, const char *target) {
  switch (type) {
    case kAnyNode: return true;
    // A CDATA section counts as text, since the XPath data model has no kind of its own for it.
    case kText: return node->kind == QUORVEL_NODE_TEXT || node->kind == QUORVEL_NODE_CDATA;
    case kComment: return node->kind == QUORVEL_NODE_COMMENT;
    default: {
      if (node->kind != QUORVEL_NODE_PI) return false;
      if (target == nullptr) return true;
      // The cast relies on the kind check above; a record without a target fails a test that names
      // one.
      const char *own = reinterpret_cast<const QuorvelPiRecord *>(node)->target;
      return own != nullptr && std::strcmp(own, target) == 0;
    }
  }
}

// Appends the nodes below `top` (not top itself) that pass the type, in
// preorder.
bool type_walk(XPathNodeArray *set, QuorvelNode *top, int type, const char *target) {
  // The second argument bounds the walk to the subtree of top, so siblings of top are not reached.
  for (QuorvelNode *n = walk_next_preorder(top, top); n != nullptr; n = walk_next_preorder(n, top))
    if (passes_type(n, type, target) && xpath_nodeset_add_fast(set, n) != QUORVEL_OK) return false;
  return true;
}

// Every child of the document node that passes the type with what lies
// below it.
bool scan_document(XPathNodeArray *set, QuorvelDocument *doc, int type, const char *target) {
  for (QuorvelNode *n = xpath_document_first_child(doc); n != nullptr; n = xpath_next_top_level(n)) {
    if (passes_type(n, type, target) && xpath_nodeset_add_fast(set, n) != QUORVEL_OK) return false;
    // The element itself was tested first, which keeps it ahead of its descendants in the set.
    if (n->kind == QUORVEL_NODE_ELEMENT && !type_walk(set, n, type, target)) return false;
  }
  return true;
}

QuorvelXPathResult *wrap(XPathNodeArray *set, bool ok) {
  if (!ok) {
    xpath_nodeset_free(set);
    return nullptr;
  }
  return vm_nodes_result(set);
}

}  // namespace

QuorvelXPathResult *vm_all_nodes(XPathEvalContext *ctx) {
  QuorvelDocument *doc = ctx->document;
  if (doc == nullptr || document_root_element(doc) == nullptr) return nullptr;
  XPathNodeArray *set = xpath_nodeset_new();
  if (set == nullptr) return nullptr;
  QuorvelNode *document_node = vm_document_node(doc);
  bool ok = document_node == nullptr || xpath_nodeset_add_fast(set, document_node) == QUORVEL_OK;
  // Without a document node the set starts at the root element, so comments and processing
  // instructions beside the root are not in it.
  if (document_node == nullptr) {
    QuorvelNode *root = &document_root_element(doc)->header;
    ok = xpath_nodeset_add_fast(set, root) == QUORVEL_OK && type_walk(set, root, kAnyNode, nullptr);
    return wrap(set, ok);
  }
  return wrap(set, ok && scan_document(set, doc, kAnyNode, nullptr));
}

QuorvelXPathResult *vm_all_elements(XPathEvalContext *ctx) {
  QuorvelXPathResult *elements = vm_apply_absolute(ctx, nullptr, true, 2);
  if (elements == nullptr) return nullptr;
  QuorvelNode *document_node = vm_document_node(vm_document(ctx));
  if (document_node == nullptr) return elements;
  XPathNodeArray *set = elements->value.nodes;
  if (xpath_nodeset_add_fast(set, document_node) != QUORVEL_OK) {
    xpath_result_free(elements);
    return nullptr;
  }
  // The append made room at the end; the shift frees the front. From [a, b, D] with count 3, two
  // pointers move to give [a, a, b], and the next line makes it [D, a, b].
  std::memmove(set->items + 1, set->items, (set->count - 1) * sizeof(QuorvelNode *));
  set->items[0] = document_node;
  return elements;
}

QuorvelXPathResult *vm_node_type_scan(XPathEvalContext *ctx, const char *type, const char *target) {
  QuorvelDocument *doc = ctx->document;
  if (doc == nullptr || document_root_element(doc) == nullptr) return nullptr;
  int which = -1;
  const char *names[] = {"node", "text", "comment", "processing-instruction"};
  for (int i = 0; i < 4; ++i)
    if (std::strcmp(type, names[i]) == 0) which = i;
  if (which < 0) return nullptr;
  XPathNodeArray *set = xpath_nodeset_new();
  if (set == nullptr) return nullptr;
  return wrap(set, scan_document(set, doc, which, which == kPi ? target : nullptr));
}
