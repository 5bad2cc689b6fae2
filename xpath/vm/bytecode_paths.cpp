// Compiling location paths: steps on the kernel axes, predicate filters,
// `//` pairs and absolute paths with their index lookups.
#include <cstring>
#include <initializer_list>

#include "core/memory/alloc.h"
#include "xpath/vm/bytecode_compiler.h"
#include "xpath/index/step_fusion.h"
#include "xpath/vm/vm_internal.h"

namespace {

// Turns the steps of location paths into opcodes, each selection followed by the filters for its
// predicates. An absolute path enters at compile_absolute_path, which flattens it into one array
// of steps and tries its rules in turn: a fused `//` pair, the whole path left to the tree-walker
// through XOP_EVAL_NODE, then the first step alone. The steps left over go to
// compile_step_sequence, which also opens nested relative paths and fuses inner `//` pairs. Rules
// that decline do so before they emit anything, so the next one starts from unchanged code.
struct AxisOps {
  XPathAxis axis;
  XPathOpcode named;
  XPathOpcode any;
};

// Each row pairs an axis with its opcode for a name test and its opcode for `*`. An axis without a
// row has no opcode of its own here.
constexpr AxisOps kAxisOps[] = {
    {XPATH_AXIS_ATTRIBUTE, XOP_ATTRIBUTE_NAME, XOP_ATTRIBUTE_ANY},
    {XPATH_AXIS_CHILD, XOP_CHILD_NAME, XOP_CHILD_ANY},
    {XPATH_AXIS_DESCENDANT, XOP_DESCENDANT_NAME, XOP_DESCENDANT_ANY},
    {XPATH_AXIS_DESCENDANT_OR_SELF, XOP_DESCENDANT_OR_SELF_NAME, XOP_DESCENDANT_OR_SELF_ANY},
    {XPATH_AXIS_PARENT, XOP_PARENT_NAME, XOP_PARENT_ANY},
    {XPATH_AXIS_ANCESTOR, XOP_ANCESTOR_NAME, XOP_ANCESTOR_ANY},
    {XPATH_AXIS_ANCESTOR_OR_SELF, XOP_ANCESTOR_OR_SELF_NAME, XOP_ANCESTOR_OR_SELF_ANY},
    {XPATH_AXIS_SELF, XOP_SELF_NAME, XOP_SELF_ANY},
};

// A null result makes try_compile_specialized_axis decline the step.
const AxisOps *axis_ops(uint32_t axis) {
  for (const AxisOps &ops : kAxisOps)
    if (ops.axis == axis) return &ops;
  return nullptr;
}

// A true result also guarantees a non-null text, which callers pass on without another check.
bool is_name_test(const XPathAstNode *test) { return xpath_name_test_by_text(test); }

// The axis opcode for the test, with the name operand for a name test.
void emit_axis(XPathCompiler *compiler, const AxisOps *ops, const XPathAstNode *test) {
  // The other branch takes the test to be an unprefixed star, so callers must have passed
  // is_name_or_star first; a node() test would otherwise be compiled as `*`.
  if (is_name_test(test))
    emit_op_u16(compiler, ops->named, add_const_string(compiler, test->text));
  else
    emit_op(compiler, ops->any);
}

// One step with a name test and exactly one predicate of the class.
bool single_predicate(const XPathAstNode *step, PredicateClass *cls, const char **name, const char **literal,
                      const char **variable) {
  // The outputs stay untouched on this exit, so callers preset cls to PRED_OTHER and the strings
  // to null. The step's test is not looked at here; callers ask is_name_test separately.
  if (step_predicate_count(step) != 1) return false;
  // The number is dropped. A caller that needs the position has to classify the predicate again.
  double number;
  *cls = classify_predicate(step_predicate(step, 0), name, literal, &number, variable);
  return true;
}

// Node-type tests that the document-wide scan answers.
bool scanned_node_type(const XPathAstNode *test) {
  if (test == nullptr || test->kind != XPATH_AST_NODE_TYPE_TEST || test->text == nullptr) return false;
  for (const char *type : {"node", "text", "comment", "processing-instruction"})
    if (std::strcmp(test->text, type) == 0) return true;
  return false;
}

bool is_node_test_node(const XPathAstNode *test) {
  return test != nullptr && test->kind == XPATH_AST_NODE_TYPE_TEST && test->text != nullptr &&
         std::strcmp(test->text, "node") == 0;
}

// `//` as written in an absolute path: descendant-or-self::node() without
// predicates. (A `//*` step selects elements only, so a child step after it
// does not reach the root element and takes the general rules.)
bool is_root_double_slash(const XPathAstNode *step) {
  return is_double_slash_step(step) && is_node_test_node(step_test(step));
}

void compile_rest(XPathCompiler *compiler, XPathAstNode *const *steps, uint64_t count, uint64_t from) {
  // When from equals count nothing is left and nothing is emitted, as for `//a`, where both steps
  // are already used up.
  if (from < count) compile_step_sequence(compiler, steps + from, count - from);
}

// Rule A: `//` followed by a child step. False when it does not apply.
bool compile_root_descendants(XPathCompiler *compiler, XPathAstNode *const *steps, uint64_t count) {
  // For `//a/b` this consumes `//` and `a` and leaves `b` to compile_rest. Each false return comes
  // before the first emitted byte.
  if (count < 2 || !is_root_double_slash(steps[0])) return false;
  const XPathAstNode *second = steps[1];
  if (second == nullptr || second->kind != XPATH_AST_STEP || second->axis != XPATH_AXIS_CHILD) return false;
  const XPathAstNode *test = step_test(second);
  if (scanned_node_type(test) && step_predicate_count(second) == 0) {
    // An absent second_text is passed as kXPathNoOperand, which differs from the index of an empty
    // string.
    uint16_t target = test->second_text != nullptr ? add_const_string(compiler, test->second_text) : kXPathNoOperand;
    emit_op_u16x2(compiler, XOP_ABS_NODE_TYPE, add_const_string(compiler, test->text), target);
    compile_rest(compiler, steps, count, 2);
    return true;
  }
  if (!is_name_or_star(test)) return false;
  PredicateClass cls = PRED_OTHER;
  const char *name = nullptr, *literal = nullptr, *variable = nullptr;
  bool one = single_predicate(second, &cls, &name, &literal, &variable);
  // This has to precede the predicates_are_filters check, which rejects variable comparisons;
  // after it, `//a[@id=$v]` would never get its own opcode.
  if (is_name_test(test) && one && cls == PRED_ATTR_EQ_VARIABLE) {
    emit_op_u16x3(compiler, XOP_ABS_DESCENDANT_NAME_ATTR_VAR, add_const_string(compiler, test->text),
                  add_const_string(compiler, name), add_const_string(compiler, variable));
    compile_rest(compiler, steps, count, 2);
    return true;
  }
  // Positional predicates must not be fused: `//a[1]` means the first `a` under each parent, not
  // the first one in the document.
  if (!predicates_are_filters(second)) return false;
  // One opcode serves both shapes: `//a[@id]` carries kXPathNoOperand as its value, `//a[@id='x']`
  // the index of `x`.
  if (is_name_test(test) && one && (cls == PRED_HAS_ATTR || cls == PRED_ATTR_EQ_LITERAL)) {
    uint16_t value = cls == PRED_ATTR_EQ_LITERAL ? add_const_string(compiler, literal) : kXPathNoOperand;
    emit_op_u16x3(compiler, XOP_ABS_DESCENDANT_NAME_ATTR, add_const_string(compiler, test->text),
                  add_const_string(compiler, name), value);
    compile_rest(compiler, steps, count, 2);
    return true;
  }
  if (is_name_test(test))
    emit_op_u16(compiler, XOP_ABS_DESCENDANT_OR_SELF_NAME, add_const_string(compiler, test->text));
  else
    emit_op(compiler, XOP_ABS_DESCENDANT_OR_SELF_ANY);
  // Reached with filters still to apply when there are several, as in `//a[@x][@y]`, or when the
  // single one compares a child.
  compile_predicates(compiler, second);
  compile_rest(compiler, steps, count, 2);
  return true;
}

// Rule B: the first step alone.
void compile_root_first_step(XPathCompiler *compiler, const XPathAstNode *path, XPathAstNode *const *steps,
                             uint64_t count) {
  const XPathAstNode *first = steps[0];
  // A first step with predicates is not split up. The constant is the whole path, so no later step
  // may be compiled after it.
  if (first == nullptr || first->kind != XPATH_AST_STEP || step_predicate_count(first) != 0) {
    emit_op_u16(compiler, XOP_EVAL_NODE, add_const_ast(compiler, path));
    return;
  }
  const XPathAstNode *test = step_test(first);
  // Rule A has already declined by now, as it does for `//@id` or `//a[2]`. The `//` becomes a
  // scan and the following step is compiled on its own.
  if (is_root_double_slash(first) && count >= 2) {
    // Only elements have children, descendants and attributes, and only
    // elements pass a name test on the self axis: the next step needs no
    // other context nodes. Every other axis starts from nodes of any kind.
    uint32_t next_axis = steps[1]->axis;
    bool elements_suffice = next_axis == XPATH_AXIS_CHILD || next_axis == XPATH_AXIS_SELF ||
                            next_axis == XPATH_AXIS_DESCENDANT || next_axis == XPATH_AXIS_DESCENDANT_OR_SELF ||
                            next_axis == XPATH_AXIS_ATTRIBUTE;
    // `//@id` starts from XOP_ALL_ELEMENTS. `//@*` fails the name test and starts from
    // XOP_ALL_NODES.
    emit_op(compiler, elements_suffice && is_name_test(step_test(steps[1])) ? XOP_ALL_ELEMENTS : XOP_ALL_NODES);
    compile_rest(compiler, steps, count, 1);
    return;
  }
  // Applies only when this is the whole path. With further steps, the star on this axis finds no
  // opcode below and the path goes to XOP_EVAL_NODE.
  if (first->axis == XPATH_AXIS_DESCENDANT_OR_SELF && is_unprefixed_star(test) && count == 1) {
    emit_op(compiler, XOP_ABS_DESCENDANT_OR_SELF_ANY);
    return;
  }
  bool name = is_name_test(test), star = is_unprefixed_star(test);
  // XOP_NOP stands for "no opcode fits" and is tested below; it is not emitted.
  XPathOpcode op = XOP_NOP;
  if (first->axis == XPATH_AXIS_CHILD && (name || star))
    op = name ? XOP_ABS_CHILD_NAME : XOP_ABS_CHILD_ANY;
  else if (first->axis == XPATH_AXIS_DESCENDANT && (name || star))
    op = name ? XOP_ABS_DESCENDANT_NAME : XOP_ABS_DESCENDANT_ANY;
  else if (first->axis == XPATH_AXIS_DESCENDANT_OR_SELF && name)
    op = XOP_ABS_DESCENDANT_OR_SELF_NAME;
  if (op == XOP_NOP) {
    emit_op_u16(compiler, XOP_EVAL_NODE, add_const_ast(compiler, path));
    return;
  }
  if (name)
    emit_op_u16(compiler, op, add_const_string(compiler, test->text));
  else
    emit_op(compiler, op);
  compile_rest(compiler, steps, count, 1);
}

// `//name[p]` whose predicates have no kernel and cannot see positions:
// the tree-walker answers it as one descendant step, which is far cheaper
// than applying the step to every element of the document.
bool walker_fuses(XPathAstNode *const *steps, uint64_t count) {
  if (count < 2 || !is_root_double_slash(steps[0])) return false;
  const XPathAstNode *second = steps[1];
  // Predicates that are all filters are excluded because they have opcodes of their own. The step
  // is read without a null check, which compile_absolute_path makes possible by admitting only
  // non-null steps.
  if (second->axis != XPATH_AXIS_CHILD || !is_name_test(step_test(second)) || step_predicate_count(second) == 0 ||
      predicates_are_filters(second))
    return false;
  // A single predicate that may depend on position blocks the fusion, since a descendant step
  // would number the nodes differently.
  for (uint64_t i = 0; i < step_predicate_count(second); ++i)
    if (!predicate_is_positionless(step_predicate(second, i))) return false;
  return true;
}

// The operator code of a `[c op N]` predicate, with the first-child bit
// for `[number(c) op N]`.
uint8_t child_compare_code(const XPathAstNode *predicate) {
  // For an operator node the number field carries the operator code.
  auto code = static_cast<uint8_t>(predicate->number);
  const XPathAstNode *left = predicate->children[0];
  // The bit matters when several children match. With c values 1 and 5, `[c > 3]` holds because
  // one of them passes, while `[number(c) > 3]` converts just the first and fails.
  if (left != nullptr && left->kind == XPATH_AST_FUNCTION_CALL) code |= kChildCompareFirstOnly;
  return code;
}

}  // namespace

