// The XSLT functions that read the running transform's context: current(),
// the grouping, merging and regular-expression context functions, and
// error(), which fails the transform with its message.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/memory/alloc.h"
#include "functions/support/handler_support.h"
#include "functions/support/library_functions.h"
#include "xpath/context/eval_context.h"
#include "xpath/values/item_texts.h"
#include "xpath/values/node_array.h"
#include "xpath/values/value_carrier.h"
#include "xslt/model/xslt_functions.h"

namespace {

// The handlers below receive the running transform as an untyped pointer and test the result for
// NULL before they read it, since a call can come without a transform.
XsltTransformState *state_of(void *user_data) { return static_cast<XsltTransformState *>(user_data); }

QuorvelXPathResult *empty_nodeset() { return xpath_result_new(QUORVEL_XPATH_NODESET); }

// A node-set result holding the given nodes in order; NULL when memory
// runs out.
QuorvelXPathResult *nodes_result(QuorvelNode *const *nodes, size_t count) {
  XPathNodeArray *array = xpath_nodeset_new();
  if (array == nullptr) return nullptr;
  for (size_t i = 0; i < count; ++i)
    if (xpath_nodeset_add(array, nodes[i]) != QUORVEL_OK) {
      // A half-filled array is released here, so the caller gets either every node or NULL.
      xpath_nodeset_free(array);
      return nullptr;
    }
  return fn_nodeset_result(array);
}

}  // namespace

// Gives the argument as a heap text that the caller frees with rt_free. When the argument yields
// no value the text is "", so NULL comes only from a failed copy or text conversion; callers treat
// NULL as failure.
char *xslt_fn_arg_string(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index) {
  QuorvelXPathResult *value = fn_eval_arg(ctx, args, nargs, index);
  if (value == nullptr) return qv::rt_strdup("");
  char *text = fn_result_text(ctx, value);
  xpath_result_free(value);
  return text;
}

XSLT_FUNCTION_HANDLER(xslt_fn_current_real) {
  (void)ctx, (void)args, (void)nargs, (void)min_args, (void)max_args;
  XsltTransformState *state = state_of(user_data);
  QuorvelNode *node = state != nullptr ? state->current_node : nullptr;
  // An absent focus is an error only when no current node is set. With no state, or no node and no
  // such flag, the result is an empty node-set.
  if (node == nullptr && state != nullptr && state->focus_absent) {
    xpath_absent_focus_error(ctx, "current()");
    return nullptr;
  }
  return node != nullptr ? nodes_result(&node, 1) : empty_nodeset();
}

XSLT_FUNCTION_HANDLER(xslt_fn_current_group) {
  (void)args, (void)nargs, (void)min_args, (void)max_args;
  XsltTransformState *state = state_of(user_data);
  if (state == nullptr) return empty_nodeset();
  if (state->current_group == nullptr) {
    // Only a stylesheet of version 2 or later makes a missing group an error; lower versions, or a
    // state without a stylesheet, get an empty node-set.
    if (!(state->stylesheet && state->stylesheet->version >= 2)) return empty_nodeset();
    xpath_context_error(ctx, "XTDE1061: current-group(): there is no current group here");
    return nullptr;
  }
  // The result is built from a copy, so the group held in the state is not handed to the caller.
  XPathNodeArray *copy = xpath_nodeset_deep_copy(state->current_group);
  return copy != nullptr ? fn_nodeset_result(copy) : nullptr;
}

// The key as its typed values; absent (XTDE1071) outside group-by and
// group-adjacent.
XSLT_FUNCTION_HANDLER(xslt_fn_current_grouping_key) {
  (void)args, (void)nargs, (void)min_args, (void)max_args;
  XsltTransformState *state = state_of(user_data);
  const char *key = state != nullptr ? state->current_grouping_key : nullptr;
  if (key == nullptr) {
    // No key gives "" without a state, without a stylesheet or below version 2; otherwise it is
    // the dynamic error that follows.
    if (state == nullptr || !(state->stylesheet && state->stylesheet->version >= 2)) return fn_string_result_copy("");
    xpath_context_error(ctx, "XTDE1071: current-grouping-key(): there is no current grouping key here");
    return nullptr;
  }
  return xpath_item_text_result(ctx, key);
}

// The key's components as a sequence of their texts: xsl:merge joins the
// values of a composite key with a 0x01 byte (run/merge.cpp).
XSLT_FUNCTION_HANDLER(xslt_fn_current_merge_key) {
  (void)ctx, (void)args, (void)nargs, (void)min_args, (void)max_args;
  XsltTransformState *state = state_of(user_data);
  const char *key = state != nullptr ? state->current_merge_key : nullptr;
  // A key without the separator byte is a single component and is returned as a plain string, with
  // "" for no key.
  if (key == nullptr || std::strchr(key, '\x01') == nullptr) return fn_string_result_copy(key != nullptr ? key : "");
  XPathNodeArray *items = xpath_nodeset_new();
  bool ok = items != nullptr;
  if (ok) items->sequence = 1;
  // Each pass takes the text up to the next separator. A key of "a", 0x01, 0x01, "b" gives three
  // items, "a", "" and "b", so empty components keep their position.
  for (const char *part = key; ok;) {
    const char *end = std::strchr(part, '\x01');
    const size_t length = end != nullptr ? static_cast<size_t>(end - part) : std::strlen(part);
    XPathNodeArray *one = xpath_single_carrier_set(part, length);
    ok = one != nullptr && xpath_nodeset_move_items(items, one) == QUORVEL_OK;
    xpath_nodeset_free(one);
    // The last component has no separator after it, so the loop must leave before `end + 1` is
    // formed from NULL.
    if (end == nullptr) break;
    part = end + 1;
  }
  if (!ok) {
    xpath_nodeset_free(items);
    return nullptr;
  }
  return fn_nodeset_result(items);
}

