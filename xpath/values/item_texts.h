// Whole values as one item text and back. A value stored as a text (a
// fold's accumulator, an argument of a function item, a map value, an array
// member) keeps its items, their types and their nodes: see carrier_format.h
// for the byte layout.
#pragma once

#include <cstdint>

#include "xpath/context/eval_context.h"

struct XPathNodeArray;

// The item text of a value: "\x03E" for no items, a boolean or typed number
// carrier, a typed or plain text, a node reference for a node of a tree, a
// carrier's own text, and a sequence carrier of these for several items.
// Attribute and namespace items travel as their string values. New heap
// string; NULL when memory runs out.
char *xpath_item_text_of(const XPathEvalContext *ctx, const QuorvelXPathResult *value);
// The same, where a map, an array or a sequence keeps the value: each item
// of a type derived from the one its text shows carries the derived-type
// mark (carrier_format.h), so that it reads back with its type.
char *xpath_item_text_typed_of(const XPathEvalContext *ctx, const QuorvelXPathResult *value);
// The item text of one item of a set, as above.
char *xpath_node_item_text(const QuorvelNode *item);
// A copy of an item text with the derived-type mark of the code before it
// (no mark for code 0). NULL when memory runs out.
char *xpath_item_text_marked(const char *text, uint8_t code);
// The same with the derived-type mark, as xpath_item_text_typed_of writes.
char *xpath_node_item_text_typed(const QuorvelNode *item);
// Appends the items an item text stands for: none for "\x03E", the items of
// a sequence carrier, the node a reference designates, else one carrier of
// the text (the set then owns its carriers), of the derived type a mark
// before the text gives. False when memory runs out.
bool xpath_item_text_add(XPathEvalContext *ctx, XPathNodeArray *set, const char *text);
// The value an item text stands for, as a sequence; NULL when memory runs
// out.
QuorvelXPathResult *xpath_item_text_result(XPathEvalContext *ctx, const char *text);