// Emits one filter per predicate, in source order. The step must satisfy predicates_are_filters: a
// predicate of another class falls into the default case and would silently vanish from the
// program.
void compile_predicates(XPathCompiler *compiler, const XPathAstNode *step) {
  for (uint64_t i = 0; i < step_predicate_count(step); ++i) {
    // These can start uninitialised because classify_predicate clears them before it does anything
    // else.
    const char *name, *literal;
    double number;
    const XPathAstNode *predicate = step_predicate(step, i);
    switch (classify_predicate(predicate, &name, &literal, &number, nullptr)) {
      case PRED_HAS_ATTR:
        emit_op_u16(compiler, XOP_FILTER_HAS_ATTR, add_const_string(compiler, name));
        break;
      case PRED_ATTR_EQ_LITERAL:
        // C++ leaves the order of the two add_const_string calls open, so which text gets the
        // lower index may vary. The operands use the returned indexes, so the instruction is right
        // either way.
        emit_op_u16x2(compiler, XOP_FILTER_ATTR_EQ, add_const_string(compiler, name),
                      add_const_string(compiler, literal));
        break;
      case PRED_CHILD_COMPARE:
        emit_child_compare(compiler, child_compare_code(predicate), add_const_string(compiler, name), number);
        break;
      default:
        break;  // callers check the classes first
    }
  }
}

