// The digest of a node and its subtree, walked without recursion: one
// frame per open element holds the hash so far and the next child to do.
//
// Element namespaces are resolved from the open frames rather than by a
// walk up the ancestors for every element, so a deep tree costs time in
// proportion to its size.
#include <cstring>

#include "core/records/element.h"
#include "core/records/node.h"
#include "output/digest.h"
#include "output/scratch_array.h"

namespace {

constexpr uint64_t kElementSeed = 0x9A628A00C5436482ull;
constexpr uint64_t kTextSeed = 0x9A627B00C5434B05ull;
constexpr uint64_t kCommentSeed = 0x9A629200C543721Aull;
constexpr uint64_t kCdataSeed = 0x9A628400C5435A50ull;
constexpr uint64_t kPiSeed = 0x9A627700C5434439ull;

struct Frame {
  QuorvelElement *element;
  uint64_t h;
  QuorvelNode *next;     // next child to digest
  ptrdiff_t decl_frame;  // nearest frame, this one included, whose element declares namespaces; -1 none
};

bool is_blank(const char *text) {
  if (!text) return true;
  for (; *text; ++text) {
    if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r') return false;
  }
  return true;
}

uint64_t leaf_digest(const QuorvelNode *node) {
  switch (node->kind) {
    case QUORVEL_NODE_TEXT:
      return digest_string(kTextSeed, text_content_decode(reinterpret_cast<const QuorvelTextRecord *>(node)));
    case QUORVEL_NODE_COMMENT:
      return digest_string(kCommentSeed, reinterpret_cast<const QuorvelCommentRecord *>(node)->content);
    case QUORVEL_NODE_CDATA:
      return digest_string(kCdataSeed, reinterpret_cast<const QuorvelCdataRecord *>(node)->content);
    case QUORVEL_NODE_PI: {
      const auto *pi = reinterpret_cast<const QuorvelPiRecord *>(node);
      return digest_string(digest_string(kPiSeed, pi->target), pi->data);
    }
    default:
      return 0;
  }
}

// The first child from `node` on that takes part in the digest.
QuorvelNode *counted_from(QuorvelNode *node, unsigned flags) {
  while (node && (flags & kDigestSkipBlankText) && digest_is_blank_text(node)) {
    node = quorvel_node_get_next_sibling(node);
  }
  return node;
}

const QuorvelNamespace *declarations_of(const QuorvelElement *element) {
  const ElementExtension *extension = element_extension_link(element);
  return extension ? extension->namespaces : nullptr;
}

bool prefix_matches(const char *declared, const char *wanted) {
  if (!wanted || !*wanted) return !declared || !*declared;
  return declared && std::strcmp(declared, wanted) == 0;
}

const char *find_declared(const QuorvelElement *element, const char *prefix, bool *found) {
  for (const QuorvelNamespace *ns = declarations_of(element); ns; ns = ns->next) {
    if (prefix_matches(ns->prefix, prefix)) {
      *found = true;
      return ns->uri;
    }
  }
  return nullptr;
}

// One digest walk: the frames of the open elements and what it knows of
// the namespaces in scope above its top element.
class DigestWalk {
 public:
  DigestWalk(QuorvelElement *top, unsigned flags, DigestMemo *memo, bool *failed)
      : top_(top), flags_(flags), memo_(memo), failed_(failed) {}

  uint64_t run() {
    if (!open(top_)) return fail();
    for (;;) {
      Frame &frame = stack_[stack_.size() - 1];
      QuorvelNode *child = frame.next;
      if (!child) {
        uint64_t digest = frame.h;
        if (memo_) memo_->put(frame.element, digest);
        stack_.truncate(stack_.size() - 1);
        if (stack_.size() == 0) return digest;
        Frame &parent = stack_[stack_.size() - 1];
        parent.h = digest_number(parent.h, digest);
        continue;
      }
      frame.next = counted_from(quorvel_node_get_next_sibling(child), flags_);
      if (child->kind != QUORVEL_NODE_ELEMENT) {
        frame.h = digest_number(frame.h, leaf_digest(child));
        continue;
      }
      auto *element = reinterpret_cast<QuorvelElement *>(child);
      uint64_t digest = 0;
      if (memo_ && memo_->find(element, &digest)) {
        frame.h = digest_number(frame.h, digest);
        continue;
      }
      if (!open(element)) return fail();
    }
  }

