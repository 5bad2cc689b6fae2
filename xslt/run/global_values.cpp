// Global variables and parameters evaluated when first read. Before the
// templates start, the run lists the globals in force (one per name: the
// declaration of the highest import precedence, unless an apply-time
// parameter of that name was given)
// and checks the references their select expressions make: a name nothing
// declares, or globals whose selects need each other in a circle, fail the
// run at once. Each global is then evaluated the first time an expression
// reads it, at the document node with nothing of the reader's context in
// view, bound once and kept; one never read is never evaluated.
#include <cstdio>
#include <cstring>
#include <new>

#include "core/memory/alloc.h"
#include "core/memory/growable_array.h"
#include "xpath/front/ast.h"
#include "xpath/eval/binding_sets.h"
#include "xpath/entry/compiled.h"
#include "xpath/eval/custom_registry.h"
#include "xpath/eval/function_registry.h"
#include "xpath/eval/variable_names.h"
#include "xslt/model/engine.h"
#include "xslt/run/global_values.h"

namespace {

constexpr uint8_t kUnbound = 0;
constexpr uint8_t kBinding = 1;
constexpr uint8_t kDone = 2;
constexpr uint8_t kFailed = 3;
constexpr size_t kNone = SIZE_MAX;
// A global read from inside an evaluation nests a whole evaluation on the
// machine stack, so it counts as this many levels of the run's nesting limit.
constexpr int32_t kReadWeight = 16;

uint64_t name_hash(const char *name) {
  uint64_t hash = 1469598103934665603ull;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; ++p)
    hash = (hash ^ *p) * 1099511628211ull;
  return hash;
}

// The work lists of the table, wholly on the heap: the table lives as long
// as the run.
template <typename T>
using Stack = qv::GrowableArray<T, 0>;

}  // namespace

struct XsltGlobalTable {
  const XsltInstruction **globals = nullptr;  // in force, one per name (borrowed)
  uint8_t *status = nullptr;
  size_t count = 0;
  size_t *slots = nullptr;  // name hash index: place + 1, 0 free
  size_t slot_mask = 0;
  // The globals each one's select names, as places: deps[dep_start[i] ..
  // dep_start[i + 1]).
  size_t *dep_start = nullptr;
  Stack<size_t> deps;
  Stack<size_t> reading;  // the globals being evaluated, outermost first
  XsltVariableBinding *values = nullptr;  // owned: the values of the globals bound so far
  QuorvelDocument *source = nullptr;      // borrowed
  QuorvelNode *document_node = nullptr;   // borrowed
};

