// Stand-ins for the template and control-flow handlers, until they are built:
// each does nothing, as an empty slot of the handler table would.
#include "xslt/engine.h"

QUORVEL_XSLT_HANDLER(op_for_each) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_if) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_choose) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_call_template) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_apply_templates) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_apply_imports) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_next_match) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}
