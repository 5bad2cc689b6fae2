// Stand-ins for the XSLT processor's function bridge and Schematron's key
// function, until those processors are built: no transformation or
// Schematron validation can run yet, so no document carries a transform
// state or a key context and these are reached only through a caller
// setting those fields by hand. They register nothing of their own (the
// bridge still registers EXSLT, as the real one does) and the key function
// answers an empty node set, as it does without a key context.
#include "xpath/function_registry.h"
#include "xpath/node_array.h"
#include "xpath/registry_services.h"
#include "xpath/result.h"
#include "xpath/value_carrier.h"

void xslt_register_bridge_static(XPathRegistry *registry, void *) {
  if (registry != nullptr) quorvel_exslt_register(registry);
}

void xslt_register_bridge_handlers(XPathRegistry *registry, XsltTransformState *state) {
  xslt_register_bridge_static(registry, state);
  xslt_register_ufn_handlers(registry, state);
}

void xslt_register_ufn_handlers(XPathRegistry *, XsltTransformState *) {}

QuorvelXPathResult *sch_fn_key(XPathEvalContext *, XPathAstNode **, size_t, void *, int, int) {
  return xpath_nodeset_result(xpath_nodeset_new());
}
