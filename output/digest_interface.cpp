// The exported digest entry point.
#include "output/digest.h"

extern "C" {

// 0 also when memory for the walk ran out: no value is better than one
// that might equal another tree's.
QUORVEL_API uint64_t quorvel_node_digest(QuorvelNode *node, unsigned flags) {
  if (!node || node->kind >= QUORVEL_NODE_DOCTYPE) return 0;
  bool failed = false;
  uint64_t digest = digest_node(node, digest_effective_flags(flags), nullptr, &failed);
  return failed ? 0 : digest;
}

}  // extern "C"
