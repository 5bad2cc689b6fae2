// Reading the arguments of the map: and array: functions: key and value
// texts, positions and the map that is an argument's first item.
#pragma once

#include <cstddef>
#include <cstdint>

#include "functions/items/carrier_helpers.h"
#include "xpath/context/eval_context.h"
#include "xpath/values/result.h"

struct XPathAstNode;
struct XPathMapBuilder;

// The key item text of an argument (xpath_map_key_text: typed atomic
// text, a node as xs:untypedAtomic). False when the call must fail
// (missing or failed argument, no memory); *out is then NULL.
bool map_value_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, char **out);
// An argument's number truncated toward zero; NaN and values outside the
// 64-bit range give INT64_MIN. False when the call must fail.
bool map_position_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, int64_t *out);
// Evaluates argument `index`; the result stays with the caller, *map_text
// points into it (NULL when the first item is no map). NULL when the call
// must fail, also when the argument does not fit `kind` (XPTY0004).
QuorvelXPathResult *map_first_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index,
                                  const char **map_text, ContainerKind kind);
// Stores value under key (in place of the first entry with that key, else
// appended) and returns the new map; the builder is emptied. NULL when
// memory runs out.
QuorvelXPathResult *map_put_entry(XPathMapBuilder *entries, const char *key, const char *value);
// The value under key in the map or array (`kind`) that is argument 0,
// with its items and types; the empty sequence when there is none (no such
// key, or no map). NULL when the call must fail.
QuorvelXPathResult *map_first_value(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, const char *key,
                                    ContainerKind kind);
// The same, but NULL with *absent set when there is no such key.
QuorvelXPathResult *map_value_if_present(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, const char *key,
                                         ContainerKind kind, bool *absent);
// Evaluates argument `index` into the item text a map or array stores it
// as. False when the call must fail.
bool map_member_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, char **out);
// A new array of the given member texts, in order (the reverse order with
// `reversed`); NULL when memory runs out.
QuorvelXPathResult *array_result(const char *const *texts, size_t count, bool reversed);
// The stable order fn:sort and array:sort put the item texts in (argument
// 1 the collation, argument 2 the key function, as both take them):
// order[i] is the position of the i-th item after sorting. False when the
// call must fail (unsupported collation FOCH0002, keys that cannot be
// compared XPTY0004, a failing key function, no memory).
bool sort_order_of(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, char **texts, size_t count,
                   size_t *order);
