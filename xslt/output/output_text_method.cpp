// The text output method: the result's text and CDATA content in document
// order, without markup, through the output's character map and
// normalization form.
#include <cstring>

#include "core/records/document.h"
#include "core/tree/tree_walk.h"
#include "output/output_buffer.h"
#include "output/text_mapping.h"
#include "xslt/output/result_serialize.h"
#include "xslt/model/transform_state.h"

namespace {

const char *leaf_text(QuorvelNode *node) {
  switch (quorvel_node_get_type(node)) {
    case QUORVEL_NODE_TEXT:
      return quorvel_text_node_get_content(node);
    case QUORVEL_NODE_CDATA:
      return quorvel_cdata_node_get_content(node);
    default:
      return nullptr;
  }
}

// Every text and CDATA node of the subtree of `top`, in document order.
void append_subtree_text(OutputBuffer *out, QuorvelNode *top) {
  for (QuorvelNode *node = top; node; node = tree_next_preorder(node, top)) {
    const char *text = leaf_text(node);
    if (!text) continue;
    if (out_maps_text(out, text))
      write_mapped_text(out, text, TextEscape::kNone);
    else
      buffer_append_len(out, text, std::strlen(text));
  }
}

}  // namespace

char *xslt_text_method_output(QuorvelDocument *result, const XsltNodeCell *pre_root,
                              const OutputCharacterMap *character_map, TextNormalizer normalize) {
  OutputBuffer *out = output_buffer_create();
  if (!out) return nullptr;
  out->character_map = character_map;
  out->normalize_text = normalize;
  for (const XsltNodeCell *cell = pre_root; cell; cell = cell->next) append_subtree_text(out, cell->node);
  QuorvelElement *root = result ? document_root_element(result) : nullptr;
  for (QuorvelNode *node = quorvel_element_as_node(root); node; node = quorvel_node_next_sibling(node))
    append_subtree_text(out, node);
  return output_buffer_take(out, nullptr);
}
