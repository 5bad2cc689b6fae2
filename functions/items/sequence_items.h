// Sequences handled as lists of item texts: turning an argument into a list
// (value form: string values, typed items without their type letter; or
// carrier form: typed items with their letter, elements as node
// references) and building a sequence result from texts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xpath/context/eval_context.h"
#include "xpath/values/result.h"

struct XPathAstNode;

// Numeric kind of one collected item.
enum NumericItemKind : uint8_t {
  kItemInteger = 0,
  kItemDouble = 1,
  kItemFloat = 2,
  kItemDecimal = 3,
  kItemNotNumeric = 4,
};

// A list of heap item texts (qv::rt_free); the array is allocated even when
// empty. A text is NULL only for a node-set result that has no node array.
struct ItemList {
  char **items = nullptr;
  size_t count = 0;
  uint8_t *kinds = nullptr;  // one NumericItemKind per item, when asked for
  // Carrier form only: the node each item was taken from (NULL for an atomic
  // item), so that results keep node identity whatever tree the node is in.
  QuorvelNode **nodes = nullptr;
  // Carrier form only, when an item has one: the derived type code each
  // atomic item's carrier kept beside its text (0 for none).
  uint8_t *derived = nullptr;
  bool all_float = false;    // every item a float (written only when count >= 1)
};
void item_list_free(ItemList *list);

// The text of an atomic result: "true"/"false", "%lld" of an exact integer,
// the canonical XSD double form of another number, a copy of a string.
// NULL for a node set or when memory runs out.
char *scalar_str(const QuorvelXPathResult *r);

// Collects argument `index` in value form. With `want_kinds` the kind bytes
// are filled; with `flatten_arrays` an array item gives its members. False
// when the call must fail (missing argument, failed evaluation, no memory).
bool collect_items(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, bool flatten_arrays,
                   bool want_kinds, ItemList *out);
// Collects an evaluated value in value form, as collect_items does.
bool collect_value_items(const QuorvelXPathResult *value, bool flatten_arrays, bool want_kinds, ItemList *out);
// Collects argument `index` in carrier form.
bool collect_items_raw(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, ItemList *out);
// collect_items_raw for an argument of atomic items: arrays give their
// members, a map or a function item fails the call (fn_eval_atomized_arg).
bool collect_atoms_raw(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, ItemList *out);
// Collects an evaluated value (NULL: a failed evaluation) in carrier form,
// and frees it.
bool collect_value_raw(XPathEvalContext *ctx, QuorvelXPathResult *value, ItemList *out);

// The carrier text of a number result (letter F, D, O or N and its lexical
// text) or of a boolean; NULL for other kinds or no memory.
char *number_or_boolean_carrier(const XPathEvalContext *ctx, const QuorvelXPathResult *r);

NumericItemKind avg_kind_of(const char *text);

// A new empty sequence result (owns its carriers, sequence flag set).
QuorvelXPathResult *seq_new();
// Appends a carrier holding the item text (NULL as ""); a node reference is
// replaced by the node's serialization (element) or string value. False
// when memory runs out: the item is not added and the call must fail.
bool seq_push_str(XPathEvalContext *ctx, QuorvelXPathResult *seq, const char *text);
// Appends item `index` of a carrier-form list: the node it was taken from,
// or else as seq_push_str. False when memory runs out.
bool seq_push_member(XPathEvalContext *ctx, QuorvelXPathResult *seq, const ItemList *list, size_t index);
// Appends an untyped text (a value-form item).
bool seq_push_value(QuorvelXPathResult *seq, const char *text);
// Appends "\x03N" and the XPath 1.0 form of the number.
bool seq_push_num(QuorvelXPathResult *seq, double value);

// The text of an argument: the string value of a node set's first item, or
// scalar_str of an atomic result. False when the call must fail; *out is
// NULL when the argument is an empty node set and `empty_as_none` is set.
bool arg_text(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, bool empty_as_none,
              char **out);
// arg_text for a parameter of type xs:string?: an array gives its members
// (fn_eval_atomized_arg), then fn_string_argument_refused checks the value
// (XPTY0004 for several items or one that is no string under the typed
// rules).
bool arg_string(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, bool empty_as_none,
                char **out);
