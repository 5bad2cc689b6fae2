// The list of active formatting elements of the HTML5 mode: pushing with
// the rule of three, markers, searches, reconstruction before new content
// and the adoption agency that handles the end tag of a formatting
// element. Every operation does nothing while formatting_enabled is 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "html/context.h"

// Appends a formatting element; at most three identical entries after the
// last marker are kept, and a full list (64 entries) takes no more.
void h_afe_push(HtmlParserContext *ctx, QuorvelElement *element);
// Appends a marker (table: pushed for a table start tag) while the list
// holds fewer than 64 entries.
void h_afe_push_marker(HtmlParserContext *ctx, bool table);
// Index of the newest entry after the last marker whose element has this
// local name; -1 when none.
int h_afe_find(const HtmlParserContext *ctx, const char *name);
// The same search bounded only by the last marker that is not a table
// marker.
int h_afe_find_kind(const HtmlParserContext *ctx, const char *name);
// Index of the non-marker entry that holds the element; -1 when none.
int h_afe_index_of(const HtmlParserContext *ctx, const QuorvelElement *element);
// Inserts a non-marker entry at `index` (at most the end of the list)
// while the list holds fewer than 64 entries.
void h_afe_insert(HtmlParserContext *ctx, int index, QuorvelElement *element);
// Removes an entry; an index outside the list is ignored.
void h_afe_remove_idx(HtmlParserContext *ctx, int index);
// 1 when a start tag of this lower-case name (NULL for text) first
// reconstructs the active formatting elements.
int h_reconstructs(const char *name);
// Reopens the formatting elements that were closed implicitly.
void h_reconstruct(HtmlParserContext *ctx);
// A detached copy of the element with its name and attributes; NULL when it
// cannot be made.
QuorvelElement *h_afe_clone(HtmlParserContext *ctx, const QuorvelElement *element);
// The adoption agency for the end tag of a formatting element: 1 when the
// tag has been handled, 0 when it is to be treated as an ordinary end tag.
int h_afe_end(HtmlParserContext *ctx, const char *subject);

// Stack entries by element: the index of the topmost entry holding it, or
// SIZE_MAX; removing an entry (those above move down) and inserting one.
size_t h_stack_index_of(const HtmlParserContext *ctx, const QuorvelElement *element);
void h_stack_remove(HtmlParserContext *ctx, size_t index);
void h_stack_insert(HtmlParserContext *ctx, size_t index, QuorvelElement *element, uint8_t tag_id);
// Takes a node out of its parent's children, or out of the top-level list
// when it has no parent.
void h_detach(HtmlParserContext *ctx, QuorvelNode *node);
