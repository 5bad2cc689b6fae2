// The markup of a node as a member text: an element serialized, any other
// node by its string value.
#include "core/records/node_records.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/member_markup.h"

char *ctor_member_markup(QuorvelNode *node) {
  if (node && node->kind == QUORVEL_NODE_ELEMENT)
    return quorvel_element_serialize(reinterpret_cast<QuorvelElement *>(node), nullptr);
  return get_node_text(node);
}
