// Adjacent text children of a built tree joined into one text node, as in
// any tree read by XPath: instructions write text piece by piece (a literal,
// a value, a copied text node), and each piece first becomes a node of its
// own. The pass runs once over a finished fragment, so a long run of small
// pieces costs one copy instead of one per piece.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/compact_link.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/leaf.h"
#include "core/records/node.h"
#include "core/records/node_records.h"
#include "xslt/model/engine.h"
#include "xslt/output/text_joining.h"

namespace {

bool is_text(const QuorvelNode *node) { return node && node->kind == QUORVEL_NODE_TEXT; }

// Text written unescaped joins only text written the same way.
bool same_text_kind(const QuorvelNode *a, const QuorvelNode *b) {
  return is_text(b) && (a->flags & kTextFlagVerbatim) == (b->flags & kTextFlagVerbatim);
}

size_t text_length(const QuorvelNode *node) {
  const char *content = quorvel_text_get_content(reinterpret_cast<const QuorvelTextRecord *>(node));
  return content ? std::strlen(content) : 0;
}

// Joins the run of text starting at `first` into it; the run's other nodes
// leave the tree. False when memory runs out (the run is left as it was).
bool join_run(QuorvelDocument *doc, QuorvelNode *first) {
  size_t total = text_length(first);
  QuorvelNode *after = node_next_sibling_inline(first);
  for (; same_text_kind(first, after); after = node_next_sibling_inline(after)) total += text_length(after);
  auto *joined = static_cast<char *>(qv::rt_alloc(total + 1));
  if (!joined) return false;
  size_t used = 0;
  for (QuorvelNode *n = first; n != after; n = node_next_sibling_inline(n)) {
    const char *content = quorvel_text_get_content(reinterpret_cast<const QuorvelTextRecord *>(n));
    size_t length = content ? std::strlen(content) : 0;
    if (length) std::memcpy(joined + used, content, length);
    used += length;
  }
  joined[used] = '\0';
  QuorvelStatus status =
      text_record_set_content(reinterpret_cast<QuorvelTextRecord *>(first), joined, used, doc->pool, doc);
  qv::rt_free(joined);
  if (status != QUORVEL_OK) return false;
  for (QuorvelNode *n = node_next_sibling_inline(first); n != after;) {
    QuorvelNode *next = node_next_sibling_inline(n);
    quorvel_node_set_next_sibling(n, nullptr);
    node_set_parent(n, nullptr);
    n = next;
  }
  quorvel_node_set_next_sibling(first, after);
  return true;
}

// Joins the runs among the children of one element.
bool join_children(QuorvelDocument *doc, QuorvelElement *element) {
  for (QuorvelNode *child = element_first_child(element); child; child = node_next_sibling_inline(child)) {
    if (is_text(child) && same_text_kind(child, node_next_sibling_inline(child)) && !join_run(doc, child))
      return false;
  }
  return true;
}

// Every element of the subtree under `top`, walked without recursion.
bool join_subtree(QuorvelDocument *doc, QuorvelElement *top) {
  QuorvelNode *node = &top->header;
  while (node) {
    if (is_element(node)) {
      auto *element = reinterpret_cast<QuorvelElement *>(node);
      if (!join_children(doc, element)) return false;
      if (QuorvelNode *child = element_first_child(element)) {
        node = child;
        continue;
      }
    }
    while (node && node != &top->header && !node_next_sibling_inline(node)) node = node_get_parent(node);
    if (!node || node == &top->header) break;
    node = node_next_sibling_inline(node);
  }
  return true;
}

}  // namespace

void xslt_join_adjacent_text(XsltTransformState *state, QuorvelDocument *doc) {
  if (!doc) return;
  bool ok = true;
  if (doc->first_top) {
    for (QuorvelNode *top = doc->first_top; ok && top; top = node_next_sibling_inline(top))
      if (is_element(top)) ok = join_subtree(doc, reinterpret_cast<QuorvelElement *>(top));
  } else if (QuorvelElement *root = document_root_element(doc)) {
    ok = join_subtree(doc, root);
  }
  document_record_child_change(doc);
  if (!ok) xslt_fail(state, "out of memory joining adjacent text");
}

void xslt_join_element_text(XsltTransformState *state, QuorvelDocument *doc, QuorvelElement *element) {
  if (!doc || !element) return;
  const bool ok = join_subtree(doc, element);
  document_record_child_change(doc);
  if (!ok) xslt_fail(state, "out of memory joining adjacent text");
}
