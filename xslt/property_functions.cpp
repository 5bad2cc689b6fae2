// The XSLT functions that answer questions about the processor and the
// source: system-property(), unparsed-entity-uri(), element-available(),
// function-available(), and EXSLT's node-set().
#include <cstring>
#include <string_view>

#include "core/alloc.h"
#include "core/document.h"
#include "functions/handler_support.h"
#include "parser/dtd/dtd.h"
#include "xpath/node_array.h"
#include "xslt/xslt_functions.h"

namespace {

constexpr std::string_view kXslt10Instructions[] = {
    "apply-imports", "apply-templates", "attribute", "call-template", "choose", "comment", "copy",
    "copy-of", "element", "fallback", "for-each", "if", "message", "number", "otherwise",
    "processing-instruction", "text", "value-of", "when",
};

// The names function-available() reports even when the registry it reads
// lacks them.
constexpr std::string_view kXsltFunctionNames[] = {
    "current", "generate-id", "system-property", "key", "accumulator-before", "accumulator-after",
    "format-number", "document", "unparsed-entity-uri", "element-available", "function-available",
    "exslt:node-set", "node-set", "regexp:test", "regexp:match", "regexp:replace", "date:date-time",
};

template <size_t N>
bool listed(const std::string_view (&names)[N], std::string_view name) {
  for (std::string_view candidate : names)
    if (candidate == name) return true;
  return false;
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
  return with_string_arg(ctx, args, nargs, [](const char *name) {
    std::string_view n = name;
    if (n.substr(0, 4) == "xsl:") n.remove_prefix(4);
    return fn_boolean_result(listed(kXslt10Instructions, n));
  });
}

XSLT_FUNCTION_HANDLER(xslt_fn_function_available) {
  (void)user_data, (void)min_args, (void)max_args;
  return with_string_arg(ctx, args, nargs, [ctx](const char *name) {
    const XPathRegistry *registry = ctx->registry != nullptr ? ctx->registry : xpath_function_registry_get_standard();
    bool found = xpath_function_registry_get(registry, name) != nullptr || listed(kXsltFunctionNames, name);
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
