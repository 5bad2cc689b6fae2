// Turning non-node values into items of a sequence, and node-set items
// into items of another set.
#pragma once

#include <cstddef>

#include "xpath/context/eval_context.h"

struct XPathNodeArray;

// The text a value contributes to a sequence of texts: in XQuery mode a
// number without an exact integer in the canonical XSD form, anything else
// its string value. New heap string; NULL when memory runs out.
char *xpath_value_text(const XPathEvalContext *ctx, const QuorvelXPathResult *value);
// The typed carrier of a non-node value: booleans "\x03Btrue"/"\x03Bfalse",
// numbers 0x03, their number letter and lexical text, strings of an atomic
// family 0x03, its letter and the text, other strings a plain text item.
// NULL when memory runs out.
QuorvelNode *xpath_value_carrier(const XPathEvalContext *ctx, const QuorvelXPathResult *value);
// Appends an item: a pseudo-node as a copy that `to` then owns, a node
// shared. False when memory runs out (nothing added).
bool xpath_nodeset_add_item_copy(XPathNodeArray *to, QuorvelNode *item);
// A sequence owning one new carrier with a copy of the bytes, as a set or
// as a result; NULL when memory runs out.
XPathNodeArray *xpath_single_carrier_set(const char *bytes, size_t length);
// A sequence owning the carrier (taken over; freed when the sequence cannot
// be had); NULL for a NULL carrier or when memory runs out.
XPathNodeArray *xpath_carrier_sequence(QuorvelNode *carrier);
QuorvelXPathResult *xpath_single_carrier_result(const char *bytes, size_t length);
// The carrier text of a value that is a sequence of exactly one carrier
// item (a bound typed value), or NULL.
const char *xpath_sole_carrier_text(const QuorvelXPathResult *value);
// The items of a value as an array the caller owns (a node set's own array,
// or a sequence of the atomic value's carrier); the value is freed. NULL
// for a NULL value or when memory runs out.
XPathNodeArray *xpath_result_take_items(const XPathEvalContext *ctx, QuorvelXPathResult *value);
// A new result holding a set (taken over; NULL gives NULL).
QuorvelXPathResult *xpath_nodeset_result(XPathNodeArray *nodes);
// A new empty set with the sequence flag; NULL when memory runs out.
QuorvelXPathResult *xpath_empty_sequence();
