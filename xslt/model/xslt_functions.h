// The XSLT functions that the transform adds to the XPath registry of the
// source document, and the per-run records behind them: the func:function
// bindings, the generated-identifier table and the documents loaded by
// document(). Every handler receives the running XsltTransformState (or, for
// a func:function, its XsltFunctionBinding) as the entry's user data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xpath/eval/function_registry.h"
#include "xslt/model/transform_state.h"

// The user data of the registry entry of one func:function.
struct XsltFunctionBinding {
  XsltTransformState *state;        // borrowed
  const XsltFunction *function;     // borrowed from the stylesheet
};

// A document read by document(), kept for the rest of the run.
struct XsltLoadedDocument {
  char *uri;                  // owned copy of the text as given
  QuorvelDocument *document;  // owned
  XsltLoadedDocument *next;
};

// One node that generate-id() has numbered. Plain nodes are keyed by their
// address; attribute and namespace items, which the engine makes afresh on
// every step, by their owner element, kind and name.
struct XsltGeneratedIdKey {
  const void *identity;  // the node, or the owner element of an attribute or namespace item
  uint32_t kind;
  char *name;            // owned; NULL for plain nodes
  uint64_t hash;
};

// Identifiers are 1-based indexes into `keys`; `slots` is an open-addressed
// hash of those indexes (0 = empty), twice as large as `keys`.
struct XsltGeneratedIdTable {
  XsltGeneratedIdKey *keys;
  size_t count;
  size_t capacity;
  uint32_t *slots;
  size_t slot_count;
};

// The 1-based identifier of a node, numbering it when it is new; 0 when the
// table cannot grow.
size_t xslt_generated_id(XsltTransformState *state, QuorvelNode *node);

#define XSLT_FUNCTION_HANDLER(name)                                                                  \
  QuorvelXPathResult *name(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, void *user_data, \
                           int min_args, int max_args)

// Context functions.
XSLT_FUNCTION_HANDLER(xslt_fn_current_real);
// current-dateTime(), current-date() and current-time(): one instant for
// the whole transform.
XSLT_FUNCTION_HANDLER(xslt_fn_current_datetime);
XSLT_FUNCTION_HANDLER(xslt_fn_current_date);
XSLT_FUNCTION_HANDLER(xslt_fn_current_time);
XSLT_FUNCTION_HANDLER(xslt_fn_current_group);
XSLT_FUNCTION_HANDLER(xslt_fn_current_grouping_key);
XSLT_FUNCTION_HANDLER(xslt_fn_current_merge_key);
XSLT_FUNCTION_HANDLER(xslt_fn_current_merge_group);
XSLT_FUNCTION_HANDLER(xslt_fn_regex_group);
// copy-of(): deep copies, each a tree of its own.
XSLT_FUNCTION_HANDLER(xslt_fn_copy_of);
XSLT_FUNCTION_HANDLER(xslt_fn_error);
// Identifiers, properties and availability.
XSLT_FUNCTION_HANDLER(xslt_fn_generate_id);
XSLT_FUNCTION_HANDLER(xslt_fn_system_property);
XSLT_FUNCTION_HANDLER(xslt_fn_unparsed_entity_public_id);
XSLT_FUNCTION_HANDLER(xslt_fn_type_available);
XSLT_FUNCTION_HANDLER(xslt_fn_current_output_uri);
XSLT_FUNCTION_HANDLER(xslt_fn_stream_available);
XSLT_FUNCTION_HANDLER(xslt_fn_unparsed_entity_uri);
XSLT_FUNCTION_HANDLER(xslt_fn_element_available);
XSLT_FUNCTION_HANDLER(xslt_fn_function_available);
XSLT_FUNCTION_HANDLER(xslt_fn_node_set);
// Formatting and documents.
XSLT_FUNCTION_HANDLER(xslt_fn_format_number);
XSLT_FUNCTION_HANDLER(xslt_fn_document);
// doc() and doc-available(): a relative URI resolves against the calling
// module, and '' names that module's own document.
XSLT_FUNCTION_HANDLER(xslt_fn_doc);
XSLT_FUNCTION_HANDLER(xslt_fn_doc_available);
// The document node a URI string names as document() reads it (relative to
// the calling module, '' naming the module itself, each document read once
// per run); NULL when it cannot be read, or with *failed set when memory
// runs out.
QuorvelNode *xslt_module_relative_document(XsltTransformState *state, const char *reference, bool *failed);
// base-uri($node): the node's xml:base attributes resolved against its
// document's URI; the empty sequence when none is known.
XSLT_FUNCTION_HANDLER(xslt_fn_base_uri);
XSLT_FUNCTION_HANDLER(xslt_fn_static_base_uri);
XSLT_FUNCTION_HANDLER(xslt_fn_unparsed_text);
XSLT_FUNCTION_HANDLER(xslt_fn_unparsed_text_lines);
XSLT_FUNCTION_HANDLER(xslt_fn_unparsed_text_available);
XSLT_FUNCTION_HANDLER(xslt_fn_resolve_uri);
// The base URI below the element (XML Base): `document_base` (a path
// becomes a file: URI), changed by each xml:base attribute from the
// outermost ancestor of the element down to it; a relative one with no
// absolute base yet is kept as it is. A heap string; NULL when no base is
// known, or with *failed set when memory runs out.
char *xslt_base_uri_below(const char *document_base, QuorvelElement *element, bool *failed);
// The static base URI of the running instruction: the stylesheet element's
// own base where xml:base applies there, else its module's URI. A heap
// string; NULL when none is known.
char *xslt_static_base_uri(const XsltTransformState *state);
// EXSLT regular expressions and dates.
XSLT_FUNCTION_HANDLER(xslt_fn_regexp_test);
XSLT_FUNCTION_HANDLER(xslt_fn_regexp_match_v1);
XSLT_FUNCTION_HANDLER(xslt_fn_regexp_replace_v1);
XSLT_FUNCTION_HANDLER(xslt_fn_date_datetime);
XSLT_FUNCTION_HANDLER(xslt_fn_dyn_evaluate);
XSLT_FUNCTION_HANDLER(xslt_fn_dyn_map);
XSLT_FUNCTION_HANDLER(xslt_fn_object_type);
// A call of a func:function; the user data is its XsltFunctionBinding.
XSLT_FUNCTION_HANDLER(xslt_fn_user_func);
// A call of an xsl:function; the user data is the binding of the first
// standing declaration of its name.
XSLT_FUNCTION_HANDLER(xslt_fn_stylesheet_function);

// The string value of argument `index`: a new text (qv::rt_free); an
// argument whose evaluation fails counts as "" (its message stays in the
// context). NULL only when memory runs out.
char *xslt_fn_arg_string(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index);
// Whether argument `index`, evaluated to `value`, is a result tree
// fragment: a variable bound to a tree its content built.
bool xslt_is_result_tree_fragment(const XsltTransformState *state, XPathAstNode **args, size_t nargs, size_t index,
                                  const QuorvelXPathResult *value);

