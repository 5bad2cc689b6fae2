// Conditional element inclusion (XSLT 3.0 §3.13, XSLT 2.0 §3.12): before a
// module compiles, each element whose use-when (xsl:use-when on a literal
// or extension element) is false leaves the module with its subtree. The
// expressions are evaluated in the static context: the standard functions,
// system-property(), function-available(), element-available() and
// type-available(), and the static parameters and variables declared
// before (3.0). Shadow attributes (_name) are static value templates that
// give the attribute they name its value.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "core/errors/last_error.h"
#include "functions/support/handler_support.h"
#include "xpath/eval/binding_sets.h"
#include "xpath/entry/compiled.h"
#include "xpath/entry/eval_pipeline.h"
#include "xpath/eval/function_registry.h"
#include "xpath/eval/user_functions.h"
#include "xslt/compile/declared_names.h"
#include "xslt/compile/xslt_compile.h"
#include "xslt/model/xslt_functions.h"

namespace {

constexpr const char *kFunctionsNamespaceUri = "http://www.w3.org/2005/xpath-functions";

// The XSLT functions that need a dynamic context a static expression
// lacks, and so are not available in one (XSLT 3.0 §3.13.1).
constexpr std::string_view kDynamicOnly[] = {
    "current",         "current-group",       "current-grouping-key", "current-merge-group",
    "current-merge-key", "current-output-uri", "document",             "key",
    "regex-group",     "unparsed-entity-uri", "unparsed-entity-public-id",
};

bool dynamic_only(std::string_view name) {
  for (std::string_view other : kDynamicOnly)
    if (other == name) return true;
  return false;
}

// function-available() with its optional arity: the name must be known,
// and a registry entry of that name must take that many arguments.
XSLT_FUNCTION_HANDLER(static_function_available) {
  char *name = xslt_fn_arg_string(ctx, args, nargs, 0);
  if (name == nullptr) return nullptr;
  if (dynamic_only(name)) {
    qv::rt_free(name);
    return fn_boolean_result(false);
  }
  // A name in the function namespace is known by its local part.
  const char *local = name;
  if (const char *colon = std::strchr(name, ':')) {
    const char *uri = quorvel_xpath_ns_lookup(ctx->namespaces, name, static_cast<size_t>(colon - name));
    // fn is bound in every static context.
    if (uri == nullptr && colon - name == 2 && std::strncmp(name, "fn", 2) == 0) uri = kFunctionsNamespaceUri;
    if (uri != nullptr && std::strcmp(uri, kFunctionsNamespaceUri) == 0) local = colon + 1;
  }
  bool found = false;
  if (local != name) {
    found = xpath_function_registry_get(ctx->registry, local) != nullptr;
  } else {
    QuorvelXPathResult *answer = xslt_fn_function_available(ctx, args, 1, user_data, min_args, max_args);
    if (answer == nullptr) {  // a name that is no QName in scope (XTDE1400)
      qv::rt_free(name);
      return nullptr;
    }
    found = quorvel_xpath_result_boolean(answer);
    quorvel_xpath_result_free(answer);
  }
  if (found && nargs == 2) {
    QuorvelXPathResult *arity_value = fn_eval_arg(ctx, args, nargs, 1);
    double arity = arity_value != nullptr ? quorvel_xpath_result_number(arity_value) : -1;
    quorvel_xpath_result_free(arity_value);
    if (const XPathFunctionEntry *entry = xpath_function_registry_get(ctx->registry, local))
      found = arity >= entry->min_args && (entry->max_args < 0 || arity <= entry->max_args);
  }
  qv::rt_free(name);
  return fn_boolean_result(found);
}

// static-base-uri(): the base URI of the element whose static expression
// runs (its module's URI, changed by xml:base), held by the caller.
XSLT_FUNCTION_HANDLER(static_base_uri) {
  (void)ctx, (void)args, (void)nargs, (void)min_args, (void)max_args;
  const char *base = *static_cast<const char *const *>(user_data);
  if (base == nullptr || *base == '\0') return fn_nodeset_result(nullptr);
  QuorvelXPathResult *result = fn_string_result_copy(base);
  if (result != nullptr) result->type_name = "xs:anyURI";
  return result;
}

struct StaticFunction {
  const char *name;
  XPathFunctionHandler handler;
  int min_args, max_args;
};
constexpr StaticFunction kStaticFunctions[] = {
    {"system-property", xslt_fn_system_property, 1, 1},
    {"function-available", static_function_available, 1, 2},
    {"element-available", xslt_fn_element_available, 1, 1},
    {"type-available", xslt_fn_type_available, 1, 1},
};


class StaticContext {
 public:
  StaticContext(XsltCompileContext *ctx) : ctx_(ctx) {}
  ~StaticContext() {
    xpath_function_registry_free(registry_);
    qv::rt_free(base_);
  }
  StaticContext(const StaticContext &) = delete;
  StaticContext &operator=(const StaticContext &) = delete;

