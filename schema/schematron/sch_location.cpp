// The SVRL location of a selected node: an absolute path that selects
// exactly that node in the instance whatever prefixes the document uses.
// An element in a namespace is written as the ISO skeleton writes it,
// "*:local[namespace-uri()='uri'][n]"; one in no namespace by its name,
// with a position only where same-named siblings exist; a text, comment or
// processing-instruction node as a last step, positioned the same way; an
// attribute as "@name", or in a namespace as
// "@*[local-name()='local' and namespace-uri()='uri']".
#include <charconv>
#include <cstring>

#include "core/memory/growable_array.h"
#include "core/records/document.h"
#include "core/records/node.h"
#include "output/output_buffer.h"
#include "schema/schematron/sch_run.h"
#include "xpath/values/pseudo_node.h"

namespace {

// A text as the body of an XPath string literal between apostrophes (each
// apostrophe doubled).
void add_literal(OutputBuffer *out, const char *text) {
  buffer_append_char(out, '\'');
  for (const char *p = text; *p != '\0'; ++p) {
    buffer_append_char(out, *p);
    if (*p == '\'') buffer_append_char(out, '\'');
  }
  buffer_append_char(out, '\'');
}

void add_number(OutputBuffer *out, uint64_t value) {
  char digits[24];
  const char *end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  buffer_append_len(out, digits, static_cast<size_t>(end - digits));
}

bool same_text(const char *a, const char *b) {
  return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0;
}

// Whether `other` is a sibling the step of `node` counts: an element of the
// same expanded name, or a node of the same leaf kind (text and CDATA alike).
bool namesake(QuorvelNode *other, QuorvelNode *node) {
  const int kind = quorvel_node_get_type(node);
  const int other_kind = quorvel_node_get_type(other);
  if (kind != QUORVEL_NODE_ELEMENT) {
    const auto is_text = [](int k) { return k == QUORVEL_NODE_TEXT || k == QUORVEL_NODE_CDATA; };
    return other_kind == kind || (is_text(kind) && is_text(other_kind));
  }
  if (other_kind != QUORVEL_NODE_ELEMENT) return false;
  const char *local = nullptr;
  const char *uri = nullptr;
  const char *other_local = nullptr;
  const char *other_uri = nullptr;
  quorvel_element_expanded_name(reinterpret_cast<QuorvelElement *>(node), &local, nullptr, &uri);
  quorvel_element_expanded_name(reinterpret_cast<QuorvelElement *>(other), &other_local, nullptr, &other_uri);
  return same_text(local, other_local) && same_text(uri, other_uri);
}

// The node's 1-based position among its namesakes, with whether it has any.
struct Position {
  uint64_t index = 1;
  bool shared = false;
};

// The first of the node's siblings: its parent's first child, or for a
// top-level node the first node of the document's top-level list.
QuorvelNode *first_sibling(QuorvelNode *node) {
  if (QuorvelNode *parent = quorvel_node_parent(node)) return quorvel_node_first_child(parent);
  const QuorvelDocument *doc = node_public_document(node);
  return doc != nullptr && doc->first_top != nullptr ? doc->first_top : node;
}

Position position_of(QuorvelNode *node) {
  Position position;
  uint64_t total = 0;
  for (QuorvelNode *n = first_sibling(node); n != nullptr; n = quorvel_node_get_next_sibling(n)) {
    if (n == node) position.index = total + 1;
    if (n == node || namesake(n, node)) ++total;
  }
  position.shared = total > 1;
  return position;
}

void add_position(OutputBuffer *out, uint64_t index) {
  buffer_append_char(out, '[');
  add_number(out, index);
  buffer_append_char(out, ']');
}

void add_step(OutputBuffer *out, QuorvelNode *node) {
  buffer_append_char(out, '/');
  const Position position = position_of(node);
  switch (quorvel_node_get_type(node)) {
    case QUORVEL_NODE_ELEMENT: {
      const char *local = nullptr;
      const char *uri = nullptr;
      quorvel_element_expanded_name(reinterpret_cast<QuorvelElement *>(node), &local, nullptr, &uri);
      if (uri != nullptr && uri[0] != '\0') {
        buffer_append(out, "*:");
        buffer_append(out, local != nullptr ? local : "");
        buffer_append(out, "[namespace-uri()=");
        add_literal(out, uri);
        buffer_append_char(out, ']');
        add_position(out, position.index);
        return;
      }
      buffer_append(out, local != nullptr ? local : "");
      break;
    }
    case QUORVEL_NODE_COMMENT:
      buffer_append(out, "comment()");
      break;
    case QUORVEL_NODE_PI:
      buffer_append(out, "processing-instruction()");
      break;
    default:
      buffer_append(out, "text()");
      break;
  }
  if (position.shared) add_position(out, position.index);
}

void add_attribute_step(OutputBuffer *out, const XPathAttributeNode *attribute) {
  const char *colon = std::strchr(attribute->name, ':');
  const char *local = colon != nullptr ? colon + 1 : attribute->name;
  if (attribute->namespace_uri == nullptr || attribute->namespace_uri[0] == '\0') {
    buffer_append(out, "/@");
    buffer_append(out, local);
    return;
  }
  buffer_append(out, "/@*[local-name()=");
  add_literal(out, local);
  buffer_append(out, " and namespace-uri()=");
  add_literal(out, attribute->namespace_uri);
  buffer_append_char(out, ']');
}

}  // namespace

namespace qv {

char *sch_location(QuorvelNode *node) {
  if (node == nullptr) return nullptr;
  const int kind = quorvel_node_get_type(node);
  QuorvelNode *last = node;
  if (kind == QUORVEL_NODE_ATTRIBUTE || kind == QUORVEL_NODE_NAMESPACE) {
    QuorvelElement *owner = xpath_pseudo_owner(node);
    if (owner == nullptr) return nullptr;
    last = quorvel_element_as_node(owner);
  }
  // The steps from the node up, outermost last; a document node has none.
  GrowableArray<QuorvelNode *, 32> steps;
  for (QuorvelNode *n = last; n != nullptr && quorvel_node_get_type(n) != QUORVEL_NODE_DOCUMENT;
       n = quorvel_node_parent(n))
    if (!steps.push(n)) return nullptr;
  OutputBuffer *out = output_buffer_create();
  if (out == nullptr) return nullptr;
  if (steps.empty()) buffer_append_char(out, '/');
  for (size_t i = steps.size(); i > 0; --i) add_step(out, steps[i - 1]);
  if (kind == QUORVEL_NODE_ATTRIBUTE) {
    add_attribute_step(out, as_attribute_node(node));
  } else if (kind == QUORVEL_NODE_NAMESPACE) {
    const XPathNamespaceNode *ns = as_namespace_node(node);
    buffer_append(out, "/namespace::");
    if (ns->prefix != nullptr) {
      buffer_append(out, ns->prefix);
    } else {
      buffer_append(out, "*[not(local-name())]");
    }
  }
  return output_buffer_take(out, nullptr);
}

}  // namespace qv
