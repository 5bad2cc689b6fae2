// The transform driver: creates the run state, prepares the source,
// binds the apply-time parameters, readies the globals, starts template
// processing at the document node, and releases a run.
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "output/output_buffer.h"
#include "parser/dtd/dtd.h"
#include "xpath/eval/binding_sets.h"
#include "xpath/cache/expression_cache.h"
#include "xpath/index/join_index.h"
#include "xpath/eval/user_functions.h"
#include "xslt/run/accumulator_values.h"
#include "xslt/run/any_level_marks.h"
#include "xslt/model/engine.h"
#include "xslt/run/global_values.h"
#include "xslt/run/key_index.h"
#include "xslt/run/space_stripping.h"
#include "xslt/compile/call_checks.h"
#include "xslt/compile/space_rules.h"
#include "xslt/compile/xslt_compile.h"

namespace {

constexpr size_t kResultArenaSize = 0x10000;

// Links the state into the source so that evaluations there see the XSLT
// functions bound to this run; the cached registry is rebuilt for it.
struct SourceLink {
  QuorvelDocument *source;
  void *saved;
  SourceLink(QuorvelDocument *doc, XsltTransformState *state) : source(doc), saved(doc->transform_state) {
    xpath_document_drop_registry(source);
    source->transform_state = state;
  }
  ~SourceLink() {
    source->transform_state = saved;
    xpath_document_drop_registry(source);
  }
  SourceLink(const SourceLink &) = delete;
  SourceLink &operator=(const SourceLink &) = delete;
};

// The whitespace texts a run took out of the source, put back when the run
// ends however it ends.
struct StrippedSpace {
  QuorvelDocument *source;
  XsltStrippedSpace texts{};
  explicit StrippedSpace(QuorvelDocument *doc) : source(doc) {}
  ~StrippedSpace() { xslt_restore_source_space(source, &texts); }
  StrippedSpace(const StrippedSpace &) = delete;
  StrippedSpace &operator=(const StrippedSpace &) = delete;
};

XsltTransformState *new_state(const XsltCompiledStylesheet *stylesheet, QuorvelDocument *stylesheet_document,
                              QuorvelDocument *source) {
  auto *state = static_cast<XsltTransformState *>(qv::rt_calloc(1, sizeof(XsltTransformState)));
  if (!state) return nullptr;
  state->stylesheet = stylesheet;
  state->stylesheet_document = stylesheet_document;
  state->source_document = source;
  state->run_source = source;
  state->position = 1;
  state->size = 1;
  state->result_document = quorvel_document_create_with_arena_size(kResultArenaSize);
  if (!state->result_document) {
    qv::rt_free(state);
    return nullptr;
  }
  state->saved_cache_owner = g_cache_owner_active;
  state->cache_owner_saved = 1;
  g_cache_owner_active = 1;
  return state;
}

// The direct text is sized from the source's length at once (a little
// more, for the declaration and for references the output spells out
// longer), so that it is not copied block to block as it grows.
void start_direct_output(XsltTransformState *state, const QuorvelDocument *source) {
  state->direct_output = output_buffer_create();
  if (!state->direct_output) return;
  state->direct_mode = 1;
  if (source->source_length >= kOutputBufferRetainedSize)
    buffer_reserve_hint(state->direct_output, source->source_length + source->source_length / 16 + 4096);
}

// Binds the apply-time parameters; false when one of them fails.
bool bind_params(XsltTransformState *state, const char *const *params, size_t count, QuorvelNode *document_node) {
  state->param_names = static_cast<char **>(qv::rt_calloc(count, sizeof(char *)));
  if (!state->param_names) {
    xslt_fail(state, "no memory for the transform parameters");
    return false;
  }
  state->param_count = count;
  if (!params) {
    xslt_fail(state, "transform parameters missing");
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    const char *name = params[2 * i];
    const char *text = params[2 * i + 1];
    if (!name || !*name || !text) {
      xslt_fail(state, "transform parameter %zu has no name or no expression", i + 1);
      return false;
    }
    state->param_names[i] = qv::rt_strdup(name);
    QuorvelXPathCompiled *compiled = quorvel_xpath_compile(text);
    if (!compiled) {
      xslt_fail(state, "transform parameter %s does not compile", name);
      return false;
    }
    QuorvelXPathResult *value = xslt_eval(state, compiled, document_node);
    quorvel_xpath_compiled_free(compiled);
    if (!value) return false;
    xslt_push_var(state, state->param_names[i], value);
    state->globals_top = state->variables;
  }
  return !state->failed;
}

// Runs the first template; the result of the call, negative when the run
// stopped.
int start_templates(XsltTransformState *state, QuorvelNode *document_node, const XsltRunStart *start) {
  const XsltCompiledStylesheet *sheet = state->stylesheet;
  if (!xslt_context_item_fits(state, sheet->global_context_type, sheet->global_context_use, document_node,
                              "the global context item", sheet->global_context_line))
    return -1;
  if (start && start->template_name) {
    const XsltTemplate *named = xslt_find_named_template(state->stylesheet, start->template_name);
    if (!named) {
      xslt_fail(state, "XTDE0040: the stylesheet has no template named %s", start->template_name);
      return -1;
    }
    return xslt_call_named_template(state, named, document_node, nullptr);
  }
  // Without a mode asked for, the run starts in the stylesheet's default mode.
  const char *mode = start && start->mode ? start->mode : state->stylesheet->default_mode;
  if (mode) {
    state->current_mode = mode;
    const XsltTemplate *rule = xslt_select_template(state, document_node, mode, 0);
    if (rule) return xslt_invoke_template(state, rule, document_node, nullptr);
    return xslt_apply_to_node(state, mode, document_node, nullptr);
  }
  const XsltTemplate *tmpl = xslt_select_template(state, document_node, nullptr, 0);
  if (tmpl) return xslt_invoke_template(state, tmpl, document_node, nullptr);
  XsltInstruction blank{};
  blank.opcode = kXsltApplyTemplates;
  return op_apply_templates(state, &blank, document_node);
}

struct TemplateStart {
  QuorvelNode *document_node;
  const XsltRunStart *start;
};

int run_start(XsltTransformState *state, void *data) {
  const auto *how = static_cast<const TemplateStart *>(data);
  return start_templates(state, how->document_node, how->start);
}

// The first template run; under an output method that serializes items
// (json, adaptive) its result is kept as items rather than as a tree.
int run_principal(XsltTransformState *state, QuorvelNode *document_node, const XsltRunStart *start) {
  if (!state->items_result) return start_templates(state, document_node, start);
  TemplateStart how{document_node, start};
  return xslt_capture_run(state, run_start, &how, &state->principal_items);
}

}  // namespace

