// Children and attributes of one context node, for the selections a
// transform makes at every node it visits.
#include "xpath/eval/child_selection.h"

#include "core/records/document.h"
#include "core/records/element.h"
#include "xpath/context/axes.h"
#include "xpath/eval/document_children.h"
#include "xpath/values/node_array.h"
#include "xpath/eval/tree_cursor.h"
#include "xpath/values/value_carrier.h"

namespace {

// CDATA sections count as text here. kXPathNoChildren and unknown values pass nothing.
bool passes(const QuorvelNode *node, XPathChildTest test) {
  switch (test) {
    case kXPathChildNodes:
      return true;
    case kXPathChildElements:
      return node->kind == QUORVEL_NODE_ELEMENT;
    case kXPathChildTexts:
      return node->kind == QUORVEL_NODE_TEXT || node->kind == QUORVEL_NODE_CDATA;
    default:
      return false;
  }
}

// Elements and documents keep their children in different places, so each has its own walk. Any
// other kind of node adds nothing and still succeeds; false means only that an add failed.
bool add_children(QuorvelNode *context, XPathChildTest test, XPathNodeArray *set) {
  if (test == kXPathNoChildren) return true;
  if (context->kind == QUORVEL_NODE_ELEMENT) {
    for (QuorvelNode *c = element_first_child(reinterpret_cast<QuorvelElement *>(context)); c; c = walk_next_sibling(c))
      if (passes(c, test) && xpath_nodeset_add(set, c) != QUORVEL_OK) return false;
    return true;
  }
  if (context->kind == QUORVEL_NODE_DOCUMENT) {
    const QuorvelDocument *doc = reinterpret_cast<const QuorvelDocumentNodeRecord *>(context)->document;
    // A document node without a document behind it simply has no children.
    for (QuorvelNode *c = doc ? xpath_document_first_child(doc) : nullptr; c; c = xpath_next_top_level(c))
      if (passes(c, test) && xpath_nodeset_add(set, c) != QUORVEL_OK) return false;
  }
  return true;
}

}  // namespace

// Gathers attributes before children, which is what keeps the set in document order. A NULL
// context gives an empty set, so a NULL return always means failure.
QuorvelXPathResult *xpath_select_children(QuorvelNode *context, bool attributes, XPathChildTest children) {
  XPathNodeArray *set = xpath_nodeset_new();
  if (!set) return nullptr;
  bool ok = true;
  if (context && attributes && context->kind == QUORVEL_NODE_ELEMENT)
    ok = attribute_axis(nullptr, reinterpret_cast<QuorvelElement *>(context), set, nullptr);
  // Skipped once the attribute step has failed, so that the failure is not overwritten by a
  // successful child walk.
  if (ok && context) ok = add_children(context, children, set);
  if (!ok) {
    // A partly filled set is dropped rather than returned, so the caller cannot mistake it for the
    // full selection.
    xpath_nodeset_free(set);
    return nullptr;
  }
  return xpath_nodeset_result(set);
}
