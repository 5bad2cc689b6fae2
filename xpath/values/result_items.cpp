// Result accessors for the items of a node set: kinds, names and values.
#include "core/records/element.h"
#include "core/records/leaf.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/item_display.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"
#include "xpath/values/result_items.h"

namespace {

// Answers the public questions about a result: its type, its item count, and an item's kind, name
// and value. Lookups by index share one bounds-checked helper that gives NULL for a marker or a
// result that is no node set, while the bulk copies skip markers and pack what remains. The count
// includes markers, so a loop over indexes must accept NULL items. Nodes are handed out as the
// set's own pointers, without copying.
const XPathNodeArray *array_of(const QuorvelXPathResult *r) {
  return r && r->kind == QUORVEL_XPATH_NODESET ? r->value.nodes : nullptr;
}

// A carrier reports as text whatever it holds, even a map or a function. Comments, processing
// instructions and namespace nodes fall to the default.
int public_kind(const QuorvelNode *item) {
  switch (item->kind) {
    case QUORVEL_NODE_ELEMENT: return QUORVEL_XPATH_ITEM_ELEMENT;
    case QUORVEL_NODE_ATTRIBUTE: return QUORVEL_XPATH_ITEM_ATTRIBUTE;
    case QUORVEL_NODE_TEXT:
    case QUORVEL_NODE_CDATA:
    case QUORVEL_NODE_ITEM: return QUORVEL_XPATH_ITEM_TEXT;
    default: return QUORVEL_XPATH_ITEM_OTHER;
  }
}

// Turns an empty name into NULL, so an attribute created without a name, which stores "", reads as
// unnamed.
const char *non_empty(const char *text) { return text && text[0] ? text : nullptr; }

}  // namespace

// Indexes count markers too: for an element, a marker and a text, index 1 gives NULL and index 2
// the text.
const QuorvelNode *result_item_at(const QuorvelXPathResult *r, size_t index) {
  const XPathNodeArray *a = array_of(r);
  if (!a || index >= a->count || xpath_item_is_marker(a->items[index])) return nullptr;
  return a->items[index];
}

// Gives only text that an item carries directly; an element yields NULL, since its descendants'
// text is not gathered here.
const char *result_item_value(const QuorvelNode *item) {
  switch (item->kind) {
    case QUORVEL_NODE_TEXT:
      return quorvel_text_get_content(reinterpret_cast<const QuorvelTextRecord *>(item));
    case QUORVEL_NODE_COMMENT:
    case QUORVEL_NODE_CDATA:
      return reinterpret_cast<const QuorvelCommentRecord *>(item)->content;
    case QUORVEL_NODE_PI:
      return reinterpret_cast<const QuorvelPiRecord *>(item)->data;
    case QUORVEL_NODE_ATTRIBUTE:
      return reinterpret_cast<const XPathAttributeNode *>(item)->value;
    case QUORVEL_NODE_NAMESPACE:
      return reinterpret_cast<const XPathNamespaceNode *>(item)->uri;
    case QUORVEL_NODE_ITEM:
      return xpath_carrier_needs_display(item) ? xpath_carrier_shown_text(item)
                                               : carrier_text_value(as_carrier(item)->text);
    default:
      return nullptr;
  }
}

extern "C" {

int quorvel_xpath_result_type(const QuorvelXPathResult *r) {
  if (!r) return QUORVEL_XPATH_STRING;
  switch (r->kind) {
    case QUORVEL_XPATH_NODESET: {
      const XPathNodeArray *a = r->value.nodes;
      // Only a set whose sole item is a function carrier reports as a function; two functions
      // report as a node set.
      if (a && a->count == 1 && !xpath_item_is_marker(a->items[0]) && a->items[0]->kind == QUORVEL_NODE_ITEM &&
          carrier_is_function(as_carrier(a->items[0])->text))
        return QUORVEL_XPATH_FUNCTION;
      return QUORVEL_XPATH_NODESET;
    }
    case QUORVEL_XPATH_BOOLEAN:
    case QUORVEL_XPATH_NUMBER:
      return r->kind;
    default:
      return QUORVEL_XPATH_STRING;
  }
}

size_t quorvel_xpath_result_count(const QuorvelXPathResult *r) {
  const XPathNodeArray *a = array_of(r);
  return a ? a->count : 0;
}

QuorvelNode *quorvel_xpath_result_get_node(const QuorvelXPathResult *r, size_t index) {
  return const_cast<QuorvelNode *>(result_item_at(r, index));
}

// NULL covers both an index without an item and an item that is not an element.
QuorvelElement *quorvel_xpath_result_get(const QuorvelXPathResult *r, size_t index) {
  const QuorvelNode *item = result_item_at(r, index);
  return item && item->kind == QUORVEL_NODE_ELEMENT
             ? reinterpret_cast<QuorvelElement *>(const_cast<QuorvelNode *>(item))
             : nullptr;
}

// Output positions do not match set indexes: an attribute followed by two elements, with capacity
// 1, stores the first element at position 0 and returns 1. A return equal to the capacity may mean
// that more elements remain.
size_t quorvel_xpath_result_get_nodes(const QuorvelXPathResult *r, QuorvelElement **elements, size_t capacity) {
  const XPathNodeArray *a = array_of(r);
  if (!a || !elements) return 0;
  size_t n = 0;
  for (uint64_t i = 0; i < a->count && n < capacity; ++i) {
    QuorvelNode *item = a->items[i];
    if (!xpath_item_is_marker(item) && item->kind == QUORVEL_NODE_ELEMENT)
      elements[n++] = reinterpret_cast<QuorvelElement *>(item);
  }
  return n;
}

size_t quorvel_xpath_result_get_nodes_ex(const QuorvelXPathResult *r, QuorvelNode **items, int *kinds,
                                         size_t capacity) {
  const XPathNodeArray *a = array_of(r);
  if (!a) return 0;
  size_t n = 0;
  for (uint64_t i = 0; i < a->count && n < capacity; ++i) {
    QuorvelNode *item = a->items[i];
    if (xpath_item_is_marker(item)) continue;
    // Either array may be NULL, but the position still advances, so with both NULL the call counts
    // the items that are not markers, up to the capacity.
    if (items) items[n] = item;
    if (kinds) kinds[n] = public_kind(item);
    ++n;
  }
  return n;
}

int quorvel_xpath_result_node_kind(const QuorvelXPathResult *r, size_t index) {
  const QuorvelNode *item = result_item_at(r, index);
  // A missing item gives the same answer as a comment, so this kind alone does not prove that an
  // item exists.
  return item ? public_kind(item) : QUORVEL_XPATH_ITEM_OTHER;
}

const char *quorvel_xpath_result_node_name(const QuorvelXPathResult *r, size_t index) {
  const QuorvelNode *item = result_item_at(r, index);
  if (!item) return nullptr;
  switch (item->kind) {
    case QUORVEL_NODE_ELEMENT:
      return non_empty(quorvel_element_get_name(reinterpret_cast<const QuorvelElement *>(item)));
    case QUORVEL_NODE_ATTRIBUTE:
      return non_empty(reinterpret_cast<const XPathAttributeNode *>(item)->name);
    case QUORVEL_NODE_NAMESPACE:
      // The default namespace has a NULL prefix and so no name.
      return non_empty(reinterpret_cast<const XPathNamespaceNode *>(item)->prefix);
    default:
      return nullptr;
  }
}

const char *quorvel_xpath_result_node_value(const QuorvelXPathResult *r, size_t index) {
  const QuorvelNode *item = result_item_at(r, index);
  return item ? result_item_value(item) : nullptr;
}

}  // extern "C"
