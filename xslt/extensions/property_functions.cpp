// The XSLT functions that answer questions about the processor and the
// source: system-property(), unparsed-entity-uri() and -public-id(),
// type-available(), current-output-uri(), element-available(),
// function-available(), and EXSLT's node-set().
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/text/xml_chars.h"
#include "functions/support/handler_support.h"
#include "functions/text/uri_reference.h"
#include "parser/dtd/dtd.h"
#include "xpath/eval/binding_sets.h"
#include "xpath/context/eval_context.h"
#include "xpath/eval/function_lookup.h"
#include "xpath/eval/function_registry.h"
#include "xpath/values/node_array.h"
#include "xslt/compile/xslt_compile.h"
#include "xslt/model/xslt_functions.h"

namespace {

// The XSLT elements the library carries out. XSLT 3.0 makes
// element-available() true of every XSLT element the processor implements,
// declarations and the elements that stand only inside another one
// included (XSLT 2.0 answered for instructions only); the package elements
// and xsl:import-schema are left out, as this library implements neither.
constexpr std::string_view kXsltElements[] = {
    "apply-imports", "apply-templates", "attribute", "call-template", "choose", "comment", "copy",
    "copy-of", "element", "fallback", "for-each", "if", "message", "number", "otherwise",
    "processing-instruction", "text", "value-of", "when", "analyze-string", "document", "for-each-group",
    "namespace", "next-match", "perform-sort", "result-document", "sequence", "assert", "break", "evaluate",
    "fork", "iterate", "map", "map-entry", "merge", "next-iteration", "on-empty", "on-non-empty", "try",
    "where-populated",
    // Declarations and the elements that stand inside another element.
    "accumulator", "accumulator-rule", "attribute-set", "catch", "character-map", "context-item",
    "decimal-format", "function", "global-context-item", "import", "include", "key", "matching-substring",
    "merge-action", "merge-key", "merge-source", "mode", "namespace-alias", "non-matching-substring",
    "on-completion", "output", "output-character", "param", "preserve-space", "sort", "strip-space",
    "stylesheet", "template", "transform", "variable", "with-param",
};

// The extension elements the library implements.
struct ExtensionElement {
  std::string_view uri;
  std::string_view local;
};
constexpr ExtensionElement kExtensionElements[] = {
    {"http://exslt.org/common", "document"},
    {"http://exslt.org/functions", "result"},
    {"http://icl.com/saxon", "output"},  // as libxslt offers it: exsl:document under Saxon 6's name
};

// The names function-available() reports even when the registry it reads
// lacks them.
constexpr std::string_view kXsltFunctionNames[] = {
    "current", "generate-id", "system-property", "key", "accumulator-before", "accumulator-after",
    "format-number", "document", "unparsed-entity-uri", "unparsed-entity-public-id", "type-available",
    "current-output-uri", "element-available", "function-available", "stream-available",
    "exslt:node-set", "node-set", "regexp:test", "regexp:match", "regexp:replace", "date:date-time",
    "dyn:evaluate", "dyn:map", "exslt:object-type",
};

// The values system-property() gives for names in the XSLT namespace.
struct SystemProperty {
  std::string_view local;
  const char *value;
};
constexpr SystemProperty kSystemProperties[] = {
    {"version", "3.0"},
    {"vendor", "quorvel"},
    {"vendor-url", "https://quorvel.org/"},
    {"product-name", "quorvel"},
    {"product-version", nullptr},  // the library's version
    {"is-schema-aware", "no"},
    {"supports-serialization", "yes"},
    {"supports-backwards-compatibility", "yes"},
    {"supports-namespace-axis", "yes"},
    {"supports-streaming", "no"},
    {"supports-dynamic-evaluation", "yes"},
    {"supports-higher-order-functions", "yes"},
    {"xpath-and-xquery-functions-version", "3.1"},
    {"xpath-version", "3.1"},
    {"xsd-version", "1.0"},
};

constexpr std::string_view kSchemaNamespaceUri = "http://www.w3.org/2001/XMLSchema";

// The built-in types type-available() reports.
constexpr std::string_view kSchemaTypeNames[] = {
    "anyType", "anySimpleType", "anyAtomicType", "untyped", "untypedAtomic", "string", "normalizedString",
    "token", "language", "NMTOKEN", "NMTOKENS", "Name", "NCName", "ID", "IDREF", "IDREFS", "ENTITY", "ENTITIES",
    "boolean", "decimal", "integer", "nonPositiveInteger", "negativeInteger", "long", "int", "short", "byte",
    "nonNegativeInteger", "unsignedLong", "unsignedInt", "unsignedShort", "unsignedByte", "positiveInteger",
    "float", "double", "duration", "dayTimeDuration", "yearMonthDuration", "dateTime", "dateTimeStamp", "time",
    "date", "gYearMonth", "gYear", "gMonthDay", "gDay", "gMonth", "hexBinary", "base64Binary", "anyURI",
    "QName", "NOTATION",
};

template <size_t N>
bool listed(const std::string_view (&names)[N], std::string_view name) {
  for (std::string_view candidate : names)
    if (candidate == name) return true;
  return false;
}

// Where the library keeps the functions of each extension namespace: under
// this prefix, or (empty prefix) under their local names.
struct LibraryPrefix {
  std::string_view uri;
  std::string_view prefix;
};
constexpr LibraryPrefix kLibraryPrefixes[] = {
    {"http://exslt.org/common", "exslt"},
    {"http://exslt.org/dynamic", "dyn"},
    {"http://exslt.org/strings", "str"},
    {"http://exslt.org/sets", "set"},
    {"http://exslt.org/math", "math"},
    {"http://exslt.org/dates-and-times", "date"},
    {"http://exslt.org/regular-expressions", "regexp"},
};

// A QName argument: its local part and the namespace its prefix is bound
// to in the expression's scope ("" when unprefixed). Not valid when the
// text is no QName or EQName, or its prefix is not bound.
struct QualifiedName {
  bool prefixed;
  std::string_view uri;
  std::string_view local;
  bool valid = true;
};

QualifiedName split_name(XPathEvalContext *ctx, const char *name) {
  // An EQName, Q{uri}local, names its namespace itself.
  if (name[0] == 'Q' && name[1] == '{') {
    const char *close = std::strchr(name, '}');
    if (close != nullptr)
      return {true, std::string_view(name + 2, static_cast<size_t>(close - name - 2)), close + 1,
              qv::is_ncname(close + 1)};
  }
  const char *colon = std::strchr(name, ':');
  if (colon == nullptr) return {false, "", name, qv::is_ncname(name)};
  const char *uri = quorvel_xpath_ns_lookup(ctx->namespaces, name, static_cast<size_t>(colon - name));
  // Outside a stylesheet's scope (no binding) the prefix xsl names XSLT.
  if (uri == nullptr && std::string_view(name, static_cast<size_t>(colon - name)) == "xsl") uri = kXsltNamespaceUri;
  bool valid = qv::is_qname(name) && (uri != nullptr || ctx->namespaces == nullptr);
  return {true, uri != nullptr ? uri : "", colon + 1, valid};
}

// The error of a name argument that is no QName or has an unbound prefix.
QuorvelXPathResult *name_error(XPathEvalContext *ctx, const char *code, const char *function, const char *name) {
  char message[320];
  std::snprintf(message, sizeof message, "%s(): '%.200s' is not a QName with a prefix in scope", function, name);
  return fn_coded_error(ctx, code, message);
}

// The one-string-argument convention: the handler's answer for the text,
// or NULL when memory runs out.
template <typename Answer>
QuorvelXPathResult *with_string_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, Answer answer) {
  char *text = xslt_fn_arg_string(ctx, args, nargs, 0);
  if (text == nullptr) return nullptr;
  QuorvelXPathResult *result = answer(text);
  qv::rt_free(text);
  return result;
}

}  // namespace

