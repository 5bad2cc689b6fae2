// The XPath syntax tree: node record, node kinds, operator codes and axes.
//
// The tree is the one representation shared by the expression cache, the
// bytecode compiler, the tree-walking evaluator, the function library (which
// receives argument subtrees unevaluated) and the XQuery processor. A node
// owns its children and its three strings; nothing in a tree points into the
// expression text.
#pragma once

#include <cstddef>
#include <cstdint>

enum XPathAstKind : uint32_t {
  XPATH_AST_PATH = 0,           // path after a primary: primary, [descendant-or-self step], relative path
  XPATH_AST_ABSOLUTE_PATH = 1,  // `/` or `//` path
  XPATH_AST_RELATIVE_PATH = 2,  // steps in order
  XPATH_AST_STEP = 3,           // text: axis name; children: node test, predicates
  XPATH_AST_FILTER = 6,         // filtered expression, predicate
  XPATH_AST_FUNCTION_CALL = 7,  // text: name as written; children: arguments
  XPATH_AST_NUMBER = 9,         // number: value; text: NULL, "xs:decimal" or "xs:double"
  XPATH_AST_STRING = 10,        // text: decoded value
  XPATH_AST_VARIABLE = 11,      // text: name as written
  XPATH_AST_OPERATOR = 12,      // number: XPathOperatorKind
  XPATH_AST_NAME_TEST = 13,     // text: full name; prefix; second text: local name
  XPATH_AST_NODE_TYPE_TEST = 14,  // text: node type; second text: literal argument
  XPATH_AST_WILDCARD = 16,      // text NULL for `*`, "*" with prefix for `p:*`
};

enum XPathOperatorKind : uint32_t {
  XPATH_OP_OR = 0,
  XPATH_OP_AND = 1,
  XPATH_OP_EQ = 2,
  XPATH_OP_NE = 3,
  XPATH_OP_LT = 4,
  XPATH_OP_LE = 5,
  XPATH_OP_GT = 6,
  XPATH_OP_GE = 7,
  XPATH_OP_PLUS = 8,
  XPATH_OP_MINUS = 9,
  XPATH_OP_MULTIPLY = 10,
  XPATH_OP_DIV = 11,
  XPATH_OP_MOD = 12,
  XPATH_OP_IDIV = 13,
  XPATH_OP_UNION = 14,
  XPATH_OP_NEGATE = 15,
  XPATH_OP_IF = 16,
  XPATH_OP_FOR = 17,
  XPATH_OP_RANGE = 18,
  XPATH_OP_LET = 19,
  XPATH_OP_SIMPLE_MAP = 20,
  XPATH_OP_CONCAT = 21,
  XPATH_OP_SWITCH = 22,
  XPATH_OP_SEQUENCE = 23,
  XPATH_OP_INSTANCE_OF = 24,
  XPATH_OP_CASTABLE_AS = 25,
  XPATH_OP_CAST_AS = 26,
  XPATH_OP_TREAT_AS = 27,
  XPATH_OP_MAP = 28,
  XPATH_OP_SQUARE_ARRAY = 29,
  XPATH_OP_LOOKUP = 30,
  XPATH_OP_INLINE_FUNCTION = 31,
  XPATH_OP_NAMED_FUNCTION_REF = 32,
  XPATH_OP_DYNAMIC_CALL = 33,
  XPATH_OP_ELEMENT_CONSTRUCTOR = 34,
  XPATH_OP_ATTRIBUTE_CONSTRUCTOR = 35,
  XPATH_OP_TEXT_CONSTRUCTOR = 36,
  XPATH_OP_DOCUMENT_CONSTRUCTOR = 37,
  XPATH_OP_PI_CONSTRUCTOR = 38,
  XPATH_OP_COMMENT_CONSTRUCTOR = 39,
  XPATH_OP_TRY = 40,
  XPATH_OP_TYPESWITCH = 41,
  XPATH_OP_IS = 42,
  XPATH_OP_PRECEDES = 43,
  XPATH_OP_FOLLOWS = 44,
  XPATH_OP_INTERSECT = 45,
  XPATH_OP_EXCEPT = 46,
  XPATH_OP_SOME = 47,
  XPATH_OP_EVERY = 48,
  XPATH_OP_BINDING = 49,
  XPATH_OP_CURLY_ARRAY = 50,
  // A query's FLWOR expression: clause nodes in order, then the return
  // expression. Clause nodes hold their variable names in `text` (window
  // edges: see below) and their
  // expressions as children.
  XPATH_OP_FLWOR = 51,
  XPATH_OP_FLWOR_FOR = 52,     // text: variable; prefix: position variable; value_comparison: allowing empty
  XPATH_OP_FLWOR_LET = 53,     // text: variable; child: value (group keys: none for the variable as bound)
  XPATH_OP_FLWOR_WHERE = 54,   // child: condition
  XPATH_OP_FLWOR_ORDER = 55,   // (key, flags) pairs; flags 1 descending, 2 empty least, 4 empty greatest
  XPATH_OP_FLWOR_GROUP = 56,   // one let node per grouping key
  XPATH_OP_FLWOR_COUNT = 57,   // text: variable
  XPATH_OP_FLWOR_WINDOW = 58,  // text: variable; value_comparison: sliding; input, start edge, [end edge]
  XPATH_OP_FLWOR_EDGE = 59,    // text, prefix, second_text: current, position, previous; children:
                               // condition, [variable node: next]; value_comparison: `only end`
  // A function body with declared parameter or result types (see
  // declared_signature.h): the body, then one declared-type node per
  // parameter and one for the result.
  XPATH_OP_DECLARED_SIGNATURE = 60,
  XPATH_OP_DECLARED_TYPE = 61,  // text: compact sequence type or NULL; child: conversion expression
};

