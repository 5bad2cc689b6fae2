// Items without a string value: maps, arrays and function items.
#pragma once

#include "xpath/context/eval_context.h"
#include "xpath/values/result.h"

// True when the value's first item is a map, an array or a function item,
// which have no string value; FOTY0014 is then set in the context with a
// message naming `where` ("string()").
bool xpath_string_value_refused(XPathEvalContext *ctx, const QuorvelXPathResult *value, const char *where);
// The same for one item (the context item of string()).
bool xpath_item_string_refused(XPathEvalContext *ctx, const QuorvelNode *item, const char *where);
