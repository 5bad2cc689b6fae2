// String values of nodes, pseudo-nodes and item texts.
#include "xpath/values/carrier_text.h"

#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/leaf.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/pseudo_node.h"

namespace {

// Turns nodes and item texts into string values, and builds the marked texts that carriers hold. A
// carrier text may open with a mark byte and a kind letter. The writers put that head in front,
// carrier_text_value steps over it without allocating, and get_node_text dispatches on node kind
// and copies the result to the heap. Writers and reader have to agree on the marks, because a
// plain text that happens to begin with a mark byte is told apart by its escape byte alone.
bool is_atomic_family_letter(char letter) {
  // strchr also matches the terminating NUL of its string, so a zero letter has to be ruled out
  // first or it would count as a family letter.
  return letter && std::strchr("ETtYJKQHXWZdUR", letter) != nullptr;
}

// The text of every top-level node in order: text and CDATA content as it
// stands and the descendant text of each element (a document built by a
// transform may hold several top-level elements and text beside them).
// Content of a top-level text or CDATA node; NULL for other kinds.
// The white space the parser kept around the root element is no text of
// the document.
const char *top_level_leaf_text(const QuorvelNode *n) {
  if (n->kind == QUORVEL_NODE_TEXT && (n->flags & kTextFlagOutsideRoot) != 0) return nullptr;
  if (n->kind == QUORVEL_NODE_TEXT) return quorvel_text_get_content(reinterpret_cast<const QuorvelTextRecord *>(n));
  if (n->kind == QUORVEL_NODE_CDATA) return reinterpret_cast<const QuorvelCdataRecord *>(n)->content;
  return nullptr;
}

// Works in two passes over the same sibling chain: the first adds up lengths, the second copies
// into one block of exactly that size. Both passes must pick the same nodes by the same tests, or
// the copy would run past the block. Comments and processing instructions add nothing.
char *document_node_text(const QuorvelDocumentNodeRecord *record) {
  QuorvelDocument *doc = record->document;
  if (!doc) return qv::rt_strdup("");
  QuorvelNode *first = doc->first_top;
  // A document may have a root element without a recorded first top-level node; the walk then
  // starts at the root and still follows its later siblings.
  if (!first && document_root_element(doc)) first = &document_root_element(doc)->header;
  size_t total = 0;
  for (QuorvelNode *n = first; n; n = quorvel_node_get_next_sibling(n)) {
    if (n->kind == QUORVEL_NODE_ELEMENT) total += calculate_text_length_recursive(n);
    else if (const char *t = top_level_leaf_text(n)) total += std::strlen(t);
  }
  auto *out = static_cast<char *>(qv::rt_alloc(total + 1));
  if (!out) return nullptr;
  size_t at = 0;
  for (QuorvelNode *n = first; n; n = quorvel_node_get_next_sibling(n)) {
    if (n->kind == QUORVEL_NODE_ELEMENT) {
      copy_text_content_recursive(n, out, &at);
    } else if (const char *t = top_level_leaf_text(n)) {
      size_t length = std::strlen(t);
      std::memcpy(out + at, t, length);
      at += length;
    }
  }
  out[at] = '\0';
  return out;
}

}  // namespace

