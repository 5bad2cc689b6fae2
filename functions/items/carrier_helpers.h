// Maps, arrays and sequences that travel as one item-carrier text: the map
// builder every producer of a map uses, readers of map texts, and the item
// text of a whole result. The byte layout and the field escape are the
// engine's (xpath/values/carrier_format.h, xpath/values/carrier_fields.h); this layer
// only builds on them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xpath/values/carrier_fields.h"

struct QuorvelXPathResult;
struct XPathEvalContext;
struct XPathAstNode;
struct QuorvelDocument;
struct QuorvelNode;

// One map under construction: parallel owned key and value texts in
// insertion order (keys may repeat). A zero-filled record is an empty
// builder. `failed` is set when a pair could not be stored; the builder
// then keeps what it has, and finishing it fails rather than hand out a
// map with entries missing.
struct XPathMapBuilder {
  char **keys;
  char **values;
  uint64_t count;
  uint64_t capacity;
  int failed;
  int array;  // written as an array: the values are its members in key order
};

// Appends copies of the byte ranges (capacity 8, then doubling). False
// when memory ran out: the pair is not stored and the builder is marked.
bool map_entries_push(XPathMapBuilder *builder, const char *key, size_t key_len, const char *value,
                      size_t value_len);
// Appends (key, value), a NULL value as ""; NULL builder or key does nothing.
void xpath_map_builder_add(XPathMapBuilder *builder, const char *key, const char *value);
// The map text of the entries; NULL when memory runs out.
char *xpath_map_encode(const XPathMapBuilder *builder);
// A node-set result holding one carrier with the map text (a sequence that
// owns its carrier); NULL when memory runs out.
QuorvelXPathResult *xpath_map_value(const XPathMapBuilder *builder);
// xpath_map_value of a heap builder, which is then freed with all it holds;
// NULL for a NULL builder, a builder that lost a pair, or no memory.
QuorvelXPathResult *xpath_map_builder_finish(XPathMapBuilder *builder);
// Frees the entries and arrays and zeroes the record (not freed).
void map_entries_free(XPathMapBuilder *builder);
// Appends every entry of a map text. False when the text is no map, an
// escape is malformed, or memory runs out.
bool map_entries_decode(XPathMapBuilder *builder, const char *map_text);
// The text of a map carrier item, or NULL for any other item.
const char *map_text_of(const QuorvelNode *item);
// A copy of the value stored under key in the map that is the result's
// first item; NULL when there is none (or no memory).
char *xpath_map_lookup_result(const QuorvelXPathResult *result, const char *key);
// What a map: or array: function requires of an argument: anything
// (callers that sort the items out themselves), exactly one map, exactly
// one array, or any number of maps or of arrays. A map is never an
// array(*) nor an array a map(*): the wrong one raises XPTY0004.
enum class ContainerKind { Any, Map, Array, Maps, Arrays };
// True when the result fits `kind`; else raises XPTY0004.
bool container_result_fits(XPathEvalContext *ctx, const QuorvelXPathResult *result, ContainerKind kind);
// Evaluates argument `index` and appends the entries of every map among its
// items (which must fit `kind`). False when the call must fail: the argument is missing ("NULL AST
// node"), its evaluation failed (message in place) or memory ran out.
bool map_entries_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index,
                     XPathMapBuilder *builder, ContainerKind kind);
// The members of the array that is the first argument (exactly one array,
// else XPTY0004), by position (keys
// read as integer prefixes; out-of-range and repeated positions ignored);
// NULL with count 0 when there are none. *failed tells an argument or
// memory failure from an empty answer.
char **array_members_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t *count, bool *failed);

// The item text of a whole result (xpath_item_text_of). NULL when memory
// runs out.
char *fn_item_arg_string(const QuorvelXPathResult *result);
// 1 when the text is a map whose keys read whole as the integers 1 to n,
// each once (white space, sign and leading zeros accepted): *members then
// holds the values in position order, where a member that is itself such
// an array, or a sequence carrier, is replaced by its own members (at any
// depth, without recursion). 0 otherwise, with NULL and 0.
int xpath_array_members_of(const char *carrier, char ***members, size_t *count);

// Attaches a document to the context's document, which then frees it.
// 0 on success; -1 when there is no context document or no memory, the
// document having been freed.
int xq_anchor_on_source(XPathEvalContext *ctx, QuorvelDocument *doc);
