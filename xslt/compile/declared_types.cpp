// Required types of variables and parameters: the `as` attribute read
// into two expressions over the bound value (a check, and for an atomic
// item type the conversion that comes before it), and their use at run
// time with the type error the binding raises.
#include "xslt/compile/declared_names.h"
#include "xslt/compile/declared_types.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "xpath/values/result.h"
#include "xpath/front/declared_signature.h"
#include "xpath/front/sequence_type_match.h"
#include "xpath/values/value_carrier.h"
#include "xslt/model/engine.h"
#include "xslt/compile/xslt_compile.h"

namespace {

using std::string_view;


bool declared_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

string_view declared_trimmed(string_view text) {
  while (!text.empty() && declared_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && declared_space(text.back())) text.remove_suffix(1);
  return text;
}

// The type without white space, as the sequence-type reader keeps it, in
// `out`; false when it does not fit.
bool compact(string_view text, char *out, size_t size) {
  size_t n = 0;
  for (char c : text) {
    if (declared_space(c)) continue;
    if (n + 1 >= size) return false;
    out[n++] = c;
  }
  out[n] = '\0';
  return true;
}

QuorvelXPathCompiled *compile_text(XsltCompileContext *ctx, QuorvelElement *element, string_view as,
                                   const char *text) {
  QuorvelXPathCompiled *compiled = xslt_compile_shared(ctx, text);
  if (!compiled) {
    std::string_view shown = as;
    char copy[256];
    std::snprintf(copy, sizeof copy, "%.*s", static_cast<int>(shown.size()), shown.data());
    xslt_mark_syntax_error(ctx, element, "as", copy);
    ctx->failed = 1;
  }
  return compiled;
}

// Binds the value under the reserved name, evaluates the expression and
// takes the value back; the expression's result (NULL with the run failed).
QuorvelXPathResult *eval_over(XsltTransformState *state, const QuorvelXPathCompiled *expression,
                              QuorvelXPathResult **value, QuorvelNode *context) {
  xslt_push_var(state, kDeclaredValueName, *value);
  XsltVariableBinding *binding = state->variables;
  if (!binding || binding->value != *value) {
    *value = nullptr;  // released by the push, which had no memory
    xslt_fail(state, "no memory for a declared type check");
    return nullptr;
  }
  QuorvelXPathResult *result = xslt_eval(state, expression, context);
  binding = state->variables;
  *value = binding->value;
  binding->value = nullptr;
  xslt_pop_var(state);
  return result;
}

bool fits(XsltTransformState *state, const XsltDeclaredType *type, QuorvelXPathResult **value,
          QuorvelNode *context) {
  QuorvelXPathResult *answer = eval_over(state, type->check, value, context);
  bool yes = answer && answer->kind == QUORVEL_XPATH_BOOLEAN && answer->value.boolean;
  xslt_release_value(answer);
  return yes;
}

// A single atomic value whose own type is the item type: it fits as it is
// (its type may not survive a trip through a variable, as xs:anyURI's).
bool carries_the_type(const QuorvelXPathResult *value, const XsltDeclaredType *type) {
  if (value->kind != QUORVEL_XPATH_STRING || !value->type_name) return false;
  char occurrence = 0;
  return xpath_sequence_type_split(type->text, &occurrence) == value->type_name;
}

// "the value of variable $name" and the like, or the element's kind.
void describe(const XsltInstruction *in, char *out, size_t size) {
  const char *kind = in->opcode == kXsltWithParam ? "xsl:with-param" : in->is_param ? "parameter" : "variable";
  if (in->name) std::snprintf(out, size, "the value of %s $%s", kind, in->name);
  else std::snprintf(out, size, "the value of %s", kind);
}

void type_error(XsltTransformState *state, const XsltDeclaredType *type, const XsltTypeUse &use, const char *detail) {
  char where[160];
  xslt_describe_template(state->current_template, where, sizeof where);
  xslt_fail(state, "%s: %s %s %s (line %d, %s)", use.code, use.what, detail, type->text, static_cast<int>(use.line),
            where);
}

}  // namespace

