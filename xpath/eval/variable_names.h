// Variable names compared as expanded QNames. A prefixed reference `$p:x`
// finds the binding declared under its expanded name `{uri}x` (how XSLT
// declares prefixed and EQName variables, and how an EQName reference
// `$Q{uri}x` reads); a binding kept under the prefixed name as written
// (an XPath `for $p:x`, a name given through the API) is found after that.
#pragma once

#include <cstddef>

#include "xpath/eval/binding_sets.h"
#include "xpath/context/eval_context.h"

// Writes `{uri}local` for the prefixed name `name` when `uri` is its
// prefix's namespace (NULL: unbound); false when the name has no prefix,
// the prefix is unbound or the text does not fit `size` bytes.
bool xpath_expanded_variable_name(const char *name, const char *uri, char *out, size_t size);

// The binding a variable reference of that name sees in the context's set.
XPathVariableEntry *xpath_variable_lookup(XPathEvalContext *ctx, const char *name);