  // Evaluates the static expression at the element; NULL, with the last
  // error naming the attribute, when it does not compile or fails.
  QuorvelXPathResult *evaluate(QuorvelElement *element, const char *attribute, const char *text) {
    if (!registry_ && !make_registry()) return nullptr;
    bool failed = false;
    qv::rt_free(base_);
    base_ = xslt_base_uri_below(ctx_->module ? ctx_->module->uri : nullptr, element, &failed);
    char *rewritten = xslt_schema_type_names(element, text, false);
    QuorvelXPathCompiled *compiled = quorvel_xpath_compile(rewritten ? rewritten : text);
    qv::rt_free(rewritten);
    if (compiled == nullptr) {
      xslt_mark_syntax_error(ctx_, element, attribute, text);
      return nullptr;
    }
    QuorvelXPathNamespaceSet *namespaces = build_ns_context(element);
    XPathEvalContext eval;
    QuorvelXPathResult *result = nullptr;
    if (xpath_context_build(&eval, ctx_->stylesheet_document, nullptr)) {
      eval.registry = registry_;
      eval.context_node = nullptr;  // the static context has no context item
      eval.registry_borrowed = 1;
      eval.namespaces = namespaces;
      eval.variables = ctx_->static_variables;
      result = quorvel_xpath_compiled_eval_in(compiled, &eval);
      if (result == nullptr) fail(element, attribute, text, eval.error_code, eval.message);
    }
    xpath_context_cleanup(&eval);
    quorvel_xpath_ns_set_free(namespaces);
    quorvel_xpath_compiled_free(compiled);
    return result;
  }

 private:
  bool make_registry() {
    XPathRegistry *standard = xpath_function_registry_get_standard();
    registry_ = standard != nullptr ? xpath_registry_copy(standard->entries, standard->count) : nullptr;
    if (!registry_) return false;
    for (const StaticFunction &f : kStaticFunctions)
      xpath_function_registry_register_ud(registry_, f.name, f.handler, f.min_args, f.max_args, nullptr);
    xpath_function_registry_register_ud(registry_, "static-base-uri", static_base_uri, 0, 0, &base_);
    return true;
  }

  void fail(QuorvelElement *element, const char *attribute, const char *text, const char *code, const char *message) {
    char place[512];
    xslt_error_place(ctx_->module ? ctx_->module->uri : nullptr, quorvel_node_line(quorvel_element_as_node(element)),
                     place);
    bool coded = std::strlen(message) > 9 && message[8] == ':';
    // A variable that no static declaration before binds is unknown.
    if (!coded && !*code && (std::strstr(message, "Variable '") || std::strstr(message, "Undefined variable")))
      code = "XPST0008";
    if (coded) qv::set_last_error_message("%.8s: %s%s=\"%s\": %s", message, place, attribute, text, message + 10);
    else qv::set_last_error_message("%s: %s%s=\"%s\": %s", *code ? code : "XPDY0050", place, attribute, text,
                                    *message ? message : "the static expression failed");
  }

