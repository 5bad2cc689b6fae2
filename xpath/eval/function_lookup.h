// Finding the function a name reaches, outside a call (function-available).
#pragma once

struct XPathEvalContext;
struct XPathFunctionEntry;

// The registry entry a call of this name (prefixed, unprefixed or
// Q{uri}local) reaches in the context, as dispatch finds it; NULL when none.
const XPathFunctionEntry *xpath_find_function(XPathEvalContext *ctx, const char *name);
