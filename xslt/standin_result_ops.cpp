// Stand-ins for the remaining result-building handlers, until they are built:
// each does nothing, as an empty slot of the handler table would.
#include "xslt/engine.h"

// Every handler here takes the state, the instruction and the context node, casts them to void
// because it uses none of them, and returns 0. The working handlers use 0 for success and -1 for a
// failure recorded in the state, so an instruction that lands here counts as done. It writes
// nothing, its content is not run, and the state is left exactly as it was.
QUORVEL_XSLT_HANDLER(op_element) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_attribute) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_comment) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_pi) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_namespace) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_sequence) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_document) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_result_document) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_where_populated) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_on_non_empty) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_attr_set_ref) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_unknown_xsl) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}
