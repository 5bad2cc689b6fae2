// The previous sibling of each child of one parent per document, so that
// taking children out of a long child list one by one, in any order, costs
// a constant number of steps per child instead of a walk from the first
// child (the children are linked one way).
//
// An entry is a hint, checked before use: a node that still has the parent
// and whose next sibling is the child asked about is its previous sibling;
// anything else is ignored and the caller walks. Removals keep the entries
// of the table's parent exact; other changes of that parent's children
// leave entries the check refuses, and the table is made again on demand.
#pragma once

#include "core/records/node_records.h"

struct QuorvelDocument;

// The table of one document; only its document's functions below touch it.
struct PreviousSiblingTable;

// Sets *previous to the child before `child` (NULL for the first) when the
// document's table answers for `parent` and the answer checks out.
bool previous_table_find(const QuorvelDocument *doc, const QuorvelElement *parent, const QuorvelNode *child,
                         QuorvelNode **previous);
// Tells the table that a walk from the first child found `child` after
// `steps` steps. A second long walk under the same parent makes the table
// for that parent (one walk over its children); when memory runs out the
// walks simply go on.
void previous_table_walked(QuorvelDocument *doc, const QuorvelElement *parent, size_t steps);
// Makes the table for a parent of kPreviousTableAtOnce child elements or
// more, where one walk would cost as much as making it; true when the
// table then answers for the parent.
bool previous_table_prepare(QuorvelDocument *doc, const QuorvelElement *parent);
// Records that the child between `previous` and `next` left `parent`:
// `next` now follows `previous` (NULL for the first child).
void previous_table_unlinked(QuorvelDocument *doc, const QuorvelElement *parent, QuorvelNode *previous,
                             QuorvelNode *next);
void previous_table_free(QuorvelDocument *doc);

// Walks of at most this many steps never involve the table.
inline constexpr size_t kPreviousShortWalk = 8;
// A parent of this many child elements or more gets its table before the
// first long walk (previous_table_prepare).
inline constexpr uint32_t kPreviousTableAtOnce = 1024;
