// The adaptive output method's form of items, for serialize().
#pragma once

#include "functions/support/text_buffer.h"

struct XPathEvalContext;
struct QuorvelNode;

// Appends the adaptive form of one item: its carrier text, or the node when
// `node` is not NULL. False when a field is malformed or memory runs out.
bool adaptive_put_item(XPathEvalContext *ctx, TextBuffer *out, const char *item, QuorvelNode *node);
// The markup of an element, or of the children of a document node.
void serialize_put_markup(TextBuffer *out, QuorvelNode *node);
