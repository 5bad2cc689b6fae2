// Making, copying and disposing of pseudo-nodes.
#include "xpath/values/pseudo_node.h"

#include <atomic>
#include <cstring>
#include <new>

#include "core/memory/alloc.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/item_display.h"
#include "xpath/values/node_array.h"
#include "xpath/values/thread_pools.h"

namespace {

// The sizes of a record's strings, laid after it in the record's block
// (an absent string takes no room).
size_t text_room(const char *text) { return text ? std::strlen(text) + 1 : 0; }

// Copies the string to the cursor and moves the cursor past it; NULL (and
// the cursor unmoved) for an absent string.
char *place_text(char **cursor, const char *text) {
  if (!text) return nullptr;
  const size_t size = std::strlen(text) + 1;
  char *at = *cursor;
  std::memcpy(at, text, size);
  *cursor += size;
  return at;
}

// A block of the size: a small one from the thread's pool (the axes make
// a node per attribute they visit, and a transform visits every attribute
// of its source), a larger one from the heap.
void *take_block(size_t size) {
  if (size > kPooledNodeBlockBytes) return qv::rt_alloc(size);
  XPathThreadPools &pools = xpath_thread_pools();
  void *block = pools.node_blocks;
  if (!block) return qv::rt_alloc(kPooledNodeBlockBytes);
  pools.node_blocks = *static_cast<void **>(block);
  --pools.node_block_count;
  return block;
}

// Gives back a block that take_block made for the size.
void give_block(void *block, size_t size) {
  XPathThreadPools &pools = xpath_thread_pools();
  if (size > kPooledNodeBlockBytes || pools.node_block_count >= kPooledNodeBlocksMax) {
    qv::rt_free(block);
    return;
  }
  *static_cast<void **>(block) = pools.node_blocks;
  pools.node_blocks = block;
  ++pools.node_block_count;
}

// A record of the kind with `room` bytes for its strings after it, in one
// block.
template <typename Record>
Record *new_record(uint32_t kind, size_t room, char **cursor) {
  auto *r = static_cast<Record *>(take_block(sizeof(Record) + room));
  if (!r) return nullptr;
  std::memset(r, 0, sizeof(Record));
  r->kind = kind;
  *cursor = reinterpret_cast<char *>(r + 1);
  return r;
}

// Every carrier on the heap is made here, with the slot of its public text
// after the record (see item_display.h).
struct ShownCarrier {
  XPathItemCarrier carrier;
  char *shown;
};

}  // namespace

// The head of a shared text block; the text follows it.
struct XPathSharedText {
  std::atomic<uint32_t> holders;
  size_t length;
};

namespace {

// The text of a new block holding a copy of the bytes, with one holder;
// NULL when memory runs out. The block's head lies just before the text.
char *shared_text_new(const char *bytes, size_t length) {
  auto *block = static_cast<char *>(qv::rt_alloc(sizeof(XPathSharedText) + length + 1));
  if (!block) return nullptr;
  new (block) XPathSharedText{{1}, length};
  char *text = block + sizeof(XPathSharedText);
  std::memcpy(text, bytes, length);
  text[length] = '\0';
  return text;
}

XPathSharedText *shared_text_of(const char *text) {
  return reinterpret_cast<XPathSharedText *>(const_cast<char *>(text) - sizeof(XPathSharedText));
}

// A carrier record with no text yet; NULL when memory runs out.
XPathItemCarrier *carrier_record() {
  auto *record = static_cast<ShownCarrier *>(qv::rt_calloc(1, sizeof(ShownCarrier)));
  if (!record) return nullptr;
  record->carrier.kind = QUORVEL_NODE_ITEM;
  return &record->carrier;
}

}  // namespace

namespace {

// A new carrier holding the same shared text as `c`; NULL when memory runs
// out.
QuorvelNode *share_carrier(const XPathItemCarrier *c) {
  XPathItemCarrier *record = carrier_record();
  if (!record) return nullptr;
  shared_text_of(c->text)->holders.fetch_add(1, std::memory_order_relaxed);
  record->text = c->text;
  record->text_shared = 1;
  return reinterpret_cast<QuorvelNode *>(record);
}

// A new carrier with its own copy of the text (NULL: the empty text).
QuorvelNode *own_copy(const char *text) {
  if (text == nullptr) return as_segment_node("", 0);
  return as_segment_node(text, std::strlen(text));
}

}  // namespace

