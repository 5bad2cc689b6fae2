// The transform driver: creates the run state, prepares the source,
// binds the apply-time parameters and the globals, starts template
// processing at the document node, and releases a run.
#include <cstdio>
#include <cstring>

#include "core/alloc.h"
#include "core/document.h"
#include "output/output_buffer.h"
#include "parser/dtd/dtd.h"
#include "xpath/binding_sets.h"
#include "xpath/expression_cache.h"
#include "xpath/join_index.h"
#include "xpath/user_functions.h"
#include "xslt/accumulator_values.h"
#include "xslt/engine.h"
#include "xslt/key_index.h"
#include "xslt/space_stripping.h"
#include "xslt/xslt_compile.h"

namespace {

// Runs a compiled stylesheet over a source document and returns the run state, which holds the
// result until xslt_exec_free releases it. transform_doc_ex creates the state, links it into the
// source, prepares the source, binds the parameters, then the globals, and then starts the
// templates. Parameters and globals share one variable list, in which globals_top marks the
// bindings that stay for the whole run. A failure while stripping or binding parameters frees the
// state and returns null, while a later one is left recorded in the returned state.
constexpr size_t kResultArenaSize = 0x10000;

// Links the state into the source so that evaluations there see the XSLT
// functions bound to this run; the cached registry is rebuilt for it.
struct SourceLink {
  QuorvelDocument *source;
  // The state linked before this one, put back at the end, so that runs on the same source can
  // nest.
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
  // Stays empty when the stylesheet strips nothing; the destructor calls the restore all the same.
  XsltStrippedSpace texts{};
  explicit StrippedSpace(QuorvelDocument *doc) : source(doc) {}
  ~StrippedSpace() { xslt_restore_source_space(source, &texts); }
  StrippedSpace(const StrippedSpace &) = delete;
  StrippedSpace &operator=(const StrippedSpace &) = delete;
};

XsltTransformState *new_state(const XsltCompiledStylesheet *stylesheet, QuorvelDocument *stylesheet_document,
                              QuorvelDocument *source) {
  // Zeroed memory matters: xslt_exec_free walks every list and pointer of the state, including
  // those a run that ended early never set.
  auto *state = static_cast<XsltTransformState *>(qv::rt_calloc(1, sizeof(XsltTransformState)));
  if (!state) return nullptr;
  state->stylesheet = stylesheet;
  state->stylesheet_document = stylesheet_document;
  state->source_document = source;
  // The run starts with a single context item, number 1 of 1.
  state->position = 1;
  state->size = 1;
  state->result_document = quorvel_document_create_with_arena_size(kResultArenaSize);
  if (!state->result_document) {
    qv::rt_free(state);
    return nullptr;
  }
  // The global flag is changed only after the last early return, so a failed creation leaves it
  // alone. cache_owner_saved tells xslt_exec_free that there is a value to put back.
  state->saved_cache_owner = g_cache_owner_active;
  state->cache_owner_saved = 1;
  g_cache_owner_active = 1;
  return state;
}

void start_direct_output(XsltTransformState *state) {
  state->direct_output = output_buffer_create();
  // Without a buffer direct_mode stays 0, and the run goes on without direct output.
  if (state->direct_output) state->direct_mode = 1;
}

bool is_param_name(const XsltTransformState *state, const char *name) {
  for (size_t i = 0; i < state->param_count; ++i)
    if (state->param_names[i] && std::strcmp(state->param_names[i], name) == 0) return true;
  return false;
}

// Binds the apply-time parameters; false when one of them fails.
bool bind_params(XsltTransformState *state, const char *const *params, size_t count, QuorvelNode *document_node) {
  state->param_names = static_cast<char **>(qv::rt_calloc(count, sizeof(char *)));
  if (!state->param_names) {
    xslt_fail(state, "no memory for the transform parameters");
    return false;
  }
  // Set only once the array exists, since xslt_exec_free loops up to this count. Entries not
  // filled yet are null.
  state->param_count = count;
  if (!params) {
    xslt_fail(state, "transform parameters missing");
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    // Names and expressions alternate: for i = 1 the name is at index 2 and its expression at
    // index 3.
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
    // The text is an XPath expression evaluated at the document node, so abc selects child
    // elements, while a string needs quotes of its own, as in 'abc'.
    QuorvelXPathResult *value = xslt_eval(state, compiled, document_node);
    quorvel_xpath_compiled_free(compiled);
    if (!value) return false;
    // The binding gets the state's own copy of the name, so it does not depend on the caller's
    // string.
    xslt_push_var(state, state->param_names[i], value);
    // Raising the mark keeps this parameter when bind_global later pops the list back to
    // globals_top.
    state->globals_top = state->variables;
  }
  return !state->failed;
}

// The globals in force: each name's last declaration (an importing
// module's declarations come after those it imports), unless an apply-time
// parameter of that name was given.
struct GlobalTable {
  // The array is owned by the table, but the instructions in it belong to the stylesheet.
  const XsltInstruction **globals = nullptr;
  uint8_t *status = nullptr;  // kUnbound, kBinding, kDone
  size_t *stack = nullptr;    // indexes being bound, each needed by the one below
  size_t count = 0;
  GlobalTable() = default;
  GlobalTable(const GlobalTable &) = delete;
  GlobalTable &operator=(const GlobalTable &) = delete;
  ~GlobalTable() {
    qv::rt_free(globals);
    qv::rt_free(status);
    qv::rt_free(stack);
  }
};

constexpr uint8_t kUnbound = 0;
constexpr uint8_t kBinding = 1;
constexpr uint8_t kDone = 2;

bool fill_global_table(const XsltTransformState *state, GlobalTable &table) {
  size_t count = 0;
  for (const XsltInstruction *in = state->stylesheet->globals; in; in = in->next) ++count;
  // An empty table is a success, so that a stylesheet without globals is not taken for a lack of
  // memory.
  if (count == 0) return true;
  table.globals = static_cast<const XsltInstruction **>(qv::rt_calloc(count, sizeof(XsltInstruction *)));
  table.status = static_cast<uint8_t *>(qv::rt_calloc(count, 1));
  table.stack = static_cast<size_t *>(qv::rt_calloc(count, sizeof(size_t)));
  if (!table.globals || !table.status || !table.stack) return false;
  for (const XsltInstruction *in = state->stylesheet->globals; in; in = in->next) {
    size_t i = table.count++;
    table.globals[i] = in;
    // Entries with nothing to bind are done from the start: those that are not variables, have no
    // name, or had their value given as a parameter.
    if (in->opcode != kXsltVariable || !in->name || is_param_name(state, in->name)) {
      table.status[i] = kDone;
      continue;
    }
    // Retires earlier declarations of the same name: for a, b, a the third entry marks index 0
    // done, which leaves b at 1 and a at 2. The status is tested before the names because only
    // entries not done are sure to have one.
    for (size_t j = 0; j < i; ++j)
      if (table.status[j] != kDone && std::strcmp(table.globals[j]->name, in->name) == 0) table.status[j] = kDone;
  }
  return true;
}

// The global in force with that name that is not bound yet (or being
// bound); count when there is none.
size_t find_global(const GlobalTable &table, const char *name) {
  // Goes backwards so that the last declaration of a name is met first. Testing before the
  // decrement ends the loop at 0 without wrapping the unsigned index.
  for (size_t i = table.count; i-- > 0;) {
    const XsltInstruction *in = table.globals[i];
    if (in->opcode == kXsltVariable && in->name && std::strcmp(in->name, name) == 0)
      return table.status[i] == kDone ? table.count : i;
  }
  return table.count;
}

// Readies the state for another attempt. missing_variable is freed here, so bind_globals turns the
// name into an index before it calls this.
void clear_failure(XsltTransformState *state) {
  state->failed = 0;
  state->message[0] = '\0';
  qv::rt_free(state->missing_variable);
  state->missing_variable = nullptr;
}

// A cycle: the globals from `first` up the stack need each other in turn.
void report_cycle(XsltTransformState *state, const GlobalTable &table, size_t depth, size_t first) {
  char chain[kXsltMessageSize];
  size_t used = 0;
  auto add = [&](const char *name) {
    int n = std::snprintf(chain + used, sizeof chain - used, "%s$%s", used ? " -> " : "", name);
    // snprintf returns the length it wanted to write, which may exceed the room left. Clamping to
    // the last byte keeps the size passed next time at 1 or more, so a long chain is cut short.
    if (n > 0) used = used + static_cast<size_t>(n) < sizeof chain ? used + static_cast<size_t>(n) : sizeof chain - 1;
  };
  // Globals below `first` only lead to the cycle and are left out. With a, b, c on the stack and c
  // needing b, start becomes 1 and the chain reads $b -> $c -> $b.
  size_t start = 0;
  while (start < depth && table.stack[start] != first) ++start;
  for (size_t i = start; i < depth; ++i) add(table.globals[table.stack[i]]->name);
  add(table.globals[first]->name);
  clear_failure(state);
  xslt_fail(state, "circular definition of global variables: %s", chain);
}

// Evaluates one global at the document node and binds it; false when the
// evaluation failed (the failure stays recorded).
bool bind_global(XsltTransformState *state, const XsltInstruction *in, QuorvelNode *document_node) {
  QuorvelXPathNamespaceSet *saved = state->namespaces;
  // The value is worked out with the namespaces and module of the global's own declaration,
  // whichever global was being tried before.
  state->namespaces = in->namespaces;
  state->module = in->module;
  QuorvelXPathResult *value = xslt_instruction_value(state, in, document_node);
  state->namespaces = saved;
  state->module = nullptr;
  // Drops what the evaluation left on the list, also after a failure, so that the new global
  // directly follows the lasting bindings.
  xslt_pop_vars_to(state, state->globals_top);
  if (state->failed) {
    xslt_release_value(value);
    return false;
  }
  xslt_push_var(state, in->name, value);
  state->globals_top = state->variables;
  return true;
}

// Binds the globals in declaration order, except that a global whose value
// needs one declared later (XSLT lets globals refer to each other in any
// order) is put back until that one is bound. A global that needs itself,
// directly or through others, fails the run with a message naming them.
void bind_globals(XsltTransformState *state, QuorvelNode *document_node) {
  GlobalTable table;
  if (!fill_global_table(state, table)) {
    xslt_fail(state, "no memory for the global variables");
    return;
  }
  for (size_t i = 0; i < table.count && !state->failed && !state->stopped; ++i) {
    if (table.status[i] != kUnbound) continue;
    // If x needs y, the stack goes from [x] to [x, y]; y is bound and popped, then x is evaluated
    // again and now finds it.
    size_t depth = 0;
    table.stack[depth++] = i;
    while (depth > 0) {
      size_t current = table.stack[depth - 1];
      table.status[current] = kBinding;
      if (bind_global(state, table.globals[current], document_node)) {
        table.status[current] = kDone;
        --depth;
        continue;
      }
      // A failure that does not come from an unbound global cannot be cured by binding another
      // one, so it stays recorded and ends the work.
      size_t needed = state->missing_variable ? find_global(table, state->missing_variable) : table.count;
      if (needed == table.count) return;
      // A global marked as being bound is still on the stack, waiting for the current one, so
      // neither could ever finish.
      if (table.status[needed] == kBinding) {
        report_cycle(state, table, depth, needed);
        return;
      }
      // Needing a later global is no error yet. The failure is wiped, and the current global stays
      // on the stack for a fresh attempt.
      clear_failure(state);
      table.stack[depth++] = needed;
    }
  }
}

void start_templates(XsltTransformState *state, QuorvelNode *document_node, const XsltRunStart *start) {
  // A named template takes precedence over a start mode when both are given.
  if (start && start->template_name) {
    const XsltTemplate *named = xslt_find_named_template(state->stylesheet, start->template_name);
    if (!named) {
      xslt_fail(state, "XTDE0040: the stylesheet has no template named %s", start->template_name);
      return;
    }
    xslt_call_named_template(state, named, document_node, nullptr);
    return;
  }
  if (start && start->mode) {
    state->current_mode = start->mode;
    const XsltTemplate *rule = xslt_select_template(state, document_node, start->mode, 0);
    if (rule)
      xslt_invoke_template(state, rule, document_node, nullptr);
    else
      xslt_apply_to_node(state, start->mode, document_node, nullptr);
    return;
  }
  const XsltTemplate *tmpl = xslt_select_template(state, document_node, nullptr, 0);
  if (tmpl) {
    xslt_invoke_template(state, tmpl, document_node, nullptr);
    return;
  }
  // A zeroed instruction with just an opcode acts as a bare xsl:apply-templates, with no select
  // expression and no sort keys.
  XsltInstruction blank{};
  blank.opcode = kXsltApplyTemplates;
  op_apply_templates(state, &blank, document_node);
}

void free_bindings(XsltVariableBinding *list) {
  while (list) {
    XsltVariableBinding *next = list->next;
    xslt_release_value(list->value);
    qv::rt_free(list);
    list = next;
  }
}

}  // namespace

