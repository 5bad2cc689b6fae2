// The clauses of a FLWOR expression that stream (for, let, where, count):
// a run of them is walked depth first over an explicit stack of levels, one
// per clause. Entering a level binds its variables once, on top of the
// bindings of the levels below; leaving it unbinds them. Each tuple that
// passes the whole run goes to the sink: a row of the next table (when a
// clause that needs all tuples follows) or the return expression.
#include "xpath/values/conversions.h"
#include "xpath/eval/flwor_table.h"
#include "xpath/eval/form_dispatch.h"
#include "xpath/values/result.h"
#include "xpath/values/value_carrier.h"

namespace {

struct StreamLevel {
  const XPathAstNode *clause = nullptr;
  XPathNodeArray *input = nullptr;  // for: the items it runs over
  uint64_t next = 0;                // for: the next item; others: 1 once taken
  uint64_t counted = 0;             // count: tuples numbered so far
  const char *names[2] = {};
  XPathHiddenVariable hidden[2];
  XPathNodeArray *kept[2] = {};  // the bound values, kept for a table sink
  size_t bound = 0;
};

struct Stream {
  XPathEvalContext *ctx;
  bool keep;  // the sink is a table: keep a copy of each bound value
  qv::GrowableArray<StreamLevel, 8> levels;

  // Binds `value` (taken over) as the level's next variable.
  bool bind(StreamLevel &level, const char *name, XPathNodeArray *value) {
    if (value == nullptr) return false;
    XPathNodeArray *copy = nullptr;
    if (keep) {
      copy = xpath_nodeset_deep_copy(value);
      if (copy == nullptr) {
        xpath_nodeset_free(value);
        return false;
      }
    }
    size_t slot = level.bound;
    level.names[slot] = name;
    level.kept[slot] = copy;
    level.hidden[slot] = XPathHiddenVariable{};
    ++level.bound;
    if (name == nullptr || name[0] == '\0') {
      xpath_nodeset_free(value);
      return true;
    }
    return xpath_bind_nodes(ctx->variables, name, value, &level.hidden[slot]);
  }

  // Binds the position variable `name`; nothing is made when it is absent
  // and no table keeps the value.
  bool bind_position(StreamLevel &level, const char *name, uint64_t position) {
    if (keep || (name != nullptr && name[0] != '\0')) return bind(level, name, flwor_position_items(position));
    level.names[level.bound] = name;
    level.kept[level.bound] = nullptr;
    level.hidden[level.bound] = XPathHiddenVariable{};
    ++level.bound;
    return true;
  }

  void unbind(StreamLevel &level) {
    for (size_t i = level.bound; i-- > 0;) {
      if (level.names[i] != nullptr && level.names[i][0] != '\0') xpath_unbind(ctx->variables, level.names[i], &level.hidden[i]);
      xpath_nodeset_free(level.kept[i]);
      level.kept[i] = nullptr;
    }
    level.bound = 0;
  }

  // Evaluates the clause's expression under the current bindings.
  XPathNodeArray *items_of(const XPathAstNode *clause) {
    return xpath_result_take_items(ctx, evaluate_expr(ctx, clause->children[0]));
  }

  // Enters the level: gives false on failure, and sets `pass` when a tuple
  // goes on to the next level.
  bool step(StreamLevel &level, bool &pass) {
    const XPathAstNode *clause = level.clause;
    pass = false;
    switch (ast_operator(clause)) {
      case XPATH_OP_FLWOR_FOR: {
        uint64_t n = level.input->count;
        bool empty_once = n == 0 && clause->value_comparison && level.next == 0;
        if (level.next >= n && !empty_once) return true;
        uint64_t i = level.next++;
        // The input is this level's own: its item moves to the binding.
        XPathNodeArray *item = flwor_new_sequence();
        if (item != nullptr && !empty_once && !xpath_nodeset_take_item(item, level.input, i)) {
          xpath_nodeset_free(item);
          item = nullptr;
        }
        pass = bind(level, clause->text, item) && bind_position(level, clause->prefix, empty_once ? 0 : i + 1);
        return pass;
      }
      case XPATH_OP_FLWOR_LET:
        if (level.next++ != 0) return true;
        pass = bind(level, clause->text, items_of(clause));
        return pass;
      case XPATH_OP_FLWOR_COUNT:
        if (level.next++ != 0) return true;
        pass = bind(level, clause->text, flwor_position_items(++level.counted));
        return pass;
      case XPATH_OP_FLWOR_WHERE: {
        if (level.next++ != 0) return true;
        QuorvelXPathResult *verdict = evaluate_expr(ctx, clause->children[0]);
        if (verdict == nullptr) return false;
        pass = xpath_to_boolean(verdict) != 0;
        xpath_result_free(verdict);
        return true;
      }
      default: return false;
    }
  }

