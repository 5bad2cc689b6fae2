// The conventions every function handler shares: evaluating an argument
// node, failing with a message, making results, and the XPath string and
// number values of a result.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xpath/context/eval_context.h"
#include "xpath/eval/function_registry.h"
#include "xpath/values/result.h"

struct XPathAstNode;

// Evaluates argument `index`. A missing node fails with "NULL AST node"; a
// failed evaluation returns NULL with the evaluator's message in place. The
// caller must then fail too: an argument error is never an ordinary value.
QuorvelXPathResult *fn_eval_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index);
// fn_eval_arg for an argument of an atomic type: arrays give their members
// (xpath_atomize_arrays); a map or a function item fails the call with
// FOTY0013. In the XPath 1.0 mode the value is fn_eval_arg's.
QuorvelXPathResult *fn_eval_atomized_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index);

// New results; NULL when memory runs out (a string result takes the text
// and frees it on failure; a NULL text gives NULL).
QuorvelXPathResult *fn_boolean_result(bool value);
QuorvelXPathResult *fn_number_result(double value);
QuorvelXPathResult *fn_string_result(char *owned_text);
QuorvelXPathResult *fn_string_result_copy(const char *text);
// A node-set result owning `array` (NULL for an empty set without array);
// frees the array when the record cannot be had.
QuorvelXPathResult *fn_nodeset_result(XPathNodeArray *array);

// The XPath string value of a result: a new text (qv::rt_free), NULL only
// when memory runs out. Node set: its first item's string value, "" when
// empty; boolean "true"/"false"; number "%lld" for an exact integer, else
// the XPath 1.0 number form; string a copy.
char *result_to_string(const QuorvelXPathResult *result);
// The same, with numbers in the form the context asks for (plain decimals
// for XSLT 1.0). NULL only when memory runs out.
char *fn_result_text(XPathEvalContext *ctx, const QuorvelXPathResult *result);
// The XPath number value of a result (number()'s rule for texts).
double result_to_number(const QuorvelXPathResult *result);

// The string value of an argument that is one child step with an unprefixed
// name test and no predicates (`location`), at an element, under the XPath
// 1.0 rules: the text of the first such child, found without listing the
// others; "" when there is none. False when the argument or the rules are
// not of that kind (*out untouched); true with *out NULL when memory ran out.
bool fn_child_step_text(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, char **out);
// Evaluates an argument and takes its string value. False when the call
// must fail (evaluation failed, or memory ran out); *out is then NULL.
bool fn_eval_string(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, char **out);
// Under the typed rules (XPath 2.0 and later, XQuery), whether a value is
// refused by a parameter of type xs:string?: several items, or one number,
// boolean or other typed value that is no string (nor untyped, nor
// anyURI, nor a node); with `required` (type xs:string) the empty sequence
// too. XPTY0004 is then set in the context.
bool fn_string_argument_refused(XPathEvalContext *ctx, const QuorvelXPathResult *r, bool required);
// fn_eval_string for an argument of a string parameter: the value is
// checked by fn_string_argument_refused first.
bool fn_eval_string_param(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, bool required,
                          char **out);
// Evaluates an argument and takes its number value; false when it failed.
bool fn_eval_number(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, double *out);
// The same for an argument of a numeric parameter of `function`: under the
// typed rules a value that does not convert to a number fails the call
// (xpath_check_numeric_argument).
bool fn_eval_numeric_number(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index,
                            const char *function, double *out);

// The string value of the context node ("" without one); NULL when memory
// runs out.
char *fn_context_string(XPathEvalContext *ctx);

// True for a node-set result without items (or without an array).
bool fn_is_empty_nodeset(const QuorvelXPathResult *result);
// The first item of a node-set result, or NULL.
QuorvelNode *fn_first_item(const QuorvelXPathResult *result);

// The kind letter of a node-set result holding exactly one item carrier
// with a typed text ("\x03" and the letter), else 0.
char fn_single_carrier_letter(const QuorvelXPathResult *result);
// True for an xs:float argument: a number typed "xs:float", or a single
// carrier of the letter F.
bool fn_is_single_precision(const QuorvelXPathResult *result);
// Whether the result is one xs:double: a number of that type or a carried
// double item. The rounding functions keep the type for their answer.
bool fn_is_double_typed(const QuorvelXPathResult *result);

// Evaluates argument 0 of a numeric function (named `function` in its
// error message); under the typed rules a value that does not convert to a
// number fails the call (xpath_check_numeric_argument). Under the typed
// rules (XPath 2.0 and later, XQuery) an empty sequence is answered at once: NULL is returned with *answer holding
// the empty sequence. A failure returns NULL with *answer NULL. Otherwise
// the argument result, which the caller releases.
QuorvelXPathResult *fn_eval_numeric_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, const char *function,
                                        QuorvelXPathResult **answer);

// Fails the call with a W3C error code: the message reads "CODE: message"
// and the context keeps the code. Always NULL.
QuorvelXPathResult *fn_coded_error(XPathEvalContext *ctx, const char *code, const char *message);

// The argument of a node accessor ($node as node()?, the context item when
// absent): *node the node, NULL for the empty sequence; *held keeps the
// argument's result until the caller frees it. False when the call must
// fail: XPTY0004 for an atomic value or several items, XPDY0002 without a
// context item.
bool fn_optional_node_argument(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, QuorvelNode **node,
                               QuorvelXPathResult **held);
// The first node of argument 0 when it is a non-empty node set, else the
// context node. *held keeps the argument's result, which may own the node,
// until the caller frees it. False when the argument failed: the call
// fails then too.
bool fn_node_argument(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, QuorvelNode **node,
                      QuorvelXPathResult **held);
