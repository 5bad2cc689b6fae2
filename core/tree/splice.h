// Splicing internals: adoption of nodes into a document, the checks every
// splice makes, detaching, linking into child lists and the document's
// top-level list, and recording child changes.
#pragma once

#include "core/records/node_records.h"

// The node itself when it may be linked into `target` (it lives in that
// document, or in one the target absorbed), else a copy of it (with its
// subtree for an element) in the target's pool. NULL for a NULL node, a
// copy that cannot be made, or a target without pool when a copy is
// needed; the node itself for a NULL target. A leaf whose document cannot
// be told is copied: only a copy is sure to live as long as the target.
// `destination` is the element it goes under, when known: a copy then
// declares no binding that the destination gives the same way.
QuorvelNode *adopt_for_splice(QuorvelNode *node, QuorvelDocument *target, const QuorvelElement *destination = nullptr);

// True when linking `node` at `position` (as a child of it, or as its
// sibling) would make a cycle: node is position itself or, for an element,
// one of position's ancestors. The whole ancestor chain is checked.
bool splice_creates_cycle(const QuorvelNode *node, const QuorvelNode *position);

// Takes the node out of wherever it is: its parent's children, or its
// document's top-level list (a document's root element moved elsewhere
// stops being its root). The former parent records a child change.
// An element going under `destination` (when given) takes along only the
// bindings the destination does not give the same way.
void splice_detach(QuorvelNode *node, const QuorvelElement *destination = nullptr);
// quorvel_node_unlink with the destination of a move (NULL: none known).
QuorvelStatus splice_unlink_toward(QuorvelNode *node, const QuorvelElement *destination);
// Finds `child` among the parent's children and sets *previous to the
// child before it (NULL for the first); false when it is not there.
bool splice_find_previous(const QuorvelElement *parent, const QuorvelNode *child, QuorvelNode **previous);
// Links a detached node into the parent's children after `previous` (NULL
// = first). False, with nothing linked, when a link cannot be stored.
bool splice_link_child(QuorvelElement *parent, QuorvelNode *previous, QuorvelNode *node, QuorvelDocument *doc);
// Records a change of the children of an element or a document node: the
// element's child stamp advances and its cursor is dropped; the document's
// mutation counter goes up and its element index is dropped.
void splice_record_child_change(QuorvelNode *parent, QuorvelDocument *doc);
// Gives a detached leaf without owning document the document it came
// from, so that it is recognised when it is linked in again.
void splice_remember_document(QuorvelNode *leaf, QuorvelDocument *doc);

// The document whose top-level content holds `node` (a node of its
// top-level list, or its root element); NULL when there is none.
QuorvelDocument *splice_toplevel_owner(QuorvelNode *node);
// The same for a parent of the known document `doc`: its table of
// previous siblings answers before any walk.
bool splice_find_previous_in(QuorvelDocument *doc, const QuorvelElement *parent, const QuorvelNode *child,
                             QuorvelNode **previous);
// Links a detached node into the document's top-level list next to
// `reference`, which must be part of the document's top-level content.
void splice_toplevel_insert(QuorvelDocument *doc, QuorvelNode *reference, QuorvelNode *node, bool after);
// Takes a node out of the document's top-level content; false when it is
// not part of it.
bool splice_toplevel_remove(QuorvelDocument *doc, QuorvelNode *node);

// Takes every child out of the element, without recording the change
// (the caller does, once its own change is complete). -1, with nothing
// changed, when a removed element could not keep its document.
QuorvelStatus splice_take_children(QuorvelElement *element, QuorvelDocument *doc);
// Every child of an element or document node removed (as
// quorvel_element_remove_children).
QuorvelStatus quorvel_element_remove_all_children(QuorvelElement *node);
