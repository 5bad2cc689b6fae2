// Running a template: with-params evaluated in the caller's scope, the
// stack restarted at the globals, parameters bound from with-params,
// tunnel parameters or their defaults, then the body.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/node.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/node_array.h"
#include "xpath/values/result.h"
#include "xslt/compile/declared_types.h"
#include "xslt/model/engine.h"

namespace {

constexpr size_t kMaxWithParams = kXsltMaxWithParams;

struct WithParam {
  const char *name;
  QuorvelXPathResult *value;
};

bool is_leading_param(const XsltInstruction *in) { return in->opcode == kXsltVariable && in->is_param; }

const XsltInstruction *declared_param(const XsltTemplate *tmpl, const char *name) {
  for (const XsltInstruction *in = tmpl->body; in && is_leading_param(in); in = in->next)
    if (in->name && std::strcmp(in->name, name) == 0) return in;
  return nullptr;
}


// A with-param's value: a copy of the value prepared by the running
// xsl:apply-templates, else its select, else its captured content, else
// none.
QuorvelXPathResult *with_param_value(XsltTransformState *state, const XsltInstruction *children,
                                     const XsltInstruction *in, QuorvelNode *context) {
  if (children && children == state->prepared_params_for) return xslt_copy_value(xslt_prepared_value(state, children, in));
  return xslt_with_param_value(state, in, context);
}

// Evaluates the caller's with-params that the template can receive; tunnel
// ones join the run's tunnel list.
size_t collect_with_params(XsltTransformState *state, const XsltTemplate *tmpl, QuorvelNode *context,
                           const XsltInstruction *children, WithParam (&pairs)[kMaxWithParams]) {
  size_t count = 0;
  for (const XsltInstruction *in = children; in && count < kMaxWithParams; in = in->next) {
    if (in->opcode != kXsltWithParam || !in->name) continue;
    if (in->tunnel) {
      QuorvelXPathResult *value = with_param_value(state, children, in, context);
      if (value) xslt_push_binding(&state->tunnel_params, in->name, value);
      xslt_fragments_escape(state);  // tunnel values stay listed after the call
    } else if (const XsltInstruction *param = declared_param(tmpl, in->name); param && !param->tunnel) {
      pairs[count++] = {in->name, with_param_value(state, children, in, context)};
    }
  }
  return count;
}

const XsltVariableBinding *newest_tunnel(const XsltTransformState *state, const char *name) {
  for (const XsltVariableBinding *b = state->tunnel_params; b; b = b->next)
    if (std::strcmp(b->name, name) == 0) return b;
  return nullptr;
}

// The default of a parameter: its default attribute, its select, else its
// captured content.
QuorvelXPathResult *param_default(XsltTransformState *state, const XsltInstruction *in, QuorvelNode *context) {
  if (in->number_count) return xslt_eval(state, in->number_count, context);
  if (xslt_param_mandatory(in)) {
    char where[160];
    xslt_describe_template(state->current_template, where, sizeof where);
    xslt_fail(state, "XTDE0700: no value is supplied for the required parameter $%s (line %d, %s)", in->name,
              static_cast<int>(in->line), where);
    return nullptr;
  }
  return xslt_binding_value(state, in, context, "XTTE0570");
}

void bind_params(XsltTransformState *state, const XsltTemplate *tmpl, QuorvelNode *context, const WithParam *pairs,
                 size_t pair_count) {
  for (const XsltInstruction *in = tmpl->body; in && is_leading_param(in); in = in->next) {
    if (!in->name) continue;
    bool passed = false;
    for (size_t i = 0; i < pair_count && !passed; ++i) passed = std::strcmp(pairs[i].name, in->name) == 0;
    if (passed) continue;
    if (in->tunnel) {
      if (const XsltVariableBinding *entry = newest_tunnel(state, in->name)) {
        if (entry->value)
          xslt_push_var(state, in->name,
                        xslt_declared_value(state, in, xslt_copy_value(entry->value), context, "XTTE0590"));
        continue;
      }
    }
    XsltNamespaceScope scope(state, in->namespaces);
    xslt_push_var(state, in->name, param_default(state, in, context));
  }
}

}  // namespace

QuorvelXPathResult *xslt_with_param_value(XsltTransformState *state, const XsltInstruction *in,
                                          QuorvelNode *context) {
  // A with-param that declares namespaces of its own reads its select with them.
  XsltNamespaceScope scope(state, in->namespaces ? in->namespaces : state->namespaces);
  return xslt_binding_value(state, in, context, "XTTE0590");
}