namespace {

size_t find_global(const XsltGlobalTable *table, const char *name) {
  if (!table->slots) return kNone;
  for (size_t at = name_hash(name) & table->slot_mask;; at = (at + 1) & table->slot_mask) {
    size_t place = table->slots[at];
    if (place == 0) return kNone;
    if (std::strcmp(table->globals[place - 1]->name, name) == 0) return place - 1;
  }
}

bool is_apply_param(const XsltTransformState *state, const char *name) {
  for (size_t i = 0; i < state->param_count; ++i)
    if (state->param_names[i] && std::strcmp(state->param_names[i], name) == 0) return true;
  return false;
}

// Lists the globals in force and indexes them by name.
bool fill_table(XsltTransformState *state, XsltGlobalTable *table) {
  size_t declared = 0;
  for (const XsltInstruction *in = state->stylesheet->globals; in; in = in->next) ++declared;
  if (declared == 0) return true;
  size_t slot_count = 16;
  while (slot_count < declared * 2) slot_count *= 2;
  table->globals = static_cast<const XsltInstruction **>(qv::rt_calloc(declared, sizeof(XsltInstruction *)));
  table->status = static_cast<uint8_t *>(qv::rt_calloc(declared, 1));
  table->slots = static_cast<size_t *>(qv::rt_calloc(slot_count, sizeof(size_t)));
  table->dep_start = static_cast<size_t *>(qv::rt_calloc(declared + 1, sizeof(size_t)));
  if (!table->globals || !table->status || !table->slots || !table->dep_start) return false;
  table->slot_mask = slot_count - 1;
  for (const XsltInstruction *in = state->stylesheet->globals; in; in = in->next) {
    if (in->opcode != kXsltVariable || !in->name || !*in->name || is_apply_param(state, in->name)) continue;
    size_t at = name_hash(in->name) & table->slot_mask;
    while (table->slots[at] != 0 && std::strcmp(table->globals[table->slots[at] - 1]->name, in->name) != 0)
      at = (at + 1) & table->slot_mask;
    if (table->slots[at] != 0) {
      // The declaration of the highest import precedence is in force; of
      // two with the same, the later one.
      const XsltInstruction *&kept = table->globals[table->slots[at] - 1];
      if (in->import_rank >= kept->import_rank) kept = in;
      continue;
    }
    table->globals[table->count] = in;
    table->slots[at] = ++table->count;
  }
  return true;
}

// Binding forms whose names sit elsewhere than in their own text (try/catch
// and typeswitch): an expression holding one is left to evaluation.
bool hides_names(const XPathAstNode *node) {
  if (node->kind != XPATH_AST_OPERATOR) return false;
  XPathOperatorKind op = ast_operator(node);
  return op == XPATH_OP_TRY || op == XPATH_OP_TYPESWITCH || (op >= XPATH_OP_FLWOR && op <= XPATH_OP_FLWOR_EDGE);
}

// The forms that bind the names their text lists (separated by spaces or
// \x01): for, let, some/every, inline functions.
bool binds_names(const XPathAstNode *node) {
  if (node->kind != XPATH_AST_OPERATOR || !node->text) return false;
  switch (ast_operator(node)) {
    case XPATH_OP_FOR:
    case XPATH_OP_LET:
    case XPATH_OP_BINDING:
    case XPATH_OP_INLINE_FUNCTION:
      return true;
    default:
      return false;
  }
}

// Whether a binding form's name list holds the name.
bool lists_name(const char *list, const char *name) {
  size_t length = std::strlen(name);
  for (const char *p = list; *p;) {
    const char *end = p;
    while (*end && *end != ' ' && *end != '\x01') ++end;
    if (static_cast<size_t>(end - p) == length && std::strncmp(p, name, length) == 0) return true;
    p = *end ? end + 1 : end;
  }
  return false;
}

// The variable names the expression reads that none of its own binding
// forms binds (a name one of them binds anywhere is left out: it may be that
// binding's), and the unprefixed function names it calls; false when it
// holds a form whose names this cannot see (the lists are then left empty)
// or memory ran out.
bool collect_references(const QuorvelXPathCompiled *expression, Stack<const char *> &names,
                        Stack<const char *> &functions) {
  names.clear();
  functions.clear();
  if (!expression || !expression->tree) return false;
  Stack<const XPathAstNode *> pending;
  Stack<const char *> bound;
  if (!pending.push(expression->tree)) return false;
  while (!pending.empty()) {
    const XPathAstNode *node = pending.back();
    pending.pop();
    if (hides_names(node)) {
      names.clear();
      functions.clear();
      return false;
    }
    if (binds_names(node) && !bound.push(node->text)) return false;
    if (node->kind == XPATH_AST_VARIABLE && node->text && !names.push(node->text)) return false;
    if (node->kind == XPATH_AST_FUNCTION_CALL && node->text && !std::strchr(node->text, ':') &&
        !functions.push(node->text))
      return false;
    for (uint64_t i = 0; i < node->child_count; ++i)
      if (node->children[i] && !pending.push(node->children[i])) return false;
  }
  size_t kept = 0;
  for (size_t n = 0; n < names.size(); ++n) {
    bool local = false;
    for (size_t b = 0; b < bound.size() && !local; ++b) local = lists_name(bound[b], names[n]);
    if (!local) names[kept++] = names[n];
  }
  names.truncate(kept);
  return true;
}

// Fails the run for a name a global's select uses that nothing provides.
void report_unknown(XsltTransformState *state, const XsltInstruction *in, const char *what, const char *name) {
  const char *text = quorvel_xpath_compiled_text(in->select);
  xslt_fail(state, "%s: %s in expression \"%s\" (line %d, global variable %s)", what, name, text ? text : "",
            static_cast<int>(in->line), in->name);
}

bool is_known_function(const XPathRegistry *registry, const char *name) {
  if (!registry) return true;  // nothing to judge by: left to evaluation
  if (std::strcmp(name, "position") == 0 || std::strcmp(name, "last") == 0) return true;
  return xpath_function_registry_get(registry, name) != nullptr;
}

// Records, for each global with a select, the globals its select names;
// fails the run for a variable that nothing declares or a function that
// does not exist.
bool link_references(XsltTransformState *state, XsltGlobalTable *table) {
  if (table->count == 0) return true;
  const XPathRegistry *registry = quorvel_xpath_build_custom_registry(table->source);
  if (!registry) registry = xpath_function_registry_get_standard();
  Stack<const char *> names;
  Stack<const char *> functions;
  for (size_t i = 0; i < table->count; ++i) {
    table->dep_start[i] = table->deps.size();
    const XsltInstruction *in = table->globals[i];
    if (!in->select || !collect_references(in->select, names, functions)) continue;
    for (size_t n = 0; n < names.size(); ++n) {
      size_t needed = find_global(table, names[n]);
      if (const char *colon = std::strchr(names[n], ':'); needed == kNone && colon && in->namespaces) {
        // `$p:x` names the global declared as `{uri}x`.
        char expanded[512];
        const char *uri = quorvel_xpath_ns_lookup(in->namespaces, names[n],
                                                  static_cast<size_t>(colon - names[n]));
        if (xpath_expanded_variable_name(names[n], uri, expanded, sizeof expanded))
          needed = find_global(table, expanded);
      }
      if (needed != kNone) {
        if (!table->deps.push(needed)) return false;
      } else if (!is_apply_param(state, names[n])) {
        report_unknown(state, in, "XPST0008: Undefined variable", names[n]);
        return false;
      }
    }
    for (size_t f = 0; f < functions.size(); ++f)
      if (!is_known_function(registry, functions[f])) {
        report_unknown(state, in, "XPST0017: Unknown function", functions[f]);
        return false;
      }
  }
  table->dep_start[table->count] = table->deps.size();
  return true;
}

// Fails the run naming the globals from `first` to the top of `path`, then
// `first` again; `in_selects` when the circle was found among the selects'
// own references.
void report_cycle(XsltTransformState *state, const XsltGlobalTable *table, const size_t *path, size_t depth,
                  size_t first, bool in_selects) {
  char chain[kXsltMessageSize];
  size_t used = 0;
  auto add = [&](const char *name) {
    int n = std::snprintf(chain + used, sizeof chain - used, "%s$%s", used ? " -> " : "", name);
    if (n > 0) used = used + static_cast<size_t>(n) < sizeof chain ? used + static_cast<size_t>(n) : sizeof chain - 1;
  };
  size_t start = 0;
  while (start < depth && path[start] != first) ++start;
  for (size_t i = start; i < depth; ++i) add(table->globals[path[i]]->name);
  add(table->globals[first]->name);
  // A global's own name is not in scope in its select (XSLT 3.0 §9.7): a
  // reference to itself names no variable there; a longer circle is XTDE0640.
  if (in_selects && depth - start == 1)
    xslt_fail(state, "XPST0008: variable $%s is not in scope in its own declaration", table->globals[first]->name);
  else
    xslt_fail(state, "XTDE0640: circular definition of global variables: %s", chain);
}

// Looks for a circle among the selects' references (depth first, without
// recursion); fails the run naming the first one met.
bool check_circles(XsltTransformState *state, XsltGlobalTable *table) {
  // 0 not seen, 1 on the path, 2 finished: kept apart from `status`.
  uint8_t *mark = static_cast<uint8_t *>(qv::rt_calloc(table->count + 1, 1));
  Stack<size_t> path;
  Stack<size_t> next_dep;
  bool ok = mark != nullptr;
  for (size_t root = 0; ok && root < table->count; ++root) {
    if (mark[root]) continue;
    ok = path.push(root) && next_dep.push(table->dep_start[root]);
    mark[root] = 1;
    while (ok && !path.empty()) {
      size_t top = path.back();
      size_t &cursor = next_dep.back();
      if (cursor == table->dep_start[top + 1]) {
        mark[top] = 2;
        path.pop();
        next_dep.pop();
        continue;
      }
      size_t needed = table->deps[cursor++];
      if (mark[needed] == 1) {
        report_cycle(state, table, path.data(), path.size(), needed, true);
        qv::rt_free(mark);
        return false;
      }
      if (mark[needed] == 0) {
        mark[needed] = 1;
        ok = path.push(needed) && next_dep.push(table->dep_start[needed]);
      }
    }
  }
  qv::rt_free(mark);
  if (!ok) xslt_fail(state, "no memory for the global variables");
  return ok;
}

// What a global's evaluation hides of the reader's state and puts back:
// the locals, the context, the template and mode, the grouping, matching,
// iteration and parameter-passing state.
class CleanContext {
 public:
  CleanContext(XsltTransformState *state, const XsltGlobalTable *table, const XsltInstruction *in)
      : state_(state), saved_(*state) {
    state->variables = state->globals_top;
    state->view = {};
    state->current_node = table->document_node;
    state->position = 1;
    state->size = 1;
    state->current_template = nullptr;
    state->current_rule = nullptr;
    state->current_mode = nullptr;
    state->module = in->module;
    state->instruction = in;
    state->namespaces = in->namespaces;
    state->source_document = table->source;
    state->prepared_params_for = nullptr;
    state->prepared_params = nullptr;
    state->tunnel_params = nullptr;
    state->next_iteration_params = nullptr;
    state->iteration_control = 0;
    state->iterate_depth = 0;
    state->function_result = nullptr;
    state->function_result_set = 0;
    state->current_group = nullptr;
    state->current_grouping_key = nullptr;
    state->current_merge_key = nullptr;
    state->merge_groups = nullptr;
    state->merge_group_count = 0;
    state->regex_subject = nullptr;
    state->regex_matches = nullptr;
    state->regex_slot_count = 0;
    state->regex_search_start = 0;
    state->call_depth += kReadWeight;
  }
  ~CleanContext() {
    XsltTransformState *s = state_;
    xslt_pop_vars_to(s, s->globals_top);
    xslt_view_free(&s->view);
    s->variables = saved_.variables;
    s->view = saved_.view;
    s->current_node = saved_.current_node;
    s->position = saved_.position;
    s->size = saved_.size;
    s->current_template = saved_.current_template;
    s->current_rule = saved_.current_rule;
    s->current_mode = saved_.current_mode;
    s->module = saved_.module;
    s->instruction = saved_.instruction;
    s->namespaces = saved_.namespaces;
    s->source_document = saved_.source_document;
    s->prepared_params_for = saved_.prepared_params_for;
    s->prepared_params = saved_.prepared_params;
    s->tunnel_params = saved_.tunnel_params;
    s->next_iteration_params = saved_.next_iteration_params;
    s->iteration_control = saved_.iteration_control;
    s->iterate_depth = saved_.iterate_depth;
    xslt_release_value(s->function_result);
    s->function_result = saved_.function_result;
    s->function_result_set = saved_.function_result_set;
    s->current_group = saved_.current_group;
    s->current_grouping_key = saved_.current_grouping_key;
    s->current_merge_key = saved_.current_merge_key;
    s->merge_groups = saved_.merge_groups;
    s->merge_group_count = saved_.merge_group_count;
    s->regex_subject = saved_.regex_subject;
    s->regex_matches = saved_.regex_matches;
    s->regex_slot_count = saved_.regex_slot_count;
    s->regex_search_start = saved_.regex_search_start;
    s->call_depth = saved_.call_depth;
  }
  CleanContext(const CleanContext &) = delete;
  CleanContext &operator=(const CleanContext &) = delete;

