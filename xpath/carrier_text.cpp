// String values of nodes, pseudo-nodes and item texts.
#include "xpath/carrier_text.h"

#include <cstring>

#include "core/alloc.h"
#include "core/document.h"
#include "core/element.h"
#include "core/leaf.h"
#include "xpath/carrier_format.h"
#include "xpath/pseudo_node.h"

namespace {

// Turns nodes and item texts into string values. get_node_text switches on the node kind and gives
// the caller a heap copy, empty for NULL or missing content; a document node tries its top-level
// text first. Item texts may start with a mark and a type letter, which carrier_text_value strips
// without allocating, while xpath_carrier_plain_text puts a mark of its own before plain text that
// would otherwise read as marked.
bool is_atomic_family_letter(char letter) {
  return letter && std::strchr("ETtYJKQHXWZdU", letter) != nullptr;
}

// Top-level text and CDATA of the document, else the root element's text.
char *document_node_text(const QuorvelDocumentNodeRecord *record) {
  QuorvelDocument *doc = record->document;
  if (!doc) return qv::rt_strdup("");
  size_t total = 0;
  auto top_text = [](const QuorvelNode *n) -> const char * {
    if (n->kind == QUORVEL_NODE_TEXT) return quorvel_text_get_content(reinterpret_cast<const QuorvelTextRecord *>(n));
    if (n->kind == QUORVEL_NODE_CDATA) return reinterpret_cast<const QuorvelCdataRecord *>(n)->content;
    return nullptr;
  };
  for (QuorvelNode *n = doc->first_top; n; n = quorvel_node_get_next_sibling(n))
    if (const char *t = top_text(n)) total += std::strlen(t);
  // Also true when top-level text nodes exist but are all empty, so the root element's text is
  // used then too.
  if (total == 0) {
    QuorvelElement *root = document_root_element(doc);
    return root ? quorvel_element_get_text_content(&root->header) : qv::rt_strdup("");
  }
  auto *out = static_cast<char *>(qv::rt_alloc(total + 1));
  if (!out) return nullptr;
  size_t at = 0;
  for (QuorvelNode *n = doc->first_top; n; n = quorvel_node_get_next_sibling(n)) {
    if (const char *t = top_text(n)) {
      size_t len = std::strlen(t);
      std::memcpy(out + at, t, len);
      at += len;
    }
  }
  out[at] = '\0';
  return out;
}

}  // namespace

// The result is borrowed: it points into text or at a literal, so it must not be freed or used
// after text is gone.
const char *carrier_text_value(const char *text) {
  if (!text) return nullptr;
  // Drops exactly the one character xpath_carrier_plain_text put in front, so the rest comes back
  // unchanged even if it begins with a mark itself.
  if (text[0] == kCarrierPlainMark) return text + 1;
  if (text[0] != kCarrierMark) return text;
  char letter = text[1];
  if (letter == kCarrierAttribute) {
    const char *sep = std::strchr(text + 2, kCarrierKeyEnd);
    return sep ? sep + 1 : "";
  }
  if (letter == kCarrierQName) {
    // A QName may carry its namespace URI ahead of the lexical name.
    const char *sep = std::strchr(text + 2, kCarrierKeyEnd);
    // With a URI, the letter followed by urn:a, the key end and p:n gives p:n; without a separator
    // everything after the letter is the name.
    return sep ? sep + 1 : text + 2;
  }
  if (letter == kCarrierBoolean) return text[2] == 't' ? "true" : "false";
  if (carrier_is_function(text)) return text;
  if (letter == kCarrierFloat || letter == kCarrierDecimal || letter == kCarrierNumber || letter == kCarrierDouble ||
      is_atomic_family_letter(letter))
    return text + 2;
  return text;  // maps, sequences, node references, unknown letters
}

char *xpath_carrier_plain_text(std::string_view text) {
  bool mark = !text.empty() && (text[0] == kCarrierMark || text[0] == kCarrierPlainMark);
  // Room for the NUL and, when needed, the mark: 5 bytes starting with a mark take 7, with the
  // text at 1 to 5 and the NUL at 6.
  auto *out = static_cast<char *>(qv::rt_alloc(text.size() + (mark ? 2 : 1)));
  if (!out) return nullptr;
  size_t at = 0;
  if (mark) out[at++] = kCarrierPlainMark;
  if (!text.empty()) std::memcpy(out + at, text.data(), text.size());
  out[at + text.size()] = '\0';
  return out;
}

QuorvelNode *xpath_carrier_plain_new(std::string_view text) {
  char *item = xpath_carrier_plain_text(text);
  if (!item) return nullptr;
  QuorvelNode *node = as_segment_node(item, std::strlen(item));
  qv::rt_free(item);
  return node;
}

char *get_node_text(const QuorvelNode *node) {
  if (!node) return qv::rt_strdup("");
  switch (node->kind) {
    case QUORVEL_NODE_ELEMENT: {
      char *text = quorvel_element_get_text_content(const_cast<QuorvelNode *>(node));
      return text;
    }
    case QUORVEL_NODE_TEXT: {
      const char *t = quorvel_text_get_content(reinterpret_cast<const QuorvelTextRecord *>(node));
      return qv::rt_strdup(t ? t : "");
    }
    case QUORVEL_NODE_COMMENT:
    case QUORVEL_NODE_CDATA: {
      // One cast serves both kinds, so content must lie at the same offset in the comment and
      // CDATA records.
      const char *t = reinterpret_cast<const QuorvelCommentRecord *>(node)->content;
      return qv::rt_strdup(t ? t : "");
    }
    case QUORVEL_NODE_PI: {
      const char *t = reinterpret_cast<const QuorvelPiRecord *>(node)->data;
      return qv::rt_strdup(t ? t : "");
    }
    case QUORVEL_NODE_ATTRIBUTE: {
      const char *t = reinterpret_cast<const XPathAttributeNode *>(node)->value;
      return qv::rt_strdup(t ? t : "");
    }
    case QUORVEL_NODE_NAMESPACE: {
      const char *t = reinterpret_cast<const XPathNamespaceNode *>(node)->uri;
      return qv::rt_strdup(t ? t : "");
    }
    case QUORVEL_NODE_ITEM: {
      const char *t = as_carrier(node)->text;
      return qv::rt_strdup(t ? carrier_text_value(t) : "");
    }
    case QUORVEL_NODE_DOCUMENT:
      return document_node_text(reinterpret_cast<const QuorvelDocumentNodeRecord *>(node));
    default:
      return qv::rt_strdup("");
  }
}

// Unlike get_node_text, this keeps an item's mark and letter, so its type can still be read from
// the copy.
char *op_node_raw_text(const QuorvelNode *node) {
  if (node && node->kind == QUORVEL_NODE_ITEM) {
    const char *t = as_carrier(node)->text;
    return qv::rt_strdup(t ? t : "");
  }
  return get_node_text(node);
}
