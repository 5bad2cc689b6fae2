// Axes, node tests, predicates, steps and location paths of the
// tree-walking evaluator. Results are node arrays from the per-thread pools;
// pseudo-nodes made by the attribute and namespace axes belong to the array
// that holds them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xpath/front/ast.h"
#include "xpath/context/eval_context.h"

struct XPathNodeArray;

// Whether a predicate's value keeps the item at the 1-based position: a
// number (or a one-item set holding a D, F or N number carrier) equal to
// the position, otherwise the effective boolean value.
bool xpath_predicate_accepts(const QuorvelXPathResult *value, uint64_t position);

// 1 when the node passes the test; a NULL node or NULL test passes.
int matches_node_test(XPathEvalContext *ctx, const QuorvelNode *node, const XPathAstNode *test);
// Splits «p:l» at the first colon into two fresh copies; *prefix is NULL
// without a colon. The caller frees both (with qv::rt_free).
void parse_node_test_name(const char *name, char **prefix, char **local);

// Nodes of one axis from one node that pass the test, in axis order; a
// fresh array, NULL when memory runs out.
XPathNodeArray *apply_axis(XPathEvalContext *ctx, QuorvelNode *node, const char *axis_name,
                           const XPathAstNode *test);
// The same, for an axis already known by number (a step's axis, worked out
// once for all its context nodes).
XPathNodeArray *apply_axis_number(XPathEvalContext *ctx, QuorvelNode *node, XPathAxis axis,
                                  const XPathAstNode *test);
// The same, where the walk may stop once `limit` nodes passed (the child,
// sibling, ancestor and following axes stop; the others give every node):
// the first `limit` nodes in axis order are always there.
XPathNodeArray *apply_axis_up_to(XPathEvalContext *ctx, QuorvelNode *node, XPathAxis axis, const XPathAstNode *test,
                                 uint64_t limit);
// The following axis (document order) and the preceding axis (nearest
// first) of a tree node of any kind.
XPathNodeArray *axis_following(XPathEvalContext *ctx, QuorvelNode *node, const XPathAstNode *test,
                               uint64_t limit = UINT64_MAX);
XPathNodeArray *axis_preceding(XPathEvalContext *ctx, QuorvelNode *node, const XPathAstNode *test);
// Appends the descendants of `node` that pass, in preorder (iteratively).
// These collectors return false when the set cannot grow: the caller then
// fails rather than go on with a truncated set.
bool collect_descendants(XPathEvalContext *ctx, QuorvelNode *node, XPathNodeArray *set,
                         const XPathAstNode *test);
bool collect_descendants_or_self(XPathEvalContext *ctx, QuorvelNode *node, XPathNodeArray *set,
                                 const XPathAstNode *test);
// The descendants of an element or of the document node that pass a name
// test, appended from the document's element index: 1 when answered, 0
// when the caller must walk (another test, no index, a node the index does
// not hold), -1 when the set cannot grow.
int indexed_descendants(XPathEvalContext *ctx, QuorvelNode *node, XPathNodeArray *set, const XPathAstNode *test);
// The attribute and namespace axes of an element.
bool attribute_axis(XPathEvalContext *ctx, QuorvelElement *element, XPathNodeArray *set,
                    const XPathAstNode *test);
bool namespace_axis(XPathEvalContext *ctx, QuorvelElement *element, XPathNodeArray *set,
                    const XPathAstNode *test);

// Filters the set in place with each predicate in turn; returns the set,
// or NULL when memory ran out while a predicate was evaluated (the set is
// then still the caller's to release).
// A predicate whose value is the same for every item of the step (a number
// literal, or a variable holding a number): true with the wanted position
// in *wanted. False for any other predicate, and when the variable's value
// is no number (the caller then applies the predicate item by item).
bool xpath_fixed_position(XPathEvalContext *ctx, const XPathAstNode *predicate, double *wanted);
// Keeps only the item at the 1-based position `wanted` (none when there is
// no such whole position), freeing the dropped items the set owns.
void xpath_keep_position(XPathNodeArray *set, double wanted);

XPathNodeArray *apply_predicates(XPathEvalContext *ctx, XPathNodeArray *set,
                                 XPathAstNode *const *predicates, size_t count);
// Applies the step's predicates to one node's axis result, moves the
// survivors and their ownership into the output and releases the per-node
// set; false when memory runs out (in a predicate or growing the output).
bool merge_step_axis_result(XPathEvalContext *ctx, XPathNodeArray *output, XPathNodeArray *axis_result,
                            const char *axis_name, const XPathAstNode *step);
// One step over every node of the input set: a new node-set result, or NULL.
QuorvelXPathResult *evaluate_step(XPathEvalContext *ctx, const XPathAstNode *step,
                                  const XPathNodeArray *input);
// The same where the caller knows whether the input is level: in document
// order, no node of it inside another. *level then tells the same of the
// output (a child, attribute or self step keeps a level set level, and its
// output needs no sort).
QuorvelXPathResult *evaluate_step_level(XPathEvalContext *ctx, const XPathAstNode *step,
                                        const XPathNodeArray *input, bool *level);
// A whole path (kinds 0, 1 and 2): a new node-set result, or NULL.
QuorvelXPathResult *evaluate_location_path(XPathEvalContext *ctx, const XPathAstNode *path);

// Adds the node when it passes the test; false when the set cannot grow.
bool add_if_passes(XPathEvalContext *ctx, XPathNodeArray *set, QuorvelNode *node, const XPathAstNode *test);
// Reverses the items from index `from` to the end, in place.
void nodeset_reverse_from(XPathNodeArray *set, uint64_t from);
