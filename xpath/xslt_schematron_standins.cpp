// Stand-ins for the XSLT processor's function bridge, until that processor
// is built: no transformation can run yet, so no document carries a
// transform state and these are reached only through a caller setting that
// field by hand. They register nothing of their own (the bridge still
// registers EXSLT, as the real one does).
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
