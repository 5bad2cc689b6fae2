// What the text of an inline function item refers to: the syntax node of
// its body, or of the signature that guards the body (see
// xpath/front/declared_signature.h).
#pragma once

#include "xpath/front/ast.h"

// The node whose address ends the item text ("\x03FN\x02", the parameter
// names, 0x02, 16 hex digits); NULL for another text.
const XPathAstNode *xpath_inline_function_node(const char *text);

// Whether the sequence type `sub` is a subtype of `super` (XPath 3.1
// §2.5.6.2, for the types a signature declares): the occurrence of `sub`
// within that of `super`, and its item type the same, derived from it by
// restriction, or a kind within item(), node() or xs:anyAtomicType. A NULL
// type, undeclared, stands for item()*. Types this reading cannot place
// count as no subtype.
bool xpath_sequence_subtype(const char *sub, const char *super);
