// Compiling function calls: folding of literal-only concat, contains and
// substring, the core functions the machine answers itself, and XOP_CALL
// for every other call.
#include <cmath>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "xpath/context/operators.h"
#include "xpath/vm/bytecode_compiler.h"

namespace {

// A null child counts as no literal, so fold_literals can test its arguments without a null check.
bool is_string_literal(const XPathAstNode *node) { return node != nullptr && node->kind == XPATH_AST_STRING; }
bool is_number_literal(const XPathAstNode *node) { return node != nullptr && node->kind == XPATH_AST_NUMBER; }

const char *literal_text(const XPathAstNode *node) { return node->text != nullptr ? node->text : ""; }

// Needs a non-null call->text; compile_function_call checks that before it folds or looks a name
// up.
bool named(const XPathAstNode *call, const char *name) { return std::strcmp(call->text, name) == 0; }

// Bytes of the UTF-8 sequence that starts with the byte.
size_t sequence_length(unsigned char lead) {
  // Tested from the highest lead byte down, since 0xF0 also passes the lower bounds. ASCII and
  // stray continuation bytes count as one byte.
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Rounds halves away from zero, clamped to ±1e18 so that the positions
// below stay exact in 64 bits whatever the literal's size.
double rounded(double value) {
  double r = std::round(value);
  if (r > 1e18) return 1e18;
  if (r < -1e18) return -1e18;
  return r;
}

// The characters at positions p with start <= p < start + length (counting
// from 1), as a new string constant.
uint16_t folded_substring(XPathCompiler *compiler, const char *text, double start, double length) {
  // A NaN length would make every test against end false and so keep the rest of the text.
  if (std::isnan(start) || std::isnan(length)) return add_const_string(compiler, "");
  // For "12345", 1.5 and 2.6, first is 2 and end is 2 + 3 = 5, so positions 2 to 4 remain: "234".
  // With start 0 and length 3, end is 3 and only "12" is left.
  double first = rounded(start), end = rounded(first + rounded(length));
  // 2e18 lies above any clamped value, so an infinite length runs to the end of the text even when
  // first is hugely negative.
  if (std::isinf(length) && length > 0) end = 2e18;
  size_t size = std::strlen(text);
  // from == size means that no start has been found yet; the loop only stores offsets below size.
  size_t from = size, to = size;
  double position = 1;
  for (size_t i = 0; i < size; position += 1) {
    if (position >= first && from == size) from = i;
    if (position >= end) {
      to = i;
      break;
    }
    size_t step = sequence_length(static_cast<unsigned char>(text[i]));
    // A sequence cut short by the end of the text must not carry i past the terminator.
    i = i + step > size ? size : i + step;
  }
  // A start beyond the text or a negative length can leave from above to; without this, to - from
  // would wrap around to a huge size.
  if (from > to) from = to;
  char *piece = qv::rt_strndup(text + from, to - from);
  if (piece == nullptr) {
    compiler->failed = true;
    return kXPathNoOperand;
  }
  uint16_t index = add_const_string(compiler, piece);
  qv::rt_free(piece);
  return index;
}

// Literal folding; false when the call does not fold.
bool fold_literals(XPathCompiler *compiler, const XPathAstNode *call) {
  uint64_t n = call->child_count;
  // The folds below take at least two arguments; shorter calls are left to the table or XOP_CALL.
  if (n < 2) return false;
  bool strings = true;
  for (uint64_t i = 0; i < n; ++i) {
    if (!is_string_literal(call->children[i]) && !is_number_literal(call->children[i])) return false;
    if (!is_string_literal(call->children[i])) strings = false;
  }
  // A number argument would first need its string form, so only calls made up of strings fold
  // here.
  if (named(call, "concat") && strings) {
    size_t total = 0;
    for (uint64_t i = 0; i < n; ++i) total += std::strlen(literal_text(call->children[i]));
    auto *joined = static_cast<char *>(qv::rt_alloc(total + 1));
    if (joined == nullptr) {
      compiler->failed = true;
      // True although nothing was emitted: the failed flag already dooms the program, and the
      // caller must not go on to emit a call.
      return true;
    }
    size_t at = 0;
    for (uint64_t i = 0; i < n; ++i) {
      size_t length = std::strlen(literal_text(call->children[i]));
      std::memcpy(joined + at, literal_text(call->children[i]), length);
      at += length;
    }
    joined[at] = '\0';
    emit_op_u16(compiler, XOP_PUSH_STRING, add_const_string(compiler, joined));
    qv::rt_free(joined);
    return true;
  }
  if (named(call, "contains") && n == 2 && strings) {
    // An empty second string is found at offset 0, so the call folds to true.
    std::string_view haystack = literal_text(call->children[0]);
    bool found = haystack.find(literal_text(call->children[1])) != std::string_view::npos;
    emit_op(compiler, found ? XOP_TRUE : XOP_FALSE);
    return true;
  }
  if (named(call, "substring") && n <= 3 && is_string_literal(call->children[0]) &&
      is_number_literal(call->children[1]) && (n == 2 || is_number_literal(call->children[2]))) {
    // Without a third argument, 1e18 puts end past the last character of any real text.
    double length = n == 3 ? call->children[2]->number : 1e18;
    emit_op_u16(compiler, XOP_PUSH_STRING,
                folded_substring(compiler, literal_text(call->children[0]), call->children[1]->number, length));
    return true;
  }
  return false;
}

struct Direct {
  const char *name;
  int arity;  // -1: none or one argument
  XPathOpcode op;
};

// A call whose name matches but whose argument count does not still becomes XOP_CALL.
constexpr Direct kDirect[] = {
    {"true", 0, XOP_TRUE},     {"false", 0, XOP_FALSE}, {"position", 0, XOP_POSITION}, {"last", 0, XOP_LAST},
    {"count", 1, XOP_COUNT},   {"sum", 1, XOP_SUM},     {"not", 1, XOP_NOT},           {"boolean", 1, XOP_BOOLEAN},
    {"string", -1, XOP_STRING}, {"number", -1, XOP_NUMBER},
};

}  // namespace

void compile_function_call(XPathCompiler *compiler, const XPathAstNode *call) {
  if (call->text != nullptr) {
    if (fold_literals(compiler, call)) return;
    // Capped at 2, which stands for "too many" as no entry takes more than one; the cast to int
    // then cannot overflow.
    int arguments = static_cast<int>(call->child_count > 2 ? 2 : call->child_count);
    for (const Direct &direct : kDirect) {
      if (!named(call, direct.name)) continue;
      // The count of a range is the handler's, from the bounds alone.
      if (direct.op == XOP_COUNT && arguments == 1 && xpath_is_range(call->children[0])) break;
      if (direct.arity == 0 && arguments == 0) {
        emit_op(compiler, direct.op);
        return;
      }
      // The opcode works on the stack top, so its operand is pushed first: the compiled argument,
      // or the context for string() and number().
      if ((direct.arity == 1 && arguments == 1) || (direct.arity == -1 && arguments <= 1)) {
        if (arguments == 1)
          compile_node(compiler, call->children[0]);
        else
          emit_op(compiler, XOP_PUSH_CONTEXT);
        emit_op(compiler, direct.op);
        return;
      }
      break;
    }
  }
  // The pool borrows the node, so the syntax tree has to outlive the program.
  emit_op_u16(compiler, XOP_CALL, add_const_ast(compiler, call));
}