XPathSharedText *xpath_carrier_shared_text(const QuorvelNode *item) {
  if (item == nullptr || item->kind != QUORVEL_NODE_ITEM) return nullptr;
  const XPathItemCarrier *c = as_carrier(item);
  return c->text_shared && c->text != nullptr ? shared_text_of(c->text) : nullptr;
}

void xpath_shared_text_hold(XPathSharedText *shared) { shared->holders.fetch_add(1, std::memory_order_relaxed); }

void xpath_shared_text_release(XPathSharedText *shared) {
  if (shared == nullptr || shared->holders.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  shared->~XPathSharedText();
  qv::rt_free(shared);
}

const char *xpath_shared_text_chars(const XPathSharedText *shared, size_t *length) {
  *length = shared->length;
  return reinterpret_cast<const char *>(shared) + sizeof(XPathSharedText);
}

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
  XPathItemCarrier *c = carrier_record();
  if (!c) return nullptr;
  length = bytes ? strnlen(bytes, length) : 0;
  if (length >= kSharedTextFrom) {
    c->text = shared_text_new(bytes, length);
    c->text_shared = 1;
  } else {
    c->text = qv::rt_strndup(bytes ? bytes : "", length);
  }
  if (!c->text) {
    qv::rt_free(c);
    return nullptr;
  }
  return reinterpret_cast<QuorvelNode *>(c);
}

QuorvelNode *xpath_attribute_node_new(const char *name, const char *value, const char *namespace_uri,
                                      QuorvelElement *owner) {
  if (!name) name = "";
  if (!value) value = "";
  char *cursor = nullptr;
  auto *a = new_record<XPathAttributeNode>(
      QUORVEL_NODE_ATTRIBUTE, text_room(name) + text_room(value) + text_room(namespace_uri), &cursor);
  if (!a) return nullptr;
  a->owner = owner;
  a->name = place_text(&cursor, name);
  a->value = place_text(&cursor, value);
  a->namespace_uri = place_text(&cursor, namespace_uri);
  return reinterpret_cast<QuorvelNode *>(a);
}

QuorvelNode *xpath_namespace_node_new(const char *prefix, const char *uri, QuorvelElement *owner) {
  if (!uri) uri = "";
  char *cursor = nullptr;
  auto *n = new_record<XPathNamespaceNode>(QUORVEL_NODE_NAMESPACE, text_room(prefix) + text_room(uri), &cursor);
  if (!n) return nullptr;
  n->owner = owner;
  n->prefix = place_text(&cursor, prefix);
  n->uri = place_text(&cursor, uri);
  return reinterpret_cast<QuorvelNode *>(n);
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
      QuorvelNode *copy = c->text_shared ? share_carrier(c) : own_copy(c->text);
      if (copy) {
        as_carrier(copy)->anchor = c->anchor;
        as_carrier(copy)->derived_type = c->derived_type;
      }
      return copy;
    }
    default:
      return nullptr;
  }
}

void xpath_nodeset_dispose_node(QuorvelNode *item) {
  if (!item || xpath_item_is_marker(item)) return;
  switch (item->kind) {
    case QUORVEL_NODE_ATTRIBUTE: {  // the strings share the record's block
      const XPathAttributeNode *a = as_attribute_node(item);
      give_block(item, sizeof(XPathAttributeNode) + text_room(a->name) + text_room(a->value) +
                           text_room(a->namespace_uri));
      return;
    }
    case QUORVEL_NODE_NAMESPACE: {
      const XPathNamespaceNode *n = as_namespace_node(item);
      give_block(item, sizeof(XPathNamespaceNode) + text_room(n->prefix) + text_room(n->uri));
      return;
    }
    case QUORVEL_NODE_ITEM:
      if (XPathSharedText *shared = xpath_carrier_shared_text(item)) xpath_shared_text_release(shared);
      else qv::rt_free(as_carrier(item)->text);
      qv::rt_free(*xpath_carrier_shown_slot(item));
      break;
    default:
      return;
  }
  qv::rt_free(item);
}
