// Handlers of the document, file, environment and path functions.
#pragma once

#include "functions/support/core_functions.h"

struct QuorvelDocument;

// A result holding the document node of a document the context document
// now owns (it is freed with it); NULL when memory runs out.
QuorvelXPathResult *anchored_document(XPathEvalContext *ctx, QuorvelDocument *doc);

// What an unparsed-text function gives for the resource: its text, its
// lines, or whether it can be read.
enum class UnparsedTextForm { Text, Lines, Available };

// The unparsed-text function of that form for the resource the URI (or
// plain path) names, once resolved; NULL with the error set when the text
// cannot be read.
QuorvelXPathResult *fn_unparsed_text_of(XPathEvalContext *ctx, const char *uri, UnparsedTextForm form);

XPATH_CORE_HANDLER(fn_doc);
XPATH_CORE_HANDLER(fn_doc_available);
XPATH_CORE_HANDLER(fn_parse_xml);
XPATH_CORE_HANDLER(fn_parse_xml_fragment);
XPATH_CORE_HANDLER(fn_collection);
XPATH_CORE_HANDLER(fn_uri_collection);
XPATH_CORE_HANDLER(fn_json_doc);
XPATH_CORE_HANDLER(fn_unparsed_text);
XPATH_CORE_HANDLER(fn_unparsed_text_lines);
XPATH_CORE_HANDLER(fn_unparsed_text_available);
XPATH_CORE_HANDLER(fn_environment_variable);
XPATH_CORE_HANDLER(fn_available_env_vars);
XPATH_CORE_HANDLER(fn_path);
XPATH_CORE_HANDLER(fn_innermost);
XPATH_CORE_HANDLER(fn_outermost);
XPATH_CORE_HANDLER(fn_has_children);
XPATH_CORE_HANDLER(fn_nilled);
XPATH_CORE_HANDLER(fn_node_name);
XPATH_CORE_HANDLER(fn_base_uri);
XPATH_CORE_HANDLER(fn_uri_constant);
XPATH_CORE_HANDLER(fn_document_uri);
XPATH_CORE_HANDLER(fn_snapshot);
XPATH_CORE_HANDLER(fn_root);
XPATH_CORE_HANDLER(fn_namespace_uri_for_prefix);
XPATH_CORE_HANDLER(fn_in_scope_prefixes);
XPATH_CORE_HANDLER(fn_generate_id);
XPATH_CORE_HANDLER(fn_resolve_uri);
XPATH_CORE_HANDLER(fn_element_with_id);
XPATH_CORE_HANDLER(fn_idref);
