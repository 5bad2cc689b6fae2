// Stand-ins for the message, iterate, try, evaluate, fork and func:result
// handlers, until they are built: each does nothing, as an empty slot of the
// handler table would.
#include "xslt/engine.h"

QUORVEL_XSLT_HANDLER(op_message) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_func_result) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_iterate) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_next_iteration) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_break) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_evaluate) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_try) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_fork) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}
