// xsl:evaluate (XSLT 3.0 §10.4): the text of its xpath expression compiled
// at run time and evaluated with its with-params map and xsl:with-param
// children as variables; the value is added to the result as xsl:sequence
// adds its value. The focus is the context-item value (a single item, else
// XTTE3210) or absent when the attribute is not given; namespace-context
// gives the in-scope namespaces of a node, base-uri the static base URI, and
// the as attribute a required type (XPTY0004). A text that does not compile
// is a static error of the target expression: XTDE3160.
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "functions/support/handler_support.h"
#include "xpath/values/node_array.h"
#include "xslt/compile/declared_types.h"
#include "xslt/run/evaluate_functions.h"
#include "xslt/model/engine.h"

namespace {

constexpr const char *kParamsVariable = "xsl:evaluate-params";

// The focus of the evaluated expression: *node is the single item of the
// context-item value, NULL (absent focus) when there is no such attribute.
// False when the run fails (XTTE3210 for more than one item).
bool dynamic_context(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context,
                     QuorvelNode **node) {
  *node = nullptr;
  if (instruction->context_item == nullptr) return true;
  QuorvelXPathResult *item = xslt_eval(state, instruction->context_item, context);
  if (item == nullptr) return false;
  bool several = item->kind == QUORVEL_XPATH_NODESET && item->value.nodes != nullptr && item->value.nodes->count > 1;
  QuorvelNode *first = several ? nullptr : fn_first_item(item);
  xslt_release_value(item);
  if (several) {
    xslt_fail(state, "XTTE3210: the context-item of xsl:evaluate is more than one item (line %d)",
              static_cast<int>(instruction->line));
    return false;
  }
  *node = first != nullptr && !xpath_item_is_marker(first) ? first : nullptr;
  return true;
}

// The string of a one-item value, or NULL.
char *evaluated_text(XsltTransformState *state, const char *expression, QuorvelNode *context) {
  QuorvelXPathCompiled *compiled = quorvel_xpath_compile(expression);
  if (compiled == nullptr) return nullptr;
  QuorvelXPathResult *value = xslt_eval(state, compiled, context);
  quorvel_xpath_compiled_free(compiled);
  char *text = value != nullptr ? quorvel_xpath_result_string(value) : nullptr;
  xslt_release_value(value);
  return text;
}

// The keys of the with-params map as variable names (a binding borrows its
// name): kept until the bindings are popped.
struct ParamNames {
  char **names = nullptr;
  size_t count = 0;
  ParamNames() = default;
  ParamNames(const ParamNames &) = delete;
  ParamNames &operator=(const ParamNames &) = delete;
  ~ParamNames() {
    for (size_t i = 0; i < count; ++i) qv::rt_free(names[i]);
    qv::rt_free(names);
  }
};

// Binds each entry of the with-params map as a variable named by its key.
// The map is bound first under a name no expression can write, its keys and
// values then read from it by position. False when the run fails.
bool push_map_params(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context,
                     ParamNames *names) {
  if (instruction->with_params == nullptr) return true;
  QuorvelXPathResult *map = xslt_eval(state, instruction->with_params, context);
  if (map == nullptr) return false;
  xslt_push_var(state, kParamsVariable, map);
  char expression[160];
  std::snprintf(expression, sizeof expression, "count(map:keys($%s))", kParamsVariable);
  QuorvelXPathCompiled *counting = quorvel_xpath_compile(expression);
  QuorvelXPathResult *counted = counting != nullptr ? xslt_eval(state, counting, context) : nullptr;
  quorvel_xpath_compiled_free(counting);
  const double count = counted != nullptr ? result_to_number(counted) : 0;
  xslt_release_value(counted);
  if (!(count > 0)) return !state->failed;
  names->names = static_cast<char **>(qv::rt_calloc(static_cast<size_t>(count), sizeof(char *)));
  if (names->names == nullptr) {
    xslt_fail(state, "xsl:evaluate: out of memory");
    return false;
  }
  for (size_t i = 1; i <= static_cast<size_t>(count) && !state->failed; ++i) {
    std::snprintf(expression, sizeof expression, "string(map:keys($%s)[%zu])", kParamsVariable, i);
    char *name = evaluated_text(state, expression, context);
    if (name == nullptr) break;
    names->names[names->count++] = name;
    std::snprintf(expression, sizeof expression, "map:get($%s, map:keys($%s)[%zu])", kParamsVariable,
                  kParamsVariable, i);
    QuorvelXPathCompiled *compiled = quorvel_xpath_compile(expression);
    QuorvelXPathResult *value = compiled != nullptr ? xslt_eval(state, compiled, context) : nullptr;
    quorvel_xpath_compiled_free(compiled);
    if (value != nullptr) xslt_push_var(state, name, value);
  }
  return !state->failed;
}

// The with-param children, bound before the map (an entry of the map wins
// over a child of the same name); their required types convert by the
// function conversion rules.
void push_child_params(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context) {
  for (const XsltInstruction *in = instruction->body; in != nullptr && !state->failed; in = in->next) {
    if (in->opcode != kXsltWithParam || in->name == nullptr) continue;
    QuorvelXPathResult *value = in->declared_type != nullptr ? xslt_binding_value(state, in, context, "XPTY0004")
                                                              : xslt_select_or_content(state, in, context);
    if (!state->failed) xslt_push_var(state, in->name, value);
  }
}

// Whether an element below `outer` on the way from `inner` declares the
// prefix (a nearer declaration hides the outer one).
bool declared_nearer(QuorvelElement *inner, QuorvelElement *outer, const char *prefix) {
  for (QuorvelElement *e = inner; e != nullptr && e != outer; e = quorvel_element_parent(e)) {
    size_t count = quorvel_element_namespace_count(e);
    for (size_t i = 0; i < count; ++i) {
      const char *other = quorvel_element_namespace_decl_prefix(e, i);
      if (other != nullptr && std::strcmp(other, prefix) == 0) return true;
    }
  }
  return false;
}

// The in-scope prefixes of the namespace-context node's element (its own,
// or its parent's for another node); NULL when there is no such attribute
// or element, or memory runs out.
QuorvelXPathNamespaceSet *context_namespaces(XsltTransformState *state, const XsltInstruction *instruction,
                                             QuorvelNode *context) {
  if (instruction->namespace_context == nullptr) return nullptr;
  QuorvelXPathResult *value = xslt_eval(state, instruction->namespace_context, context);
  QuorvelNode *node = value != nullptr ? fn_first_item(value) : nullptr;
  xslt_release_value(value);
  if (node == nullptr || xpath_item_is_marker(node)) return nullptr;
  if (node->kind != QUORVEL_NODE_ELEMENT) node = quorvel_node_parent(node);
  if (node == nullptr || node->kind != QUORVEL_NODE_ELEMENT) return nullptr;
  auto *element = reinterpret_cast<QuorvelElement *>(node);
  QuorvelXPathNamespaceSet *set = quorvel_xpath_ns_set_new();
  for (QuorvelElement *e = element; e != nullptr && set != nullptr; e = quorvel_element_parent(e)) {
    size_t count = quorvel_element_namespace_count(e);
    for (size_t i = 0; i < count; ++i) {
      const char *prefix = quorvel_element_namespace_decl_prefix(e, i);
      const char *uri = quorvel_element_namespace_decl_uri(e, i);
      if (prefix == nullptr || *prefix == '\0' || uri == nullptr || *uri == '\0') continue;
      if (!declared_nearer(element, e, prefix)) quorvel_xpath_ns_set_add(set, prefix, uri);
    }
  }
  return set;
}

}  // namespace

