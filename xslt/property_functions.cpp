// The XSLT functions that answer questions about the processor and the
// source: system-property(), unparsed-entity-uri(), element-available(),
// function-available(), and EXSLT's node-set().
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/alloc.h"
#include "core/document.h"
#include "functions/handler_support.h"
#include "parser/dtd/dtd.h"
#include "xpath/binding_sets.h"
#include "xpath/eval_context.h"
#include "xpath/function_registry.h"
#include "xpath/node_array.h"
#include "xslt/xslt_functions.h"

namespace {

constexpr std::string_view kXslt10Instructions[] = {
    "apply-imports", "apply-templates", "attribute", "call-template", "choose", "comment", "copy",
    "copy-of", "element", "fallback", "for-each", "if", "message", "number", "otherwise",
    "processing-instruction", "text", "value-of", "when",
};

// The extension elements the library implements.
struct ExtensionElement {
  std::string_view uri;
  std::string_view local;
};
constexpr ExtensionElement kExtensionElements[] = {
    {"http://exslt.org/common", "document"},
    {"http://exslt.org/functions", "result"},
};

// The names function-available() reports even when the registry it reads
// lacks them.
constexpr std::string_view kXsltFunctionNames[] = {
    "current", "generate-id", "system-property", "key", "accumulator-before", "accumulator-after",
    "format-number", "document", "unparsed-entity-uri", "element-available", "function-available",
    "exslt:node-set", "node-set", "regexp:test", "regexp:match", "regexp:replace", "date:date-time",
    "dyn:evaluate", "dyn:map", "exslt:object-type",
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
// to in the expression's scope ("" when unprefixed or unbound).
struct QualifiedName {
  bool prefixed;
  std::string_view uri;
  std::string_view local;
};

QualifiedName split_name(XPathEvalContext *ctx, const char *name) {
  const char *colon = std::strchr(name, ':');
  if (colon == nullptr) return {false, "", name};
  const char *uri = quorvel_xpath_ns_lookup(ctx->namespaces, name, static_cast<size_t>(colon - name));
  // Outside a stylesheet's scope (no binding) the prefix xsl names XSLT.
  if (uri == nullptr && std::string_view(name, static_cast<size_t>(colon - name)) == "xsl") uri = kXsltNamespaceUri;
  return {true, uri != nullptr ? uri : "", colon + 1};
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
  return with_string_arg(ctx, args, nargs, [](const char *name) {
    std::string_view n = name;
    const char *value = n == "xsl:version"      ? "1.0"
                        : n == "xsl:vendor"     ? "quorvel"
                        : n == "xsl:vendor-url" ? "https://quorvel.org/"
                                                : "";
    return fn_string_result_copy(value);
  });
}

XSLT_FUNCTION_HANDLER(xslt_fn_unparsed_entity_uri) {
  (void)min_args, (void)max_args;
  auto *state = static_cast<XsltTransformState *>(user_data);
  return with_string_arg(ctx, args, nargs, [state](const char *name) {
    const char *uri = "";
    if (state != nullptr && state->source_document != nullptr && state->source_document->dtd != nullptr &&
        name[0] != '\0') {
      const DtdEntityDeclaration *entity = dtd_lookup_entity_declaration(state->source_document->dtd, name);
      if (entity != nullptr && entity->kind == kDtdEntityExternal && entity->system_id != nullptr)
        uri = entity->system_id;
    }
    return fn_string_result_copy(uri);
  });
}

XSLT_FUNCTION_HANDLER(xslt_fn_element_available) {
  (void)user_data, (void)min_args, (void)max_args;
  return with_string_arg(ctx, args, nargs, [ctx](const char *name) {
    QualifiedName q = split_name(ctx, name);
    if (!q.prefixed || q.uri == kXsltNamespaceUri) return fn_boolean_result(listed(kXslt10Instructions, q.local));
    for (const ExtensionElement &element : kExtensionElements)
      if (q.uri == element.uri && q.local == element.local) return fn_boolean_result(true);
    return fn_boolean_result(false);
  });
}

XSLT_FUNCTION_HANDLER(xslt_fn_function_available) {
  (void)user_data, (void)min_args, (void)max_args;
  return with_string_arg(ctx, args, nargs, [ctx](const char *name) {
    const XPathRegistry *registry = ctx->registry != nullptr ? ctx->registry : xpath_function_registry_get_standard();
    auto known = [registry](std::string_view candidate) {
      char text[160];
      std::snprintf(text, sizeof text, "%.*s", static_cast<int>(candidate.size()), candidate.data());
      return xpath_function_registry_get(registry, text) != nullptr || listed(kXsltFunctionNames, candidate);
    };
    QualifiedName q = split_name(ctx, name);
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
