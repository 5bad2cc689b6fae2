// Declared types of function parameters and results (XPath 3.1 §3.1.5.2,
// the function conversion rules), kept in the syntax tree beside the body
// they guard, and the conversion expression every declared type shares
// with XSLT's `as` attributes.
#pragma once

#include <cstddef>
#include <string_view>

#include "xpath/front/ast.h"

// The variable the conversion expression reads; no query or stylesheet
// expression can name it.
inline constexpr const char kDeclaredValueName[] = "quorvel-declared-value";

// The expression that converts the value of $quorvel-declared-value
// towards a sequence type whose item type is atomic: each item atomized,
// an xs:untypedAtomic cast to the type, an xs:integer or xs:decimal
// promoted to xs:float or xs:double, an xs:float to xs:double, an
// xs:anyURI to xs:string. Written into `out`; false when the item type
// is not atomic (nothing to convert) or the text does not fit.
bool xpath_declared_conversion_text(std::string_view sequence_type, char *out, size_t size);

// Whether the sequence type's occurrence admits the empty sequence.
bool xpath_declared_type_allows_empty(std::string_view sequence_type);

// Reads `as sequence-type` from a text that holds it and nothing else
// but white space (the part of a query's prolog after a parameter name or
// a parameter list). `type` gets the compact type, or NULL for a blank
// text. False for anything else, or when memory runs out.
bool xpath_read_declared_type(const char *text, size_t length, char **type);

// A function body guarded by its declared types: an XPATH_OP_DECLARED_SIGNATURE
// node whose first child is the body, then one XPATH_OP_DECLARED_TYPE node
// per parameter, then one for the result. A declared-type node's text is
// the compact sequence type (NULL where none is declared) and its child,
// when the item type is atomic, the parsed conversion expression.
//
// Takes over the body and the type texts (`types` holds `count` parameter
// types then the result type, NULL for undeclared ones). With no type
// declared at all the body comes back as it is, so an untyped function
// costs nothing at its calls. NULL when memory runs out (everything freed).
XPathAstNode *xpath_declared_signature(XPathAstNode *body, char **types, size_t count);

// A bound value with a declared type (`let $x as T := E`, a query's
// `declare variable $v as T := E`): the value must match the type as it
// is, with no conversion (XQuery 3.1 §3.12.3 and §5.16), else XPTY0004.
// A signature of no parameter whose result type has no conversion, over
// the value's expression; both taken over, and the expression comes back
// as it is without a type. NULL when memory runs out.
XPathAstNode *xpath_declared_binding(XPathAstNode *value, char *type);

// The declared-type node of a signature's parameter `index`, or of its
// result for index == parameter count; NULL when out of range.
inline const XPathAstNode *xpath_signature_type(const XPathAstNode *signature, size_t index) {
  return index + 1 < signature->child_count ? signature->children[index + 1] : nullptr;
}

inline bool xpath_is_declared_signature(const XPathAstNode *node) {
  return node != nullptr && node->kind == XPATH_AST_OPERATOR && ast_operator(node) == XPATH_OP_DECLARED_SIGNATURE;
}
