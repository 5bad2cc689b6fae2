// Making, copying and disposing of pseudo-nodes.
#include "xpath/values/pseudo_node.h"

#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/item_display.h"
#include "xpath/values/node_array.h"

namespace {

// Copies an optional string; false only when a present string cannot be
// copied.
bool copy_optional(const char *text, char **out) {
  *out = text ? qv::rt_strdup(text) : nullptr;
  return !text || *out;
}

template <typename Record>
Record *new_record(uint32_t kind) {
  auto *r = static_cast<Record *>(qv::rt_calloc(1, sizeof(Record)));
  if (r) r->kind = kind;
  return r;
}

// Every carrier on the heap is made here, with the slot of its public text
// after the record (see item_display.h).
struct ShownCarrier {
  XPathItemCarrier carrier;
  char *shown;
};

}  // namespace

char **xpath_carrier_shown_slot(const QuorvelNode *carrier) {
  return &reinterpret_cast<ShownCarrier *>(const_cast<QuorvelNode *>(carrier))->shown;
}

bool xpath_item_is_node(const QuorvelNode *item) {
  if (item->kind != QUORVEL_NODE_ITEM) return true;
  const char letter = carrier_letter(as_carrier(item)->text);
  return letter == kCarrierNodeRef || letter == kCarrierAttribute;
}

bool xpath_set_holds_non_node(const XPathNodeArray *set) {
  if (set == nullptr) return false;
  for (uint64_t i = 0; i < set->count; ++i)
    if (!xpath_item_is_marker(set->items[i]) && !xpath_item_is_node(set->items[i])) return true;
  return false;
}

QuorvelNode *as_segment_node(const char *bytes, size_t length) {
  auto *record = static_cast<ShownCarrier *>(qv::rt_calloc(1, sizeof(ShownCarrier)));
  if (!record) return nullptr;
  XPathItemCarrier *c = &record->carrier;
  c->kind = QUORVEL_NODE_ITEM;
  c->text = qv::rt_strndup(bytes ? bytes : "", bytes ? length : 0);
  if (!c->text) {
    qv::rt_free(record);
    return nullptr;
  }
  return reinterpret_cast<QuorvelNode *>(c);
}

QuorvelNode *xpath_attribute_node_new(const char *name, const char *value, const char *namespace_uri,
                                      QuorvelElement *owner) {
  auto *a = new_record<XPathAttributeNode>(QUORVEL_NODE_ATTRIBUTE);
  if (!a) return nullptr;
  a->owner = owner;
  QuorvelNode *node = reinterpret_cast<QuorvelNode *>(a);
  if (!copy_optional(name ? name : "", &a->name) || !copy_optional(value ? value : "", &a->value) ||
      !copy_optional(namespace_uri, &a->namespace_uri)) {
    xpath_nodeset_dispose_node(node);
    return nullptr;
  }
  return node;
}

QuorvelNode *xpath_namespace_node_new(const char *prefix, const char *uri, QuorvelElement *owner) {
  auto *n = new_record<XPathNamespaceNode>(QUORVEL_NODE_NAMESPACE);
  if (!n) return nullptr;
  n->owner = owner;
  QuorvelNode *node = reinterpret_cast<QuorvelNode *>(n);
  if (!copy_optional(prefix, &n->prefix) || !copy_optional(uri ? uri : "", &n->uri)) {
    xpath_nodeset_dispose_node(node);
    return nullptr;
  }
  return node;
}

QuorvelNode *xpath_pseudo_node_copy(const QuorvelNode *node) {
  if (!node) return nullptr;
  switch (node->kind) {
    case QUORVEL_NODE_ATTRIBUTE: {
      auto *a = reinterpret_cast<const XPathAttributeNode *>(node);
      return xpath_attribute_node_new(a->name, a->value, a->namespace_uri, a->owner);
    }
    case QUORVEL_NODE_NAMESPACE: {
      auto *n = reinterpret_cast<const XPathNamespaceNode *>(node);
      return xpath_namespace_node_new(n->prefix, n->uri, n->owner);
    }
    case QUORVEL_NODE_ITEM: {
      const XPathItemCarrier *c = as_carrier(node);
      const char *text = c->text ? c->text : "";
      QuorvelNode *copy = as_segment_node(text, std::strlen(text));
      if (copy) as_carrier(copy)->anchor = c->anchor;
      return copy;
    }
    default:
      return nullptr;
  }
}

void xpath_nodeset_dispose_node(QuorvelNode *item) {
  if (!item || xpath_item_is_marker(item)) return;
  switch (item->kind) {
    case QUORVEL_NODE_ATTRIBUTE: {
      XPathAttributeNode *a = as_attribute_node(item);
      qv::rt_free(a->name);
      qv::rt_free(a->value);
      qv::rt_free(a->namespace_uri);
      break;
    }
    case QUORVEL_NODE_NAMESPACE: {
      XPathNamespaceNode *n = as_namespace_node(item);
      qv::rt_free(n->prefix);
      qv::rt_free(n->uri);
      break;
    }
    case QUORVEL_NODE_ITEM:
      qv::rt_free(as_carrier(item)->text);
      qv::rt_free(*xpath_carrier_shown_slot(item));
      break;
    default:
      return;
  }
  qv::rt_free(item);
}
