// The open-element stack and the operations through which every element,
// text node and comment of an HTML parse reaches the tree.
#pragma once

#include <cstddef>
#include <cstdint>

#include "html/context.h"

// Opens an element named by a lower-case name: inserts it at the current
// insertion point and pushes it (at 256 open entries it is inserted but not
// pushed). NULL when it cannot be made. The borrowed form takes a name that
// lives in the document's pool and is kept by reference.
QuorvelElement *h_open_element(HtmlParserContext *ctx, const char *name);
QuorvelElement *h_open_element_borrowed(HtmlParserContext *ctx, const char *name, uint8_t id);
// A detached element whose name link records any overflow entry for the
// document (an element made elsewhere would leave it in the thread's
// table after the document is freed). The first form borrows a name that
// lives in the document's pool; the second takes a pool copy of a
// lower-case name. NULL when it cannot be made.
QuorvelElement *h_make_element(HtmlParserContext *ctx, const char *pooled_name);
QuorvelElement *h_make_named(HtmlParserContext *ctx, const char *name);
// The pool string of a lower-case element name: one copy per known name and
// parse, a fresh one for other names. NULL when the copy cannot be made.
const char *h_pooled_tag_name(HtmlParserContext *ctx, const char *lowered, size_t length, uint8_t id);
// Creates an element with a copied name and appends it to `parent`; not
// pushed. NULL when it cannot be made.
QuorvelElement *h_new_child(HtmlParserContext *ctx, QuorvelElement *parent, const char *name);
// Adds each (name, value) pair of the stash that the element does not carry
// yet.
void h_apply_attrs(HtmlParserContext *ctx, QuorvelElement *element, char *const *strings, int count);
// A text node for the bytes [start, end) of the input copy, or NULL when
// nothing remains (or no memory).
QuorvelNode *h_text_node(HtmlParserContext *ctx, char *start, char *end);
// Makes a comment of the bytes (NUL bytes replaced by U+FFFD) and inserts it.
void h_bogus_comment(HtmlParserContext *ctx, const char *bytes, size_t length);
// Inserts the node at the current insertion point, or drops it.
void h_append(HtmlParserContext *ctx, QuorvelNode *node);
int h_fosterable(const HtmlParserContext *ctx, const QuorvelNode *node);
void h_insert_before(HtmlParserContext *ctx, QuorvelElement *parent, QuorvelNode *reference, QuorvelNode *node);
// The top-level list (nodes placed while no element is open): appending,
// and inserting in front of a member (nothing happens when the reference
// is not in the list).
void h_top_list_append(HtmlParserContext *ctx, QuorvelNode *node);
void h_top_list_insert_before(HtmlParserContext *ctx, QuorvelNode *reference, QuorvelNode *node);
// Inserts the node in front of the nearest open table (inside the element
// below it, or in the top-level list when the table is the bottom entry);
// false when no table is open.
bool h_insert_before_table(HtmlParserContext *ctx, QuorvelNode *node);
int h_in_head_noscript(const HtmlParserContext *ctx);
// Action for a start tag directly inside a template: 0 and 5 go on, 1
// ignores the tag, 2 opens tr first, 3 tbody first, 4 tbody and tr first.
int h_tmpl_content_start(HtmlParserContext *ctx, const char *name);

// Sets the node's next-sibling link; a link that needs an overflow entry
// records it for the document, which drops it when it is freed.
void h_set_next(HtmlParserContext *ctx, QuorvelNode *node, QuorvelNode *next);

// Pops entries down to `depth` (no change when it is not lower).
inline void h_pop_to(HtmlParserContext *ctx, uint64_t depth) {
  if (depth < ctx->depth) ctx->depth = depth;
}
// Pops the element when it is the top entry.
inline void h_pop_if_top(HtmlParserContext *ctx, const QuorvelElement *element) {
  if (ctx->depth && ctx->element[ctx->depth - 1] == element) --ctx->depth;
}
