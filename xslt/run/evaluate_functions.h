// The functions a target expression of xsl:evaluate may not call.
#pragma once

#include <cstddef>

struct QuorvelXPathCompiled;
struct QuorvelXPathNamespaceSet;

// The first XSLT-defined function (XSLT 3.0 §10.4.1: key, current-group,
// system-property and the rest of the list in appendix G) that the compiled
// target expression calls or names in a function reference, written as the
// expression writes it into `name` (cut to `size`); false when it names
// none. Prefixes resolve through `namespaces`; unprefixed names are in the
// standard function namespace.
bool xslt_evaluate_unavailable_call(const QuorvelXPathCompiled *expression,
                                    const QuorvelXPathNamespaceSet *namespaces, char *name, size_t size);
