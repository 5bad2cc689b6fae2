// Laying out a pattern tree as an automaton, back to front: each node is
// compiled knowing the instruction that follows it, so no jump needs
// patching except a loop's way back.
#include "core/regex/regex_nfa.h"

namespace qv {
namespace {

// The pending state of one node while compile walks the tree without recursion. A frame stays on
// the stack while its operands compile, and `stage` counts how often it has been visited, so each
// return to it resumes at the next step.
struct Frame {
  const SchemaRegexNode *node;
  int32_t next;
  int32_t stage;
  // Starts at -1 and is filled on the second visit, because compiling the second operand
  // overwrites the shared `result`.
  int32_t first;       // the entry of the first operand compiled
  bool first_nullable;
  int32_t loop;        // a repeat's split or decision instruction
};

}  // namespace

bool RegexProgram::emit(RegexInstruction instruction, int32_t *pc) {
  // Instruction indexes are int32_t with -1 meaning none, so the program must stay below INT32_MAX
  // entries.
  if (code_.size() >= INT32_MAX) return false;
  *pc = static_cast<int32_t>(code_.size());
  return code_.push(instruction);
}

// Compiles one tree so that a match of it continues at `next`, and reports its entry and whether
// it can match without reading a character. The top frame either pushes a child and waits, or
// calls finish, which leaves its answer in `result` for the parent and pops it.
bool RegexProgram::compile(const SchemaRegexNode *root, int32_t next, Compiled *out) {
  GrowableArray<Frame, 32> stack;
  Compiled result{next, true};
  if (!stack.push(Frame{root, next, 0, -1, false, -1})) return false;
  while (!stack.empty()) {
    Frame &frame = stack.back();
    const SchemaRegexNode *node = frame.node;
    const int32_t stage = frame.stage++;
    // A push may move the stack's storage, so whatever a case keeps in `frame` is stored before
    // descend, and `frame` is not used after it.
    auto descend = [&](const SchemaRegexNode *child, int32_t child_next) {
      return stack.push(Frame{child, child_next, 0, -1, false, -1});
    };
    auto finish = [&](int32_t entry, bool nullable) {
      result = Compiled{entry, nullable};
      stack.pop();
    };
    switch (node->kind) {
      // Zero-width tests count as nullable: they consume nothing, which matters to an enclosing
      // counted loop.
      case kRegexEnd: {
        int32_t pc = -1;
        if (!emit(RegexInstruction{kOpAtEnd, 0, nullptr, frame.next, -1, 0, 0}, &pc)) return false;
        finish(pc, true);
        break;
      }
      case kRegexLineStart:
      case kRegexLineEnd: {
        int32_t pc = -1;
        if (!emit(RegexInstruction{kOpAnchor, 0, node, frame.next, -1, 0, 0}, &pc)) return false;
        finish(pc, true);
        break;
      }
      case kRegexGroup:  // captures mean nothing to the automaton
        if (stage == 0) {
          if (!descend(node->left, frame.next)) return false;
        } else {
          finish(result.entry, result.nullable);
        }
        break;
      case kRegexLiteral:
      case kRegexClass:
      case kRegexAny: {
        int32_t pc = -1;
        if (!emit(RegexInstruction{kOpTest, 0, node, frame.next, -1, 0, 0}, &pc)) return false;
        finish(pc, false);
        break;
      }
      // The right operand goes first because its entry is the left one's `next`. For `ab` with
      // `next` 0, b lands at 1 and a at 2, so the entry is 2.
      case kRegexConcat:
        if (stage == 0) {
          if (!descend(node->right, frame.next)) return false;
        } else if (stage == 1) {
          frame.first = result.entry;
          frame.first_nullable = result.nullable;
          if (!descend(node->left, result.entry)) return false;
        } else {
          finish(result.entry, result.nullable && frame.first_nullable);
        }
        break;
      case kRegexAlternation:
        if (stage == 0) {
          if (!descend(node->left, frame.next)) return false;
        } else if (stage == 1) {
          frame.first = result.entry;
          frame.first_nullable = result.nullable;
          if (!descend(node->right, frame.next)) return false;
        } else {
          int32_t pc = -1;
          const Compiled right = result;
          const Compiled left{frame.first, frame.first_nullable};
          if (!emit(RegexInstruction{kOpSplit, 0, nullptr, left.entry, right.entry, 0, 0}, &pc)) return false;
          finish(pc, left.nullable || right.nullable);
        }
        break;
      case kRegexRepeat: {
        const int32_t min = node->min;
        const int32_t max = node->max;
        // Zero repetitions emit nothing: the entry is simply what follows. The parser's empty
        // branch takes this path.
        if (max == 0) {
          finish(frame.next, true);
          break;
        }
        // Loops needing no counter: {0,1}, {1,1}, {0,} and {1,}. Others, such as {2,} or {0,5},
        // are counted.
        const bool plain = min <= 1 && (max == -1 || max == 1);
        if (plain && max == 1) {
          // `x?` or a single `x`.
          if (stage == 0) {
            if (!descend(node->left, frame.next)) return false;
          } else if (min == 1) {
            finish(result.entry, result.nullable);
          } else {
            int32_t pc = -1;
            if (!emit(RegexInstruction{kOpSplit, 0, nullptr, result.entry, frame.next, 0, 0}, &pc)) return false;
            finish(pc, true);
          }
        } else if (plain) {
          // `x*` and `x+`: a split that loops back into the operand.
          if (stage == 0) {
            // The split must exist before the operand, which continues to it; its `next` stays -1
            // until the operand's entry is known.
            if (!emit(RegexInstruction{kOpSplit, 0, nullptr, -1, frame.next, 0, 0}, &frame.loop)) return false;
            if (!descend(node->left, frame.loop)) return false;
          } else {
            code_[static_cast<size_t>(frame.loop)].next = result.entry;
            // `x*` enters at the split and may skip the operand; `x+` enters at the operand, so
            // one pass is compulsory.
            if (min == 0) {
              finish(frame.loop, true);
            } else {
              finish(result.entry, result.nullable);
            }
          }
        } else if (stage == 0) {
          // Counted: init -> decide -> operand -> count -> decide ...
          if (counters_ == UINT32_MAX) return false;
          const uint32_t counter = counters_++;
          int32_t end = -1;
          // With `next` 0, `a{2,5}` becomes decide at 1, count-end at 2, the test at 3 and init at
          // 4, which is the entry.
          if (!emit(RegexInstruction{kOpDecide, counter, nullptr, -1, frame.next, min, max}, &frame.loop) ||
              !emit(RegexInstruction{kOpCountEnd, counter, nullptr, frame.loop, -1, 0, 0}, &end) ||
              !descend(node->left, end)) {
            return false;
          }
        } else {
          RegexInstruction &decide = code_[static_cast<size_t>(frame.loop)];
          decide.next = result.entry;
          // An operand that can match the empty string can make up any
          // missing iterations with empty ones.
          if (result.nullable) decide.min = 0;
          // Read before emit, which appends to the array that `decide` refers into.
          const bool nullable = decide.min == 0;
          int32_t pc = -1;
          if (!emit(RegexInstruction{kOpCountInit, decide.counter, nullptr, frame.loop, -1, 0, 0}, &pc)) return false;
          finish(pc, nullable);
        }
        break;
      }
      // Kinds without a case, such as kRegexBackref, have no instruction here and fail the whole
      // compile.
      default:
        return false;
    }
  }
  *out = result;
  return true;
}

bool RegexProgram::build(const SchemaRegexNode *tree, const SchemaRegexContinuation *continuation) {
  GrowableArray<const SchemaRegexNode *, 8> chain;
  for (; continuation != nullptr; continuation = continuation->next) {
    if (!chain.push(continuation->node)) return false;
  }
  int32_t next = -1;
  if (!emit(RegexInstruction{kOpMatch, 0, nullptr, -1, -1, 0, 0}, &next)) return false;
  Compiled compiled{next, true};
  // Last to first, since each node needs its successor's entry: for a tree T followed by A then B,
  // the order is match, B, A, T.
  for (size_t i = chain.size(); i-- > 0;) {
    if (!compile(chain[i], compiled.entry, &compiled)) return false;
  }
  if (!compile(tree, compiled.entry, &compiled)) return false;
  start_ = compiled.entry;
  return true;
}

}  // namespace qv
