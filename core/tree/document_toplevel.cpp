/*
 * Keeps the nodes at the top level of a document in a singly linked list, running from first_top
 * to last_top through the sibling links. The root element may be missing from that list, so the
 * calls that add a node check for it first and enter it where needed, which fixes the order of
 * nodes before and after the root. Counting and lookup by index walk the list from its start, and
 * removal unlinks a node without releasing it.
 */
#include "core/tree/document_toplevel.h"

#include <cstring>

#include "core/records/compact_link.h"
#include "core/tree/edit_checks.h"
#include "core/records/leaf.h"
#include "core/memory/pool.h"

namespace {

// The node must not be in the list yet: appending the current last node again would link it to
// itself, and later walks would not end.
void append_raw(QuorvelDocument *doc, QuorvelNode *node) {
  quorvel_node_set_next_sibling(node, nullptr);
  if (!doc->first_top)
    doc->first_top = node;
  else
    quorvel_node_set_next_sibling(doc->last_top, node);
  doc->last_top = node;
}

// The index-th node of the given kind in the list, or NULL.
QuorvelNode *nth_of_kind(QuorvelDocument *doc, uint32_t kind, long index) {
  if (!doc || index < 0) return nullptr;
  for (QuorvelNode *n = doc->first_top; n; n = quorvel_node_get_next_sibling(n)) {
    // The index drops only on nodes of the wanted kind. With index 1 and the list PI, comment, PI,
    // the first PI lowers it to 0, the comment leaves it alone and the second PI is returned.
    if (n->kind == kind && index-- == 0) return n;
  }
  return nullptr;
}

long count_of_kind(QuorvelDocument *doc, uint32_t kind) {
  long count = 0;
  if (!doc) return 0;
  for (QuorvelNode *n = doc->first_top; n; n = quorvel_node_get_next_sibling(n)) count += n->kind == kind;
  return count;
}

QuorvelPiRecord *new_document_pi(QuorvelDocument *doc, const char *target, const char *data) {
  if (!doc || !doc->pool || !target || !target[0]) return nullptr;
  QuorvelPiRecord *pi = quorvel_pi_create(target, std::strlen(target), data, data ? std::strlen(data) : 0, doc->pool);
  if (pi) pi->document = doc;
  return pi;
}

}  // namespace

bool document_toplevel_contains(const QuorvelDocument *doc, const QuorvelNode *node) {
  for (QuorvelNode *n = doc->first_top; n; n = quorvel_node_get_next_sibling(n))
    if (n == node) return true;
  return false;
}

// The root goes in ahead of the node when it is missing, so the new node always follows an
// existing root. A list holding only comment A becomes A, root, node.
void document_toplevel_append(QuorvelDocument *doc, QuorvelNode *node) {
  QuorvelElement *root = document_root_element(doc);
  if (root && !document_toplevel_contains(doc, &root->header)) append_raw(doc, &root->header);
  append_raw(doc, node);
}

bool document_toplevel_unlink(QuorvelDocument *doc, QuorvelNode *node) {
  QuorvelNode *previous = nullptr;
  for (QuorvelNode *n = doc->first_top; n; previous = n, n = quorvel_node_get_next_sibling(n)) {
    if (n != node) continue;
    QuorvelNode *next = quorvel_node_get_next_sibling(n);
    if (previous)
      quorvel_node_set_next_sibling(previous, next);
    else
      doc->first_top = next;
    // Removing the only node leaves previous NULL, so both ends of the list become NULL together.
    if (doc->last_top == n) doc->last_top = previous;
    // Without this the removed node would still lead into the document's list.
    quorvel_node_set_next_sibling(n, nullptr);
    return true;
  }
  return false;
}

