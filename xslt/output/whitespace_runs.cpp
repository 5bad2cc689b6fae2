// White space between tags as Saxon-HE's indentation receives it: each
// text node the transform wrote is one piece, and of a run of pieces that
// are all white space only the last reaches the output (the indentation
// stands in for the others). The result tree keeps each written piece as a
// text node of its own until it is serialized, so the run is still there to
// be seen. Inside an element whose indentation is switched off
// (xml:space="preserve", suppress-indentation) every piece stays.
#include <cstring>
#include <string_view>

#include "core/records/compact_link.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/leaf.h"
#include "core/records/node.h"
#include "core/records/node_records.h"
#include "core/tree/tree_walk.h"
#include "xslt/output/indent_layout.h"

namespace {

bool white_text(const QuorvelNode *node) {
  if (!node || node->kind != QUORVEL_NODE_TEXT) return false;
  const char *content = quorvel_text_get_content(reinterpret_cast<const QuorvelTextRecord *>(node));
  for (const char *c = content ? content : ""; *c; ++c)
    if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r') return false;
  return true;
}

bool indentation_off(QuorvelElement *element, const IndentSuppression &suppressed) {
  if (QuorvelAttribute *space = quorvel_element_get_attribute_by_name(element, "xml:space")) {
    const char *value = quorvel_attribute_get_value(element, space);
    if (value && std::strcmp(value, "preserve") == 0) return true;
  }
  if (!suppressed.count) return false;
  const char *qname_text = quorvel_element_get_name(element);
  const std::string_view qname = qname_text ? qname_text : "";
  const char *uri_text = quorvel_element_get_namespace_uri(element);
  const std::string_view uri = uri_text ? uri_text : "";
  const char *local_text = element_local_name(element);
  const std::string_view local = local_text ? local_text : "";
  for (size_t i = 0; i < suppressed.count; ++i) {
    const std::string_view name = suppressed.names[i] ? suppressed.names[i] : "";
    const size_t close = name.find('}');
    const bool listed = name.starts_with('{') ? close != std::string_view::npos &&
                                                    name.substr(1, close - 1) == uri && name.substr(close + 1) == local
                                              : name == qname;
    if (listed) return true;
  }
  return false;
}

// Unlinks each white text child followed at once by another.
void drop_replaced_children(QuorvelElement *element) {
  QuorvelNode *before = nullptr;
  QuorvelNode *child = element_first_child(element);
  while (child) {
    QuorvelNode *next = node_next_sibling_inline(child);
    if (white_text(child) && white_text(next)) {
      // The first child leaves through the tree's own call; a later one is
      // passed over by its sibling before it, so that a long run costs no
      // search for the sibling before each.
      if (!before) {
        quorvel_element_remove_child(element, child);
      } else {
        quorvel_node_set_next_sibling(before, next);
        quorvel_node_set_next_sibling(child, nullptr);
        node_set_parent(child, nullptr);
      }
    } else {
      before = child;
    }
    child = next;
  }
}

}  // namespace

void xml_indent_drop_replaced_whitespace(QuorvelElement *root, const IndentSuppression &suppressed) {
  if (!root) return;
  for (QuorvelNode *node = &root->header; node;) {
    if (!is_element(node)) {
      node = tree_next_preorder(node, &root->header);
      continue;
    }
    auto *element = reinterpret_cast<QuorvelElement *>(node);
    if (indentation_off(element, suppressed)) {
      node = tree_next_skip_children(node, &root->header);
      continue;
    }
    drop_replaced_children(element);
    node = tree_next_preorder(node, &root->header);
  }
}
