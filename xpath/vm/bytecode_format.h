// Bytecode programs of XPath expressions: the instruction set, the program
// record with its constant pool, the predicate shapes the compiler
// recognises, and the entry points of the compiler and the machine.
//
// A program holds pointers into the syntax tree it was compiled from (node
// constants), so it is valid only while that tree lives; the expression
// cache keeps and frees the two together.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xpath/front/ast.h"

struct XPathEvalContext;
struct QuorvelXPathResult;

enum XPathOpcode : uint8_t {
  XOP_NOP = 0,
  XOP_PUSH_NUMBER = 1,
  XOP_PUSH_STRING = 2,
  XOP_PUSH_BOOLEAN = 3,
  XOP_PUSH_ROOT = 4,
  XOP_PUSH_CONTEXT = 5,
  XOP_STEP = 6,
  XOP_CHILD_NAME = 7,
  XOP_CHILD_ANY = 8,
  XOP_CHILD_NAME_NTH = 9,
  XOP_ALL_NODES = 10,
  XOP_ALL_ELEMENTS = 11,
  XOP_ATTRIBUTE_NAME = 12,
  XOP_ATTRIBUTE_ANY = 13,
  XOP_SELF_NAME = 14,
  XOP_SELF_ANY = 15,
  XOP_PARENT_NAME = 16,
  XOP_PARENT_ANY = 17,
  XOP_DESCENDANT_NAME = 18,
  XOP_DESCENDANT_ANY = 19,
  XOP_DESCENDANT_OR_SELF_NAME = 20,
  XOP_DESCENDANT_OR_SELF_ANY = 21,
  XOP_DESCENDANT_NAME_ATTR = 22,
  XOP_ABS_DESCENDANT_NAME_ATTR = 23,
  XOP_ABS_DESCENDANT_NAME_ATTR_VAR = 24,
  XOP_DESCENDANT_ANY_HAS_ATTR = 25,
  XOP_DESCENDANT_ANY_ATTR_EQ = 26,
  XOP_DESCENDANT_OR_SELF_ANY_HAS_ATTR = 27,
  XOP_DESCENDANT_OR_SELF_ANY_ATTR_EQ = 28,
  XOP_ABS_CHILD_NAME = 29,
  XOP_ABS_CHILD_ANY = 30,
  XOP_ABS_DESCENDANT_NAME = 31,
  XOP_ABS_DESCENDANT_ANY = 32,
  XOP_ABS_DESCENDANT_OR_SELF_NAME = 33,
  XOP_ABS_DESCENDANT_OR_SELF_ANY = 34,
  XOP_ABS_NODE_TYPE = 35,
  XOP_COUNT = 36,
  XOP_STRING = 37,
  XOP_NUMBER = 38,
  XOP_BOOLEAN = 39,
  XOP_NAME = 40,
  XOP_LOCAL_NAME = 41,
  XOP_NAMESPACE_URI = 42,
  XOP_SUM = 43,
  XOP_POSITION = 44,
  XOP_LAST = 45,
  XOP_TRUE = 46,
  XOP_FALSE = 47,
  XOP_NOT = 48,
  XOP_FILTER_HAS_ATTR = 49,
  XOP_FILTER_ATTR_EQ = 50,
  XOP_FILTER_NTH = 51,
  XOP_FILTER_CHILD_COMPARE = 52,
  XOP_OPERATOR = 53,
  XOP_CALL = 54,
  XOP_EVAL_NODE = 55,
  XOP_ANCESTOR_NAME = 56,
  XOP_ANCESTOR_ANY = 57,
  XOP_ANCESTOR_OR_SELF_NAME = 58,
  XOP_ANCESTOR_OR_SELF_ANY = 59,
  XOP_END = 60,
};

inline constexpr uint8_t kXPathLastOpcode = XOP_END;

enum XPathConstantKind : uint32_t {
  XPATH_CONST_NUMBER = 0,
  XPATH_CONST_STRING = 1,
  XPATH_CONST_NODE = 2,
};

struct XPathConstant {
  uint32_t kind;
  union {
    double number;
    char *string;               // owned, NUL-terminated
    const XPathAstNode *node;   // borrowed from the compiled tree
  } payload;
};
static_assert(sizeof(XPathConstant) == 16);
static_assert(offsetof(XPathConstant, payload) == 8);

struct XPathProgram {
  uint8_t *code;
  uint64_t length;
  uint64_t code_capacity;
  XPathConstant *constants;
  uint64_t constant_count;
  uint64_t constant_capacity;
};

// Largest number of pool entries; 0xFFFF is the failure index and marks an
// absent optional operand.
inline constexpr uint64_t kXPathMaxConstants = 0xFFFE;
inline constexpr uint16_t kXPathNoOperand = 0xFFFF;

enum PredicateClass : int {
  PRED_OTHER = 0,
  PRED_HAS_ATTR = 1,          // [@a]
  PRED_ATTR_EQ_LITERAL = 2,   // [@a = 'lit']
  PRED_ATTR_EQ_VARIABLE = 3,  // [@a = $v] or [$v = @a]
  PRED_POSITION = 4,          // [N]
  PRED_CHILD_COMPARE = 5,     // [c op N] or [number(c) op N]
};

// Compiles the tree into a new program ending in XOP_END; NULL for a NULL
// tree, when memory runs out or when the pool would pass 65,534 entries.
XPathProgram *quorvel_xpath_compile_ast(const XPathAstNode *root);
// Frees the code, the string constants, the pool and the record; NULL is
// ignored. Node constants are borrowed and left alone.
void quorvel_xpath_bytecode_free(XPathProgram *program);

// The class of a predicate expression with its outputs: the attribute or
// child name, the literal text, the number, and (when asked) the variable
// name. The outputs borrow the predicate's strings.
PredicateClass classify_predicate(const XPathAstNode *predicate, const char **name, const char **literal,
                                  double *number, const char **variable);
// The attribute name of an «@a» shape, or NULL.
const char *pred_attr_name(const XPathAstNode *node);

// Runs the program on the context: a new result owned by the caller, or
// NULL when the run did not finish (the caller then evaluates the tree).
QuorvelXPathResult *vm_run(const XPathProgram *program, XPathEvalContext *ctx);

// How many trees the parser produced and how many programs the compiler
// produced in this process; tests read them to see that cached
// expressions are parsed and compiled once.
uint64_t xpath_compile_counter();
