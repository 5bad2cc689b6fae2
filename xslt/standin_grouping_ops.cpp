// Stand-ins for the numbering, grouping, merging and analyze-string handlers,
// until they are built: each does nothing, as an empty slot of the handler
// table would.
#include "xslt/engine.h"

QUORVEL_XSLT_HANDLER(op_number) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_for_each_group) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_analyze_string) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_merge) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}