QUORVEL_XSLT_HANDLER(op_evaluate) {
  QuorvelXPathResult *source = xslt_eval(state, instruction->select, context);
  char *text = source != nullptr ? result_to_string(source) : nullptr;
  xslt_release_value(source);
  if (text == nullptr) return state->failed ? -1 : 0;
  QuorvelXPathCompiled *compiled = quorvel_xpath_compile(text);
  if (compiled == nullptr) {
    const char *why = quorvel_last_error();
    xslt_fail(state, "XTDE3160: the target expression of xsl:evaluate \"%s\" is no XPath expression (line %d): %s",
              text, static_cast<int>(instruction->line), why != nullptr ? why : "");
    qv::rt_free(text);
    return -1;
  }
  qv::rt_free(text);
  QuorvelNode *node = nullptr;
  XsltVariableBinding *mark = state->variables;
  QuorvelXPathNamespaceSet *namespaces = nullptr;
  QuorvelXPathResult *value = nullptr;
  ParamNames names;
  if (dynamic_context(state, instruction, context, &node)) {
    push_child_params(state, instruction, context);
    if (!state->failed && push_map_params(state, instruction, context, &names))
      namespaces = context_namespaces(state, instruction, context);
  }
  char unavailable[128];
  if (!state->failed &&
      xslt_evaluate_unavailable_call(compiled, namespaces != nullptr ? namespaces : state->namespaces, unavailable,
                                     sizeof unavailable))
    xslt_fail(state, "XTDE3160: %s() is not available in the target expression of xsl:evaluate (line %d)",
              unavailable, static_cast<int>(instruction->line));
  if (!state->failed) {
    // The expression's own static base URI, seen by static-base-uri().
    XsltInstruction scope = *instruction;
    if (instruction->dynamic_base != nullptr) scope.static_base = instruction->dynamic_base;
    const XsltInstruction *saved_instruction = state->instruction;
    uint64_t saved_position = state->position, saved_size = state->size;
    state->instruction = &scope;
    if (node == nullptr) state->position = state->size = 0;
    {
      XsltNamespaceScope in_scope(state, namespaces != nullptr ? namespaces : state->namespaces);
      XsltFocusAbsent absent(state);
      value = xslt_eval(state, compiled, node);
    }
    state->instruction = saved_instruction;
    state->position = saved_position;
    state->size = saved_size;
  }
  xslt_pop_vars_to(state, mark);
  quorvel_xpath_compiled_free(compiled);
  quorvel_xpath_ns_set_free(namespaces);
  if (value != nullptr && instruction->declared_type != nullptr)
    value = xslt_declared_value(state, instruction, value, node, "XPTY0004");
  if (value == nullptr) return state->failed ? -1 : 0;
  return xslt_add_sequence_value(state, instruction, context, value);
}