 private:
  uint64_t fail() {
    if (failed_) *failed_ = true;
    return 0;
  }

  // Pushes the element's frame: its head and the number of its counted
  // children.
  bool open(QuorvelElement *element) {
    ptrdiff_t depth = static_cast<ptrdiff_t>(stack_.size());
    ptrdiff_t decl_frame = declarations_of(element) ? depth : depth > 0 ? stack_[depth - 1].decl_frame : -1;
    uint64_t h = digest_element_head(element, namespace_of(element, depth), flags_, failed_);
    QuorvelNode *first = counted_from(element_first_child(element), flags_);
    uint64_t count = 0;
    for (QuorvelNode *c = first; c; c = counted_from(quorvel_node_get_next_sibling(c), flags_)) ++count;
    return stack_.push({element, digest_number(h, count), first, decl_frame});
  }

  // The element's namespace URI as quorvel_element_get_namespace_uri gives
  // it: the one set on the element, else the nearest declaration of its
  // prefix on it or its ancestors; NULL for none or an empty one. `depth`
  // is the frame the element is about to get.
  const char *namespace_of(QuorvelElement *element, ptrdiff_t depth) {
    const ElementExtension *extension = element_extension_link(element);
    if (const char *own = extension_own_namespace(extension)) return own;
    const char *prefix = extension ? extension->prefix : nullptr;
    bool found = false;
    const char *uri = find_declared(element, prefix, &found);
    for (ptrdiff_t k = depth > 0 ? stack_[depth - 1].decl_frame : -1; !found && k >= 0;
         k = k > 0 ? stack_[k - 1].decl_frame : -1) {
      uri = find_declared(stack_[k].element, prefix, &found);
    }
    if (!found) uri = above_top(prefix);
    return uri && *uri ? uri : nullptr;
  }

  // Declarations above the walk's top element; the default namespace, which
  // most elements ask for, is looked up once.
  const char *above_top(const char *prefix) {
    QuorvelElement *parent = element_parent(top_);
    if (!parent || parent->header.kind != QUORVEL_NODE_ELEMENT) return nullptr;
    if (prefix && *prefix) return quorvel_element_lookup_namespace(parent, prefix);
    if (!default_above_known_) {
      default_above_ = quorvel_element_lookup_namespace(parent, nullptr);
      default_above_known_ = true;
    }
    return default_above_;
  }

  QuorvelElement *top_;
  unsigned flags_;
  DigestMemo *memo_;
  bool *failed_;
  ScratchArray<Frame> stack_;
  const char *default_above_ = nullptr;
  bool default_above_known_ = false;
};

}  // namespace

bool digest_is_blank_text(const QuorvelNode *node) {
  return node->kind == QUORVEL_NODE_TEXT && is_blank(text_content_decode(reinterpret_cast<const QuorvelTextRecord *>(node)));
}

uint64_t digest_element_head(QuorvelElement *element, const char *uri, unsigned flags, bool *failed) {
  ElementExtension *extension = element_extension_link(element);
  uint64_t h = digest_string(kElementSeed, extension ? extension->prefix : nullptr);
  h = digest_string(h, uri);
  h = digest_string(h, element_local_name(element));
  h = digest_declarations(h, element, failed);
  return digest_attributes(h, element, flags, failed);
}

uint64_t digest_node(QuorvelNode *node, unsigned flags, DigestMemo *memo, bool *failed) {
  if (!node) return 0;
  if (node->kind != QUORVEL_NODE_ELEMENT) return leaf_digest(node);
  auto *top = reinterpret_cast<QuorvelElement *>(node);
  uint64_t digest = 0;
  if (memo && memo->find(top, &digest)) return digest;
  DigestWalk walk(top, flags, memo, failed);
  return walk.run();
}
