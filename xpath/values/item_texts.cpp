// Whole values as one item text and back.
#include "xpath/values/item_texts.h"

#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "xpath/values/carrier_fields.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"
#include "xpath/values/value_carrier.h"

namespace {

// Turns whole values into a single heap text and rebuilds sequences from such texts. On the way
// out, a node set is flattened item by item and other values go through a temporary carrier whose
// text is taken or copied; the typed variants put a derived-type mark in front. On the way back, a
// sequence text is split and add_one turns each piece into a tree node or a new carrier. Returned
// texts belong to the caller, and NULL or false reports a failure.
char *copy_view(std::string_view text) { return qv::rt_strndup(text.data(), text.size()); }

// The text with a derived-type mark before it (the text is freed); the
// text itself for code 0. NULL when memory runs out.
char *with_derived_mark(char *text, uint8_t code) {
  // NULL passes straight through, so callers can wrap a call that may have failed without testing
  // it first.
  if (text == nullptr || code == 0) return text;
  const size_t length = std::strlen(text);
  auto *marked = static_cast<char *>(qv::rt_alloc(length + kCarrierDerivedMarkLength + 1));
  if (marked != nullptr) {
    constexpr char kHex[] = "0123456789abcdef";
    // The mark is the mark byte, 'T' and the code as two hex digits: code 0x2a gives "T2a" after
    // the mark byte.
    marked[0] = kCarrierDerivedMark;
    marked[1] = 'T';
    marked[2] = kHex[code >> 4];
    marked[3] = kHex[code & 15];
    std::memcpy(marked + kCarrierDerivedMarkLength, text, length + 1);
  }
  // Freed even when the allocation failed, so the caller gives up its text in either case and gets
  // NULL or the marked copy.
  qv::rt_free(text);
  return marked;
}

}  // namespace

char *xpath_node_item_text(const QuorvelNode *item) {
  if (item->kind == QUORVEL_NODE_ITEM) return qv::rt_strdup(as_carrier(item)->text ? as_carrier(item)->text : "");
  if (item->kind == QUORVEL_NODE_ATTRIBUTE || item->kind == QUORVEL_NODE_NAMESPACE) {
    char *value = get_node_text(item);
    char *text = value != nullptr ? xpath_carrier_plain_text(value) : nullptr;
    qv::rt_free(value);
    return text;
  }
  // Other kinds become a reference of fixed length, which designates the node itself and copies
  // none of its content.
  char ref[kCarrierNodeRefLength + 1];
  xpath_node_ref_format(item, ref);
  return copy_view(std::string_view(ref, kCarrierNodeRefLength));
}

char *xpath_item_text_marked(const char *text, uint8_t code) {
  return with_derived_mark(qv::rt_strdup(text != nullptr ? text : ""), code);
}

char *xpath_node_item_text_typed(const QuorvelNode *item) {
  char *text = xpath_node_item_text(item);
  // Only carrier items have a derived_type field, so the kind is tested before the cast;
  // attribute, namespace and tree nodes get no mark.
  return item->kind == QUORVEL_NODE_ITEM ? with_derived_mark(text, as_carrier(item)->derived_type) : text;
}

