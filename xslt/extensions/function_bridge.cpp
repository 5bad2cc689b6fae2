// Registration of the XSLT functions in a registry that evaluations on a
// transformed document use: the bridge functions with the transform state
// as user data, the EXSLT set, and the stylesheet's own func:function
// declarations, each with its binding.
#include "core/memory/alloc.h"
#include "functions/registry/standard_table.h"
#include "xpath/eval/registry_services.h"
#include "xslt/run/key_functions.h"
#include "xslt/model/xslt_functions.h"

namespace {

constexpr StandardRow kBridgeRows[] = {
    {"current", xslt_fn_current_real, 0, 0},
    {"current-dateTime", xslt_fn_current_datetime, 0, 0},
    {"current-date", xslt_fn_current_date, 0, 0},
    {"current-time", xslt_fn_current_time, 0, 0},
    {"current-group", xslt_fn_current_group, 0, 0},
    {"copy-of", xslt_fn_copy_of, 0, 1},
    {"current-grouping-key", xslt_fn_current_grouping_key, 0, 0},
    {"current-merge-key", xslt_fn_current_merge_key, 0, 0},
    {"current-merge-group", xslt_fn_current_merge_group, 0, 1},
    {"regex-group", xslt_fn_regex_group, 1, 1},
    {"error", xslt_fn_error, 0, 3},
    {"generate-id", xslt_fn_generate_id, 0, 1},
    {"system-property", xslt_fn_system_property, 1, 1},
    {"key", xslt_fn_key, 2, 3},
    {"accumulator-before", xslt_fn_accumulator_before, 1, 1},
    {"accumulator-after", xslt_fn_accumulator_after, 1, 1},
    {"format-number", xslt_fn_format_number, 2, 3},
    {"document", xslt_fn_document, 1, 2},
    {"doc", xslt_fn_doc, 1, 1},
    {"doc-available", xslt_fn_doc_available, 1, 1},
    {"base-uri", xslt_fn_base_uri, 0, 1},
    {"static-base-uri", xslt_fn_static_base_uri, 0, 0},
    {"unparsed-text", xslt_fn_unparsed_text, 1, 2},
    {"unparsed-text-lines", xslt_fn_unparsed_text_lines, 1, 2},
    {"unparsed-text-available", xslt_fn_unparsed_text_available, 1, 2},
    {"resolve-uri", xslt_fn_resolve_uri, 1, 2},
    {"exslt:node-set", xslt_fn_node_set, 1, 1},
    {"node-set", xslt_fn_node_set, 1, 1},
    {"date:date-time", xslt_fn_date_datetime, 0, 0},
    {"dyn:evaluate", xslt_fn_dyn_evaluate, 1, 1},
    {"dyn:map", xslt_fn_dyn_map, 2, 2},
    {"exslt:object-type", xslt_fn_object_type, 1, 1},
    {"unparsed-entity-uri", xslt_fn_unparsed_entity_uri, 1, 2},
    {"unparsed-entity-public-id", xslt_fn_unparsed_entity_public_id, 1, 2},
    {"type-available", xslt_fn_type_available, 1, 1},
    {"current-output-uri", xslt_fn_current_output_uri, 0, 0},
    {"stream-available", xslt_fn_stream_available, 1, 1},
    {"element-available", xslt_fn_element_available, 1, 1},
    {"function-available", xslt_fn_function_available, 1, 2},
};

// The transform's EXSLT regular-expression functions (without flags as
// transforms have always had them, matches as text nodes kept for the
// run): registered after the library's EXSLT set, whose regexp: functions
// they stand in for.
constexpr StandardRow kRegexpRows[] = {
    {"regexp:test", xslt_fn_regexp_test, 2, 3},
    {"regexp:match", xslt_fn_regexp_match_v1, 2, 3},
    {"regexp:replace", xslt_fn_regexp_replace_v1, 3, 4},
};

// The binding array of the run, made on first use: one element per
// func:function in declaration order. NULL when the stylesheet declares
// none or memory runs out.
XsltFunctionBinding *function_bindings(XsltTransformState *state, size_t *count) {
  *count = 0;
  if (state->stylesheet == nullptr) return nullptr;
  for (const XsltFunction *f = state->stylesheet->functions; f != nullptr; f = f->next) ++*count;
  if (*count == 0) return nullptr;
  if (state->function_bindings == nullptr) {
    auto *bindings = static_cast<XsltFunctionBinding *>(qv::rt_calloc(*count, sizeof(XsltFunctionBinding)));
    if (bindings == nullptr) return nullptr;
    size_t i = 0;
    for (const XsltFunction *f = state->stylesheet->functions; f != nullptr; f = f->next, ++i)
      bindings[i] = XsltFunctionBinding{state, f};
    state->function_bindings = bindings;
  }
  return state->function_bindings;
}

}  // namespace

void xslt_register_bridge_static(XPathRegistry *registry, void *user_data) {
  if (registry == nullptr) return;
  for (const StandardRow &row : kBridgeRows)
    xpath_function_registry_register_ud(registry, row.name, row.handler, row.min_args, row.max_args, user_data);
  // The EXSLT string, set and math functions are always there in a
  // transform; the ones this appends carry the state too.
  uint64_t before = registry->count;
  quorvel_exslt_register(registry);
  for (uint64_t i = before; i < registry->count; ++i) registry->entries[i].user_data = user_data;
  for (const StandardRow &row : kRegexpRows)
    xpath_function_registry_register_ud(registry, row.name, row.handler, row.min_args, row.max_args, user_data);
}

void xslt_register_ufn_handlers(XPathRegistry *registry, XsltTransformState *state) {
  if (registry == nullptr || state == nullptr) return;
  size_t count = 0;
  XsltFunctionBinding *bindings = function_bindings(state, &count);
  if (bindings == nullptr) return;
  for (size_t i = 0; i < count; ++i) {
    const XsltFunction *f = bindings[i].function;
    if (f->name == nullptr) continue;
    if (!f->is_xsl) {
      xpath_function_registry_register_ud(registry, f->name, xslt_fn_user_func, 0, 8, &bindings[i]);
      continue;
    }
    // One entry per name, over the arities its declarations take; the
    // handler picks the declaration by the number of arguments.
    if (f->overload_head != f) continue;
    size_t low = f->arity, high = f->arity;
    for (const XsltFunction *g = f->overload; g != nullptr; g = g->overload) {
      low = g->arity < low ? g->arity : low;
      high = g->arity > high ? g->arity : high;
    }
    xpath_function_registry_register_ud(registry, f->name, xslt_fn_stylesheet_function, static_cast<int>(low),
                                        static_cast<int>(high), &bindings[i]);
  }
}

void xslt_register_bridge_handlers(XPathRegistry *registry, XsltTransformState *state) {
  xslt_register_bridge_static(registry, state);
  if (registry != nullptr && state != nullptr) xslt_register_ufn_handlers(registry, state);
}
