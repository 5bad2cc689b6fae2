// The public element copies: the four that place the copy next to or below
// an element of the target document, and the detached copy.
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/element_copy.h"
#include "core/tree/namespace_keep.h"
#include "core/tree/root_registry.h"

namespace {

// Appending copies keep the namespace information and every kind of leaf,
// up to the first entity reference of each child list; the other placing
// copies keep elements, attributes and text only.
constexpr CopyRules kAppendRules{true, true, false, true};
constexpr CopyRules kBareRules{false, false, false, false};

// The copy of `source` built for a place in the document of `anchor` (the
// parent it goes below); NULL for an anchor without document pool, a
// source without document, or a failed copy.
QuorvelElement *copy_for(const QuorvelElement *anchor, QuorvelElement *source, const CopyRules &rules) {
  if (!anchor || !is_element(&source->header)) return nullptr;
  QuorvelDocument *target = quorvel_element_get_document(anchor);
  if (!target || !target->pool || !quorvel_element_get_document(source)) return nullptr;
  QuorvelElement *copy = copy_subtree(source, rules, target->pool, target);
  // With the namespace information the copy also takes the bindings its
  // names took from the source's ancestors.
  if (copy && rules.namespaces && !namespace_keep_bindings(copy, source, target)) return nullptr;
  return copy;
}

using Splice = QuorvelStatus (*)(QuorvelNode *at, QuorvelNode *node);

// The copy placed by the splice, which records the change; NULL when the
// copy or the splice fails (the copy then stays unreachable in the pool).
QuorvelElement *place(QuorvelElement *copy, Splice splice, QuorvelNode *at) {
  if (!copy || splice(at, &copy->header) != QUORVEL_OK) return nullptr;
  return copy;
}

QuorvelStatus append(QuorvelNode *parent, QuorvelNode *node) {
  return quorvel_element_append_child(reinterpret_cast<QuorvelElement *>(parent), node);
}

QuorvelStatus prepend(QuorvelNode *parent, QuorvelNode *node) {
  return quorvel_element_prepend_child(reinterpret_cast<QuorvelElement *>(parent), node);
}

QuorvelElement *copy_below(QuorvelElement *parent, QuorvelElement *source, const CopyRules &rules, Splice splice) {
  if (!parent || !source || !is_element(&parent->header)) return nullptr;
  return place(copy_for(parent, source, rules), splice, &parent->header);
}

QuorvelElement *copy_beside(QuorvelElement *reference, QuorvelElement *source, Splice splice) {
  if (!reference || !source || !is_element(&reference->header)) return nullptr;
  return place(copy_for(element_parent(reference), source, kBareRules), splice, &reference->header);
}

}  // namespace

extern "C" {

QUORVEL_API QuorvelElement *quorvel_element_append_copy(QuorvelElement *parent, QuorvelElement *source) {
  return copy_below(parent, source, kAppendRules, append);
}

QUORVEL_API QuorvelElement *quorvel_element_prepend_copy(QuorvelElement *parent, QuorvelElement *source) {
  return copy_below(parent, source, kBareRules, prepend);
}

QUORVEL_API QuorvelElement *quorvel_element_insert_copy_after(QuorvelElement *reference, QuorvelElement *source) {
  return copy_beside(reference, source, quorvel_element_insert_after);
}

QUORVEL_API QuorvelElement *quorvel_element_insert_copy_before(QuorvelElement *reference, QuorvelElement *source) {
  return copy_beside(reference, source, quorvel_element_insert_before);
}

QUORVEL_API QuorvelElement *quorvel_element_copy(QuorvelElement *source, QuorvelDocument *target) {
  if (!source || !target || !target->pool) return nullptr;
  QuorvelElement *copy = copy_subtree_detached(source, nullptr, target->pool, target);
  if (!copy) return nullptr;
  // Detached, the copy finds its document only through the registry: a copy
  // that cannot be entered there is no usable result.
  quorvel_root_doc_register(copy, target);
  return (copy->flags2 & kElementRegistered) ? copy : nullptr;
}

}  // extern "C"
