// The XPath function current() of a Schematron run: the node the running
// rule's tests are evaluated at, wherever the expression's own context has
// moved (inside predicates, let values and value-of selections).
#include "schema/schematron/sch_run_state.h"
#include "xpath/values/node_array.h"
#include "xpath/eval/registry_services.h"
#include "xpath/values/result.h"
#include "xpath/values/value_carrier.h"

QuorvelXPathResult *sch_fn_current(XPathEvalContext *, XPathAstNode **, size_t, void *user_data, int, int) {
  XPathNodeArray *nodes = xpath_nodeset_new();
  QuorvelXPathResult *result = nodes != nullptr ? xpath_nodeset_result(nodes) : nullptr;
  if (result == nullptr) return nullptr;
  const auto *context = static_cast<const SchematronKeyContext *>(user_data);
  if (context != nullptr && context->current != nullptr && xpath_nodeset_add(nodes, context->current) != QUORVEL_OK) {
    xpath_result_free(result);
    return nullptr;
  }
  return result;
}