namespace {

// The item text of one item of a set, marked with its derived type when
// `marked` asks for it.
char *member_text(const QuorvelNode *item, bool marked) {
  return marked ? xpath_node_item_text_typed(item) : xpath_node_item_text(item);
}

// Markers in the set are not items: they are left out of the count and of the text, so a set of
// markers alone gives the empty sequence.
char *set_item_text(const XPathNodeArray *set, bool marked) {
  size_t n = 0;
  for (uint64_t i = 0; i < set->count; ++i) n += xpath_item_is_marker(set->items[i]) ? 0 : 1;
  if (n == 0) return copy_view(kCarrierEmptySequence);
  auto *texts = static_cast<char **>(qv::rt_calloc(n, sizeof(char *)));
  auto *views = static_cast<std::string_view *>(qv::rt_alloc(n * sizeof(std::string_view)));
  bool ok = texts != nullptr && views != nullptr;
  size_t at = 0;
  for (uint64_t i = 0; ok && i < set->count; ++i) {
    if (xpath_item_is_marker(set->items[i])) continue;
    texts[at] = member_text(set->items[i], marked);
    ok = texts[at] != nullptr;
    // The views point into texts, so texts must outlive the encoding below.
    if (ok) views[at] = texts[at];
    ++at;
  }
  char *text = nullptr;
  // A single item travels as its own text, without a sequence wrapper around it.
  if (ok) text = n == 1 ? texts[0] : xpath_carrier_sequence_encode(views, n);
  // The one text is now the return value; clearing its slot keeps free_items from freeing it.
  if (ok && n == 1) texts[0] = nullptr;
  if (texts != nullptr) free_items(texts, at);
  qv::rt_free(views);
  return text;
}

bool add_one(XPathEvalContext *ctx, XPathNodeArray *set, const char *item) {
  // The mark is read and skipped first, because the letter and length tests below expect the
  // carrier itself at the start.
  const uint8_t derived = carrier_derived_code(item);
  if (derived != 0) item += kCarrierDerivedMarkLength;
  // Resolving a reference needs the document. Without a context, or when no node is found, the
  // text falls through and becomes an ordinary carrier.
  if (carrier_letter(item) == kCarrierNodeRef && std::strlen(item) == kCarrierNodeRefLength && ctx != nullptr)
    if (QuorvelNode *node = xpath_carrier_node_of(ctx->document, item)) return xpath_nodeset_add(set, node) == QUORVEL_OK;
  QuorvelNode *carrier = as_segment_node(item, std::strlen(item));
  if (carrier != nullptr) as_carrier(carrier)->derived_type = derived;
  if (carrier != nullptr && xpath_nodeset_add(set, carrier) == QUORVEL_OK) {
    // Set only once a carrier is really in the set; tree nodes added above belong to their
    // document and leave the flag alone.
    set->owns_carriers = 1;
    return true;
  }
  xpath_nodeset_dispose_node(carrier);
  return false;
}

}  // namespace

char *xpath_item_text_of(const XPathEvalContext *ctx, const QuorvelXPathResult *value) {
  if (value == nullptr) return copy_view(kCarrierEmptySequence);
  if (value->kind == QUORVEL_XPATH_NODESET)
    return value->value.nodes != nullptr ? set_item_text(value->value.nodes, false) : copy_view(kCarrierEmptySequence);
  QuorvelNode *carrier = xpath_value_carrier(ctx, value);
  if (carrier == nullptr) return nullptr;
  // A text of the carrier's own is taken over; a shared one is copied.
  char *text = as_carrier(carrier)->text;
  if (as_carrier(carrier)->text_shared) text = qv::rt_strdup(text);
  else as_carrier(carrier)->text = nullptr;
  // The carrier was only a means to get the text. Clearing its text pointer above keeps this call
  // from freeing what is returned.
  xpath_nodeset_dispose_node(carrier);
  return text;
}

char *xpath_item_text_typed_of(const XPathEvalContext *ctx, const QuorvelXPathResult *value) {
  if (value != nullptr && value->kind == QUORVEL_XPATH_NODESET && value->value.nodes != nullptr)
    return set_item_text(value->value.nodes, true);
  char *text = xpath_item_text_of(ctx, value);
  // Outside node sets the derived type comes from the value's type name, measured against the type
  // its text already shows.
  return value != nullptr ? with_derived_mark(text, xq_derived_type_code(text, value->type_name)) : text;
}

bool xpath_item_text_add(XPathEvalContext *ctx, XPathNodeArray *set, const char *text) {
  // NULL counts as no items and succeeds, just like the empty sequence text.
  if (text == nullptr || std::string_view(text) == kCarrierEmptySequence) return true;
  if (!xpath_carrier_is_sequence(text)) return add_one(ctx, set, text);
  char **items = nullptr;
  size_t count = 0;
  if (xpath_carrier_sequence_items_marked(text, &items, &count) != 1) return false;
  bool ok = true;
  // Stops at the first failure, but items added before it stay in the set, so after false the
  // caller has to discard or accept a partial set.
  for (size_t i = 0; ok && i < count; ++i) ok = add_one(ctx, set, items[i]);
  free_items(items, count);
  return ok;
}

QuorvelXPathResult *xpath_item_text_result(XPathEvalContext *ctx, const char *text) {
  XPathNodeArray *set = xpath_nodeset_new();
  if (set == nullptr) return nullptr;
  // Marks the set as a sequence, so its items are kept in the order of the text.
  set->sequence = 1;
  if (!xpath_item_text_add(ctx, set, text)) {
    xpath_nodeset_free(set);
    return nullptr;
  }
  return xpath_nodeset_result(set);
}