XsltTransformState *transform_doc_ex(const XsltCompiledStylesheet *stylesheet, QuorvelDocument *stylesheet_document,
                                     QuorvelDocument *source, int allow_direct, const char *const *params,
                                     size_t param_count, XsltSecondaryOutput *secondary,
                                     const XsltRunStart *start) {
  if (!stylesheet || !source) return nullptr;
  register_ops();
  XsltTransformState *state = new_state(stylesheet, stylesheet_document, source);
  if (!state) return nullptr;
  state->stack_floor = xslt_stack_floor();
  state->secondary_output = secondary;
  if (start) {
    state->message_handler = start->message_handler;
    state->message_user_data = start->message_user_data;
  }
  if (allow_direct && stylesheet->direct_output_ok) start_direct_output(state);

  // link and stripped end when this function returns, in reverse order: the texts go back first,
  // then the source's former state. The returned state therefore outlives its link to the source.
  SourceLink link(source, state);
  // Defaults come before stripping, so that an xml:space attribute supplied by the DTD can have
  // its say.
  quorvel_dtd_apply_attribute_defaults(source);
  StrippedSpace stripped(source);
  if (stylesheet->strip_space_names && !xslt_strip_source_space(state, &stripped.texts)) {
    xslt_fail(state, "out of memory while stripping white space from the source");
    xslt_report_failure(state);
    xslt_exec_free(state);
    return nullptr;
  }
  QuorvelNode *document_node = quorvel_document_get_node(source);

  if (param_count > 0 && !bind_params(state, params, param_count, document_node)) {
    // The report needs the message held in the state, so it must come before the state is freed.
    xslt_report_failure(state);
    xslt_exec_free(state);
    return nullptr;
  }
  // Globals come after the parameters because a global whose name is among param_names is not
  // bound.
  bind_globals(state, document_node);
  if (!state->stopped && document_node) start_templates(state, document_node, start);
  return state;
}

