// Whether a syntax tree stays within the XPath 1.0 grammar: what decides
// the rules an expression is evaluated by when the caller did not name a
// language.
#pragma once

#include "xpath/front/ast.h"

// True when every node of the tree is one the XPath 1.0 grammar produces:
// location paths, filter expressions, function calls, literals (numbers
// without an exponent), variables, the node tests node(), text(),
// comment() and processing-instruction(), and the operators or, and,
// = != < <= > >=, + - * div mod, unary minus and |. False for anything
// later (a sequence, `to`, `for`, `if`, value comparisons, `idiv`, casts,
// maps, inline functions, ...) and when memory runs out for the walk.
// Iterative: any depth of tree is walked without recursion.
bool xpath_tree_in_xpath1_grammar(const XPathAstNode *tree);