enum XPathAxis : uint32_t {
  XPATH_AXIS_ANCESTOR = 0,
  XPATH_AXIS_ANCESTOR_OR_SELF = 1,
  XPATH_AXIS_ATTRIBUTE = 2,
  XPATH_AXIS_CHILD = 3,
  XPATH_AXIS_DESCENDANT = 4,
  XPATH_AXIS_DESCENDANT_OR_SELF = 5,
  XPATH_AXIS_FOLLOWING = 6,
  XPATH_AXIS_FOLLOWING_SIBLING = 7,
  XPATH_AXIS_NAMESPACE = 8,
  XPATH_AXIS_PARENT = 9,
  XPATH_AXIS_PRECEDING = 10,
  XPATH_AXIS_PRECEDING_SIBLING = 11,
  XPATH_AXIS_SELF = 12,
};

struct XPathAstNode {
  uint32_t kind;
  char *text;
  double number;  // literal value (kind 9); operator code (kind 12)
  XPathAstNode **children;
  uint64_t child_count;
  uint64_t child_capacity;
  char *prefix;
  char *second_text;
  uint32_t axis;
  // Operator nodes: set for the value comparisons (eq, ne, lt, le, gt, ge),
  // which compare single atomic values by type instead of as numbers.
  uint32_t value_comparison;
  // Simple-map operator nodes: set where the map stands for a path step
  // that is an expression (`a/(b, c)`), whose nodes come in document order.
  uint32_t path_step;
  // Comparison operator nodes: set where the left operand is a comparison
  // written without parentheses (`1 = 1 = true()`, `3 > 2 > 1`), which the
  // XPath 1.0 grammar chains and XPath 2.0 and later refuse (XPST0003).
  uint32_t chained_comparison;
};

// A zeroed node of the kind with axis 3; NULL when memory runs out.
XPathAstNode *ast_node_new(uint32_t kind);
// An operator node (kind 12) holding the code.
XPathAstNode *ast_operator_new(XPathOperatorKind code);
// Frees a whole tree, children and strings included; NULL is ignored.
// Iterative, so any depth of tree is released without recursion.
void ast_node_free(XPathAstNode *node);
// Appends a non-NULL child; a failed growth drops the child (freeing it).
void ast_node_add_child(XPathAstNode *node, XPathAstNode *child);
// Appends the child and reports whether it was stored; on failure the child is freed.
bool ast_node_append(XPathAstNode *node, XPathAstNode *child);

// The operator code of a kind-12 node.
inline XPathOperatorKind ast_operator(const XPathAstNode *node) {
  return static_cast<XPathOperatorKind>(static_cast<uint32_t>(node->number));
}

// Axis number by exact name; any other text and NULL give child (3).
XPathAxis xpath_axis_from_name(const char *name);