XsltDeclaredType *xslt_compile_declared_type(XsltCompileContext *ctx, QuorvelElement *element) {
  const char *attribute = quorvel_element_attribute(element, "as");
  if (!attribute) return nullptr;
  string_view as = declared_trimmed(attribute);
  char type[512];
  if (as.empty() || !compact(as, type, sizeof type)) {
    std::snprintf(type, sizeof type, "%s", attribute);
    xslt_mark_syntax_error(ctx, element, "as", type);
    ctx->failed = 1;
    return nullptr;
  }
  if (!xslt_check_expression_prefixes(ctx, element, type)) {
    ctx->failed = 1;
    return nullptr;
  }
  if (char *rewritten = xslt_schema_type_names(element, type, true)) {
    std::snprintf(type, sizeof type, "%s", rewritten);
    qv::rt_free(rewritten);
  }
  auto *declared = static_cast<XsltDeclaredType *>(qv::rt_calloc(1, sizeof(XsltDeclaredType)));
  if (!declared) return nullptr;
  declared->text = qv::rt_strdup(type);
  declared->allows_empty = xpath_declared_type_allows_empty(type);
  if (std::strcmp(type, "item()*") == 0 || !declared->text) return declared;
  char text[700];
  std::snprintf(text, sizeof text, "$%s instance of %s", kDeclaredValueName, type);
  declared->check = compile_text(ctx, element, as, text);
  // The conversion of an atomic type is the one declared functions use.
  if (declared->check && xpath_declared_conversion_text(type, text, sizeof text))
    declared->convert = compile_text(ctx, element, as, text);
  return declared;
}

void xslt_declared_type_free(XsltDeclaredType *type) {
  if (!type) return;
  quorvel_xpath_compiled_free(type->check);
  quorvel_xpath_compiled_free(type->convert);
  qv::rt_free(type->text);
  qv::rt_free(type);
}

QuorvelXPathResult *xslt_value_as_type(XsltTransformState *state, const XsltDeclaredType *type,
                                       QuorvelXPathResult *value, QuorvelNode *context, const XsltTypeUse &use) {
  if (!type || state->failed) return value;
  if (!value) value = xpath_empty_sequence();
  if (!value) {
    xslt_fail(state, "no memory for a value of a declared type");
    return nullptr;
  }
  if (!type->check || carries_the_type(value, type) || fits(state, type, &value, context)) return value;
  if (state->failed) {
    xslt_release_value(value);
    return nullptr;
  }
  if (type->convert) {
    QuorvelXPathResult *converted = eval_over(state, type->convert, &value, context);
    xslt_release_value(value);
    value = converted;
    if (!value) {
      // A cast that failed: the type error, with the cast's reason.
      const char *cut = std::strstr(state->message, " in expression");
      int shown = cut ? static_cast<int>(cut - state->message) : 100;
      char reason[160];
      std::snprintf(reason, sizeof reason, "cannot be converted (%.*s) to", shown, state->message);
      // An argument of a stylesheet function whose cast fails keeps the
      // cast's own error (XPath 3.1 §3.1.5.2: the function conversion rules
      // cast an untyped value), as other processors report it; variables,
      // parameters and results keep their XSLT type errors.
      XsltTypeUse cast_use = use;
      const bool cast_failed =
          std::strstr(state->message, "FORG0001") != nullptr || std::strncmp(state->message, "Cannot cast", 11) == 0;
      if (cast_failed && std::strcmp(use.code, "XTTE0790") == 0) cast_use.code = "FORG0001";
      state->message[0] = '\0';
      type_error(state, type, cast_use, reason);
      return nullptr;
    }
    if (fits(state, type, &value, context)) return value;
  }
  xslt_release_value(value);
  if (!state->failed) type_error(state, type, use, "does not match the required type");
  return nullptr;
}

QuorvelXPathResult *xslt_declared_value(XsltTransformState *state, const XsltInstruction *instruction,
                                        QuorvelXPathResult *value, QuorvelNode *context, const char *code) {
  if (!instruction->declared_type || state->failed) return value;
  char what[160];
  describe(instruction, what, sizeof what);
  return xslt_value_as_type(state, instruction->declared_type, value, context, XsltTypeUse{code, what, instruction->line});
}

QuorvelXPathResult *xslt_binding_value(XsltTransformState *state, const XsltInstruction *instruction,
                                       QuorvelNode *context, const char *code) {
  QuorvelXPathResult *value = nullptr;
  if (instruction->select) {
    value = xslt_eval(state, instruction->select, context);
    if (!value) return nullptr;
  } else if (instruction->body) {
    const XsltInstruction *body = instruction->body;
    if ((body->opcode == kXsltMap || body->opcode == kXsltMapEntry) && !body->next)
      value = eval_xsl_map(state, body, context);
    // The declared type converts the items itself: atomizing a text node
    // gives an untyped value, which the conversion casts.
    else if (instruction->declared_type) value = xslt_capture_sequence(state, body, context, false);
    else value = xslt_content_value(state, instruction, context);
    if (!value) return nullptr;
  } else if (instruction->sequence_content) {
    value = xslt_content_value(state, instruction, context);
    if (!value) return nullptr;
  }
  return xslt_declared_value(state, instruction, value, context, code);
}

bool xslt_param_mandatory(const XsltInstruction *param) {
  if (param->required) return true;
  return !param->select && !param->body && !param->number_count && param->declared_type &&
         !param->declared_type->allows_empty;
}