  // Makes the level ready for a new tuple from below.
  bool open(StreamLevel &level) {
    level.next = 0;
    if (ast_operator(level.clause) != XPATH_OP_FLWOR_FOR) return true;
    level.input = items_of(level.clause);
    return level.input != nullptr;
  }

  void close(StreamLevel &level) {
    unbind(level);
    xpath_nodeset_free(level.input);
    level.input = nullptr;
  }

  // Copies the input row and the kept values into the next table.
  bool emit_row(FlworTable &table, size_t r, FlworTable &next) {
    qv::GrowableArray<XPathNodeArray *, 16> extra;
    bool ok = true;
    for (size_t d = 0; ok && d < levels.size(); ++d) {
      StreamLevel &level = levels[d];
      for (size_t i = 0; ok && i < level.bound; ++i) {
        XPathNodeArray *copy = level.kept[i] != nullptr ? xpath_nodeset_deep_copy(level.kept[i]) : nullptr;
        ok = copy != nullptr && extra.push(copy);
        if (!ok) xpath_nodeset_free(copy);
      }
    }
    if (ok) return flwor_copy_row(table, r, next, extra.data(), extra.size());
    for (size_t i = 0; i < extra.size(); ++i) xpath_nodeset_free(extra[i]);
    return false;
  }
};

}  // namespace

bool flwor_is_streaming(const XPathAstNode *clause) {
  if (clause->kind != XPATH_AST_OPERATOR) return false;
  switch (ast_operator(clause)) {
    case XPATH_OP_FLWOR_FOR:
    case XPATH_OP_FLWOR_LET:
    case XPATH_OP_FLWOR_WHERE: return clause->child_count == 1;
    case XPATH_OP_FLWOR_COUNT: return true;
    default: return false;
  }
}

bool flwor_stream(XPathEvalContext *ctx, const XPathAstNode *const *clauses, size_t count, FlworTable &table,
                  const XPathAstNode *result, FlworOutput *out) {
  Stream stream{ctx, result == nullptr, {}};
  FlworTable next;
  bool ok = true;
  if (stream.keep) {
    ok = flwor_widen_names(table, next, nullptr, 0);
    for (size_t i = 0; ok && i < count; ++i) {
      const XPathAstNode *clause = clauses[i];
      const char *names[2] = {clause->text != nullptr ? clause->text : "", clause->prefix != nullptr ? clause->prefix : ""};
      switch (ast_operator(clause)) {
        case XPATH_OP_FLWOR_FOR: ok = next.names.push(names[0]) && next.names.push(names[1]); break;
        case XPATH_OP_FLWOR_LET:
        case XPATH_OP_FLWOR_COUNT: ok = next.names.push(names[0]); break;
        default: break;
      }
    }
  }
  for (size_t i = 0; ok && i < count; ++i) {
    StreamLevel level;
    level.clause = clauses[i];
    ok = stream.levels.push(level);
  }
  for (size_t r = 0; ok && r < table.rows(); ++r) {
    FlworBindings row(ctx);
    ok = row.bind_row(table, r);
    // depth: the number of levels holding a tuple; `fresh` when the level
    // at `depth` has just been reached from below.
    size_t depth = 0;
    bool fresh = true;
    while (ok) {
      if (depth == count) {
        ok = stream.keep ? stream.emit_row(table, r, next) : flwor_append_value(ctx, evaluate_expr(ctx, result), out);
        if (!ok || depth == 0) break;
        --depth;
        fresh = false;
        continue;
      }
      StreamLevel &level = stream.levels[depth];
      if (fresh) ok = stream.open(level);
      else stream.unbind(level);
      bool pass = false;
      ok = ok && stream.step(level, pass);
      if (ok && pass) {
        ++depth;
        fresh = true;
        continue;
      }
      stream.close(level);
      if (depth == 0) break;
      --depth;
      fresh = false;
    }
    for (size_t d = stream.levels.size(); d-- > 0;) stream.close(stream.levels[d]);
  }
  if (!stream.keep) return ok;
  return flwor_finish_table(table, next, ok);
}
