// xsl:fork: its children run in order with the context node.
#include "xslt/model/engine.h"

QUORVEL_XSLT_HANDLER(op_fork) { return xslt_exec_instrs(state, instruction->body, context); }