void xslt_exec_free(XsltTransformState *state) {
  if (!state) return;
  if (state->cache_owner_saved) g_cache_owner_active = state->saved_cache_owner;
  output_buffer_destroy(state->direct_output);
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
  qv::rt_free(state->missing_variable);
  // Parameter bindings were made with the name pointers in param_names, so the list goes before
  // the names.
  free_bindings(state->variables);
  for (size_t i = 0; i < state->param_count; ++i) qv::rt_free(state->param_names[i]);
  qv::rt_free(state->param_names);
  free_bindings(state->tunnel_params);
  free_bindings(state->next_iteration_params);
  // Only the cells are freed here, not the nodes they refer to.
  for (XsltNodeCell *cell = state->placement.pre_root_nodes; cell;) {
    XsltNodeCell *next = cell->next;
    qv::rt_free(cell);
    cell = next;
  }
  qv::rt_free(state->capture_text);
  xslt_view_free(&state->view);
  xpath_variable_set_free(state->global_variables);
  // Freed after the variable lists, whose node sets may point at nodes in these documents.
  for (XsltDocumentCell *cell = state->scratch_documents; cell;) {
    XsltDocumentCell *next = cell->next;
    quorvel_document_free(cell->document);
    qv::rt_free(cell);
    cell = next;
  }
  xslt_scratch_blocks_free(state);
  qv::rt_free(state->selection_marks);
  // The result belongs to the state until here: a caller that wants to keep the document must take
  // it out of the state before this call.
  quorvel_document_free(state->result_document);
  qv::rt_free(state);
}
