// Argument evaluation, result construction and the string and number
// values of results, shared by every handler.
#include "functions/support/handler_support.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "functions/support/text_algorithms.h"
#include "xpath/eval/array_atomize.h"
#include "xpath/eval/child_step_text.h"
#include "xpath/values/value_carrier.h"
#include "xpath/values/node_array.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/conversions.h"
#include "xpath/context/axes.h"
#include "xpath/context/language_rules.h"
#include "xpath/values/number_text.h"
#include "xpath/values/numeric_argument.h"
#include "xpath/values/numeric_promotion.h"
#include "xpath/values/pseudo_node.h"

// Carries values between the evaluator and the handlers. An argument is evaluated, atomized where
// an atomic type is wanted, optionally checked against the typed rules, converted to text or a
// number, and then its result is freed. Most differences between XPath versions come from
// xpath_typed_rules and xpath_compatibility_mode, asked of the context on each call. Failures
// leave their message in the context and travel up as NULL or false, so a caller must stop there
// and release what it already holds.
QuorvelXPathResult *fn_eval_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index) {
  if (!args || index >= nargs || !args[index]) {
    xpath_context_error(ctx, "NULL AST node");
    return nullptr;
  }
  return evaluate_expr(ctx, args[index]);
}

QuorvelXPathResult *fn_eval_atomized_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index) {
  QuorvelXPathResult *value = fn_eval_arg(ctx, args, nargs, index);
  if (value == nullptr || xpath_compatibility_mode(ctx)) return value;
  QuorvelXPathResult *flat = nullptr;
  const bool ok = xpath_atomized_arrays(ctx, value, &flat);
  // Success without a new set means nothing had to be replaced, so the original goes back to the
  // caller. Otherwise the original is freed here, whether atomizing worked or not.
  if (ok && flat == nullptr) return value;
  xpath_result_free(value);
  if (!ok) return nullptr;
  // The one member of an array reads as that value does alone.
  const XPathNodeArray *items = flat->value.nodes;
  if (items->count != 1 || items->items[0]->kind != QUORVEL_NODE_ITEM) return flat;
  // The text belongs to an item of flat, so flat may be freed only once the single result has been
  // built from it.
  const char *text = as_carrier(items->items[0])->text;
  QuorvelXPathResult *single = xpath_single_carrier_result(text, std::strlen(text));
  xpath_result_free(flat);
  return single;
}

QuorvelXPathResult *fn_boolean_result(bool value) {
  QuorvelXPathResult *r = xpath_result_new(QUORVEL_XPATH_BOOLEAN);
  if (r) r->value.boolean = value ? 1 : 0;
  return r;
}

QuorvelXPathResult *fn_number_result(double value) {
  QuorvelXPathResult *r = xpath_result_new(QUORVEL_XPATH_NUMBER);
  if (r) r->value.number = value;
  return r;
}

// Ownership of the text passes in on each path, including failure, so callers must not free it
// afterwards.
QuorvelXPathResult *fn_string_result(char *owned_text) {
  if (!owned_text) return nullptr;
  QuorvelXPathResult *r = xpath_result_new(QUORVEL_XPATH_STRING);
  if (!r) {
    qv::rt_free(owned_text);
    return nullptr;
  }
  r->value.string = owned_text;
  return r;
}

QuorvelXPathResult *fn_string_result_copy(const char *text) { return fn_string_result(qv::rt_strdup(text)); }

QuorvelXPathResult *fn_nodeset_result(XPathNodeArray *array) {
  QuorvelXPathResult *r = xpath_result_new(QUORVEL_XPATH_NODESET);
  if (!r) {
    xpath_nodeset_free(array);
    return nullptr;
  }
  r->value.nodes = array;
  return r;
}

// Only node sets can be empty in this sense: an empty string result gives false.
bool fn_is_empty_nodeset(const QuorvelXPathResult *result) {
  return result->kind == QUORVEL_XPATH_NODESET && (!result->value.nodes || result->value.nodes->count == 0);
}

QuorvelNode *fn_first_item(const QuorvelXPathResult *result) {
  // The emptiness test also covers a missing array, so items[0] is read only when there is at
  // least one item.
  if (result->kind != QUORVEL_XPATH_NODESET || fn_is_empty_nodeset(result)) return nullptr;
  return result->value.nodes->items[0];
}

