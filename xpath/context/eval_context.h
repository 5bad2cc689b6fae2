// The evaluation context: everything an evaluation needs besides the syntax
// tree. Builders (the public entry points, the XSLT and XQuery processors)
// keep it on their stack, zero every field they do not set, and release what
// accumulated in it with xpath_context_cleanup.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/records/node_records.h"

struct XPathRegistry;
struct XPathAstNode;
struct QuorvelXPathResult;
struct QuorvelXPathVariableSet;
struct QuorvelXPathNamespaceSet;
struct XPathJoinCache;

struct XPathQueryNamespace {
  char *prefix;  // heap
  char *uri;     // heap
};

struct XPathConstructorCacheEntry {
  const XPathAstNode *node;
  char *markup;  // heap copy
  QuorvelDocument *document;
  QuorvelElement *element;
};

// A namespace declared by an element constructor's own xmlns:p attribute,
// in scope for the expressions of its content; innermost first.
struct XPathScopedNamespace {
  const char *prefix;
  size_t length;
  const char *uri;
  const XPathScopedNamespace *next;
};

// The rules of an evaluation. Zero, what a zeroed context holds, is XPath
// 1.0.
enum XPathLanguage : int32_t {
  // XPath 1.0: node-set comparisons, number() and string() conversions,
  // the first node of a set where one value is wanted.
  kXPathLanguage10 = 0,
  // XPath 3.1 in XPath 1.0 compatibility mode (XPath 3.1 §2.1.1, XPath 2.0
  // §3.1.5 and §3.5.2): the later grammar and data model, with the first
  // item and string()/number() conversion for atomic parameters, 1.0
  // general comparisons with numbers and booleans, and arithmetic on an
  // empty operand giving NaN.
  kXPathLanguageCompatible = 1,
  // XPath 3.1 (XSLT 2.0 and later, XQuery): operands keep their types.
  kXPathLanguageStrict = 2,
};

struct XPathEvalContext {
  QuorvelDocument *document;
  QuorvelNode *context_node;  // node or pseudo-node
  uint64_t position;          // 1-based
  uint64_t size;
  XPathRegistry *registry;
  char message[256];          // empty: no error
  void *context_item;
  XPathQueryNamespace *query_namespaces;
  uint64_t query_namespace_count;
  uint64_t query_namespace_capacity;
  int32_t query_namespaces_present;
  QuorvelXPathVariableSet *variables;    // borrowed
  QuorvelXPathNamespaceSet *namespaces;  // borrowed
  void *function_data;                   // the running handler's user data
  char error_code[32];                   // W3C code of 8 letters, or empty
  int32_t registry_borrowed;
  QuorvelDocument **opened_documents;
  uint64_t opened_count;
  uint64_t opened_capacity;
  XPathConstructorCacheEntry *constructor_cache;
  uint64_t constructor_count;
  uint64_t constructor_capacity;
  const char *default_element_namespace;  // borrowed
  int32_t xquery_mode;
  // Numbers that become text take the XSD canonical form (the shortest
  // digits that read back to the same double, "-0", "INF"): XPath 3.1
  // evaluation. Off for the XPath 1.0 mode.
  int32_t xsd_number_text;
  // Numbers that become text take the XPath 1.0 string() form of the
  // recommendation (plain decimals, "9876543210"): XSLT 1.0 stylesheets.
  int32_t decimal_number_text;
  // The rules the evaluation follows (an XPathLanguage), chosen once by
  // the builder from the caller's language; xpath/context/language_rules.h
  // answers every question that depends on it.
  int32_t language;
  // Nesting of evaluate_expr calls on this context, told in the message of
  // an expression nested deeper than the thread's stack allows.
  uint32_t depth;
  // The clock memo: the instant (seconds since 1970-01-01T00:00:00Z) that
  // every clock function of this evaluation reports, read once.
  int32_t clock_set;
  int64_t clock_instant;
  // Join tables of the predicates evaluated in loops (xpath/index/join_index.h);
  // NULL until the first join is met.
  XPathJoinCache *join_cache;
  // Declarations of the element constructors being evaluated (borrowed).
  const XPathScopedNamespace *scoped_namespaces;
};

// Writes a bounded formatted message (at most 255 characters) into the
// context's message.
void xpath_context_error(XPathEvalContext *ctx, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// Fails the evaluation for an expression that needs the focus where it is
// absent (no context node: a static expression, xsl:evaluate without a
// context item): XPDY0002, `what` naming the expression.
void xpath_absent_focus_error(XPathEvalContext *ctx, const char *what);
// Whether the context item can start the axis step `step` (`what` names
// it): false with XPDY0002 when the focus is absent, XPTY0020 when the item
// is no node and the step is not `.` (self::node(), any item's own step).
bool xpath_focus_is_node(XPathEvalContext *ctx, const XPathAstNode *step, const char *what);

// Resolves a function-call node (kind 7) against the context's registry,
// checks its arity and calls the handler with the unevaluated arguments.
QuorvelXPathResult *evaluate_function_call_impl(XPathEvalContext *ctx, const XPathAstNode *node);
// Checks the tree before evaluation, taken branches or not: false, with the
// message and code in the context, for a call no function answers
// (XPST0017 naming the function and arity), a function name whose prefix
// is unbound (XPST0081) and, under the XPath 2.0 and later rules, a
// comparison chained without parentheses (XPST0003).
bool xpath_check_function_calls(XPathEvalContext *ctx, const XPathAstNode *tree);
// Whether the prefix of a name ("p:local") is bound nowhere: neither one
// of the prefixes every expression knows nor one the context binds.
bool xpath_prefix_unbound(XPathEvalContext *ctx, const char *name);
// Checks the name tests of the tree before evaluation: false with XPST0081
// in the context for a prefix bound nowhere. Tests inside an element
// constructor, whose attributes may bind prefixes, are left to evaluation.
bool xpath_check_name_tests(XPathEvalContext *ctx, const XPathAstNode *tree);
// Namespace URI bound to the prefix (borrowed), or NULL when unbound.
const char *xpath_expr_prefix_uri(XPathEvalContext *ctx, const char *prefix, size_t length);
// Releases what the context owns: query namespace pairs, a registry of its
// own, opened documents, the constructor cache and the join tables.
void xpath_context_cleanup(XPathEvalContext *ctx);

// The tree-walking evaluator: a new result owned by the caller, or NULL with
// the reason in the context's message.
QuorvelXPathResult *evaluate_expr(XPathEvalContext *ctx, const XPathAstNode *node);

// Evaluates an operand of a form that decides from its value (a predicate,
// a filter, a case, a key or member of a constructor) and says whether it
// failed: *hard is set whenever the evaluation fails, with its message (if
// any) left in the context, and the form must fail with it; no failure is
// ever taken as false, empty or not matching.
QuorvelXPathResult *xpath_evaluate_operand(XPathEvalContext *ctx, const XPathAstNode *node, bool *hard);