XsltTransformState *transform_doc_ex(const XsltCompiledStylesheet *stylesheet, QuorvelDocument *stylesheet_document,
                                     QuorvelDocument *source, int allow_direct, const char *const *params,
                                     size_t param_count, XsltSecondaryOutput *secondary,
                                     const XsltRunStart *start, bool serialized) {
  if (!stylesheet || !source) return nullptr;
  register_ops();
  XsltTransformState *state = new_state(stylesheet, stylesheet_document, source);
  if (!state) return nullptr;
  state->stack_floor = xslt_stack_floor();
  state->call_floor = xslt_call_floor(state->stack_floor);
  state->secondary_output = secondary;
  // A result to be serialized by an items method (json, adaptive) is kept
  // as items; one asked for as a tree is built as usual.
  state->items_result = serialized && stylesheet->method_items;
  if (start) {
    state->message_handler = start->message_handler;
    state->message_user_data = start->message_user_data;
  }
  // Copies of source elements are written directly only from a source that
  // declares no namespace; for any other the run starts in tree mode.
  if (allow_direct && stylesheet->direct_output_ok && !state->items_result &&
      !(stylesheet->direct_output_copies && source->namespaces_used))
    start_direct_output(state, source);

  SourceLink link(source, state);
  quorvel_dtd_apply_attribute_defaults(source);
  StrippedSpace stripped(source);
  if (xslt_space_tests_any_strip(stylesheet) && !xslt_strip_source_space(state, &stripped.texts)) {
    xslt_fail(state, "out of memory while stripping white space from the source");
    xslt_report_failure(state);
    xslt_exec_free(state);
    return nullptr;
  }
  QuorvelNode *document_node = quorvel_document_get_node(source);

  if (param_count > 0 && !bind_params(state, params, param_count, document_node)) {
    xslt_report_failure(state);
    xslt_exec_free(state);
    return nullptr;
  }
  if (xslt_check_calls(state)) xslt_globals_prepare(state, document_node);
  if (!state->stopped && !state->failed && document_node) {
    // An instruction that gives up without a message (memory ran out on a
    // path that only returns) must not leave a partial result that reads
    // as a success.
    if (run_principal(state, document_node, start) < 0 && !state->failed && !state->stopped &&
        !state->direct_fallback)
      xslt_fail(state, "out of memory while running the stylesheet");
  }
  return state;
}

void xslt_exec_free(XsltTransformState *state) {
  if (!state) return;
  if (state->cache_owner_saved) g_cache_owner_active = state->saved_cache_owner;
  output_buffer_destroy(state->direct_output);
  if (state->principal_settings) {
    xslt_output_settings_free(state->principal_settings);
    qv::rt_free(state->principal_settings);
  }
  xslt_keys_free(state);
  xslt_accs_free(state);
  xslt_release_run_records(state);
  xpath_join_cache_free(state->join_cache);
  for (XsltAvtCell *cell = state->avt_cache; cell;) {
    XsltAvtCell *next = cell->next;
    quorvel_xpath_compiled_free(cell->compiled);
    qv::rt_free(cell->text);
    qv::rt_free(cell);
    cell = next;
  }
  xslt_release_value(state->function_result);
  xslt_globals_free(state);
  xslt_free_bindings(state->variables);
  xslt_free_bindings(state->spare_bindings);
  for (size_t i = 0; i < state->param_count; ++i) qv::rt_free(state->param_names[i]);
  qv::rt_free(state->param_names);
  xslt_free_bindings(state->tunnel_params);
  xslt_free_bindings(state->next_iteration_params);
  for (XsltNodeCell *cell = state->placement.pre_root_nodes; cell;) {
    XsltNodeCell *next = cell->next;
    qv::rt_free(cell);
    cell = next;
  }
  qv::rt_free(state->capture_text);
  xslt_release_value(state->principal_items);
  xslt_view_free(&state->view);
  xpath_variable_set_free(state->global_variables);
  for (XsltDocumentCell *cell = state->scratch_documents; cell;) {
    XsltDocumentCell *next = cell->next;
    quorvel_document_free(cell->document);
    qv::rt_free(cell);
    cell = next;
  }
  xslt_scratch_blocks_free(state);
  qv::rt_free(state->selection_marks);
  xslt_any_level_free(state);
  xslt_attribute_set_lookups_free(state);
  quorvel_document_free(state->result_document);
  quorvel_document_free(state->reread_source);
  qv::rt_free(state);
}