  XsltCompileContext *ctx_;
  XPathRegistry *registry_ = nullptr;
  char *base_ = nullptr;  // the static base URI of the element being evaluated
};

// The element's use-when text: unprefixed on an XSLT element, in the XSLT
// namespace on any other.
const char *use_when_of(QuorvelElement *element) {
  return xslt_uri_is_xslt(element) ? quorvel_element_attribute(element, "use-when")
                                  : quorvel_element_attribute_ns(element, kXsltNamespaceUri, "use-when");
}

// Expands a static value template: text with {expressions} (and doubled
// braces for literal ones). A new heap string, NULL on failure.
char *expand_template(StaticContext *statics, QuorvelElement *element, const char *attribute, const char *text) {
  size_t capacity = std::strlen(text) + 64, length = 0;
  char *out = static_cast<char *>(qv::rt_alloc(capacity));
  auto append = [&](const char *part, size_t n) {
    if (!out) return;
    if (length + n + 1 > capacity) {
      capacity = (length + n + 1) * 2;
      char *grown = static_cast<char *>(qv::rt_realloc(out, capacity));
      if (!grown) qv::rt_free(out);
      out = grown;
      if (!out) return;
    }
    std::memcpy(out + length, part, n);
    length += n;
    out[length] = '\0';
  };
  append("", 0);
  for (const char *p = text; *p && out;) {
    if ((p[0] == '{' && p[1] == '{') || (p[0] == '}' && p[1] == '}')) {
      append(p, 1);
      p += 2;
      continue;
    }
    if (*p != '{') {
      append(p, 1);
      ++p;
      continue;
    }
    const char *close = std::strchr(p + 1, '}');
    char *expression = close ? qv::rt_strndup(p + 1, static_cast<size_t>(close - p - 1)) : nullptr;
    QuorvelXPathResult *value = expression ? statics->evaluate(element, attribute, expression) : nullptr;
    qv::rt_free(expression);
    char *string = value ? quorvel_xpath_result_string(value) : nullptr;
    quorvel_xpath_result_free(value);
    if (!string) {
      if (!close)
        qv::set_last_error_message("XTSE0350: line %ld: %s: unclosed \"{\" in \"%s\"",
                                   static_cast<long>(quorvel_node_line(quorvel_element_as_node(element))), attribute,
                                   text);
      qv::rt_free(out);
      return nullptr;
    }
    append(string, std::strlen(string));
    quorvel_free_string(string);
    p = close + 1;
  }
  return out;
}

// Replaces each shadow attribute of the XSLT element by the attribute it
// names, with its expanded value. False with the last error on failure.
bool apply_shadow_attributes(StaticContext *statics, QuorvelElement *element) {
  for (;;) {
    QuorvelAttribute *shadow = nullptr;
    for (QuorvelAttribute *a = quorvel_element_first_attribute(element); a; a = quorvel_attribute_next(a)) {
      const char *name = quorvel_attribute_get_name(a);
      const char *uri = quorvel_attribute_namespace_uri(a);
      if (name && name[0] == '_' && name[1] && !std::strchr(name, ':') && (!uri || !*uri)) {
        shadow = a;
        break;
      }
    }
    if (!shadow) return true;
    char *name = qv::rt_strdup(quorvel_attribute_get_name(shadow));
    char *value = name ? expand_template(statics, element, name, quorvel_attribute_get_value(element, shadow)) : nullptr;
    bool ok = value && quorvel_element_remove_attribute(element, name) == QUORVEL_OK &&
              quorvel_element_set_attribute(element, name + 1, value) == QUORVEL_OK;
    qv::rt_free(value);
    qv::rt_free(name);
    if (!ok) return false;
  }
}

// Binds a top-level static parameter or variable for the expressions that
// follow. False with the last error on failure.
bool bind_static(XsltCompileContext *ctx, StaticContext *statics, QuorvelElement *element) {
  const char *name = quorvel_element_attribute(element, "name");
  if (!name || !*name) return true;
  if (!ctx->static_variables && !(ctx->static_variables = xpath_variable_set_new())) return false;
  const char *select = quorvel_element_attribute(element, "select");
  QuorvelXPathResult *value = statics->evaluate(element, "select", select && *select ? select : "''");
  if (!value) return false;
  bool ok = false;
  int kind = quorvel_xpath_result_type(value);
  if (kind == QUORVEL_XPATH_BOOLEAN) {
    XPathVariableEntry *entry = xpath_variable_set_add(ctx->static_variables, name, XPATH_VAR_BOOLEAN);
    if ((ok = entry != nullptr)) entry->value.boolean = quorvel_xpath_result_boolean(value);
  } else if (kind == QUORVEL_XPATH_NUMBER) {
    XPathVariableEntry *entry = xpath_variable_set_add(ctx->static_variables, name, XPATH_VAR_NUMBER);
    if ((ok = entry != nullptr)) entry->value.number = quorvel_xpath_result_number(value);
  } else {
    char *text = quorvel_xpath_result_string(value);
    XPathVariableEntry *entry = text ? xpath_variable_set_add(ctx->static_variables, name, XPATH_VAR_STRING) : nullptr;
    ok = entry != nullptr && xpath_variable_set_string(entry, text);
    quorvel_free_string(text);
  }
  quorvel_xpath_result_free(value);
  return ok;
}

}  // namespace

bool xslt_use_when_keeps(XsltCompileContext *ctx, QuorvelElement *element, bool *keep) {
  *keep = true;
  const char *condition = element ? use_when_of(element) : nullptr;
  if (!condition) return true;
  StaticContext statics(ctx);
  QuorvelXPathResult *value = statics.evaluate(element, "use-when", condition);
  if (!value) return false;
  *keep = quorvel_xpath_result_boolean(value) != 0;
  quorvel_xpath_result_free(value);
  return true;
}

bool xslt_apply_use_when(XsltCompileContext *ctx, QuorvelElement *root) {
  if (!ctx || !root) return true;
  StaticContext statics(ctx);
  QuorvelElement *element = root;
  while (element) {
    QuorvelElement *parent = element == root ? nullptr : quorvel_element_parent(element);
    bool keep = true;
    if (xslt_uri_is_xslt(element) && !apply_shadow_attributes(&statics, element)) return false;
    if (const char *condition = use_when_of(element)) {
      QuorvelXPathResult *value = statics.evaluate(element, "use-when", condition);
      if (!value) return false;
      keep = quorvel_xpath_result_boolean(value) != 0;
      quorvel_xpath_result_free(value);
    }
    if (keep && parent == root && xslt_uri_is_xslt(element) &&
        (element_is_xsl(element, "param") || element_is_xsl(element, "variable")) &&
        xslt_attr_yes(element, "static") && !bind_static(ctx, &statics, element))
      return false;
    // The next element in document order: the first child of a kept one,
    // else the next sibling of it or of the nearest ancestor that has one.
    QuorvelElement *next = keep ? quorvel_element_first_child_any(element) : nullptr;
    QuorvelElement *from = element;
    while (!next && from && from != root) {
      next = quorvel_element_next_sibling_any(from);
      if (!next) from = quorvel_element_parent(from);
    }
    if (!keep) {
      if (!parent) return true;  // the module's own element: left to the caller
      quorvel_element_remove_child(parent, quorvel_element_as_node(element));
    }
    element = next;
  }
  return true;
}