// Returns false before touching the code or the pool, which leaves the caller free to compile the
// step another way.
bool try_compile_specialized_axis(XPathCompiler *compiler, const XPathAstNode *step) {
  const XPathAstNode *test = step_test(step);
  if (!is_name_or_star(test)) return false;
  const char *name = nullptr, *literal = nullptr, *variable = nullptr;
  PredicateClass cls = PRED_OTHER;
  bool one = single_predicate(step, &cls, &name, &literal, &variable);
  // `b[3]` becomes one XOP_CHILD_NAME_NTH with the name and 3. A prefixed name such as `p:b[3]` is
  // kept out and is then refused by predicates_are_filters below.
  if (step->axis == XPATH_AXIS_CHILD && is_name_test(test) && std::strchr(test->text, ':') == nullptr && one &&
      cls == PRED_POSITION) {
    double number;
    classify_predicate(step_predicate(step, 0), &name, &literal, &number, nullptr);
    // The position has to fit a 16-bit operand. `b[65535]` fits; `b[65536]` falls through and the
    // function returns false. The cast is exact because PRED_POSITION guarantees a whole number of
    // at least 1.
    if (number <= 65535) {
      emit_op_u16x2(compiler, XOP_CHILD_NAME_NTH, add_const_string(compiler, test->text),
                    static_cast<uint16_t>(number));
      return true;
    }
  }
  const AxisOps *ops = axis_ops(step->axis);
  if (ops == nullptr) return false;
  if (step_predicate_count(step) == 0) {
    emit_axis(compiler, ops, test);
    return true;
  }
  if (!predicates_are_filters(step)) return false;
  bool descendant = step->axis == XPATH_AXIS_DESCENDANT || step->axis == XPATH_AXIS_DESCENDANT_OR_SELF;
  // A lone attribute predicate on `*` is merged into the selecting opcode, so `descendant::*[@id]`
  // needs one instruction instead of a selection and a filter.
  if (descendant && is_unprefixed_star(test) && one) {
    bool or_self = step->axis == XPATH_AXIS_DESCENDANT_OR_SELF;
    if (cls == PRED_ATTR_EQ_LITERAL) {
      emit_op_u16x2(compiler, or_self ? XOP_DESCENDANT_OR_SELF_ANY_ATTR_EQ : XOP_DESCENDANT_ANY_ATTR_EQ,
                    add_const_string(compiler, name), add_const_string(compiler, literal));
      return true;
    }
    if (cls == PRED_HAS_ATTR) {
      emit_op_u16(compiler, or_self ? XOP_DESCENDANT_OR_SELF_ANY_HAS_ATTR : XOP_DESCENDANT_ANY_HAS_ATTR,
                  add_const_string(compiler, name));
      return true;
    }
  }
  // The general form: `child::a[@x][@y]` gives XOP_CHILD_NAME followed by two XOP_FILTER_HAS_ATTR.
  emit_axis(compiler, ops, test);
  compile_predicates(compiler, step);
  return true;
}