 private:
  XsltTransformState *state_;
  XsltTransformState saved_;
};

// Evaluates one global whose selects' globals are bound, and binds it;
// its entry in the set of the globals (NULL when it failed or its value
// has no place in a variable set).
XPathVariableEntry *evaluate_global(XsltTransformState *state, XsltGlobalTable *table, size_t index) {
  const XsltInstruction *in = table->globals[index];
  if (state->call_depth > kXsltMaxCallDepth - kReadWeight) {
    xslt_fail(state, "global variables read each other deeper than %d levels",
              static_cast<int>(kXsltMaxCallDepth / kReadWeight));
    table->status[index] = kFailed;
    return nullptr;
  }
  table->status[index] = kBinding;
  if (!table->reading.push(index)) {
    xslt_fail(state, "no memory for the global variables");
    table->status[index] = kFailed;
    return nullptr;
  }
  if (in->is_param && in->required) {
    xslt_fail(state, "XTDE0050: no value is supplied for the required stylesheet parameter $%s", in->name);
    table->status[index] = kFailed;
    return nullptr;
  }
  QuorvelXPathResult *value;
  {
    CleanContext clean(state, table, in);
    value = xslt_instruction_value(state, in, table->document_node);
  }
  table->reading.pop();
  // A select or content gives a value unless it failed; only memory runs
  // out without a message.
  if (!value && (in->select || in->body) && !state->failed && !state->stopped)
    xslt_fail(state, "no memory for the value of global variable %s", in->name);
  if (state->failed || state->stopped) {
    xslt_release_value(value);
    table->status[index] = kFailed;
    return nullptr;
  }
  XsltVariableBinding *before = table->values;
  xslt_push_binding(&table->values, in->name, value);
  if (table->values == before) {
    xslt_fail(state, "no memory for the global variables");
    table->status[index] = kFailed;
    return nullptr;
  }
  table->status[index] = kDone;
  xslt_fragments_escape(state);  // the value lives until the run ends
  return xslt_global_entry(state, table->values);
}

// Binds the global and, first, the globals its select names that are not
// bound yet (depth first, without recursion), so that a long chain of
// globals does not nest evaluations. The global's entry, or NULL.
XPathVariableEntry *read_global(XsltTransformState *state, XsltGlobalTable *table, size_t index) {
  Stack<size_t> pending;
  if (!pending.push(index)) return nullptr;
  XPathVariableEntry *entry = nullptr;
  while (!pending.empty() && !state->failed && !state->stopped) {
    size_t top = pending.back();
    if (table->status[top] != kUnbound) {
      pending.pop();
      continue;
    }
    bool waiting = false;
    for (size_t d = table->dep_start[top]; d < table->dep_start[top + 1]; ++d) {
      size_t needed = table->deps[d];
      if (table->status[needed] != kUnbound) continue;
      if (!pending.push(needed)) return nullptr;
      waiting = true;
    }
    if (waiting) continue;
    pending.pop();
    XPathVariableEntry *made = evaluate_global(state, table, top);
    if (top == index) entry = made;
  }
  return entry;
}

XPathVariableEntry *resolve_global(void *data, const char *name) {
  auto *state = static_cast<XsltTransformState *>(data);
  XsltGlobalTable *table = state->global_table;
  if (!table || state->stopped) return nullptr;
  size_t index = find_global(table, name);
  if (index == kNone) return nullptr;
  switch (table->status[index]) {
    case kUnbound:
      return read_global(state, table, index);
    case kBinding:
      report_cycle(state, table, table->reading.data(), table->reading.size(), index, false);
      return nullptr;
    default:  // failed, or a value that has no place in a variable set
      return nullptr;
  }
}

}  // namespace