XSLT_FUNCTION_HANDLER(xslt_fn_current_merge_group) {
  (void)min_args, (void)max_args;
  XsltTransformState *state = state_of(user_data);
  char *source = nargs > 0 ? xslt_fn_arg_string(ctx, args, nargs, 0) : nullptr;
  // From here on a NULL `source` means that no argument was given and selects all groups, so a
  // failed argument has to return first.
  if (nargs > 0 && source == nullptr) return nullptr;
  XPathNodeArray *array = xpath_nodeset_new();
  bool ok = array != nullptr;
  for (size_t g = 0; ok && state != nullptr && g < state->merge_group_count; ++g) {
    const XsltMergeGroup &group = state->merge_groups[g];
    // A group without a source name never matches a requested name. A name that matches no group
    // gives an empty node-set.
    if (source != nullptr &&
        (group.source_name == nullptr || std::strcmp(group.source_name, source) != 0))
      continue;
    for (size_t i = 0; ok && i < group.count; ++i) ok = xpath_nodeset_add(array, group.nodes[i]) == QUORVEL_OK;
  }
  qv::rt_free(source);
  if (!ok) {
    xpath_nodeset_free(array);
    return nullptr;
  }
  return fn_nodeset_result(array);
}

XSLT_FUNCTION_HANDLER(xslt_fn_regex_group) {
  (void)min_args, (void)max_args;
  XsltTransformState *state = state_of(user_data);
  double n = 0;
  QuorvelXPathResult *value = fn_eval_arg(ctx, args, nargs, 0);
  if (value != nullptr) {
    n = result_to_number(value);
    xpath_result_free(value);
  }
  // Written as !(n >= 0) so that NaN is refused too. With 3 slots only 0, 1 and 2 pass; 1.5 and 3
  // give "". The range is tested as a double, before the conversion to size_t.
  if (state == nullptr || state->regex_subject == nullptr || state->regex_matches == nullptr ||
      !(n >= 0) || n != std::floor(n) || n >= static_cast<double>(state->regex_slot_count))
    return fn_string_result_copy("");
  const XsltRegexMatch &slot = state->regex_matches[static_cast<size_t>(n)];
  size_t subject_length = std::strlen(state->regex_subject);
  // Slot offsets count from where the search began: with a search start of 10, a slot of 2 to 5
  // covers bytes 12 to 15 of the subject.
  size_t from = state->regex_search_start + static_cast<size_t>(slot.start);
  size_t to = state->regex_search_start + static_cast<size_t>(slot.end);
  // A negative start makes the sums above meaningless, so this test must come before they are used
  // as offsets.
  if (slot.start < 0 || slot.end < slot.start || to > subject_length) return fn_string_result_copy("");
  return fn_string_result(qv::rt_strndup(state->regex_subject + from, to - from));
}

XSLT_FUNCTION_HANDLER(xslt_fn_error) {
  XsltTransformState *state = state_of(user_data);
  // This call comes first because the message copied below is read from the context afterwards.
  QuorvelXPathResult *none = fn_error(ctx, args, nargs, nullptr, min_args, max_args);
  if (state != nullptr) {
    state->failed = 1;
    // The copy is cut to the size of the state's buffer and stays terminated.
    std::snprintf(state->message, sizeof state->message, "%s", ctx->message);
  }
  return none;
}

namespace {

// Gives the evaluation the run's instant, reading the clock on the run's
// first call, so that every evaluation of a transform sees one moment.
void use_transform_clock(XPathEvalContext *ctx, XsltTransformState *state) {
  if (state == nullptr) return;
  // The flag, not the instant's value, tells whether the clock was read. If the first call reads
  // 1000, a call five seconds later still gets 1000.
  if (!state->clock_set) {
    state->clock_instant = static_cast<int64_t>(std::time(nullptr));
    state->clock_set = 1;
  }
  ctx->clock_instant = state->clock_instant;
  ctx->clock_set = 1;
}

}  // namespace

XSLT_FUNCTION_HANDLER(xslt_fn_current_datetime) {
  // The instant has to be in the context before the standard function runs; without a state the
  // context's clock is left as it was.
  use_transform_clock(ctx, state_of(user_data));
  return fn_current_dt(ctx, args, nargs, nullptr, min_args, max_args);
}

XSLT_FUNCTION_HANDLER(xslt_fn_current_date) {
  use_transform_clock(ctx, state_of(user_data));
  return fn_current_date(ctx, args, nargs, nullptr, min_args, max_args);
}

XSLT_FUNCTION_HANDLER(xslt_fn_current_time) {
  use_transform_clock(ctx, state_of(user_data));
  return fn_current_time(ctx, args, nargs, nullptr, min_args, max_args);
}