const QuorvelXPathResult *xslt_prepared_value(const XsltTransformState *state, const XsltInstruction *children,
                                              const XsltInstruction *in) {
  if (!children || children != state->prepared_params_for) return nullptr;
  for (const XsltVariableBinding *b = state->prepared_params; b; b = b->next)
    if (b->name == in->name) return b->value;
  return nullptr;
}

XsltPreparedParams::XsltPreparedParams(XsltTransformState *state, const XsltInstruction *children,
                                       QuorvelNode *context)
    : state_(state), saved_for_(state->prepared_params_for), saved_(state->prepared_params) {
  XsltVariableBinding *values = nullptr;
  bool any = false;
  for (const XsltInstruction *in = children; in && !state->failed; in = in->next) {
    if (in->opcode != kXsltWithParam || !in->name) continue;
    any = true;
    xslt_push_binding(&values, in->name, xslt_with_param_value(state, in, context));
  }
  state->prepared_params_for = any ? children : nullptr;
  state->prepared_params = values;
}

XsltPreparedParams::~XsltPreparedParams() {
  for (XsltVariableBinding *b = state_->prepared_params; b;) {
    XsltVariableBinding *next = b->next;
    xslt_release_value(b->value);
    qv::rt_free(b);
    b = next;
  }
  state_->prepared_params_for = saved_for_;
  state_->prepared_params = saved_;
}

QuorvelXPathResult *xslt_copy_value(const QuorvelXPathResult *value) {
  if (!value) return nullptr;
  QuorvelXPathResult *copy = xpath_result_new(value->kind);
  if (!copy) return nullptr;
  bool ok = true;
  switch (value->kind) {
    case QUORVEL_XPATH_NODESET:
      if (value->value.nodes) ok = (copy->value.nodes = xpath_nodeset_deep_copy(value->value.nodes)) != nullptr;
      break;
    case QUORVEL_XPATH_STRING:
      if (value->value.string) ok = (copy->value.string = qv::rt_strdup(value->value.string)) != nullptr;
      break;
    default:
      copy->value = value->value;
      break;
  }
  copy->integer_flag = value->integer_flag;
  copy->exact_integer = value->exact_integer;
  copy->type_name = value->type_name;
  copy->typed_flag = value->typed_flag;
  if (ok && value->lexical) ok = (copy->lexical = qv::rt_strdup(value->lexical)) != nullptr;
  if (!ok) {
    xpath_result_free(copy);
    return nullptr;
  }
  return copy;
}

