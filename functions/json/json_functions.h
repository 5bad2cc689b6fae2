// Handlers of the JSON functions and serialize.
#pragma once

#include "functions/support/core_functions.h"

XPATH_CORE_HANDLER(fn_parse_json);
XPATH_CORE_HANDLER(fn_json_to_xml);
XPATH_CORE_HANDLER(fn_xml_to_json);
XPATH_CORE_HANDLER(fn_serialize);

// The JSON text of an item text (the JSON output method); NULL with a
// message in the context for a value JSON cannot hold (a sequence of
// several items, NaN, INF, a function item) or when memory runs out.
char *json_serialize_item(XPathEvalContext *ctx, const char *item);

struct SerializeParams;
// serialize() by any output method but JSON: the text of argument 0's
// items (see serialize_items.cpp); NULL when the call must fail.
char *serialize_items(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, const SerializeParams &params);