extern "C" {

long quorvel_document_pi_count(QuorvelDocument *doc) { return count_of_kind(doc, QUORVEL_NODE_PI); }

long quorvel_document_comment_count(QuorvelDocument *doc) { return count_of_kind(doc, QUORVEL_NODE_COMMENT); }

const char *quorvel_document_pi_target(QuorvelDocument *doc, long index) {
  auto *pi = reinterpret_cast<QuorvelPiRecord *>(nth_of_kind(doc, QUORVEL_NODE_PI, index));
  return pi ? pi->target : nullptr;
}

const char *quorvel_document_pi_data(QuorvelDocument *doc, long index) {
  auto *pi = reinterpret_cast<QuorvelPiRecord *>(nth_of_kind(doc, QUORVEL_NODE_PI, index));
  return pi ? pi->data : nullptr;
}

const char *quorvel_document_comment_content(QuorvelDocument *doc, long index) {
  auto *comment = reinterpret_cast<QuorvelCommentRecord *>(nth_of_kind(doc, QUORVEL_NODE_COMMENT, index));
  return comment ? comment->content : nullptr;
}

QuorvelNode *quorvel_document_add_pi(QuorvelDocument *doc, const char *target, const char *data) {
  // A NULL document or target skips this check and is turned down by new_document_pi instead.
  if (doc && target && !qv::check_edit_pi(doc, "quorvel_document_add_pi", target, data)) return nullptr;
  QuorvelPiRecord *pi = new_document_pi(doc, target, data);
  if (!pi) return nullptr;
  QuorvelNode *node = &pi->header;
  QuorvelElement *root = document_root_element(doc);
  if (!root || !document_toplevel_contains(doc, &root->header)) {
    // No root in the list: the instruction goes last and the root after it.
    append_raw(doc, node);
    if (root) append_raw(doc, &root->header);
    return node;
  }
  QuorvelNode *previous = nullptr;
  // The test above has found the root in the list, so this walk ends without a NULL check. The new
  // instruction lands directly before the root: A, root becomes A, pi, root, and a further call
  // inserts after pi. last_top stays right because the root still follows.
  for (QuorvelNode *n = doc->first_top; n != &root->header; n = quorvel_node_get_next_sibling(n)) previous = n;
  quorvel_node_set_next_sibling(node, &root->header);
  if (previous)
    quorvel_node_set_next_sibling(previous, node);
  else
    doc->first_top = node;
  return node;
}

QuorvelNode *quorvel_document_append_pi(QuorvelDocument *doc, const char *target, const char *data) {
  if (doc && target && !qv::check_edit_pi(doc, "quorvel_document_append_pi", target, data)) return nullptr;
  QuorvelPiRecord *pi = new_document_pi(doc, target, data);
  if (!pi) return nullptr;
  document_toplevel_append(doc, &pi->header);
  return &pi->header;
}

QuorvelNode *quorvel_document_add_comment(QuorvelDocument *doc, const char *text) {
  if (!doc || !doc->pool) return nullptr;
  // NULL text makes an empty comment rather than a failure.
  if (!text) text = "";
  if (!qv::check_edit_comment(doc, "quorvel_document_add_comment", text)) return nullptr;
  QuorvelCommentRecord *comment = quorvel_comment_create(text, std::strlen(text), doc->pool);
  if (!comment) return nullptr;
  comment->document = doc;
  document_toplevel_append(doc, &comment->header);
  return &comment->header;
}

QuorvelStatus quorvel_document_remove_child(QuorvelDocument *doc, QuorvelNode *node) {
  if (!doc || !node) return QUORVEL_ERROR_NULL;
  // The root element can be in the same list; the kind test keeps it from being unlinked here.
  if (node->kind != QUORVEL_NODE_PI && node->kind != QUORVEL_NODE_COMMENT) return QUORVEL_ERROR_INVALID;
  return document_toplevel_unlink(doc, node) ? QUORVEL_OK : QUORVEL_ERROR_NOT_FOUND;
}

// A target takes precedence and picks the first instruction with exactly that name, the index
// being ignored. With a NULL target the index counts from 0 among the instructions alone.
QuorvelNode *quorvel_document_remove_pi(QuorvelDocument *doc, const char *target, long index) {
  if (!doc) return nullptr;
  QuorvelNode *found = nullptr;
  if (target) {
    for (QuorvelNode *n = doc->first_top; n && !found; n = quorvel_node_get_next_sibling(n)) {
      if (n->kind == QUORVEL_NODE_PI && std::strcmp(reinterpret_cast<QuorvelPiRecord *>(n)->target, target) == 0)
        found = n;
    }
  } else {
    found = nth_of_kind(doc, QUORVEL_NODE_PI, index);
  }
  if (!found) return nullptr;
  document_toplevel_unlink(doc, found);
  return found;
}

}  // extern "C"
