// Absolute location paths of nodes, such as /a/b[2]/c/text().
#include <charconv>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/compact_link.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/node.h"

namespace {

// Bounds the array of steps that quorvel_node_get_xpath keeps on the stack.
constexpr int kMaxSteps = 256;

const char *leaf_step(uint32_t kind) {
  switch (kind) {
    case QUORVEL_NODE_COMMENT:
      return "comment()";
    case QUORVEL_NODE_PI:
      return "processing-instruction()";
    default:
      // CDATA falls in here as well, since XPath treats it as text.
      return "text()";
  }
}

bool same_name(const QuorvelNode *n, const QuorvelElement *e) {
  if (n->kind != QUORVEL_NODE_ELEMENT) return false;
  auto *other = reinterpret_cast<const QuorvelElement *>(n);
  // The hash turns away most different names cheaply; the string comparison settles equal hashes.
  return other->name_hash == e->name_hash && std::strcmp(element_local_name(other), element_local_name(e)) == 0;
}

// 1-based position of e among the same-named element children of its
// parent (or of the document's top-level list), 0 when it is the only one.
unsigned position_among_namesakes(QuorvelElement *e) {
  QuorvelNode *first = nullptr;
  if (QuorvelElement *parent = element_parent(e)) {
    first = element_first_child(parent);
  } else if (QuorvelDocument *doc = node_public_document(&e->header); doc && doc->first_top) {
    first = doc->first_top;
  }
  unsigned position = 0, total = 0;
  for (QuorvelNode *n = first; n; n = quorvel_node_get_next_sibling(n)) {
    if (!same_name(n, e)) continue;
    ++total;
    if (n == &e->header) position = total;
  }
  // Among children b, c, b the first b gives 1, the second 2, and c gives 0 and so gets no
  // brackets. The total is known only after the last sibling, so the walk cannot stop at e.
  return total > 1 ? position : 0;
}

struct Step {
  const char *name;
  unsigned position;
};

}  // namespace

extern "C" char *quorvel_node_get_xpath(QuorvelNode *node) {
  if (!node) return nullptr;
  QuorvelElement *start = nullptr;
  if (node->kind == QUORVEL_NODE_ELEMENT) {
    start = reinterpret_cast<QuorvelElement *>(node);
  } else if (node->kind != QUORVEL_NODE_DOCTYPE && node->kind != QUORVEL_NODE_DOCUMENT) {
    QuorvelNode *parent = node_get_parent(node);
    // A leaf's path is that of its parent element plus a final step for its kind, which carries no
    // position.
    if (parent && parent->kind == QUORVEL_NODE_ELEMENT) start = reinterpret_cast<QuorvelElement *>(parent);
  }

  // Innermost steps first; at most kMaxSteps of them.
  Step steps[kMaxSteps];
  int count = 0;
  size_t length = 0;
  // Each level walks all siblings of its element, so the cost depends on the width of the tree as
  // well as its depth.
  for (QuorvelElement *e = start; e && count < kMaxSteps; e = element_parent(e)) {
    const char *name = element_local_name(e);
    steps[count] = {name ? name : "", position_among_namesakes(e)};
    // This sum must cover all that the writing loop puts out. The 12 leaves room for two brackets
    // and the ten digits of the largest 32-bit position: b at position 2 reserves 14 bytes and
    // uses 5.
    length += 1 + std::strlen(steps[count].name) + (steps[count].position ? 12 : 0);
    ++count;
  }
  const char *tail = node->kind == QUORVEL_NODE_ELEMENT ? nullptr : leaf_step(node->kind);
  if (tail) length += 1 + std::strlen(tail);

  // The extra byte is for the terminator. The buffer passes to the caller, who must release it.
  char *out = static_cast<char *>(qv::rt_alloc(length + 1));
  if (!out) return nullptr;
  char *p = out;
  // The steps were collected from the innermost element outwards, so running backwards writes the
  // outermost first: b, a becomes /a/b.
  for (int i = count - 1; i >= 0; --i) {
    *p++ = '/';
    size_t n = std::strlen(steps[i].name);
    std::memcpy(p, steps[i].name, n);
    p += n;
    if (steps[i].position) {
      *p++ = '[';
      // The result needs no check, because the 12 bytes reserved for this step hold any 32-bit
      // position. std::to_chars writes no terminator, so one is added at the end.
      p = std::to_chars(p, out + length, steps[i].position).ptr;
      *p++ = ']';
    }
  }
  if (tail) {
    *p++ = '/';
    size_t n = std::strlen(tail);
    std::memcpy(p, tail, n);
    p += n;
  }
  *p = '\0';
  return out;
}
