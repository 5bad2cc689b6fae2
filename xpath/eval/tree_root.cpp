// The root of a node's tree, and the check behind a path from `/`.
#include "xpath/eval/tree_root.h"

#include <cstring>

#include "core/records/document.h"
#include "core/records/node.h"
#include "xpath/eval/document_children.h"
#include "xpath/context/eval_context.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/context/language_rules.h"

QuorvelNode *xpath_any_parent(const QuorvelNode *node) {
  if (node == nullptr || node->kind == QUORVEL_NODE_ITEM) return nullptr;
  if (node->kind == QUORVEL_NODE_ATTRIBUTE || node->kind == QUORVEL_NODE_NAMESPACE) {
    QuorvelElement *owner = xpath_pseudo_owner(node);
    return owner != nullptr ? &owner->header : nullptr;
  }
  return xpath_parent_node(node);
}

QuorvelNode *xpath_tree_root(const QuorvelNode *node) {
  if (node == nullptr) return nullptr;
  const QuorvelNode *top = node;
  for (QuorvelNode *up = xpath_any_parent(top); up != nullptr; up = xpath_any_parent(up)) top = up;
  return const_cast<QuorvelNode *>(top);
}

bool xpath_path_root_document(XPathEvalContext *ctx, QuorvelDocument **doc) {
  *doc = ctx->document;
  const QuorvelNode *node = ctx->context_node;
  if (node == nullptr) return true;
  if (node->kind == QUORVEL_NODE_ITEM) {
    // From XPath 2.0 on an atomic context item has no tree (XPTY0020); a
    // node held as an item is read from the document as before.
    const bool atomic = !xpath_item_is_node(node) && !xpath_item_is_marker(node);
    if (atomic && xpath_later_rules(ctx)) {
      xpath_context_error(ctx, "XPTY0020: the context item of a path from the root is not a node");
      std::memcpy(ctx->error_code, "XPTY0020", 9);
      return false;
    }
    return true;
  }
  QuorvelDocument *own = nullptr;
  if (node->kind == QUORVEL_NODE_DOCUMENT) {
    // The document node of a rootless document is none of the data model.
    own = reinterpret_cast<const QuorvelDocumentNodeRecord *>(node)->document;
    if (own == nullptr) return true;
  } else if (node->kind == QUORVEL_NODE_ATTRIBUTE || node->kind == QUORVEL_NODE_NAMESPACE) {
    // An attribute or namespace node made on its own is a tree of its own.
    QuorvelElement *owner = xpath_pseudo_owner(node);
    own = owner != nullptr ? node_public_document(&owner->header) : nullptr;
    if (owner != nullptr && own == nullptr) return true;
  } else {
    own = node_public_document(node);
    if (own == nullptr) return true;
  }
  // Every tree of a rootless document is rooted at a parentless node.
  if (own != nullptr && !own->rootless) {
    *doc = own;
    return true;
  }
  *doc = nullptr;
  xpath_context_error(ctx, "XPDY0050: the root of the tree containing the context node is not a document node");
  std::memcpy(ctx->error_code, "XPDY0050", 9);
  return false;
}
