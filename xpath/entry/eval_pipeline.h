// The evaluation pipeline behind the public entry points: building the
// context on the caller's stack and running the evaluator on a cached tree.
#pragma once

#include <atomic>

#include "xpath/context/eval_context.h"

struct XPathProgram;

// Fills a zeroed context for the document: the context node (the document
// node when NULL), position and size 1, and the registry. False when the
// document has no pool and no context node is given, or no registry can be had.
bool xpath_context_build(XPathEvalContext *ctx, QuorvelDocument *doc, QuorvelNode *node);
// Sets the rules the evaluation follows, and with them the form numbers
// take as text: XPath 3.1's cast form under the 2.0 and later rules, the
// library's XPath 1.0 form otherwise.
void xpath_context_set_language(XPathEvalContext *ctx, XPathLanguage language);
// The rules for a caller who named no language: XPath 1.0 for a tree within
// the XPath 1.0 grammar, XPath 3.1 in XPath 1.0 compatibility mode for one
// that needs the later grammar.
XPathLanguage xpath_default_language(const XPathAstNode *tree);
// The rules a public language version asks for: 1 XPath 1.0, 3 the
// default (xpath_default_language), 31 strict XPath 3.1. False for any
// other version.
bool xpath_language_of_version(int version, const XPathAstNode *tree, XPathLanguage *language);
// Whether an evaluation through a public entry has no context item: under
// strict XPath 3.1, when the caller passes no context node and the document
// holds no node at all (one just created). Then `.`, `/`, relative paths and
// the functions that read the focus fail with XPDY0002; a context node
// passed explicitly, even the empty document's own node, is the focus.
bool xpath_public_focus_absent(QuorvelDocument *doc, const QuorvelNode *context, XPathLanguage language);
// Runs the tree's bytecode program (compiled and cached beside the tree on
// first use) on the virtual machine; NULL when the machine did not finish.
// With `held` (a compiled handle's slot, whose handle holds a reference on
// the tree's entry) the program found in the cache is kept there and taken
// from there by later runs.
QuorvelXPathResult *xpath_machine_run(XPathEvalContext *ctx, const XPathAstNode *tree,
                                      std::atomic<XPathProgram *> *held = nullptr);
// Runs the machine on the tree, and the tree-walking evaluator when the
// machine does not finish. On failure the document's error text gets
// the context's message, or "NULL AST node" for a missing tree, or a
// message of its own when the failure left none.
QuorvelXPathResult *xpath_context_run(XPathEvalContext *ctx, const XPathAstNode *tree,
                                      std::atomic<XPathProgram *> *held = nullptr);
// Writes the document's error text (at most 255 characters).
void xpath_document_error(QuorvelDocument *doc, const char *message);