char *result_to_string(const QuorvelXPathResult *result) {
  switch (result->kind) {
    case QUORVEL_XPATH_NODESET: {
      QuorvelNode *first = fn_first_item(result);
      return first ? get_node_text(first) : qv::rt_strdup("");
    }
    case QUORVEL_XPATH_BOOLEAN:
      return qv::rt_strdup(result->value.boolean ? "true" : "false");
    case QUORVEL_XPATH_NUMBER:
      return xpath_number_result_text(result);
    case QUORVEL_XPATH_STRING:
      return qv::rt_strdup(result->value.string ? result->value.string : "");
    default:
      return qv::rt_strdup("");
  }
}

// An empty node set and a missing string give NaN rather than 0, while true gives 1 and false 0.
// Callers therefore cannot use NaN to detect a failed evaluation.
double result_to_number(const QuorvelXPathResult *result) {
  switch (result->kind) {
    case QUORVEL_XPATH_NODESET: {
      QuorvelNode *first = fn_first_item(result);
      if (!first) return NAN;
      bool no_memory = false;
      return xpath_item_number(first, true, &no_memory);
    }
    case QUORVEL_XPATH_BOOLEAN:
      return result->value.boolean ? 1 : 0;
    case QUORVEL_XPATH_NUMBER:
      return result->value.number;
    case QUORVEL_XPATH_STRING:
      return result->value.string ? xpath_text_to_number(result->value.string, true) : NAN;
    default:
      return NAN;
  }
}

char *fn_result_text(XPathEvalContext *ctx, const QuorvelXPathResult *result) {
  // A number becomes text as string() writes it: the cast form of its
  // type in XPath 2.0 and later, plain decimals in an XSLT 1.0 stylesheet.
  if (result->kind == QUORVEL_XPATH_NUMBER) return xpath_value_text(ctx, result);
  return result_to_string(result);
}

bool fn_child_step_text(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, char **out) {
  // The bounds test has to precede the read of args[index]. Returning false sends the caller on to
  // ordinary evaluation, where fn_eval_arg reports a missing argument.
  if (index >= nargs || xpath_typed_rules(ctx)) return false;
  return xpath_child_step_text(ctx, args[index], ctx->context_node, out);
}

bool fn_eval_string(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, char **out) {
  *out = nullptr;
  // True means the shortcut has settled the argument, so it must not be evaluated again; a NULL
  // text at that point is a failure.
  if (fn_child_step_text(ctx, args, nargs, index, out)) return *out != nullptr;
  QuorvelXPathResult *r = fn_eval_atomized_arg(ctx, args, nargs, index);
  if (!r) return false;
  *out = fn_result_text(ctx, r);
  xpath_result_free(r);
  return *out != nullptr;
}

namespace {

// A carrier text that may stand where a string is expected: a plain or
// untyped text, a node.
bool string_like(const char *text) {
  char letter = carrier_letter(text);
  return carrier_letter_is_string(letter) || letter == kCarrierUntypedAtomic || letter == kCarrierNodeRef ||
         letter == kCarrierAttribute;
}

// Tells whether a value breaks the string parameter type, without looking at the context or
// setting an error.
bool not_a_string(const QuorvelXPathResult *r, bool required) {
  switch (r->kind) {
    case QUORVEL_XPATH_NUMBER:
    case QUORVEL_XPATH_BOOLEAN: return true;
    case QUORVEL_XPATH_STRING: {
      char family = r->type_name != nullptr ? xq_atomic_family_mark(r->type_name) : 0;
      // A string result must pass two tests: its type name, if it has one, must not mark another
      // atomic family, and its text must not carry the letter of another type. Without a type name
      // the family is 0 and the text alone decides.
      return (family != 0 && family != kCarrierUntypedAtomic && family != kCarrierAnyUri) || !string_like(r->value.string);
    }
    case QUORVEL_XPATH_NODESET: break;
    default: return false;
  }
  const XPathNodeArray *nodes = r->value.nodes;
  // The empty sequence is wrong only for a required parameter, so the answer here is the flag
  // itself.
  if (nodes == nullptr || nodes->count == 0) return required;
  if (nodes->count > 1) return true;
  const QuorvelNode *first = nodes->items[0];
  // Markers and real nodes are accepted before the cast, because as_carrier applies only to items
  // of kind QUORVEL_NODE_ITEM.
  if (xpath_item_is_marker(first) || first->kind != QUORVEL_NODE_ITEM) return false;
  return !string_like(as_carrier(first)->text);
}

}  // namespace