XSLT_FUNCTION_HANDLER(xslt_fn_system_property) {
  (void)user_data, (void)min_args, (void)max_args;
  return with_string_arg(ctx, args, nargs, [ctx](const char *name) {
    QualifiedName q = split_name(ctx, name);
    if (!q.valid) return name_error(ctx, "XTDE1390", "system-property", name);
    const char *value = "";
    if (q.prefixed && q.uri == kXsltNamespaceUri)
      for (const SystemProperty &property : kSystemProperties)
        if (property.local == q.local) value = property.value != nullptr ? property.value : quorvel_version();
    return fn_string_result_copy(value);
  });
}

// The document whose unparsed entities the functions read: the root of
// the second argument's node, else of the context node. A document without
// a DTD of its own (a copy of the source) reads the source document's.
QuorvelDocument *entity_document(XsltTransformState *state, QuorvelNode *node) {
  QuorvelDocument *source = state != nullptr ? state->source_document : nullptr;
  QuorvelDocument *own = node != nullptr && !xpath_item_is_marker(node) && node->kind != QUORVEL_NODE_ITEM
                             ? xslt_node_document(node, nullptr)
                             : nullptr;
  return own != nullptr && own->dtd != nullptr ? own : source;
}

// An entity's system identifier as an absolute URI: resolved against the
// base URI of the document that declares it. NULL when memory runs out.
char *absolute_entity_uri(QuorvelDocument *document, const char *system_id) {
  if (uri_has_scheme(system_id)) return qv::rt_strdup(system_id);
  bool failed = false;
  char *base = xslt_base_uri_below(quorvel_document_base_uri(document), nullptr, &failed);
  if (failed) return nullptr;
  char *uri = base != nullptr && uri_has_scheme(base) ? uri_resolve_reference(base, system_id)
                                                       : qv::rt_strdup(system_id);
  qv::rt_free(base);
  return uri;
}