bool xslt_globals_prepare(XsltTransformState *state, QuorvelNode *document_node) {
  auto *table = static_cast<XsltGlobalTable *>(qv::rt_calloc(1, sizeof(XsltGlobalTable)));
  if (!table) {
    xslt_fail(state, "no memory for the global variables");
    return false;
  }
  new (table) XsltGlobalTable();
  state->global_table = table;
  table->source = state->source_document;
  table->document_node = document_node;
  if (!fill_table(state, table) || !xslt_variable_set(state) || !state->global_variables) {
    xslt_fail(state, "no memory for the global variables");
    return false;
  }
  if (!link_references(state, table)) {
    if (!state->failed) xslt_fail(state, "no memory for the global variables");
    return false;
  }
  if (!check_circles(state, table)) return false;
  state->global_variables->resolve = resolve_global;
  state->global_variables->resolve_data = state;
  return true;
}

QuorvelXPathResult *xslt_eval_with_globals(void *data, const QuorvelXPathCompiled *expression,
                                           QuorvelDocument *document, QuorvelNode *node) {
  auto *state = static_cast<XsltTransformState *>(data);
  if (!state->global_variables && !xslt_variable_set(state)) return nullptr;
  // current() is the node being matched, set by the caller. The source
  // document carries the transform's functions (doc(), key(), current()...),
  // whichever tree the node is in: a pattern such as doc('a.xml')//x is
  // tested at nodes of other documents.
  QuorvelDocument *functions = state->source_document ? state->source_document : document;
  XsltRegexGroupsHidden hidden(state);
  return quorvel_xpath_compiled_eval_ctx(expression, functions, node,
                                         state->namespaces, state->global_variables, 1, 1, nullptr,
                                         state->stylesheet != nullptr && state->stylesheet->version < 2,
                                         state->stylesheet != nullptr && state->stylesheet->version >= 2);
}

void xslt_globals_free(XsltTransformState *state) {
  XsltGlobalTable *table = state->global_table;
  if (!table) return;
  if (state->global_variables) state->global_variables->resolve = nullptr;
  xslt_free_bindings(table->values);
  qv::rt_free(table->globals);
  qv::rt_free(table->status);
  qv::rt_free(table->slots);
  qv::rt_free(table->dep_start);
  table->~XsltGlobalTable();
  qv::rt_free(table);
  state->global_table = nullptr;
}