namespace {

// The body of a template that declares the type of its result: the
// sequence it makes, converted to the type (XTTE0505 when it does not
// fit), then written where the call stands.
int run_typed_body(XsltTransformState *state, const XsltTemplate *tmpl, QuorvelNode *context) {
  QuorvelXPathResult *value = xslt_capture_sequence(state, tmpl->body, context, false);
  if (!value) return -1;
  value = xslt_value_as_type(state, tmpl->declared_type, value, context,
                             XsltTypeUse{"XTTE0505", "the result of the template", tmpl->line});
  if (!value) return -1;
  return xslt_write_value(state, value);
}

// Whether the context node suits what the template declares of its
// context item; the run fails when it does not.
bool context_fits(XsltTransformState *state, const XsltTemplate *tmpl, QuorvelNode *context) {
  if (tmpl->context_item_type == nullptr && tmpl->context_item_use == kXsltContextOptional) return true;
  return xslt_context_item_fits(state, tmpl->context_item_type, tmpl->context_item_use, context,
                                "the context item of the template", tmpl->line);
}

// Binds the template's parameters (from `pairs`, else tunnel values and
// defaults) over the globals and runs its body; the body's result,
// kXsltTailCall when it ended in a tail call.
int run_body(XsltTransformState *state, const XsltTemplate *tmpl, QuorvelNode *context, const WithParam *pairs,
             size_t pair_count) {
  state->variables = state->globals_top;
  for (size_t i = 0; i < pair_count; ++i) {
    const XsltInstruction *param = declared_param(tmpl, pairs[i].name);
    xslt_push_var(state, pairs[i].name,
                  param ? xslt_declared_value(state, param, pairs[i].value, context, "XTTE0590") : pairs[i].value);
  }
  state->module = tmpl->module;
  bind_params(state, tmpl, context, pairs, pair_count);

  // A template whose context item is absent runs without a focus.
  const bool absent = tmpl->context_item_use == kXsltContextAbsent;
  const bool focus_was_absent = state->focus_absent;
  if (absent) state->focus_absent = true;
  QuorvelNode *body_context = absent ? nullptr : context;
  const XsltTemplate *saved_tail = state->tail_template;
  const int32_t saved_tail_depth = state->tail_depth;
  state->tail_template = tmpl->declared_type ? nullptr : tmpl;
  state->tail_depth = state->call_depth;
  int result = tmpl->declared_type ? run_typed_body(state, tmpl, body_context)
                                   : xslt_exec_instrs(state, tmpl->body, body_context);
  state->tail_template = saved_tail;
  state->tail_depth = saved_tail_depth;
  state->focus_absent = focus_was_absent;
  xslt_pop_vars_to(state, state->globals_top);
  return result;
}

// Takes the tail call out of the state: its with-params as pairs.
const XsltTemplate *take_tail_call(XsltTransformState *state, QuorvelNode **context, WithParam (&pairs)[kMaxWithParams],
                                   size_t *pair_count) {
  XsltTailCall &call = state->tail_call;
  const XsltTemplate *tmpl = call.tmpl;
  *context = call.context;
  *pair_count = call.count;
  for (size_t i = 0; i < call.count; ++i) pairs[i] = {call.names[i], call.values[i]};
  call = XsltTailCall{};
  return tmpl;
}

void release_pairs(WithParam *pairs, size_t count) {
  for (size_t i = 0; i < count; ++i) xslt_release_value(pairs[i].value);
}

// Runs the template's body with `rule` as the current template rule, then
// the templates its body calls in tail position, one after another.
int run_template(XsltTransformState *state, const XsltTemplate *tmpl, QuorvelNode *context,
                 const XsltInstruction *caller_children, const XsltTemplate *rule) {
  if (!state || !tmpl) return 0;
  if (!context_fits(state, tmpl, context)) return -1;
  XsltCallDepth depth(state);
  if (!depth.entered()) return -1;
  const XsltTemplate *saved_template = state->current_template;
  const XsltTemplate *saved_rule = state->current_rule;
  const XsltModule *saved_module = state->module;
  double saved_priority = state->current_rule_priority;
  int32_t saved_alternative = state->current_rule_alternative;
  uint32_t saved_priority_known = state->current_rule_priority_known;
  if (tmpl == rule) {
    // A rule chosen by matching: by xsl:next-match at the priority it
    // hands on, else at whichever its alternatives match with.
    state->current_rule_priority = state->next_rule_priority;
    state->current_rule_alternative = state->next_rule_alternative;
    state->current_rule_priority_known = state->next_rule_priority_set;
  }
  state->next_rule_priority_set = 0;
  state->current_template = tmpl;
  state->current_rule = rule;

  WithParam pairs[kMaxWithParams];
  size_t pair_count = collect_with_params(state, tmpl, context, caller_children, pairs);

  XsltVariableBinding *caller_head = state->variables;
  const char *saved_mode = state->current_mode;
  const uint64_t saved_position = state->position, saved_size = state->size;
  // Tail calls in a row that kept the context node and passed no
  // parameters: past as many as the stylesheet has templates in its modes,
  // the calls have come back to one they made before and would go round
  // without end.
  uint64_t unchanged_calls = 0;
  const uint64_t unchanged_limit =
      4 * (static_cast<uint64_t>(state->stylesheet->template_count) + 1) * (state->stylesheet->mode_count + 2);
  // The temporary trees made from here on: held past a body that hands a
  // call on with values reaching them, given back once the last body ends.
  const XsltFragmentMark fragments = xslt_fragments_mark(state);
  bool held = false;
  int result = run_body(state, tmpl, context, pairs, pair_count);
  while (result == kXsltTailCall) {
    held = held || state->tail_call.holds_temporaries != 0;
    // The body has ended: the called template takes its place. A named
    // template keeps the current template rule of the caller (as
    // xsl:call-template does); a rule chosen by xsl:apply-templates becomes
    // the current one, in its mode, at its node's place in the selection.
    const XsltTemplate *caller = tmpl;
    QuorvelNode *caller_context = context;
    const bool with_params = state->tail_call.with_params != 0;
    const bool matched = state->tail_call.matched != 0;
    if (matched) {
      state->current_rule = state->tail_call.tmpl;
      state->current_rule_priority_known = 0;  // found again from the node on need
      state->current_mode = state->tail_call.mode;
      state->position = state->tail_call.position;
      state->size = state->tail_call.size;
    }
    tmpl = take_tail_call(state, &context, pairs, &pair_count);
    unchanged_calls = context == caller_context && !with_params ? unchanged_calls + 1 : 0;
    if ((tmpl == caller && context == caller_context && !with_params && !matched) ||
        unchanged_calls > unchanged_limit) {
      // Nothing the body reads has changed: it would call itself again,
      // without end.
      char where[160];
      xslt_describe_template(tmpl, where, sizeof where);
      xslt_fail(state, "template recursion deeper than any stack holds in %s: it calls itself last with the same "
                "context and no parameters", where);
    }
    state->current_template = tmpl;
    if (state->failed || !context_fits(state, tmpl, context)) {
      release_pairs(pairs, pair_count);
      result = -1;
      break;
    }
    result = run_body(state, tmpl, context, pairs, pair_count);
  }

  if (held) xslt_fragments_release(state, fragments);
  state->current_mode = saved_mode;
  state->position = saved_position;
  state->size = saved_size;
  state->current_template = saved_template;
  state->current_rule = saved_rule;
  state->current_rule_priority = saved_priority;
  state->current_rule_alternative = saved_alternative;
  state->current_rule_priority_known = saved_priority_known;
  state->module = saved_module;
  state->variables = caller_head;
  return result;
}

}  // namespace

