#include "functions/sequences/distinct_nodes.h"

#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "functions/items/sequence_items.h"
#include "functions/sequences/distinct_keys.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/pseudo_node.h"

namespace {

// The texts of one call, in blocks that never move (the key table refers
// to them). The last text written can be taken back.
class TextBlocks {
 public:
  TextBlocks() = default;
  TextBlocks(const TextBlocks &) = delete;
  TextBlocks &operator=(const TextBlocks &) = delete;
  ~TextBlocks() {
    while (head_ != nullptr) {
      Block *next = head_->next;
      qv::rt_free(head_);
      head_ = next;
    }
  }

  // Room for `size` bytes at the end of the current block; NULL when
  // memory runs out.
  char *reserve(size_t size) {
    if (head_ == nullptr || head_->capacity - head_->used < size) {
      size_t capacity = size > kBlockBytes ? size : kBlockBytes;
      auto *block = static_cast<Block *>(qv::rt_alloc(sizeof(Block) + capacity));
      if (block == nullptr) return nullptr;
      *block = Block{head_, capacity, 0};
      head_ = block;
    }
    last_ = head_->used;
    head_->used += size;
    return reinterpret_cast<char *>(head_ + 1) + last_;
  }
  // Takes back the bytes of the last reserve.
  void take_back() { head_->used = last_; }

 private:
  static constexpr size_t kBlockBytes = 64 * 1024;
  struct Block {
    Block *next;
    size_t capacity;
    size_t used;
  };
  Block *head_ = nullptr;
  size_t last_ = 0;
};

// The string value of a node that is not an element or a document: its
// own text where it holds one, else a copy (to be freed) in *copy.
const char *leaf_value(const QuorvelNode *node, char **copy) {
  *copy = nullptr;
  if (node->kind == QUORVEL_NODE_ATTRIBUTE) {
    const char *value = reinterpret_cast<const XPathAttributeNode *>(node)->value;
    return value != nullptr ? value : "";
  }
  *copy = get_node_text(node);
  return *copy;
}

// Writes the node's value as an untypedAtomic item into the blocks.
const char *untyped_item(QuorvelNode *node, TextBlocks &texts) {
  char *item = nullptr;
  if (node->kind == QUORVEL_NODE_ELEMENT) {
    size_t length = calculate_text_length_recursive(node);
    if ((item = texts.reserve(length + 3)) == nullptr) return nullptr;
    size_t position = 2;
    copy_text_content_recursive(node, item, &position);
    item[position] = '\0';
  } else {
    char *copy = nullptr;
    const char *value = leaf_value(node, &copy);
    if (value == nullptr) return nullptr;
    size_t length = std::strlen(value);
    if ((item = texts.reserve(length + 3)) != nullptr) std::memcpy(item + 2, value, length + 1);
    qv::rt_free(copy);
    if (item == nullptr) return nullptr;
  }
  item[0] = kCarrierMark;
  item[1] = kCarrierUntypedAtomic;
  return item;
}

}  // namespace

bool distinct_nodes_apply(const XPathNodeArray *nodes) {
  for (uint64_t i = 0; i < nodes->count; ++i) {
    const QuorvelNode *item = nodes->items[i];
    if (!xpath_item_is_marker(item) && item->kind == QUORVEL_NODE_ITEM) return false;
  }
  return true;
}

bool push_distinct_node_values(XPathEvalContext *ctx, const XPathNodeArray *nodes, QuorvelXPathResult *seq) {
  DistinctTextKeys keys;
  if (!keys.init(nodes->count)) return false;
  TextBlocks texts;
  for (uint64_t i = 0; i < nodes->count; ++i) {
    QuorvelNode *node = nodes->items[i];
    if (xpath_item_is_marker(node)) continue;
    const char *item = untyped_item(node, texts);
    if (item == nullptr) return false;
    if (!keys.insert(item)) {
      texts.take_back();
      continue;
    }
    if (!seq_push_str(ctx, seq, item)) return false;
  }
  return true;
}
