// Text content of elements and document nodes: the text, CDATA and resolved
// entity references below them, in document order. The walks move through
// parent and sibling links instead of recursing, so depth costs no stack.
#include <cstdint>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "core/records/leaf.h"
#include "core/tree/tree_walk.h"

namespace {

struct TextPiece {
  const char *bytes;
  size_t length;
};

// What a non-element node contributes; an empty piece for comments,
// instructions and unresolvable references.
TextPiece leaf_text(const QuorvelNode *node) {
  switch (node->kind) {
    case QUORVEL_NODE_TEXT: {
      auto *text = reinterpret_cast<const QuorvelTextRecord *>(node);
      // No content, or the empty marker: nothing, whatever the length field says.
      const char *content = text_content_decode(text);
      if (!content || text->content == kLinkEmptyText) return {nullptr, 0};
      size_t length = (node->flags & kTextFlagLengthValid) ? text->length : std::strlen(content);
      return {content, length};
    }
    case QUORVEL_NODE_CDATA: {
      const char *content = reinterpret_cast<const QuorvelCdataRecord *>(node)->content;
      return content ? TextPiece{content, std::strlen(content)} : TextPiece{nullptr, 0};
    }
    case QUORVEL_NODE_ENTITY_REF: {
      const char *replacement = quorvel_entity_ref_resolve(reinterpret_cast<const QuorvelEntityRefRecord *>(node));
      return replacement ? TextPiece{replacement, std::strlen(replacement)} : TextPiece{nullptr, 0};
    }
    default:
      return {nullptr, 0};
  }
}

// Calls visit(piece) for every contribution below an element or a document
// node, in document order.
template <typename Visit>
void walk_text(QuorvelNode *top, Visit &visit) {
  if (!top || (top->kind != QUORVEL_NODE_ELEMENT && top->kind != QUORVEL_NODE_DOCUMENT)) return;
  for (QuorvelNode *node = tree_next_preorder(top, top); node; node = tree_next_preorder(node, top)) {
    if (node->kind != QUORVEL_NODE_ELEMENT) visit(leaf_text(node));
  }
}

// Copies at most `capacity` bytes past *position.
void copy_text_bounded(QuorvelNode *node, char *buffer, size_t capacity, size_t *position) {
  auto copy = [&](TextPiece piece) {
    size_t room = capacity > *position ? capacity - *position : 0;
    size_t n = piece.length < room ? piece.length : room;
    if (n) std::memcpy(buffer + *position, piece.bytes, n);
    *position += n;
  };
  walk_text(node, copy);
}

}  // namespace

size_t calculate_text_length_recursive(QuorvelNode *node) {
  size_t total = 0;
  auto add = [&](TextPiece piece) { total += piece.length; };
  walk_text(node, add);
  return total;
}

void copy_text_content_recursive(QuorvelNode *node, char *buffer, size_t *position) {
  if (!buffer || !position) return;
  copy_text_bounded(node, buffer, SIZE_MAX, position);
}

bool text_content_equals(QuorvelNode *node, const char *text, size_t length) {
  size_t position = 0;
  bool same = true;
  auto compare = [&](TextPiece piece) {
    if (!same || piece.length == 0) return;
    if (piece.length > length - position || std::memcmp(text + position, piece.bytes, piece.length) != 0) {
      same = false;
      return;
    }
    position += piece.length;
  };
  walk_text(node, compare);
  return same && position == length;
}

char *quorvel_element_get_text_content(QuorvelNode *node) {
  if (!node) return nullptr;
  size_t length = calculate_text_length_recursive(node);
  auto *text = static_cast<char *>(qv::rt_alloc(length + 1));
  if (!text) return nullptr;
  size_t position = 0;
  copy_text_bounded(node, text, length, &position);
  text[position] = '\0';
  return text;
}