int xslt_invoke_template(XsltTransformState *state, const XsltTemplate *tmpl, QuorvelNode *context,
                         const XsltInstruction *caller_children) {
  return run_template(state, tmpl, context, caller_children, tmpl);
}

int xslt_call_named_template(XsltTransformState *state, const XsltTemplate *tmpl, QuorvelNode *context,
                             const XsltInstruction *caller_children) {
  return run_template(state, tmpl, context, caller_children, state ? state->current_rule : nullptr);
}

bool xslt_value_holds_temporary_nodes(const XsltTransformState *state, const QuorvelXPathResult *value) {
  if (value == nullptr || value->kind != QUORVEL_XPATH_NODESET || value->value.nodes == nullptr) return false;
  const XPathNodeArray *nodes = value->value.nodes;
  for (uint64_t i = 0; i < nodes->count; ++i) {
    const QuorvelNode *node = nodes->items[i];
    if (node != nullptr && (xpath_is_pseudo_node(node) || node_public_document(node) != state->source_document))
      return true;
  }
  return false;
}


bool xslt_tail_call_open(const XsltTransformState *state) {
  return state->tail_template != nullptr && state->tail_template == state->current_template &&
         state->tail_depth == state->call_depth && state->tail_call.tmpl == nullptr;
}

namespace {

// Leaves the call in state->tail_call: its with-params evaluated at the
// context node, to be bound once the caller's body has ended.
int hand_back(XsltTransformState *state, const XsltTemplate *tmpl, QuorvelNode *context,
              const XsltInstruction *caller_children, bool matched, const char *mode) {
  WithParam pairs[kMaxWithParams];
  size_t pair_count = collect_with_params(state, tmpl, context, caller_children, pairs);
  if (state->failed) {
    release_pairs(pairs, pair_count);
    return -1;
  }
  XsltTailCall &call = state->tail_call;
  call.tmpl = tmpl;
  call.context = context;
  call.count = pair_count;
  call.with_params = 0;
  call.matched = matched ? 1 : 0;
  call.mode = mode;
  call.position = state->position;
  call.size = state->size;
  for (const XsltInstruction *in = caller_children; in != nullptr; in = in->next)
    if (in->opcode == kXsltWithParam) call.with_params = 1;
  for (size_t i = 0; i < pair_count; ++i) {
    call.names[i] = pairs[i].name;
    call.values[i] = pairs[i].value;
    // The lists of the caller end before the values are bound: the
    // temporary trees the values reach are held until the template call
    // that runs the bodies one after another has ended.
    if (xslt_value_holds_temporary_nodes(state, pairs[i].value)) call.holds_temporaries = 1;
  }
  return kXsltTailCall;
}

}  // namespace

int xslt_tail_call_named_template(XsltTransformState *state, const XsltTemplate *tmpl, QuorvelNode *context,
                                  const XsltInstruction *caller_children) {
  // Only the body that a template call runs, at its own depth, hands a
  // call back to it.
  if (!xslt_tail_call_open(state)) return xslt_call_named_template(state, tmpl, context, caller_children);
  return hand_back(state, tmpl, context, caller_children, false, state->current_mode);
}

int xslt_tail_apply_template(XsltTransformState *state, const XsltTemplate *tmpl, QuorvelNode *node,
                             const XsltInstruction *caller_children, const char *mode) {
  return hand_back(state, tmpl, node, caller_children, true, mode);
}

int xslt_rule_absent(XsltTransformState *state, const char *instruction) {
  char where[160];
  xslt_describe_template(state->current_template, where, sizeof where);
  xslt_fail(state, "XTDE0560: %s has no current template rule to work from (%s)", instruction, where);
  return -1;
}
