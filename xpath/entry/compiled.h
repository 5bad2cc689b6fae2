// Compiled expressions: the caller-owned handle over a cached syntax tree.
#pragma once

#include <atomic>
#include <cstdint>

#include "quorvel.h"
#include "xpath/context/eval_context.h"
#include "xpath/front/ast.h"

struct XPathProgram;

struct QuorvelXPathCompiled {
  char *text;  // heap copy of the expression
  uint64_t length;
  // The cached tree, with one reference held in the expression cache for
  // the handle's whole life, so it outlives an eviction of its entry.
  XPathAstNode *tree;
  // The bytecode program stored with the tree's cache entry, kept here once
  // an evaluation has found it so that later ones skip the cache's lock and
  // lookup. The entry never replaces a stored program, and the handle's
  // reference keeps the entry (live or retired) and so the program alive.
  mutable std::atomic<XPathProgram *> program;
  // The rules its evaluations follow (an XPathLanguage): chosen when it is
  // compiled, from the version asked for or, when none was, the tree.
  int32_t language;
};

// A second handle over the same text and cached tree, taking a reference of
// its own: what compiling the text again would give, without parsing it.
// NULL for a NULL handle or when memory runs out.
QuorvelXPathCompiled *xpath_compiled_share(const QuorvelXPathCompiled *compiled);

struct XPathEvalContext;
struct XPathJoinCache;
struct QuorvelXPathNamespaceSet;
struct QuorvelXPathVariableSet;

// The evaluation of a compiled expression with bindings, at a position and
// size (0 read as 1), by the rules of `language`. NULL for a NULL handle or
// document. With `joins` the evaluation starts from the join tables *joins
// holds and leaves there the ones it has at its end
// (xpath/index/join_index.h): the caller keeps them across evaluations over
// a document that does not change meanwhile, and frees them with
// xpath_join_cache_free.
QuorvelXPathResult *compiled_eval_context(const QuorvelXPathCompiled *compiled, QuorvelDocument *doc,
                                          QuorvelNode *context, QuorvelXPathNamespaceSet *ns,
                                          QuorvelXPathVariableSet *vars, uint64_t position, uint64_t size,
                                          XPathLanguage language, XPathJoinCache **joins = nullptr,
                                          bool decimal_numbers = false, bool check_calls = true,
                                          bool absent_focus = false);
// The XSLT processor's entry: the position passed through, size 0 read as 1,
// bindings when given; numbers become text in the library's XPath 1.0 form,
// with `decimal_numbers` (XSLT 1.0) in the recommendation's plain decimal
// form, with `xsd_numbers` (XSLT 2.0 and later) in XPath 3.1's cast form;
// the XPath 3.1 rules with `xsd_numbers`, in XPath 1.0 compatibility mode
// with `xpath1_compatible` as well (an instruction under version="1.0" in a
// later stylesheet), the XPath 1.0 rules without. With `absent_focus` a NULL context
// is an absent focus (what needs one fails, XPDY0002) instead of the
// document node.
QuorvelXPathResult *quorvel_xpath_compiled_eval_ctx(const QuorvelXPathCompiled *compiled, QuorvelDocument *doc,
                                                    QuorvelNode *context, QuorvelXPathNamespaceSet *ns,
                                                    QuorvelXPathVariableSet *vars, uint64_t position,
                                                    uint64_t size, XPathJoinCache **joins = nullptr,
                                                    bool decimal_numbers = false, bool xsd_numbers = false,
                                                    bool xpath1_compatible = false, bool absent_focus = false);
// Evaluates on a context the caller prepared (not cleaned up here).
// Compiles the text for the rules of a public language version (see
// xpath_language_of_version); version 1 first refuses XPath 3.x syntax.
// NULL with the thread's last error set, and *status (when not NULL) -5
// for an unknown version or a refused text, -4 for a NULL text, -3 for a
// syntax error or no memory.
QuorvelXPathCompiled *xpath_compile_for_version(const char *expression, int version, int *status);
QuorvelXPathResult *quorvel_xpath_compiled_eval_in(const QuorvelXPathCompiled *compiled, XPathEvalContext *ctx);
