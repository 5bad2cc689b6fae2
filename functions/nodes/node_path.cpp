// path: the location of an element as /name[position]/... from the top of
// its tree. The ancestor chain is collected on the heap, so any depth of
// nesting gives the whole path.
#include <charconv>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/memory/growable_array.h"
#include "core/records/document.h"
#include "core/tree/root_registry.h"
#include "functions/support/document_functions.h"
#include "functions/support/handler_support.h"
#include "xpath/context/language_rules.h"
#include "functions/json/json_text.h"
#include "functions/support/library_functions.h"
#include "quorvel.h"

namespace {

const char *local_name_of(QuorvelNode *node) {
  if (node->kind != QUORVEL_NODE_ELEMENT) return nullptr;
  const char *local = nullptr, *prefix = nullptr, *uri = nullptr;
  quorvel_element_expanded_name(quorvel_node_as_element(node), &local, &prefix, &uri);
  return local;
}

bool same_name(const char *a, const char *b) { return (!a && !b) || (a && b && std::strcmp(a, b) == 0); }

// The first of the node's siblings: its parent's first child, or for an
// element without parent the head of its document's top-level list when
// the element is in that list (a parsed fragment may hold several
// top-level elements). NULL when the node has no siblings to count.
QuorvelNode *first_sibling(QuorvelNode *node) {
  if (QuorvelNode *parent = quorvel_node_parent(node))
    return parent->kind == QUORVEL_NODE_ELEMENT ? quorvel_node_first_child(parent) : nullptr;
  QuorvelDocument *doc = quorvel_element_get_document(quorvel_node_as_element(node));
  QuorvelNode *head = doc ? doc->first_top : nullptr;
  for (QuorvelNode *c = head; c; c = quorvel_node_next_sibling(c))
    if (c == node) return head;
  return nullptr;
}

// "[n]" for an element among two or more element siblings of its name.
void add_position(TextBuf *buf, QuorvelNode *node) {
  const char *name = local_name_of(node);
  size_t position = 0, count = 0;
  for (QuorvelNode *c = first_sibling(node); c; c = quorvel_node_next_sibling(c)) {
    if (c->kind != QUORVEL_NODE_ELEMENT || !same_name(local_name_of(c), name)) continue;
    ++count;
    if (c == node) position = count;
  }
  if (count < 2) return;
  char digits[24];
  char *end = std::to_chars(digits, digits + sizeof digits, position).ptr;
  buf->add("[");
  buf->add(std::string_view(digits, static_cast<size_t>(end - digits)));
  buf->add("]");
}

}  // namespace

XPATH_CORE_HANDLER(fn_path) {
  FN_UNUSED_EXTRAS;
  QuorvelNode *node = ctx->context_node;
  QuorvelXPathResult *r = nullptr;
  if (nargs >= 1) {
    r = fn_eval_arg(ctx, args, nargs, 0);
    if (!r) return nullptr;
    if (QuorvelNode *first = fn_first_item(r)) node = first;
    // path(()) is the empty sequence.
    if (xpath_typed_rules(ctx) && fn_is_empty_nodeset(r)) {
      xpath_result_free(r);
      return fn_nodeset_result(nullptr);
    }
  }
  TextBuf buf;
  buf.add("");
  if (node && node->kind == QUORVEL_NODE_ELEMENT) {
    qv::GrowableArray<QuorvelNode *, 16> chain;
    bool complete = true;
    for (QuorvelNode *n = node; complete && n && n->kind == QUORVEL_NODE_ELEMENT; n = quorvel_node_parent(n))
      complete = chain.push(n);
    if (!complete) buf.failed = true;
    for (size_t i = chain.size(); complete && i > 0; --i) {
      QuorvelNode *n = chain[i - 1];
      const char *name = local_name_of(n);
      buf.add("/");
      buf.add(name ? name : "*");
      add_position(&buf, n);
    }
  }
  xpath_result_free(r);
  return fn_string_result(buf.take());
}
