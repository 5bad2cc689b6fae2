// Stand-ins for the literal, text and copy handlers, until they are built:
// each does nothing, as an empty slot of the handler table would.
#include "xslt/engine.h"

QUORVEL_XSLT_HANDLER(op_result_elem) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_text) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_value_of) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_copy) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_copy_of) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}
