// Stand-in for the sort of xsl:sort keys until sorting is built: the
// nodes keep the order in which they were selected.
#include "xslt/engine.h"

void xslt_sort_items(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode **nodes,
                     size_t count) {
  (void)state;
  (void)instruction;
  (void)nodes;
  (void)count;
}