// An unparsed entity's identifier: its system identifier as an absolute
// xs:anyURI, or its public identifier; "" when there is no such entity or
// identifier (XSLT 3.0 §20.2.3).
template <bool kPublic>
QuorvelXPathResult *unparsed_entity_field(XsltTransformState *state, XPathEvalContext *ctx, XPathAstNode **args,
                                          size_t nargs) {
  QuorvelXPathResult *held = nullptr;
  QuorvelNode *node = ctx->context_node;
  if (nargs >= 2) {
    held = fn_eval_arg(ctx, args, nargs, 1);
    if (held == nullptr) return nullptr;
    node = fn_first_item(held);
  }
  QuorvelDocument *document = entity_document(state, node);
  xpath_result_free(held);
  return with_string_arg(ctx, args, nargs, [document](const char *name) {
    const char *field = nullptr;
    if (document != nullptr && document->dtd != nullptr && name[0] != '\0') {
      const DtdEntityDeclaration *entity = dtd_lookup_entity_declaration(document->dtd, name);
      if (entity != nullptr && entity->kind == kDtdEntityExternal)
        field = kPublic ? entity->public_id : entity->system_id;
    }
    if (kPublic || field == nullptr || field[0] == '\0') return fn_string_result_copy(field != nullptr ? field : "");
    QuorvelXPathResult *uri = fn_string_result(absolute_entity_uri(document, field));
    if (uri != nullptr) uri->type_name = "xs:anyURI";
    return uri;
  });
}

XSLT_FUNCTION_HANDLER(xslt_fn_unparsed_entity_uri) {
  (void)min_args, (void)max_args;
  return unparsed_entity_field<false>(static_cast<XsltTransformState *>(user_data), ctx, args, nargs);
}

XSLT_FUNCTION_HANDLER(xslt_fn_unparsed_entity_public_id) {
  (void)min_args, (void)max_args;
  return unparsed_entity_field<true>(static_cast<XsltTransformState *>(user_data), ctx, args, nargs);
}

XSLT_FUNCTION_HANDLER(xslt_fn_type_available) {
  (void)user_data, (void)min_args, (void)max_args;
  return with_string_arg(ctx, args, nargs, [ctx](const char *name) {
    QualifiedName q = split_name(ctx, name);
    if (!q.valid) return name_error(ctx, "XTDE1428", "type-available", name);
    return fn_boolean_result(q.prefixed && q.uri == kSchemaNamespaceUri && listed(kSchemaTypeNames, q.local));
  });
}

// stream-available($uri): this library does not stream, so no document
// is available for streaming (XSLT 3.0 stream-available); the argument is still
// evaluated for its errors.
XSLT_FUNCTION_HANDLER(xslt_fn_stream_available) {
  (void)user_data, (void)min_args, (void)max_args;
  QuorvelXPathResult *uri = fn_eval_arg(ctx, args, nargs, 0);
  if (uri == nullptr) return nullptr;
  xpath_result_free(uri);
  return fn_boolean_result(false);
}