// Compiles the items in order until they run out or the compiler fails. The look-ahead for a `//`
// pair stays within one frame, so a `//` that ends a nested path is not fused with the step after
// that path.
void compile_step_sequence(XPathCompiler *compiler, XPathAstNode *const *items, uint64_t count) {
  // Relative paths among the items are opened in place with an explicit
  // stack of (array, count, next) frames, so nesting needs no recursion.
  struct Frame {
    XPathAstNode *const *items;
    uint64_t count;
    uint64_t next;
  };
  constexpr int kMaxFrames = 16;
  Frame frames[kMaxFrames] = {{items, count, 0}};
  int top = 0;
  while (top >= 0 && !compiler->failed) {
    Frame &frame = frames[top];
    if (frame.next >= frame.count) {
      --top;
      continue;
    }
    // The index advances before a nested path is pushed, so the outer frame resumes behind that
    // path once the inner one is popped.
    const XPathAstNode *item = frame.items[frame.next++];
    if (item == nullptr) continue;
    if (item->kind == XPATH_AST_RELATIVE_PATH) {
      // The outer list and up to 15 nested paths fit. One level more fails the whole compilation
      // instead of writing past the array.
      if (top + 1 >= kMaxFrames) {
        compiler->failed = true;
        return;
      }
      frames[++top] = Frame{item->children, item->child_count, 0};
      continue;
    }
    const XPathAstNode *next = frame.next < frame.count ? frame.items[frame.next] : nullptr;
    // `a//b` is compiled as `a/descendant::b`. That is equivalent only while the predicates ignore
    // position, so `a//b[1]` is left as two separate steps.
    if (is_double_slash_step(item) && next != nullptr && next->kind == XPATH_AST_STEP &&
        next->axis == XPATH_AXIS_CHILD && is_name_or_star(step_test(next)) && predicates_are_filters(next)) {
      // Takes the child step as well; without this it would be compiled a second time on the next
      // round.
      ++frame.next;
      const XPathAstNode *test = step_test(next);
      const char *name = nullptr, *literal = nullptr, *variable = nullptr;
      PredicateClass cls = PRED_OTHER;
      bool one = single_predicate(next, &cls, &name, &literal, &variable);
      if (is_name_test(test) && one && (cls == PRED_HAS_ATTR || cls == PRED_ATTR_EQ_LITERAL)) {
        uint16_t value = cls == PRED_ATTR_EQ_LITERAL ? add_const_string(compiler, literal) : kXPathNoOperand;
        emit_op_u16x3(compiler, XOP_DESCENDANT_NAME_ATTR, add_const_string(compiler, test->text),
                      add_const_string(compiler, name), value);
        continue;
      }
      if (is_name_test(test))
        emit_op_u16(compiler, XOP_DESCENDANT_NAME, add_const_string(compiler, test->text));
      else
        emit_op(compiler, XOP_DESCENDANT_ANY);
      compile_predicates(compiler, next);
      continue;
    }
    if (item->kind == XPATH_AST_STEP)
      compile_step(compiler, item);
    else
      compile_node(compiler, item);  // not reached for parser-made paths
  }
}

