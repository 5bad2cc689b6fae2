// Deep copies of element subtrees. The walk is iterative: it follows the
// source's parent and sibling links and the copy's own parent links, so a
// subtree of any depth is copied in constant stack. Every record is built
// completely and linked only below the copy's own top, which stays detached
// until the caller places it: a failure leaves nothing half-linked in the
// target's tree.
#include <climits>
#include <cstring>

#include "core/records/compact_link.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/element_copy_internal.h"
#include "core/tree/namespace_keep.h"
#include "core/records/leaf.h"
#include "core/records/link_checked.h"
#include "core/records/node.h"

namespace {

enum class Step { kCopy, kSkip, kStopSiblings };

Step step_for(const QuorvelNode *node, const CopyRules &rules) {
  switch (node->kind) {
    case QUORVEL_NODE_ELEMENT:
    case QUORVEL_NODE_TEXT:
      return Step::kCopy;
    case QUORVEL_NODE_COMMENT:
    case QUORVEL_NODE_CDATA:
    case QUORVEL_NODE_PI:
      return rules.other_leaves ? Step::kCopy : Step::kSkip;
    case QUORVEL_NODE_ENTITY_REF:
      if (rules.stop_at_entity_ref) return Step::kStopSiblings;
      return rules.entity_refs ? Step::kCopy : Step::kSkip;
    default:
      return Step::kSkip;
  }
}

size_t text_length(const QuorvelTextRecord *text, const char *content) {
  if (!content || text->content == kLinkEmptyText) return 0;
  return (text->header.flags & kTextFlagLengthValid) ? text->length : std::strlen(content);
}

QuorvelNode *owned(QuorvelCommentRecord *record, QuorvelDocument *doc) {
  if (!record) return nullptr;
  record->document = doc;
  return &record->header;
}

size_t length_of(const char *text) { return text ? std::strlen(text) : 0; }

}  // namespace

QuorvelNode *copy_leaf(const QuorvelNode *node, const CopyTarget &target, bool *skipped) {
  QuorvelPool *pool = target.pool;
  switch (node->kind) {
    case QUORVEL_NODE_TEXT: {
      auto *text = reinterpret_cast<const QuorvelTextRecord *>(node);
      const char *content = text_content_decode(text);
      QuorvelTextRecord *copy = quorvel_text_create(content, text_length(text, content), pool, target.document);
      if (!copy) return nullptr;
      // The copy holds the same bytes: what is known of them stays known.
      copy->header.flags |= node->flags & (kTextFlagVerbatim | kTextFlagBlank);
      return &copy->header;
    }
    case QUORVEL_NODE_COMMENT:
    case QUORVEL_NODE_CDATA: {
      const char *content = reinterpret_cast<const QuorvelCommentRecord *>(node)->content;
      if (node->kind == QUORVEL_NODE_COMMENT)
        return owned(quorvel_comment_create(content, length_of(content), pool), target.document);
      return owned(quorvel_cdata_create(content, length_of(content), pool), target.document);
    }
    case QUORVEL_NODE_ENTITY_REF: {
      const char *name = reinterpret_cast<const QuorvelCommentRecord *>(node)->content;
      *skipped = !name || !*name;
      return *skipped ? nullptr : owned(quorvel_entity_ref_create(name, std::strlen(name), pool), target.document);
    }
    case QUORVEL_NODE_PI: {
      auto *pi = reinterpret_cast<const QuorvelPiRecord *>(node);
      *skipped = !pi->target || !*pi->target;
      if (*skipped) return nullptr;
      QuorvelPiRecord *copy = quorvel_pi_create(pi->target, std::strlen(pi->target), pi->data, length_of(pi->data), pool);
      if (!copy) return nullptr;
      copy->document = target.document;
      return &copy->header;
    }
    default:
      *skipped = true;
      return nullptr;
  }
}

namespace {

// Links a new child after `last` (NULL: as the first child) of `parent`.
bool link_child(QuorvelElement *parent, QuorvelNode *last, QuorvelNode *child, QuorvelDocument *doc) {
  if (!link_store_checked(child, node_parent_field(child), parent, doc)) return false;
  CompactLink *into = last ? node_next_field(last) : &parent->first_child;
  void *holder = last ? static_cast<void *>(last) : static_cast<void *>(parent);
  if (!link_store_checked(holder, into, child, doc)) return false;
  if (child->kind == QUORVEL_NODE_ELEMENT && parent->child_count != UINT32_MAX) ++parent->child_count;
  return true;
}

}  // namespace

QuorvelElement *copy_subtree(const QuorvelElement *source, const CopyRules &rules, QuorvelPool *pool,
                             QuorvelDocument *target) {
  if (!source || source->header.kind != QUORVEL_NODE_ELEMENT || !pool) return nullptr;
  const CopyTarget to{pool, target};
  QuorvelElement *top = copy_element_record(source, rules, to);
  if (!top) return nullptr;

  const QuorvelElement *from = source;  // source element whose children are copied
  QuorvelElement *into = top;           // its copy
  QuorvelNode *last = nullptr;          // last child linked into `into`
  QuorvelNode *node = element_first_child(source);
  for (;;) {
    if (!node) {
      if (from == source) return top;
      // The level is done: go on after `from` among its siblings.
      node = quorvel_node_get_next_sibling(&from->header);
      last = &into->header;
      from = element_parent(from);
      into = element_parent(into);
      continue;
    }
    Step step = step_for(node, rules);
    if (step == Step::kStopSiblings) {
      node = nullptr;
      continue;
    }
    if (step == Step::kSkip) {
      node = quorvel_node_get_next_sibling(node);
      continue;
    }
    if (node->kind == QUORVEL_NODE_ELEMENT) {
      const auto *element = reinterpret_cast<const QuorvelElement *>(node);
      QuorvelElement *copy = copy_element_record(element, rules, to);
      if (!copy || !link_child(into, last, &copy->header, target)) return nullptr;
      if (QuorvelNode *first = element_first_child(element)) {
        from = element;
        into = copy;
        last = nullptr;
        node = first;
        continue;
      }
      last = &copy->header;
    } else {
      bool skipped = false;
      QuorvelNode *copy = copy_leaf(node, to, &skipped);
      if (copy) {
        if (!link_child(into, last, copy, target)) return nullptr;
        last = copy;
      } else if (!skipped) {
        return nullptr;
      }
    }
    node = quorvel_node_get_next_sibling(node);
  }
}

namespace {

QuorvelElement *copy_detached(QuorvelElement *source, QuorvelElement *parent, QuorvelPool *pool,
                              QuorvelDocument *target, const QuorvelElement *destination) {
  QuorvelElement *copy = copy_subtree(source, kCopyEverything, pool, target);
  // The copy takes along the bindings its names took from the source's
  // ancestors, so it means the same wherever it is placed.
  if (copy && !namespace_keep_bindings(copy, source, target, destination)) return nullptr;
  if (copy && parent && !link_store_checked(copy, &copy->parent, parent, target)) return nullptr;
  return copy;
}

}  // namespace

QuorvelElement *copy_subtree_detached(QuorvelElement *source, QuorvelElement *parent, QuorvelPool *pool,
                                      QuorvelDocument *target) {
  return copy_detached(source, parent, pool, target, nullptr);
}

QuorvelElement *copy_subtree_detached(QuorvelElement *source, QuorvelDocument *target,
                                      const QuorvelElement *destination) {
  return target ? copy_detached(source, nullptr, target->pool, target, destination) : nullptr;
}
