// Node references inside carrier texts. A reference is only turned back
// into a node once its address is known to be a live node: the anchor the
// library set on the carrier itself, or a node found in a document's rank
// table. A text from elsewhere (a variable, a document, a callback) that
// merely looks like a reference designates nothing.
#include <charconv>
#include <cstring>

#include "core/records/document.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/index/doc_rank.h"
#include "xpath/values/pseudo_node.h"

namespace {

// The address a well-formed reference text names; 0 for any other text.
uintptr_t reference_address(const char *text) {
  if (!text || std::strlen(text) != kCarrierNodeRefLength || carrier_letter(text) != kCarrierNodeRef) return 0;
  for (const char *p = text + 2; *p; ++p)
    if (!((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f'))) return 0;
  uint64_t value = 0;
  std::from_chars(text + 2, text + kCarrierNodeRefLength, value, 16);
  return static_cast<uintptr_t>(value);
}

QuorvelNode *live_node_of(QuorvelDocument *doc, uintptr_t address) {
  if (!doc) return nullptr;
  const void *candidate = reinterpret_cast<const void *>(address);
  if (candidate == doc->document_node) return reinterpret_cast<QuorvelNode *>(doc->document_node);
  if (doc_rank_contains(doc, candidate)) return static_cast<QuorvelNode *>(const_cast<void *>(candidate));
  return nullptr;
}

}  // namespace

void xpath_node_ref_format(const QuorvelNode *node, char out[19]) {
  out[0] = kCarrierMark;
  out[1] = kCarrierNodeRef;
  uint64_t address = reinterpret_cast<uintptr_t>(node);
  for (int i = 15; i >= 0; --i, address >>= 4) out[2 + i] = "0123456789abcdef"[address & 15];
  out[kCarrierNodeRefLength] = '\0';
}

QuorvelNode *xpath_carrier_node_ref_new(QuorvelNode *node) {
  if (!node) return nullptr;
  char text[19];
  xpath_node_ref_format(node, text);
  QuorvelNode *carrier = as_segment_node(text, kCarrierNodeRefLength);
  if (carrier) as_carrier(carrier)->anchor = node;
  return carrier;
}

QuorvelNode *xpath_carrier_node_of(QuorvelDocument *doc, const char *text) {
  uintptr_t address = reference_address(text);
  if (!address || !doc) return nullptr;
  if (QuorvelNode *node = live_node_of(doc, address)) return node;
  for (uint64_t i = 0; i < doc->attached_count; ++i)
    if (QuorvelNode *node = live_node_of(doc->attached[i], address)) return node;
  return nullptr;
}

QuorvelNode *xpath_carrier_anchored_node(const QuorvelNode *carrier) {
  if (!carrier || carrier->kind != QUORVEL_NODE_ITEM) return nullptr;
  const XPathItemCarrier *c = as_carrier(carrier);
  uintptr_t address = reference_address(c->text);
  return address && address == reinterpret_cast<uintptr_t>(c->anchor) ? c->anchor : nullptr;
}