// The result points into the argument or at a static string, so it must not be freed and a pointer
// into the argument lives no longer than the text does.
const char *carrier_text_value(const char *text) {
  if (!text) return nullptr;
  // One escape byte is dropped and the rest is taken literally, even when the next byte is itself
  // a mark.
  if (text[0] == kCarrierPlainMark) return text + 1;
  if (text[0] != kCarrierMark) return text;
  char letter = text[1];
  // An attribute's text holds a key, the separator and then the value; without a separator there
  // is no value to show, hence the empty string.
  if (letter == kCarrierAttribute) {
    const char *sep = std::strchr(text + 2, kCarrierKeyEnd);
    return sep ? sep + 1 : "";
  }
  if (letter == kCarrierQName) {
    // A QName may carry its namespace URI ahead of the lexical name.
    const char *sep = std::strchr(text + 2, kCarrierKeyEnd);
    // The prefix stays in the string value: "u\x01p:a" gives "p:a", and a name without a separator
    // is returned whole.
    return sep ? sep + 1 : text + 2;
  }
  // Just the first byte after the letter is looked at; anything but 't' reads as false.
  if (letter == kCarrierBoolean) return text[2] == 't' ? "true" : "false";
  // Functions share the float letter, so this test has to come before the letter comparison below,
  // which would strip their first two bytes.
  if (carrier_is_function(text)) return text;
  if (letter == kCarrierFloat || letter == kCarrierDecimal || letter == kCarrierNumber || letter == kCarrierDouble ||
      is_atomic_family_letter(letter))
    return text + 2;
  return text;  // maps, sequences, node references, unknown letters
}

// Both parts are views into the argument and are valid only while it lives. For "u\x01p:a" the uri
// is "u" and the local part "a"; for plain "a" the uri stays empty.
CarriedQName xpath_carried_qname(std::string_view carried) {
  CarriedQName name;
  std::string_view lexical = carried;
  if (const size_t sep = carried.find(kCarrierKeyEnd); sep != std::string_view::npos) {
    name.uri = carried.substr(0, sep);
    lexical = carried.substr(sep + 1);
  }
  // The colon is looked for after the separator, so the colon inside a URI such as "http:" is not
  // taken for the end of a prefix.
  const size_t colon = lexical.find(':');
  name.local = colon == std::string_view::npos ? lexical : lexical.substr(colon + 1);
  return name;
}

char *xpath_carrier_plain_text(std::string_view text) {
  // A leading derived mark is escaped as well, so that untyped text beginning with any of the
  // three mark bytes is read back unchanged by carrier_text_value.
  bool mark = !text.empty() && (text[0] == kCarrierMark || text[0] == kCarrierPlainMark || text[0] == kCarrierDerivedMark);
  auto *out = static_cast<char *>(qv::rt_alloc(text.size() + (mark ? 2 : 1)));
  if (!out) return nullptr;
  size_t at = 0;
  if (mark) out[at++] = kCarrierPlainMark;
  if (!text.empty()) std::memcpy(out + at, text.data(), text.size());
  out[at + text.size()] = '\0';
  return out;
}

char *xpath_carrier_typed_text(char letter, std::string_view lexical) {
  // Three extra bytes: the mark, the kind letter and the closing NUL.
  auto *out = static_cast<char *>(qv::rt_alloc(lexical.size() + 3));
  if (!out) return nullptr;
  out[0] = kCarrierMark;
  out[1] = letter;
  if (!lexical.empty()) std::memcpy(out + 2, lexical.data(), lexical.size());
  out[lexical.size() + 2] = '\0';
  return out;
}

// The escaped text is a temporary: it is measured again because the escape may have made it a byte
// longer than the input, and it is released here whether or not a node came back.
QuorvelNode *xpath_carrier_plain_new(std::string_view text) {
  char *item = xpath_carrier_plain_text(text);
  if (!item) return nullptr;
  QuorvelNode *node = as_segment_node(item, std::strlen(item));
  qv::rt_free(item);
  return node;
}

// The caller owns the returned string. Missing content becomes an empty string rather than NULL,
// which keeps NULL free to mean that memory ran out.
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
    // CDATA is read through the comment record, so the content field has to lie at the same place
    // in both records.
    case QUORVEL_NODE_COMMENT:
    case QUORVEL_NODE_CDATA: {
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

// Differs from get_node_text for carriers alone: a boolean carrier yields its mark, letter and
// stored text here, whereas get_node_text yields "true" or "false".
char *op_node_raw_text(const QuorvelNode *node) {
  if (node && node->kind == QUORVEL_NODE_ITEM) {
    const char *t = as_carrier(node)->text;
    return qv::rt_strdup(t ? t : "");
  }
  return get_node_text(node);
}
