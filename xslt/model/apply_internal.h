// What the apply functions share: running the transform, taking its result
// document, and the text of a top-level result node.
#pragma once

#include <cstddef>

#include "quorvel.h"
#include "xslt/model/transform_state.h"

struct SerializerSettings;
struct XsltSecondaryOutput;
struct XsltRunStart;

// Runs the stylesheet over the source (direct output when allowed, tree mode
// when the run asks to fall back). With `for_tree` the caller wants a result
// document: a stylesheet that copies source nodes then builds it at once
// rather than writing text to parse again. NULL for NULL arguments, a run
// that could not start or failed, and a direct text whose buffer could not
// grow; else the finished state, owned by the caller (xslt_exec_free).
XsltTransformState *xslt_apply_run(const QuorvelXslt *xslt, QuorvelDocument *source, const char *const *params,
                                   size_t count, XsltSecondaryOutput *secondary = nullptr,
                                   const XsltRunStart *start = nullptr, bool for_tree = false);
// Takes the result document out of the state (the caller owns it).
QuorvelDocument *xslt_take_result_document(XsltTransformState *state);
// The document built from a direct-output text: its first element is the
// root, the nodes after it follow at the top level. NULL when the text does
// not parse or memory runs out.
QuorvelDocument *xslt_document_from_direct_text(const char *text, size_t length);

QuorvelDocument *apply_doc_ex(const QuorvelXslt *xslt, QuorvelDocument *source, const char *const *params,
                              size_t count);
char *apply_string_ex(const QuorvelXslt *xslt, QuorvelDocument *source, const char *const *params, size_t count,
                      XsltSecondaryOutput *secondary = nullptr, const XsltRunStart *start = nullptr);

// The XPath expression whose value is exactly the string `value` (a string
// literal, or a concat() of pieces when it holds both quote characters). A
// new heap string, NULL when memory runs out.
char *xslt_string_literal(const char *value);

// The text of a finished result document with the output settings of
// `sheet`: the text method, or the declaration, document type, the nodes
// made before the root, the root and what follows it, with character maps
// and the output encoding. The document is changed on the way (a meta
// element, trailing nodes taken out) and stays the caller's. A new heap
// string, NULL when memory runs out. size_hint is the expected length of
// the text (0 when unknown), reserved up front.
char *xslt_serialize_result(const XsltCompiledStylesheet *sheet, const XsltNodeCell *pre_root, QuorvelDocument *doc,
                            uint64_t size_hint);

// The text of a top-level result node: an element serialized with the
// options and settings (settings may be NULL), text and CDATA content as it
// stands (top-level text is held escaped), a comment or processing
// instruction as markup; "" for other kinds. A new heap string, NULL when
// memory runs out.
char *serialize_frag_node_text(QuorvelNode *node, int html, const QuorvelSerializeOptions *options,
                               const SerializerSettings *settings);
