// Joins answered by lookup. A step whose first predicate compares a path
// relative to the step's nodes with a value that does not depend on them
// (`closed_auction[buyer/@person = $p/@id]`, `item[@id = $x]`,
// `entry[key/text() = 'v']`) is evaluated again and again with the same
// candidates when it sits in a loop. The evaluation context then keeps, per
// (predicate, context node, axis, node test), the string values of the
// relative path for every candidate, sorted, and answers each evaluation by
// looking up the other side's strings instead of scanning the candidates.
// A filter over a variable holding the same nodes each time is answered
// the same way.
// A caller that evaluates many expressions over one unchanging document
// (an XSLT run) may keep the tables from one context to the next.
//
// Only what general comparison compares as strings is answered: the other
// side must be a string or a set of tree nodes; numbers, booleans and typed
// items go the ordinary way. The table is built on the second evaluation of
// the same key (one evaluation alone costs what the scan costs) and dropped
// when the document's mutation counter has moved or the context is cleaned.
#pragma once

#include <cstdint>

#include "xpath/front/ast.h"
#include "xpath/context/eval_context.h"

struct XPathNodeArray;
struct XPathJoinCache;

enum class XPathJoinOutcome {
  kNotAnswered,  // the caller evaluates the step the ordinary way
  kAnswered,     // *survivors holds the candidates the first predicate keeps
  kFailed,       // memory ran out while answering: the step fails
};

// Whether the step's first predicate is a join on an axis the tables
// serve: asked once per step, before the two calls below per context node.
bool xpath_join_step(const XPathAstNode *step, XPathAxis axis);
// Whether the step (one that passed xpath_join_step) was last evaluated
// from the same context node, a node of the evaluation's document, too:
// tables serve a step evaluated from one node again and again, and a step
// that moves from node to node costs no more than this check. Records the
// node as the last one either way.
bool xpath_join_repeated(XPathEvalContext *ctx, const XPathAstNode *step, XPathAxis axis, QuorvelNode *item);
// The survivors of the step's first predicate among the nodes of the axis
// from `item`, in axis order, when the cache can answer (the step passed
// xpath_join_repeated). A fresh array owned by the caller.
XPathJoinOutcome xpath_join_answer(XPathEvalContext *ctx, const XPathAstNode *step, XPathAxis axis,
                                   const char *axis_name, QuorvelNode *item, XPathNodeArray **survivors);

// A filter's first predicate over a set of tree nodes of the evaluation's
// document (`$auctions[buyer/@person = $p/@id]`): when the same set meets
// the predicate again, the table is built for it and the set compacted in
// place to the items the predicate keeps (kAnswered). kFailed when memory
// ran out while answering (the set is then unchanged).
XPathJoinOutcome xpath_join_filter(XPathEvalContext *ctx, const XPathAstNode *predicate, XPathNodeArray *set);

// The slot of the context's map indexes (xpath/index/map_index.h) in its
// join cache, which is made on first use; NULL when memory runs out.
struct XPathMapIndexCache;
XPathMapIndexCache **xpath_join_cache_map_indexes(XPathEvalContext *ctx);

// A hash of a step's axis and node test (kinds, names and prefixes): keys
// made of tree addresses check it, so that a step compiled where a freed
// one stood is not taken for it.
uint64_t xpath_join_step_signature(const XPathAstNode *step);

// The slot of the context's child position list (child_positions.h) in
// its join cache, which is made on first use; NULL when memory runs out.
struct XPathChildPositions;
XPathChildPositions **xpath_join_cache_child_positions(XPathEvalContext *ctx);

// Frees the context's join tables and clears its slot.
void xpath_join_cache_release(XPathEvalContext *ctx);
// Frees tables a caller kept across evaluations (see compiled_eval_context);
// NULL is ignored.
void xpath_join_cache_free(XPathJoinCache *cache);

// Evaluations answered by lookup since the process started (all threads).
uint64_t xpath_join_answer_counter();
