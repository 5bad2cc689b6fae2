// Building a program: growth of the code and of the constant pool, the
// emitters, and freeing a program.
#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/vm/bytecode_compiler.h"

// Appends instructions and constants to the program held by the compiler, growing both arrays on
// demand. Each emitter checks the failed flag and reserves room for the whole instruction before
// it writes the opcode and its operands, so an instruction goes in complete or not at all. Nothing
// here clears that flag: once it is set, the emitters write nothing and the add_const functions
// return kXPathNoOperand. Callers can therefore nest add_const calls in the arguments of an
// emitter without checking each one.
bool reserve_code(XPathCompiler *compiler, uint64_t n) {
  XPathProgram *program = compiler->program;
  if (program->length + n <= program->code_capacity) return true;
  // Doubling keeps the cost of appending low on average. With length 62, capacity 64 and n = 5,
  // the need is 67, so the capacity becomes 128.
  uint64_t capacity = program->code_capacity == 0 ? 64 : program->code_capacity;
  while (capacity < program->length + n) capacity *= 2;
  // The result goes into a local first, so on failure program->code and code_capacity still hold
  // their old values.
  auto *code = static_cast<uint8_t *>(qv::rt_realloc(program->code, capacity));
  if (code == nullptr) {
    compiler->failed = true;
    return false;
  }
  program->code = code;
  program->code_capacity = capacity;
  return true;
}

namespace {

// High byte first: 0x1234 is stored as 0x12, 0x34. Room is not checked here, so the caller must
// have reserved both bytes.
void put_word(XPathProgram *program, uint16_t word) {
  program->code[program->length++] = static_cast<uint8_t>(word >> 8);
  program->code[program->length++] = static_cast<uint8_t>(word & 0xFF);
}

// A fresh pool slot, or NULL (failure flag set) when the pool is full or
// cannot grow.
XPathConstant *new_constant(XPathCompiler *compiler) {
  XPathProgram *program = compiler->program;
  // The limit keeps indexes within 0 to 0xFFFD, so the casts to uint16_t lose nothing and no real
  // index equals kXPathNoOperand.
  if (program->constant_count >= kXPathMaxConstants) {
    compiler->failed = true;
    return nullptr;
  }
  if (program->constant_count == program->constant_capacity) {
    // Growth runs 16, 32, 64 and may move the array, so a slot pointer holds only until the next
    // call.
    uint64_t capacity = program->constant_capacity == 0 ? 16 : program->constant_capacity * 2;
    auto *grown = static_cast<XPathConstant *>(qv::rt_realloc(program->constants, capacity * sizeof(XPathConstant)));
    if (grown == nullptr) {
      compiler->failed = true;
      return nullptr;
    }
    program->constants = grown;
    program->constant_capacity = capacity;
  }
  // The slot is not counted yet. The caller fills it and then raises constant_count, so a failed
  // string copy leaves no half-filled entry for the free loop to read.
  return &program->constants[program->constant_count];
}

}  // namespace

void emit_op(XPathCompiler *compiler, XPathOpcode op) {
  if (compiler->failed || !reserve_code(compiler, 1)) return;
  compiler->program->code[compiler->program->length++] = op;
}

void emit_op_u16(XPathCompiler *compiler, XPathOpcode op, uint16_t word) {
  if (compiler->failed || !reserve_code(compiler, 3)) return;
  compiler->program->code[compiler->program->length++] = op;
  put_word(compiler->program, word);
}

void emit_op_u16x2(XPathCompiler *compiler, XPathOpcode op, uint16_t first, uint16_t second) {
  if (compiler->failed || !reserve_code(compiler, 5)) return;
  compiler->program->code[compiler->program->length++] = op;
  put_word(compiler->program, first);
  put_word(compiler->program, second);
}

void emit_op_u16x3(XPathCompiler *compiler, XPathOpcode op, uint16_t first, uint16_t second, uint16_t third) {
  if (compiler->failed || !reserve_code(compiler, 7)) return;
  compiler->program->code[compiler->program->length++] = op;
  put_word(compiler->program, first);
  put_word(compiler->program, second);
  put_word(compiler->program, third);
}

// The opcode is fixed to XOP_OPERATOR; the argument is its one-byte operand.
void emit_op_u8(XPathCompiler *compiler, uint8_t code) {
  if (compiler->failed || !reserve_code(compiler, 2)) return;
  compiler->program->code[compiler->program->length++] = XOP_OPERATOR;
  compiler->program->code[compiler->program->length++] = code;
}

void emit_byte_op(XPathCompiler *compiler, XPathOpcode op, uint8_t byte) {
  if (compiler->failed || !reserve_code(compiler, 2)) return;
  compiler->program->code[compiler->program->length++] = op;
  compiler->program->code[compiler->program->length++] = byte;
}

// Twelve bytes: opcode, code, two for the name index, eight for the number.
void emit_child_compare(XPathCompiler *compiler, uint8_t code, uint16_t name, double number) {
  if (compiler->failed || !reserve_code(compiler, 12)) return;
  XPathProgram *program = compiler->program;
  program->code[program->length++] = XOP_FILTER_CHILD_COMPARE;
  program->code[program->length++] = code;
  put_word(program, name);
  // The double may land on an unaligned offset, hence the byte copy. It keeps the machine's own
  // byte order, unlike the words from put_word.
  std::memcpy(program->code + program->length, &number, sizeof number);
  program->length += sizeof number;
}

uint16_t add_const_string(XPathCompiler *compiler, const char *text) {
  if (compiler->failed) return kXPathNoOperand;
  XPathConstant *slot = new_constant(compiler);
  if (slot == nullptr) return kXPathNoOperand;
  // A null text is stored as an empty string. Equal texts are not merged: adding one twice takes
  // two slots.
  char *copy = qv::rt_strdup(text != nullptr ? text : "");
  if (copy == nullptr) {
    compiler->failed = true;
    return kXPathNoOperand;
  }
  slot->kind = XPATH_CONST_STRING;
  slot->payload.string = copy;
  return static_cast<uint16_t>(compiler->program->constant_count++);
}

uint16_t add_const_number(XPathCompiler *compiler, double value) {
  if (compiler->failed) return kXPathNoOperand;
  XPathConstant *slot = new_constant(compiler);
  if (slot == nullptr) return kXPathNoOperand;
  slot->kind = XPATH_CONST_NUMBER;
  slot->payload.number = value;
  return static_cast<uint16_t>(compiler->program->constant_count++);
}

uint16_t add_const_ast(XPathCompiler *compiler, const XPathAstNode *node) {
  if (compiler->failed) return kXPathNoOperand;
  XPathConstant *slot = new_constant(compiler);
  if (slot == nullptr) return kXPathNoOperand;
  slot->kind = XPATH_CONST_NODE;
  slot->payload.node = node;
  return static_cast<uint16_t>(compiler->program->constant_count++);
}

void quorvel_xpath_bytecode_free(XPathProgram *program) {
  if (program == nullptr) return;
  // The kind tag says which union member is live, so it must be checked before payload.string is
  // read. This loop also has to run before the pool itself is released.
  for (uint64_t i = 0; i < program->constant_count; ++i)
    if (program->constants[i].kind == XPATH_CONST_STRING) qv::rt_free(program->constants[i].payload.string);
  qv::rt_free(program->constants);
  qv::rt_free(program->code);
  qv::rt_free(program);
}