bool fn_string_argument_refused(XPathEvalContext *ctx, const QuorvelXPathResult *r, bool required) {
  // Outside the typed rules nothing is refused, and the value is simply converted later. The
  // result stays with the caller in both cases, so a caller that gets true still has to free it.
  if (!xpath_typed_rules(ctx) || !not_a_string(r, required)) return false;
  fn_coded_error(ctx, "XPTY0004", required ? "an argument of type xs:string was expected"
                                           : "an argument of type xs:string? was expected");
  return true;
}

bool fn_eval_string_param(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, bool required,
                          char **out) {
  *out = nullptr;
  // Taking the shortcut first skips no type check: it applies only outside the typed rules, and
  // the refusal below only under them.
  if (fn_child_step_text(ctx, args, nargs, index, out)) return *out != nullptr;
  QuorvelXPathResult *r = fn_eval_atomized_arg(ctx, args, nargs, index);
  if (!r) return false;
  if (fn_string_argument_refused(ctx, r, required)) {
    xpath_result_free(r);
    return false;
  }
  *out = fn_result_text(ctx, r);
  xpath_result_free(r);
  return *out != nullptr;
}

// Success means the argument was evaluated, not that it was numeric: the text "abc" can still
// leave NaN in *out with true returned.
bool fn_eval_number(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, double *out) {
  QuorvelXPathResult *r = fn_eval_atomized_arg(ctx, args, nargs, index);
  if (!r) return false;
  *out = result_to_number(r);
  xpath_result_free(r);
  return true;
}

bool fn_eval_numeric_number(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index,
                            const char *function, double *out) {
  QuorvelXPathResult *r = fn_eval_atomized_arg(ctx, args, nargs, index);
  if (!r) return false;
  const bool accepted = xpath_check_numeric_argument(ctx, r, function);
  // On refusal *out is left unwritten, so callers must not read it after false.
  if (accepted) *out = result_to_number(r);
  xpath_result_free(r);
  return accepted;
}

char *fn_context_string(XPathEvalContext *ctx) {
  return ctx->context_node ? get_node_text(ctx->context_node) : qv::rt_strdup("");
}

char fn_single_carrier_letter(const QuorvelXPathResult *result) {
  if (result->kind != QUORVEL_XPATH_NODESET || !result->value.nodes || result->value.nodes->count != 1) return 0;
  QuorvelNode *item = result->value.nodes->items[0];
  if (xpath_item_is_marker(item) || item->kind != QUORVEL_NODE_ITEM) return 0;
  const char *text = as_carrier(item)->text;
  // Reading text[1] stays inside the string because text[0] has just been found not to be the
  // terminator. A text starting with \x03 and then F gives 'F'; plain text gives 0.
  return text && text[0] == '\x03' ? text[1] : 0;
}

bool fn_is_single_precision(const QuorvelXPathResult *result) {
  if (result->kind != QUORVEL_XPATH_NODESET)
    return result->type_name && std::strcmp(result->type_name, "xs:float") == 0;
  return fn_single_carrier_letter(result) == 'F';
}

// A number without a type name does not count as a double here, although its value is held in one.
bool fn_is_double_typed(const QuorvelXPathResult *result) {
  if (result->kind != QUORVEL_XPATH_NODESET)
    return result->kind == QUORVEL_XPATH_NUMBER && result->type_name && std::strcmp(result->type_name, "xs:double") == 0;
  return fn_single_carrier_letter(result) == 'O';
}

