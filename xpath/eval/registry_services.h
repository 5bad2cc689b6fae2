// What registry assembly calls in the layers above the engine: the EXSLT
// registration of the function library, the XSLT processor's bridge of its
// functions, and Schematron's key function. The engine declares them; the
// layers that own them define them.
#pragma once

#include <cstddef>

struct XPathRegistry;
struct XPathEvalContext;
struct XPathAstNode;
struct QuorvelXPathResult;
struct XsltTransformState;  // a running transformation; never looked into here
struct SchematronKeyContext;  // a running Schematron validation; likewise

// Registers the EXSLT functions by find-or-append; NULL is ignored.
void quorvel_exslt_register(XPathRegistry *registry);

// Registers the XSLT functions (and the EXSLT set) by find-or-append, each
// with the given user data; NULL registry does nothing.
void xslt_register_bridge_static(XPathRegistry *registry, void *user_data);
// The same with the transform state as user data, then the running
// stylesheet's own functions.
void xslt_register_bridge_handlers(XPathRegistry *registry, XsltTransformState *state);
// Registers the functions the running stylesheet declares.
void xslt_register_ufn_handlers(XPathRegistry *registry, XsltTransformState *state);

// Schematron's "key" (arity 2), with the document's key context as user
// data: the nodes the named key maps the value to.
QuorvelXPathResult *sch_fn_key(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, void *user_data,
                               int min_args, int max_args);

// Schematron's "current" (arity 0), with the same user data: the node the
// running rule's tests are evaluated at.
QuorvelXPathResult *sch_fn_current(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, void *user_data,
                                   int min_args, int max_args);

struct QuorvelDocument;
// Attaches a document made during evaluation to the context's document,
// which then frees it. 0; -1 when there is no context document or no
// memory, the document having been freed already. (Function library.)
int xq_anchor_on_source(XPathEvalContext *ctx, QuorvelDocument *doc);

// The item text of a whole result (function library), as
// xpath_item_text_of gives it. NULL when memory runs out.
char *fn_item_arg_string(const QuorvelXPathResult *result);
// 1 when the text is an array (keys 1..n), with its members in order in
// *members (free with free_items); 0 otherwise. (Function library.)
int xpath_array_members_of(const char *carrier, char ***members, size_t *count);
