// Calls a handler directly with one argument, "arg()", whose result is a
// value of a chosen type: exact integers, xs:float values, typed carriers
// and empty sequences, which the literal syntax alone does not produce.
#pragma once

#include <cstring>

#include "core/memory/alloc.h"
#include "functions/support/handler_support.h"
#include "xpath/front/ast.h"
#include "xpath/context/eval_context.h"
#include "xpath/eval/function_registry.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"

namespace qvtest {

// What the argument function "arg" returns.
struct ArgValue {
  int kind;  // 0 empty node set, 2 number, 5 one carrier
  double number = 0;
  bool exact = false;
  int64_t integer = 0;
  const char *type_name = nullptr;
  const char *carrier = nullptr;
};

inline QuorvelXPathResult *arg_function(XPathEvalContext *, XPathAstNode **, size_t, void *user_data, int, int) {
  const ArgValue &v = *static_cast<const ArgValue *>(user_data);
  if (v.kind == 0) return fn_nodeset_result(nullptr);
  if (v.kind == 5) {
    XPathNodeArray *a = xpath_nodeset_new();
    a->owns_carriers = 1;
    xpath_nodeset_add(a, as_segment_node(v.carrier, std::strlen(v.carrier)));
    return fn_nodeset_result(a);
  }
  QuorvelXPathResult *r = fn_number_result(v.number);
  r->integer_flag = v.exact;
  r->exact_integer = v.integer;
  r->type_name = v.type_name;
  return r;
}

// Calls a handler with one argument, "arg()", that yields the value.
struct DirectCall {
  XPathRegistry registry{};
  XPathEvalContext ctx{};
  XPathAstNode *call = ast_node_new(XPATH_AST_FUNCTION_CALL);
  QuorvelXPathResult *result = nullptr;

  DirectCall(XPathFunctionHandler handler, const ArgValue &value, bool xquery = false) {
    xpath_function_registry_register_ud(&registry, "arg", arg_function, 0, 0, const_cast<ArgValue *>(&value));
    ctx.registry = &registry;
    ctx.registry_borrowed = 1;
    ctx.xquery_mode = xquery;
    ctx.language = xquery ? kXPathLanguageStrict : kXPathLanguage10;
    call->text = qv::rt_strdup("arg");
    result = handler(&ctx, &call, 1, nullptr, 1, 1);
  }
  ~DirectCall() {
    xpath_result_free(result);
    ast_node_free(call);
    xpath_context_cleanup(&ctx);
    qv::rt_free(registry.entries);
  }
};

}  // namespace qvtest