void compile_absolute_path(XPathCompiler *compiler, const XPathAstNode *path) {
  if (path->child_count == 0) {
    // `/` alone is the document node, which the tree-walker gives.
    emit_op_u16(compiler, XOP_EVAL_NODE, add_const_ast(compiler, path));
    return;
  }
  // One list of steps: a leading relative path's children, or a leading
  // step followed by a relative path's children or by further steps.
  const XPathAstNode *first = path->children[0];
  const XPathAstNode *relative = nullptr;
  uint64_t leading = 0;
  if (first != nullptr && first->kind == XPATH_AST_RELATIVE_PATH && path->child_count == 1) {
    relative = first;
  } else if (first != nullptr && first->kind == XPATH_AST_STEP) {
    // A first step and then a relative path of two steps gives leading = 1 and a count of 3. Any
    // other mix leaves count at 0 or fails the check in the loop below, and the tree-walker gets
    // the path.
    leading = path->child_count;
    const XPathAstNode *last = path->children[path->child_count - 1];
    if (last != nullptr && last->kind == XPATH_AST_RELATIVE_PATH) {
      relative = last;
      --leading;
    }
  }
  uint64_t count = leading + (relative != nullptr ? relative->child_count : 0);
  // Also avoids asking for a zero-sized array when no steps were found.
  bool flat = count > 0;
  auto *steps = flat ? static_cast<XPathAstNode **>(qv::rt_alloc(count * sizeof(XPathAstNode *))) : nullptr;
  if (flat && steps == nullptr) {
    compiler->failed = true;
    return;
  }
  for (uint64_t i = 0; i < count && flat; ++i) {
    // With leading = 1, steps[0] comes from the path itself and steps[1] from
    // relative->children[0].
    steps[i] = i < leading ? path->children[i] : relative->children[i - leading];
    // Once the loop ends with flat still true, each entry is a non-null step, and the rules below
    // rely on that.
    if (steps[i] == nullptr || steps[i]->kind != XPATH_AST_STEP) flat = false;
  }
  if (!flat) {
    emit_op_u16(compiler, XOP_EVAL_NODE, add_const_ast(compiler, path));
  } else if (!compile_root_descendants(compiler, steps, count)) {
    // Asked only after Rule A has declined, and before the first-step rule, which would otherwise
    // turn the `//` into a scan of the document.
    if (walker_fuses(steps, count))
      emit_op_u16(compiler, XOP_EVAL_NODE, add_const_ast(compiler, path));
    else
      compile_root_first_step(compiler, path, steps, count);
  }
  // Only the array goes; the nodes belong to the tree. The constants added here hold path, not the
  // array, so they stay valid.
  qv::rt_free(steps);
}
