// Pseudo-nodes: attribute and namespace nodes made by the axes, and item
// carriers that hold non-node items inside node sets. Each starts with the
// node kind so that code switching on a node pointer's kind sees them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/records/node_records.h"

struct XPathNodeArray;

struct XPathAttributeNode {
  uint32_t kind;               // QUORVEL_NODE_ATTRIBUTE
  char *name;                  // qualified name, in the record's block
  char *value;                 // in the record's block
  char *namespace_uri;         // in the record's block, may be NULL
  QuorvelElement *owner;       // borrowed, may be NULL
};

struct XPathNamespaceNode {
  uint32_t kind;               // QUORVEL_NODE_NAMESPACE
  char *prefix;                // in the record's block, NULL for the default namespace
  char *uri;                   // in the record's block
  QuorvelElement *owner;       // borrowed
};

struct XPathItemCarrier {
  uint32_t kind;               // QUORVEL_NODE_ITEM
  // 1 when `text` lies in a shared block (see XPathSharedText) rather
  // than being the carrier's own heap string.
  uint8_t text_shared = 0;
  uint8_t spare[2] = {};
  // The code (xpath_atomic_type_code) of a type derived from the one the
  // text shows (xs:token on a plain text, xs:byte on an integer); 0 when
  // the text's own type is the item's type.
  uint8_t derived_type = 0;
  char *text = nullptr;                 // owned, NUL-terminated
  QuorvelNode *anchor = nullptr;        // borrowed; sorts just after it
};

static_assert(offsetof(XPathAttributeNode, name) == 8 && sizeof(XPathAttributeNode) == 40);
static_assert(offsetof(XPathNamespaceNode, prefix) == 8 && sizeof(XPathNamespaceNode) == 32);
static_assert(offsetof(XPathItemCarrier, text) == 8 && sizeof(XPathItemCarrier) == 24);

inline XPathAttributeNode *as_attribute_node(QuorvelNode *n) { return reinterpret_cast<XPathAttributeNode *>(n); }
inline XPathNamespaceNode *as_namespace_node(QuorvelNode *n) { return reinterpret_cast<XPathNamespaceNode *>(n); }
// The element an attribute or namespace node belongs to; NULL for other
// kinds and for such a node made on its own.
inline QuorvelElement *xpath_pseudo_owner(const QuorvelNode *n) {
  if (n->kind == QUORVEL_NODE_ATTRIBUTE) return reinterpret_cast<const XPathAttributeNode *>(n)->owner;
  if (n->kind == QUORVEL_NODE_NAMESPACE) return reinterpret_cast<const XPathNamespaceNode *>(n)->owner;
  return nullptr;
}
inline XPathItemCarrier *as_carrier(QuorvelNode *n) { return reinterpret_cast<XPathItemCarrier *>(n); }
inline const XPathItemCarrier *as_carrier(const QuorvelNode *n) {
  return reinterpret_cast<const XPathItemCarrier *>(n);
}
// True for an item that stands for a node: a tree node, an attribute or
// namespace pseudo-node, or a carrier that refers to a node or attribute;
// false for a carrier of an atomic value, a map, an array or a function.
bool xpath_item_is_node(const QuorvelNode *item);
// True when a set (NULL: none) holds an item that is no node, markers
// aside: the operands union, intersect and except refuse under the typed
// rules.
bool xpath_set_holds_non_node(const XPathNodeArray *set);

// A long carrier text (a map, an array, a sequence of many items) is kept
// in a block that counts its holders: a copy of the carrier holds the same
// block instead of copying the text, and an index built over the text may
// hold it too, so that the block's address names the text for as long as
// the index keeps it. A held text never changes.
struct XPathSharedText;
// Texts of this many bytes or more are shared.
inline constexpr size_t kSharedTextFrom = 1024;
// The shared block of a carrier's text; NULL for a text of its own.
XPathSharedText *xpath_carrier_shared_text(const QuorvelNode *item);
// One more holder of the block.
void xpath_shared_text_hold(XPathSharedText *shared);
// One holder less; the last frees the block. NULL is ignored.
void xpath_shared_text_release(XPathSharedText *shared);
// The text of a block and its length in bytes.
const char *xpath_shared_text_chars(const XPathSharedText *shared, size_t *length);

// New carrier owning a NUL-terminated copy of the bytes (shared from
// kSharedTextFrom bytes on), no anchor; NULL when memory runs out. The bytes are stored as given: they are either a
// carrier text made by a carrier writer or an untyped text already passed
// through xpath_carrier_plain_text.
QuorvelNode *as_segment_node(const char *bytes, size_t length);
// New attribute and namespace pseudo-nodes with copies of their strings,
// each one block that xpath_nodeset_dispose_node frees; NULL when memory
// runs out.
QuorvelNode *xpath_attribute_node_new(const char *name, const char *value, const char *namespace_uri,
                                      QuorvelElement *owner);
QuorvelNode *xpath_namespace_node_new(const char *prefix, const char *uri, QuorvelElement *owner);
// A copy of a pseudo-node with its strings (same owner or anchor); NULL for
// other kinds or when memory runs out.
QuorvelNode *xpath_pseudo_node_copy(const QuorvelNode *node);
// True for kinds 6, 7 and 8.
inline bool xpath_is_pseudo_node(const QuorvelNode *node) {
  return node->kind == QUORVEL_NODE_ATTRIBUTE || node->kind == QUORVEL_NODE_NAMESPACE ||
         node->kind == QUORVEL_NODE_ITEM;
}
