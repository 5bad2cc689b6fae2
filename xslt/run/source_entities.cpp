// Sources whose external parsed entities the caller's parse left out.
#include "xslt/run/source_entities.h"

#include "core/records/document.h"
#include "core/tree/tree_walk.h"
#include "parser/dtd/dtd.h"
#include "xslt/compile/module_load.h"

namespace {

bool holds_entity_reference(QuorvelDocument *doc) {
  QuorvelNode *top = quorvel_document_node(doc);
  for (QuorvelNode *node = top; node; node = tree_next_preorder(node, top))
    if (node->kind == QUORVEL_NODE_ENTITY_REF) return true;
  return false;
}

}  // namespace

QuorvelDocument *xslt_source_with_entities(QuorvelDocument *source) {
  // Only a document with declared entities can hold such a reference: the
  // walk is spared for every other.
  if (!source || !source->dtd || !source->dtd->entity_count || !source->base_uri) return nullptr;
  if (!holds_entity_reference(source)) return nullptr;
  return xslt_read_module(source->base_uri, true);
}
