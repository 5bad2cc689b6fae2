// Pieces shared by the element copies: strings copied into the target pool
// and the copy of one element record without its children.
#pragma once

#include <cstddef>

#include "core/tree/element_copy.h"

struct QuorvelPool;

// Where a copy goes: the pool its records and strings are carved from and
// the document that owns them (overflow links, owning-document links).
struct CopyTarget {
  QuorvelPool *pool;
  QuorvelDocument *document;
};

// A copy of the bytes in the pool, interned when the pool interns; "" (a
// constant, not the source's bytes) for length 0; NULL for NULL bytes or
// when memory runs out.
const char *copy_string(QuorvelPool *pool, const char *bytes, size_t length);

// A copy of a leaf (text, comment, CDATA section, processing instruction,
// entity reference) owned by the target document, detached. NULL when
// memory runs out, or with *skipped set for a leaf that has nothing to copy
// (an instruction without target, a reference without name, other kinds).
QuorvelNode *copy_leaf(const QuorvelNode *node, const CopyTarget &target, bool *skipped);

// The extension part of copy_element_namespaces_pooled, with the document
// that owns the destination's links (may be NULL): 1 when list entries
// were copied, 0 when there were none, -1 when memory runs out.
// Declaration attributes are left to the attribute copy.
int copy_namespaces_into(QuorvelElement *destination, const QuorvelElement *source, QuorvelPool *pool,
                         QuorvelDocument *document);

// The element without children: its local name, its namespace information
// when the rules take it (raising the target's namespaces-used flag when the
// source declares any), and its attributes in chain order. Detached. NULL
// when the source has no (or an empty) local name or memory runs out.
QuorvelElement *copy_element_record(const QuorvelElement *source, const CopyRules &rules, const CopyTarget &target);
