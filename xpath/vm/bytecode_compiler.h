// The compiler's state and its emitters, shared by the files of the
// bytecode compiler.
#pragma once

#include "xpath/vm/bytecode_format.h"

struct XPathCompiler {
  XPathProgram *program;
  bool failed;  // sticky: once set, nothing more is compiled
  uint32_t depth;  // nesting of compile_node calls
};

// Room for n more code bytes; false (failure flag set) when growth fails.
bool reserve_code(XPathCompiler *compiler, uint64_t n);

void emit_op(XPathCompiler *compiler, XPathOpcode op);
void emit_op_u16(XPathCompiler *compiler, XPathOpcode op, uint16_t word);
void emit_op_u16x2(XPathCompiler *compiler, XPathOpcode op, uint16_t first, uint16_t second);
void emit_op_u16x3(XPathCompiler *compiler, XPathOpcode op, uint16_t first, uint16_t second, uint16_t third);
// XOP_OPERATOR with the operator code.
void emit_op_u8(XPathCompiler *compiler, uint8_t code);
void emit_byte_op(XPathCompiler *compiler, XPathOpcode op, uint8_t byte);
void emit_child_compare(XPathCompiler *compiler, uint8_t code, uint16_t name, double number);

// Pool entries; 0xFFFF (failure flag set) when the pool is full or memory
// runs out. Strings are copied ("" for NULL); nodes are borrowed.
uint16_t add_const_string(XPathCompiler *compiler, const char *text);
uint16_t add_const_number(XPathCompiler *compiler, double value);
uint16_t add_const_ast(XPathCompiler *compiler, const XPathAstNode *node);

// Code that pushes the node's value.
void compile_node(XPathCompiler *compiler, const XPathAstNode *node);
// compile_node's dispatch on the node's kind (no depth bookkeeping).
void compile_node_kind(XPathCompiler *compiler, const XPathAstNode *node);
// Code that applies the steps in order to the node set on top of the stack.
void compile_step_sequence(XPathCompiler *compiler, XPathAstNode *const *items, uint64_t count);
// Emits a kernel for the step and returns true, or emits nothing.
bool try_compile_specialized_axis(XPathCompiler *compiler, const XPathAstNode *step);
// A kernel for the step, or XOP_STEP.
void compile_step(XPathCompiler *compiler, const XPathAstNode *step);
// Filters for predicates of classes 1, 2 and 5, in order.
void compile_predicates(XPathCompiler *compiler, const XPathAstNode *step);
void compile_absolute_path(XPathCompiler *compiler, const XPathAstNode *path);
void compile_function_call(XPathCompiler *compiler, const XPathAstNode *call);

// Shapes of steps the rules ask about.
bool is_double_slash_step(const XPathAstNode *step);
const XPathAstNode *step_test(const XPathAstNode *step);
uint64_t step_predicate_count(const XPathAstNode *step);
const XPathAstNode *step_predicate(const XPathAstNode *step, uint64_t i);
// A name test with text (prefix allowed), or an unprefixed `*`.
// A name test the machine reads by its text (an EQName's is not).
bool xpath_name_test_by_text(const XPathAstNode *test);
bool is_name_or_star(const XPathAstNode *test);
bool is_unprefixed_star(const XPathAstNode *test);
// Every predicate of the step is of class 1, 2 or 5.
bool predicates_are_filters(const XPathAstNode *step);