XSLT_FUNCTION_HANDLER(xslt_fn_current_output_uri) {
  (void)ctx, (void)args, (void)nargs, (void)min_args, (void)max_args;
  auto *state = static_cast<XsltTransformState *>(user_data);
  // Inside xsl:result-document: the path that result goes to; the
  // principal result has no URI of its own here (an empty sequence).
  if (state != nullptr && state->secondary_base != nullptr) return fn_string_result_copy(state->secondary_base);
  return xpath_result_new(QUORVEL_XPATH_NODESET);
}

XSLT_FUNCTION_HANDLER(xslt_fn_element_available) {
  (void)user_data, (void)min_args, (void)max_args;
  return with_string_arg(ctx, args, nargs, [ctx](const char *name) {
    QualifiedName q = split_name(ctx, name);
    if (!q.valid) return name_error(ctx, "XTDE1440", "element-available", name);
    if (!q.prefixed || q.uri == kXsltNamespaceUri) return fn_boolean_result(listed(kXsltElements, q.local));
    for (const ExtensionElement &element : kExtensionElements)
      if (q.uri == element.uri && q.local == element.local) return fn_boolean_result(true);
    return fn_boolean_result(false);
  });
}

XSLT_FUNCTION_HANDLER(xslt_fn_function_available) {
  (void)user_data, (void)min_args, (void)max_args;
  // The second argument asks for one arity; without it any arity will do.
  double arity = -1;
  if (nargs >= 2) {
    QuorvelXPathResult *given = fn_eval_arg(ctx, args, nargs, 1);
    if (given == nullptr) return nullptr;
    arity = quorvel_xpath_result_number(given);
    xpath_result_free(given);
  }
  return with_string_arg(ctx, args, nargs, [ctx, arity](const char *name) {
    const XPathRegistry *registry = ctx->registry != nullptr ? ctx->registry : xpath_function_registry_get_standard();
    auto takes = [arity](const XPathFunctionEntry *entry) {
      return arity < 0 || (arity >= entry->min_args && (entry->max_args < 0 || arity <= entry->max_args));
    };
    auto known = [registry, arity, takes](std::string_view candidate) {
      char text[160];
      std::snprintf(text, sizeof text, "%.*s", static_cast<int>(candidate.size()), candidate.data());
      const XPathFunctionEntry *entry = xpath_function_registry_get(registry, text);
      if (entry == nullptr) return arity < 0 && listed(kXsltFunctionNames, candidate);
      return takes(entry);
    };
    QualifiedName q = split_name(ctx, name);
    if (!q.valid) return name_error(ctx, "XTDE1400", "function-available", name);
    // The name as a call in this scope would find it.
    if (ctx->registry != nullptr) {
      if (const XPathFunctionEntry *entry = xpath_find_function(ctx, name)) return fn_boolean_result(takes(entry));
    }
    if (!q.prefixed) return fn_boolean_result(known(q.local));
    // A prefixed name is found by its namespace, whatever the prefix: the
    // library keeps each EXSLT namespace's functions under one prefix of
    // its own (EXSLT common ones under their local names).
    bool found = known(name);
    for (const LibraryPrefix &entry : kLibraryPrefixes) {
      if (found || q.uri != entry.uri) continue;
      if (entry.prefix.empty()) {
        found = known(q.local);
        continue;
      }
      char text[160];
      std::snprintf(text, sizeof text, "%.*s:%.*s", static_cast<int>(entry.prefix.size()), entry.prefix.data(),
                    static_cast<int>(q.local.size()), q.local.data());
      found = known(text);
    }
    return fn_boolean_result(found);
  });
}

XSLT_FUNCTION_HANDLER(xslt_fn_node_set) {
  (void)user_data, (void)min_args, (void)max_args;
  QuorvelXPathResult *value = fn_eval_arg(ctx, args, nargs, 0);
  if (value == nullptr || value->kind != QUORVEL_XPATH_NODESET || value->value.nodes == nullptr) {
    xpath_result_free(value);
    return xpath_result_new(QUORVEL_XPATH_NODESET);
  }
  // The argument's array, with the pseudo-nodes it owns, becomes the answer.
  return value;
}
