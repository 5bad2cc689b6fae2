// Reading an XPath pattern with its flags: the q flag quotes every
// character, the x flag drops white space outside classes, and the rest is
// the shared parser in its XPath mode. Then the tree is laid out as a
// program for the backtracking matcher.
#include "core/regex/capture_regex.h"

#include <cstring>

#include "core/memory/alloc.h"
#include "core/errors/stack_guard.h"

namespace qv {
namespace {

bool has_flag(const char *flags, char letter) { return flags != nullptr && std::strchr(flags, letter) != nullptr; }

bool is_pattern_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The pattern with every character quoted (flag q): each one that means
// something in a pattern gets a backslash.
bool quote_pattern(const char *pattern, GrowableArray<char, 128> &text) {
  for (const char *p = pattern; *p != '\0'; ++p) {
    if (std::strchr("\\|.?*+(){}[]^$-", *p) != nullptr && !text.push('\\')) return false;
    if (!text.push(*p)) return false;
  }
  return text.push('\0');
}

// The pattern without white space outside character classes (flag x).
bool strip_pattern_space(const char *pattern, GrowableArray<char, 128> &text) {
  int class_depth = 0;
  for (const char *p = pattern; *p != '\0'; ++p) {
    const char c = *p;
    if (class_depth == 0 && is_pattern_space(c)) continue;
    if (!text.push(c)) return false;
    if (c == '\\') {
      if (class_depth == 0) {
        while (is_pattern_space(p[1])) ++p;
      }
      if (p[1] == '\0') break;
      if (!text.push(*++p)) return false;
    } else if (c == '[') {
      ++class_depth;
    } else if (c == ']' && class_depth > 0) {
      --class_depth;
    }
  }
  return text.push('\0');
}

bool copy_pattern(const char *pattern, GrowableArray<char, 128> &text) {
  for (const char *p = pattern; *p != '\0'; ++p)
    if (!text.push(*p)) return false;
  return text.push('\0');
}

bool is_character_node(const SchemaRegexNode *node) {
  return node->kind == kRegexLiteral || node->kind == kRegexClass || node->kind == kRegexAny;
}

}  // namespace

bool regex_flags_valid(const char *flags) {
  if (flags == nullptr) return true;
  for (const char *p = flags; *p != '\0'; ++p)
    if (std::strchr("smixq", *p) == nullptr) return false;
  return true;
}

RegexCompileStatus CaptureRegex::compile(const char *pattern, const char *flags) {
  if (tree_ != nullptr || !code_.empty()) return RegexCompileStatus::kBadPattern;  // compiled once only
  if (!regex_flags_valid(flags)) return RegexCompileStatus::kBadFlags;
  if (pattern == nullptr) return RegexCompileStatus::kBadPattern;
  uint32_t options = kRegexXPathSyntax;
  if (has_flag(flags, 's')) options |= kRegexDotAll;
  if (has_flag(flags, 'm')) options |= kRegexMultiLine;
  if (has_flag(flags, 'i')) options |= kRegexCaseless;
  GrowableArray<char, 128> text;
  bool copied = has_flag(flags, 'q')   ? quote_pattern(pattern, text)
                : has_flag(flags, 'x') ? strip_pattern_space(pattern, text)
                                       : copy_pattern(pattern, text);
  if (!copied) return RegexCompileStatus::kNoMemory;
  if (!regex_syntax_valid(text.data(), true)) return RegexCompileStatus::kBadPattern;
  SchemaRegexCursor cursor{text.data(), 0, 0};
  cursor.options = options;
  SchemaRegexNode *tree = parse_alt(cursor);
  if (tree == nullptr || cursor.error != 0 || *cursor.position != '\0') {
    node_free(tree);
    if (cursor.too_deep) return RegexCompileStatus::kTooDeep;
    return tree == nullptr && cursor.error == 0 ? RegexCompileStatus::kNoMemory : RegexCompileStatus::kBadPattern;
  }
  tree_ = tree;
  groups_ = cursor.groups;
  return laid_out_status();
}

RegexCompileStatus CaptureRegex::compile_whole(SchemaRegexNode *tree) {
  if (tree_ != nullptr || !code_.empty() || tree == nullptr) {
    node_free(tree);
    return RegexCompileStatus::kBadPattern;
  }
  // `^` tree `$`, outside multi-line mode: the anchors hold only at the
  // subject's ends.
  auto *start = static_cast<SchemaRegexNode *>(rt_calloc(1, sizeof(SchemaRegexNode)));
  auto *end = static_cast<SchemaRegexNode *>(rt_calloc(1, sizeof(SchemaRegexNode)));
  auto *tail = static_cast<SchemaRegexNode *>(rt_calloc(1, sizeof(SchemaRegexNode)));
  auto *whole = static_cast<SchemaRegexNode *>(rt_calloc(1, sizeof(SchemaRegexNode)));
  if (start == nullptr || end == nullptr || tail == nullptr || whole == nullptr) {
    rt_free(start);
    rt_free(end);
    rt_free(tail);
    rt_free(whole);
    node_free(tree);
    return RegexCompileStatus::kNoMemory;
  }
  start->kind = kRegexLineStart;
  end->kind = kRegexLineEnd;
  *tail = SchemaRegexNode{kRegexConcat, tree, end, 0, nullptr, 0, 0, 0, 0};
  *whole = SchemaRegexNode{kRegexConcat, start, tail, 0, nullptr, 0, 0, 0, 0};
  tree_ = whole;
  groups_ = 0;
  return laid_out_status();
}

RegexCompileStatus CaptureRegex::laid_out_status() {
  if (!lay_out()) return too_deep_ ? RegexCompileStatus::kTooDeep : RegexCompileStatus::kNoMemory;
  return build_automaton() ? RegexCompileStatus::kOk : RegexCompileStatus::kNoMemory;
}

bool CaptureRegex::build_automaton() {
  // Back-references need the backtracking search, and so does an anchor
  // under a counted loop (`^{2}`): the automaton lets an operand that can
  // match nothing skip its iterations, which an anchor may not.
  int loops = 0;
  for (size_t i = 0; i < code_.size(); ++i) {
    const RegexInstructionOp op = code_[i].op;
    if (op == kBtBackref) return true;
    if (op == kBtCountInit) ++loops;
    if (op == kBtCountEnd) --loops;
    if ((op == kBtLineStart || op == kBtLineEnd) && loops > 0) return true;
  }
  any_ = SchemaRegexNode{kRegexClass, nullptr, nullptr, 0, &everything_, 1, 0, 0, 0};
  skip_ = SchemaRegexNode{kRegexRepeat, &any_, nullptr, 0, nullptr, 0, 0, -1, 0};
  prefixed_ = SchemaRegexNode{kRegexConcat, &skip_, tree_, 0, nullptr, 0, 0, 0, 0};
  if (!automaton_.build(&prefixed_, nullptr)) return false;
  automaton_ready_ = true;
  return true;
}

bool CaptureRegex::emit(BacktrackInstruction instruction, int32_t *pc) {
  if (code_.size() >= INT32_MAX - 1) return false;
  *pc = static_cast<int32_t>(code_.size());
  if (instruction.next == -1) instruction.next = *pc + 1;
  return code_.push(instruction);
}

bool CaptureRegex::lay_out() {
  counters_ = 0;
  int32_t pc = -1;
  if (!emit_node(tree_)) return false;
  if (!emit(BacktrackInstruction{kBtMatch, 0, 0, nullptr, -1, -1, 0, 0}, &pc)) return false;
  slot_count_ = 2 * (groups_ + 1) + 2 * static_cast<size_t>(counters_);
  // Groups open and close in the program in the pattern's order, so the
  // saves nest as the groups do.
  GrowableArray<uint32_t, 16> open;
  for (size_t k = 0; k <= groups_; ++k)
    if (!parents_.push(0)) return false;
  for (size_t i = 0; i < code_.size(); ++i) {
    const BacktrackInstruction &in = code_[i];
    if (in.op != kBtSave) continue;
    const uint32_t group = in.slot / 2;
    if (in.slot % 2 == 1) {
      open.pop();
    } else {
      parents_[group] = open.empty() ? 0 : open.back();
      if (!open.push(group)) return false;
    }
  }
  return true;
}

const char *regex_compile_message(RegexCompileStatus status) {
  switch (status) {
    case RegexCompileStatus::kOk: return "";
    case RegexCompileStatus::kBadFlags: return "FORX0001: Invalid regular expression flags";
    case RegexCompileStatus::kBadPattern: return "FORX0002: Invalid regular expression";
    case RegexCompileStatus::kNoMemory: return "Out of memory compiling a regular expression";
    case RegexCompileStatus::kTooDeep: return "Regular expression nested too deeply for the thread's stack";
  }
  return "";
}

// Emits one instruction without operands of its own.
__attribute__((noinline)) bool CaptureRegex::emit_plain(int op, uint32_t flags, uint32_t slot,
                                                         const SchemaRegexNode *test) {
  int32_t pc = -1;
  return emit(BacktrackInstruction{static_cast<RegexInstructionOp>(op), flags, slot, test, -1, -1, 0, 0}, &pc);
}

// Emits one node. Chains of concatenations and alternations are walked in
// loops; only groups and repeats descend, as deep as they nest (at most
// the thread's stack has room for). The work of each
// kind is in a helper of its own, so the frame that repeats once per
// nesting level stays small.
bool CaptureRegex::emit_node(const SchemaRegexNode *node) {
  if (!stack_left()) {
    too_deep_ = true;
    return false;
  }
  switch (node->kind) {
    case kRegexLiteral:
    case kRegexClass:
    case kRegexAny:
      return emit_plain(kBtTest, 0, 0, node);
    case kRegexConcat: {
      for (; node->kind == kRegexConcat; node = node->right)
        if (!emit_node(node->left)) return false;
      return emit_node(node);
    }
    case kRegexAlternation:
      return emit_alternation(node);
    case kRegexGroup:
      return emit_plain(kBtSave, 0, 2 * node->literal, nullptr) && emit_node(node->left) &&
             emit_plain(kBtSave, 0, 2 * node->literal + 1, nullptr);
    case kRegexBackref:
      return emit_plain(kBtBackref, node->flags, node->literal, nullptr);
    case kRegexLineStart:
      return emit_plain(kBtLineStart, node->flags, 0, nullptr);
    case kRegexLineEnd:
      return emit_plain(kBtLineEnd, node->flags, 0, nullptr);
    case kRegexRepeat:
      return emit_repeat(node);
    default:
      return false;
  }
}

// A chain of alternatives: a split before each but the last, a jump to the
// end after each.
__attribute__((noinline)) bool CaptureRegex::emit_alternation(const SchemaRegexNode *node) {
  GrowableArray<int32_t, 8> jumps;
  for (; node->kind == kRegexAlternation; node = node->right) {
    int32_t split = -1, jump = -1;
    if (!emit(BacktrackInstruction{kBtSplit, 0, 0, nullptr, -1, -1, 0, 0}, &split) ||
        !emit_node(node->left) ||
        !emit(BacktrackInstruction{kBtJump, 0, 0, nullptr, -1, -1, 0, 0}, &jump) || !jumps.push(jump))
      return false;
    code_[static_cast<size_t>(split)].alt = static_cast<int32_t>(code_.size());
  }
  if (!emit_node(node)) return false;
  for (size_t i = 0; i < jumps.size(); ++i) code_[static_cast<size_t>(jumps[i])].next = static_cast<int32_t>(code_.size());
  return true;
}

// A repeat: nothing, its operand once, a split loop, or a counted loop.
__attribute__((noinline)) bool CaptureRegex::emit_repeat(const SchemaRegexNode *node) {
  const int32_t min = node->min, max = node->max;
  const uint32_t lazy = node->flags & kRegexNodeLazy;
  if (max == 0) return true;
  if (min == 1 && max == 1) return emit_node(node->left);
  if (max == 1 || (is_character_node(node->left) && max == -1 && min <= 1)) {
    // `x?`, and `x*` / `x+` of one character (which never matches empty):
    // a split, preferring the operand unless reluctant.
    if (min == 1 && !emit_node(node->left)) return false;
    int32_t split = -1, jump = -1;
    if (!emit(BacktrackInstruction{kBtSplit, lazy, 0, nullptr, -1, -1, 0, 0}, &split) ||
        !emit_node(node->left))
      return false;
    if (max == -1 && !emit(BacktrackInstruction{kBtJump, 0, 0, nullptr, split, -1, 0, 0}, &jump)) return false;
    code_[static_cast<size_t>(split)].alt = static_cast<int32_t>(code_.size());
    return true;
  }
  // A counted loop: its counter and the start of the running iteration
  // live in two values after the captures.
  if (counters_ >= (UINT32_MAX - 2 * (groups_ + 1)) / 2) return false;
  const auto slot = static_cast<uint32_t>(2 * (groups_ + 1) + 2 * counters_++);
  int32_t decide = -1, count_end = -1;
  if (!emit_plain(kBtCountInit, 0, slot, nullptr) ||
      !emit(BacktrackInstruction{kBtDecide, lazy, slot, nullptr, -1, -1, min, max}, &decide) ||
      !emit_plain(kBtIterate, 0, slot + 1, nullptr) || !emit_node(node->left) ||
      !emit(BacktrackInstruction{kBtCountEnd, 0, slot, nullptr, decide, -1, 0, 0}, &count_end))
    return false;
  const auto exit = static_cast<int32_t>(code_.size());
  code_[static_cast<size_t>(decide)].alt = exit;
  code_[static_cast<size_t>(count_end)].alt = exit;
  return true;
}

bool CaptureRegex::matches_empty() const {
  return search("", 0, 0, nullptr) == RegexSearchStatus::kFound;
}

}  // namespace qv
