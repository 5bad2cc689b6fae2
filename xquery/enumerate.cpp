// Enumerating the binding tuples of the `for`, `let` and window clauses.
//
// The clauses nest like loops, one inside the next. They are run with an
// explicit stack of one frame per clause, so the depth of the query's
// clause list never becomes depth of the machine stack.
#include <charconv>

#include "core/alloc.h"
#include "xpath/carrier_format.h"
#include "xpath/conversions.h"
#include "xpath/node_array.h"
#include "xpath/pseudo_node.h"
#include "xpath/result.h"
#include "xquery/tuple_stream.h"

namespace {

struct Frame {
  QuorvelXPathResult *input;  // the evaluated sequence or value, owned
  uint64_t next;              // next item (for), next start candidate (window)
  bool whole;                 // for, let: the value is bound once, as a whole
  bool done;
};

// A one-item array sharing the item with the input.
bool bind_item(XqEvaluation *ev, const char *name, QuorvelNode *item) {
  if (name == nullptr) return true;
  XPathNodeArray *nodes = xpath_nodeset_new();
  if (nodes == nullptr) return false;
  nodes->sequence = 1;
  if (xpath_nodeset_add(nodes, item) != QUORVEL_OK) {
    xpath_nodeset_free(nodes);
    return false;
  }
  return xq_bind_nodes(ev->ctx.variables, name, nodes);
}

// A position: a number item of the 1-based index.
bool bind_position(XqEvaluation *ev, const char *name, uint64_t position) {
  if (name == nullptr) return true;
  char text[32] = {kCarrierMark, kCarrierNumber};
  auto written = std::to_chars(text + 2, text + sizeof text, position);
  XPathNodeArray *nodes = xpath_nodeset_new();
  if (nodes == nullptr) return false;
  nodes->sequence = 1;
  nodes->owns_carriers = 1;
  QuorvelNode *carrier = as_segment_node(text, static_cast<size_t>(written.ptr - text));
  if (carrier == nullptr || xpath_nodeset_add(nodes, carrier) != QUORVEL_OK) {
    xpath_nodeset_dispose_node(carrier);
    xpath_nodeset_free(nodes);
    return false;
  }
  return xq_bind_nodes(ev->ctx.variables, name, nodes);
}

void unbind(XqEvaluation *ev, const char *name) {
  if (name != nullptr) xpath_variable_set_remove(ev->ctx.variables, name);
}

void unbind_window(XqEvaluation *ev, const XQueryClause &clause, bool with_window) {
  if (with_window) unbind(ev, clause.window_variable);
  unbind(ev, clause.start_variable);
  unbind(ev, clause.start_position_variable);
  unbind(ev, clause.end_variable);
  unbind(ev, clause.end_position_variable);
}

const XPathNodeArray *items_of(const QuorvelXPathResult *value) {
  return value != nullptr && value->kind == QUORVEL_XPATH_NODESET ? value->value.nodes : nullptr;
}

// A window condition: a failure counts as false. -1 when memory ran out.
int condition_holds(XqEvaluation *ev, const XPathAstNode *condition) {
  bool hard = false;
  QuorvelXPathResult *verdict = xq_evaluate_soft(&ev->ctx, condition, &hard);
  if (hard) return -1;
  int holds = verdict != nullptr && xpath_to_boolean(verdict);
  xpath_result_free(verdict);
  return holds;
}

// Binds the next window: 1 bound, 0 no more windows, -1 failure.
int next_window(XqEvaluation *ev, const XQueryClause &clause, Frame &frame) {
  unbind_window(ev, clause, true);
  const XPathNodeArray *items = items_of(frame.input);
  uint64_t n = items != nullptr ? items->count : 0;
  while (frame.next < n) {
    uint64_t i = frame.next;
    if (!bind_item(ev, clause.start_variable, items->items[i]) ||
        !bind_position(ev, clause.start_position_variable, i + 1))
      return -1;
    if (clause.start_condition != nullptr) {
      int holds = condition_holds(ev, clause.start_condition);
      if (holds < 0) return -1;
      if (!holds) {
        frame.next = i + 1;
        continue;
      }
    }
    // The end condition is first tested on the item after the start.
    uint64_t end = n - 1;
    if (clause.end_condition != nullptr) {
      for (uint64_t j = i + 1; j < n; ++j) {
        if (!bind_item(ev, clause.end_variable, items->items[j]) ||
            !bind_position(ev, clause.end_position_variable, j + 1))
          return -1;
        int holds = condition_holds(ev, clause.end_condition);
        if (holds < 0) return -1;
        if (holds) {
          end = j;
          break;
        }
      }
    }
    XPathNodeArray *window = xpath_nodeset_new_with_capacity(end - i + 1);
    if (window == nullptr) return -1;
    window->sequence = 1;
    for (uint64_t k = i; k <= end; ++k)
      if (xpath_nodeset_add(window, items->items[k]) != QUORVEL_OK) {
        xpath_nodeset_free(window);
        return -1;
      }
    if (!xq_bind_nodes(ev->ctx.variables, clause.window_variable, window) ||
        !bind_item(ev, clause.end_variable, items->items[end]) ||
        !bind_position(ev, clause.end_position_variable, end + 1))
      return -1;
    frame.next = clause.sliding ? i + 1 : end + 1;
    return 1;
  }
  return 0;
}

// Evaluates the clause's input; false when it fails.
bool open_frame(XqEvaluation *ev, const XQueryClause &clause, Frame &frame) {
  frame = Frame{};
  const XPathAstNode *expression = clause.kind == XQ_CLAUSE_WINDOW ? clause.input : clause.expression;
  frame.input = xq_evaluate(&ev->ctx, expression);
  if (frame.input == nullptr) return false;
  // A node set without an array is an empty sequence: no tuples.
  frame.whole = clause.kind == XQ_CLAUSE_LET || frame.input->kind != QUORVEL_XPATH_NODESET;
  return true;
}

// Binds the clause's next tuple: 1 bound, 0 exhausted, -1 failure.
int next_binding(XqEvaluation *ev, const XQueryClause &clause, Frame &frame) {
  if (clause.kind == XQ_CLAUSE_WINDOW) return next_window(ev, clause, frame);
  if (frame.whole) {
    if (frame.done) return 0;
    frame.done = true;
    QuorvelXPathResult *value = frame.input;
    frame.input = nullptr;
    return xq_bind(&ev->ctx, clause.variable, value) ? 1 : -1;
  }
  const XPathNodeArray *items = items_of(frame.input);
  if (items == nullptr || frame.next >= items->count) return 0;
  uint64_t i = frame.next++;
  if (!bind_item(ev, clause.variable, items->items[i]) || !bind_position(ev, clause.position_variable, i + 1))
    return -1;
  return 1;
}

void close_frame(XqEvaluation *ev, const XQueryClause &clause, Frame &frame) {
  if (clause.kind == XQ_CLAUSE_WINDOW) {
    unbind_window(ev, clause, true);
  } else {
    unbind(ev, clause.variable);
    unbind(ev, clause.position_variable);
  }
  xpath_result_free(frame.input);
  frame.input = nullptr;
}

// The end of one pass through the clauses: the pre-group `where`, then the
// sink. False fails the evaluation.
bool finish_tuple(XqEvaluation *ev, XqTupleSink sink) {
  if (const XPathAstNode *where = ev->query->where_before_group) {
    if (int holds = condition_holds(ev, where); holds <= 0) return holds == 0;
  }
  return sink.emit(ev, sink.state);
}

}  // namespace

bool xq_enumerate(XqEvaluation *ev, XqTupleSink sink) {
  const QuorvelXQuery *query = ev->query;
  const size_t count = static_cast<size_t>(query->clause_count);
  auto *frames = static_cast<Frame *>(qv::rt_calloc(count, sizeof(Frame)));
  if (frames == nullptr) return false;
  bool ok = true;
  size_t level = 0;  // the clause being advanced
  size_t open = 0;   // frames 0 .. open-1 hold an input
  bool descend = true;
  while (ok) {
    if (descend) {
      if (level == count) {
        ok = finish_tuple(ev, sink);
        descend = false;
        --level;
        continue;
      }
      ok = open_frame(ev, query->clauses[level], frames[level]);
      if (!ok) break;
      open = level + 1;
    }
    int bound = next_binding(ev, query->clauses[level], frames[level]);
    if (bound < 0) {
      ok = false;
    } else if (bound > 0) {
      ++level;
      descend = true;
    } else {
      close_frame(ev, query->clauses[level], frames[level]);
      open = level;
      if (level == 0) break;
      --level;
      descend = false;
    }
  }
  for (size_t i = open; i-- > 0;) close_frame(ev, query->clauses[i], frames[i]);
  qv::rt_free(frames);
  return ok;
}