QuorvelXPathResult *fn_eval_numeric_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, const char *function,
                                        QuorvelXPathResult **answer) {
  *answer = nullptr;
  QuorvelXPathResult *arg = fn_eval_atomized_arg(ctx, args, nargs, 0);
  if (arg != nullptr && !xpath_check_numeric_argument(ctx, arg, function)) {
    xpath_result_free(arg);
    return nullptr;
  }
  // The empty sequence is answered only after the numeric check has let it through. If the answer
  // itself cannot be allocated, *answer stays NULL and the caller sees an ordinary failure.
  if (arg != nullptr && xpath_typed_rules(ctx) && fn_is_empty_nodeset(arg)) {
    xpath_result_free(arg);
    *answer = fn_nodeset_result(nullptr);
    return nullptr;
  }
  // An integer or a decimal held as an item (a member of an array, a value
  // of a map) is read exactly, never through a double.
  XPathDecimal exact;
  // Only node sets are examined, so a plain number result keeps its own form. A NULL argument from
  // a failed evaluation gets kNone too and falls through to the final return.
  const XPathNumericType type =
      arg != nullptr && arg->kind == QUORVEL_XPATH_NODESET ? xpath_numeric_type(arg, &exact) : XPathNumericType::kNone;
  // Other types, such as a carried float or double, are returned as they came, so
  // fn_is_single_precision and fn_is_double_typed can still read the carrier letter.
  if (type == XPathNumericType::kInteger || type == XPathNumericType::kDecimal) {
    QuorvelXPathResult *number = xpath_exact_result(exact, type == XPathNumericType::kInteger);
    xpath_result_free(arg);
    return number;
  }
  return arg;
}

// Returning NULL lets a handler fail with a single return statement; helpers that return bool
// ignore the value.
QuorvelXPathResult *fn_coded_error(XPathEvalContext *ctx, const char *code, const char *message) {
  xpath_context_error(ctx, "%s: %s", code, message);
  size_t length = std::strlen(code);
  // A code too long for the field is cut to one byte less than its size, which leaves room for the
  // terminator.
  if (length >= sizeof ctx->error_code) length = sizeof ctx->error_code - 1;
  std::memcpy(ctx->error_code, code, length);
  ctx->error_code[length] = '\0';
  return nullptr;
}

// Starts from the context node and replaces it only when the argument has a first item. An empty
// set or an atomic value thus falls back to the context node, and *node can be NULL with true
// returned when there is no context node.
bool fn_node_argument(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, QuorvelNode **node,
                      QuorvelXPathResult **held) {
  *node = ctx->context_node;
  *held = nullptr;
  if (nargs < 1) return true;
  *held = fn_eval_arg(ctx, args, nargs, 0);
  if (!*held) return false;
  if (QuorvelNode *first = fn_first_item(*held)) *node = first;
  return true;
}

// Stricter than fn_node_argument: an empty argument gives no node instead of the context node, and
// an atomic value is an error. Whenever this returns false, *held is NULL, so the caller has
// nothing to free.
bool fn_optional_node_argument(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, QuorvelNode **node,
                               QuorvelXPathResult **held) {
  *node = nullptr;
  *held = nullptr;
  if (nargs < 1) {
    if (ctx->context_node == nullptr) {
      fn_coded_error(ctx, "XPDY0002", "the context item is absent");
      return false;
    }
    if (!xpath_item_is_node(ctx->context_node)) {
      fn_coded_error(ctx, "XPTY0004", "the context item is not a node");
      return false;
    }
    *node = ctx->context_node;
    return true;
  }
  *held = fn_eval_arg(ctx, args, nargs, 0);
  if (*held == nullptr) return false;
  const QuorvelXPathResult *r = *held;
  uint64_t count = r->kind == QUORVEL_XPATH_NODESET && r->value.nodes != nullptr ? r->value.nodes->count : 0;
  QuorvelNode *first = count > 0 ? r->value.nodes->items[0] : nullptr;
  // A marker in first place is treated as the empty sequence, whatever the count.
  if (first != nullptr && xpath_item_is_marker(first)) first = nullptr;
  // True is returned with *node NULL but *held still set, so the caller has to free the result
  // even without a node.
  if (r->kind == QUORVEL_XPATH_NODESET && first == nullptr) return true;
  // The XPath 1.0 rules and the compatibility mode take the first of
  // several nodes (XPath 3.1 §3.1.5.1).
  const bool first_of_many = !xpath_typed_rules(ctx);
  // The kind test comes first because first is NULL for an atomic value. With two nodes, count is
  // 2: the typed rules fail the call, while the XPath 1.0 rules go on with the first, provided it
  // is a node.
  if (r->kind != QUORVEL_XPATH_NODESET || (count > 1 && !first_of_many) || !xpath_item_is_node(first)) {
    xpath_result_free(*held);
    *held = nullptr;
    fn_coded_error(ctx, "XPTY0004", "the argument must be a single node or the empty sequence");
    return false;
  }
  *node = first;
  return true;
}
