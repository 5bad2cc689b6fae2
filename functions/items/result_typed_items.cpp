// The typed-item calls of the public interface: what each item of a result
// is, and its value in C form. Single atomic results (boolean, number,
// string) read as a sequence of one item; node-set items are nodes or
// carriers, whose encoding stays inside: texts come out in their cast form,
// maps and arrays as the adaptive output method writes them, and their
// entries and members as new results.
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "xpath/context/eval_context.h"
#include "xpath/values/atomic_types.h"
#include "xpath/values/carrier_fields.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/conversions.h"
#include "xpath/values/item_display.h"
#include "xpath/values/item_texts.h"
#include "xpath/values/number_text.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"
#include "xpath/values/result_items.h"

namespace {

// Returned for a null out pointer, an index without an item and an item of another type alike. The
// caller's out value is left unchanged in each case.
constexpr QuorvelStatus kNotThatItem = -5;

// One item of a result: the whole result (a single atomic value), a node
// (tree node, pseudo-node, or the node a reference carrier is anchored
// on), or a carrier text.
struct ItemView {
  // view_of sets exactly one of whole, node and carrier, and text only along with carrier. The
  // accessors below tell the cases apart by testing for null.
  const QuorvelXPathResult *whole = nullptr;
  const QuorvelNode *node = nullptr;
  const QuorvelNode *carrier = nullptr;
  const char *text = nullptr;  // the carrier's text
};

// A single atomic result has an item at index 0 only. On false the view keeps its null fields.
bool view_of(const QuorvelXPathResult *r, size_t index, ItemView *view) {
  if (r == nullptr) return false;
  if (r->kind != QUORVEL_XPATH_NODESET) {
    if (index != 0) return false;
    view->whole = r;
    return true;
  }
  const QuorvelNode *item = result_item_at(r, index);
  if (item == nullptr) return false;
  if (item->kind != QUORVEL_NODE_ITEM) {
    view->node = item;
    return true;
  }
  // Must come before the carrier case: a reference whose node is known is then handled as that
  // node, with its real kind and a pointer to hand out, not as a text.
  if (const QuorvelNode *anchored = xpath_carrier_anchored_node(item)) {
    view->node = anchored;
    return true;
  }
  view->carrier = item;
  view->text = as_carrier(item)->text;
  return true;
}

// CDATA sections are reported as text, because the XPath data model has no separate kind for them.
const char *node_type(const QuorvelNode *node) {
  switch (node->kind) {
    case QUORVEL_NODE_ELEMENT: return "element";
    case QUORVEL_NODE_ATTRIBUTE: return "attribute";
    case QUORVEL_NODE_TEXT:
    case QUORVEL_NODE_CDATA: return "text";
    case QUORVEL_NODE_COMMENT: return "comment";
    case QUORVEL_NODE_PI: return "processing-instruction";
    case QUORVEL_NODE_DOCUMENT: return "document-node";
    case QUORVEL_NODE_NAMESPACE: return "namespace-node";
    default: return "node";
  }
}

// The boolean kind wins over any type name. A name that xq_atomic_type_stable does not know is
// ignored unless it is xs:string, and the kind of the result then decides.
const char *whole_type(const QuorvelXPathResult *r) {
  if (r->kind == QUORVEL_XPATH_BOOLEAN) return "xs:boolean";
  if (r->type_name != nullptr) {
    const char *stable = xq_atomic_type_stable(r->type_name);
    if (stable != nullptr) return stable;
    if (std::strcmp(r->type_name, "xs:string") == 0) return "xs:string";
  }
  if (r->kind == QUORVEL_XPATH_NUMBER) {
    // A number without a type of its own (count(), string-length(), ...)
    // is an integer when its value is one, as numbers in sequences read.
    const double v = r->value.number;
    // The bound lies just under 2^63 (about 9.223e18), so a value called an integer here also fits
    // an int64. For example 3.0 is an integer, while 2.5, NaN and 1e19 are doubles.
    const bool whole = r->integer_flag || (std::isfinite(v) && std::trunc(v) == v && std::fabs(v) < 9.2e18);
    return whole ? "xs:integer" : "xs:double";
  }
  return "xs:string";
}

bool is_map_text(const char *text) { return carrier_letter(text) == kCarrierMap && xpath_carrier_is_map(text); }

// Functions are tested first because a function text can carry the letter of an atomic type and
// would otherwise end up as atomic. Arrays are separated from maps only after the map test, which
// both pass.
int carrier_class(const char *text) {
  if (carrier_is_function(text)) return QUORVEL_ITEM_FUNCTION;
  if (is_map_text(text)) return xpath_carrier_is_array(text) ? QUORVEL_ITEM_ARRAY : QUORVEL_ITEM_MAP;
  const char letter = carrier_letter(text);
  if (letter == kCarrierNodeRef || letter == kCarrierAttribute) return QUORVEL_ITEM_NODE;
  return QUORVEL_ITEM_ATOMIC;
}

// The class is worked out first so that xq_item_type_name is asked for atomic carriers only. An
// atomic without a type name counts as untyped.
const char *carrier_type(const QuorvelNode *carrier, const char *text) {
  switch (carrier_class(text)) {
    case QUORVEL_ITEM_FUNCTION: return "function";
    case QUORVEL_ITEM_MAP: return "map";
    case QUORVEL_ITEM_ARRAY: return "array";
    case QUORVEL_ITEM_NODE: return carrier_letter(text) == kCarrierAttribute ? "attribute" : "node";
    default: {
      const char *type = xq_item_type_name(carrier);
      return type != nullptr ? type : "xs:untypedAtomic";
    }
  }
}

const char *view_type(const ItemView &view) {
  if (view.whole != nullptr) return whole_type(view.whole);
  if (view.node != nullptr) return node_type(view.node);
  return carrier_type(view.carrier, view.text);
}

bool derives(const char *type, std::string_view wanted) { return xpath_atomic_derives(type, wanted); }

// The whole text must be one integer in range. std::from_chars accepts no leading plus, so it is
// stripped first: +7 gives 7, while 7.0, an empty text and 9223372036854775808 are refused. The
// output is written only on success.
bool read_int64(std::string_view text, int64_t *out) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  *out = value;
  return true;
}

// The map or array carrier at the index, else NULL.
const char *composite_text(const QuorvelXPathResult *r, size_t index) {
  ItemView view;
  // Views of a node or a single atomic value have no text, so they are turned away before the map
  // test reads it.
  if (!view_of(r, index, &view) || view.text == nullptr || !is_map_text(view.text)) return nullptr;
  return view.text;
}

// The decoded key and value of the entry-th field of a map text; for an
// array, of the member at position entry + 1 (fields may stand in any
// order). False when there is none or memory runs out.
bool field_at(const char *text, size_t entry, char **key, char **value) {
  const bool array = xpath_carrier_is_array(text);
  // Room for the 20 digits of the largest 64-bit position.
  char position[24];
  std::string_view wanted;
  if (array) {
    char *end = std::to_chars(position, position + sizeof position, entry + 1).ptr;
    wanted = std::string_view(position, static_cast<size_t>(end - position));
  }
  CarrierFieldReader reader{};
  if (!carrier_fields_begin(text, &reader)) return false;
  std::string_view k, v;
  for (size_t i = 0; carrier_fields_next(&reader, &k, &v); ++i) {
    // An array is searched by key and a map by place. Entry 0 of an array is the field whose key
    // is written 1, wherever it stands; entry 0 of a map is its first written field.
    if (array ? k != wanted : i != entry) continue;
    bool malformed = false;
    *key = xpath_carrier_field_decode(k, &malformed);
    *value = xpath_carrier_field_decode(v, &malformed);
    if (*key != nullptr && *value != nullptr) return true;
    // One of the two may have been decoded before the other failed, so both are freed. After false
    // the caller must neither use nor free the pointers.
    qv::rt_free(*key);
    qv::rt_free(*value);
    return false;
  }
  return false;
}

// A new result of the items an item text stands for, nodes looked up in doc.
QuorvelXPathResult *items_of(QuorvelDocument *doc, const char *text) {
  // A bare context is enough: only the document is needed, to find the nodes that references in
  // the text stand for.
  XPathEvalContext ctx{};
  ctx.document = doc;
  return xpath_item_text_result(&ctx, text);
}

}  // namespace

extern "C" {

// A single atomic result counts as one item even when it is an empty string; only a null result or
// an empty node-set gives 0.
size_t quorvel_xpath_result_item_count(const QuorvelXPathResult *r) {
  if (r == nullptr) return 0;
  if (r->kind != QUORVEL_XPATH_NODESET) return 1;
  return quorvel_xpath_result_count(r);
}

// Uses the same view as the other accessors, so the class tells a caller which of them can succeed
// at this index.
int quorvel_xpath_result_item_class(const QuorvelXPathResult *r, size_t index) {
  ItemView view;
  if (!view_of(r, index, &view)) return QUORVEL_ITEM_NONE;
  if (view.whole != nullptr) return QUORVEL_ITEM_ATOMIC;
  if (view.node != nullptr) return QUORVEL_ITEM_NODE;
  return carrier_class(view.text);
}

const char *quorvel_xpath_result_item_type(const QuorvelXPathResult *r, size_t index) {
  ItemView view;
  return view_of(r, index, &view) ? view_type(view) : nullptr;
}

// The node is lent, not given: the caller must not free it. A reference carrier with no anchored
// node is of the node class and still gives null here.
QuorvelNode *quorvel_xpath_result_item_node(const QuorvelXPathResult *r, size_t index) {
  ItemView view;
  return view_of(r, index, &view) ? const_cast<QuorvelNode *>(view.node) : nullptr;
}

// Takes the most exact source available: the stored integer, then the lexical form, then the
// double.
QuorvelStatus quorvel_xpath_result_item_int64(const QuorvelXPathResult *r, size_t index, int64_t *out) {
  ItemView view;
  if (out == nullptr || !view_of(r, index, &view) || view.node != nullptr) return kNotThatItem;
  const char *type = view_type(view);
  if (!derives(type, "xs:integer")) return kNotThatItem;
  if (view.whole != nullptr) {
    if (view.whole->kind != QUORVEL_XPATH_NUMBER) return kNotThatItem;
    // Preferred over the double, which cannot hold every integer above 2^53: 9007199254740993
    // would come back as 9007199254740992.
    if (view.whole->integer_flag) {
      *out = view.whole->exact_integer;
      return QUORVEL_OK;
    }
    // A lexical form too large for int64 is refused here and does not fall back to the rounded
    // double.
    if (view.whole->lexical != nullptr) return read_int64(view.whole->lexical, out) ? QUORVEL_OK : kNotThatItem;
    const double number = view.whole->value.number;
    // -2^63 is representable and allowed; 2^63 is one past the maximum and is not. Written as a
    // negated range test so that NaN fails too, since casting any of these refused values would be
    // undefined behaviour.
    if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) return kNotThatItem;
    *out = static_cast<int64_t>(number);
    return QUORVEL_OK;
  }
  return read_int64(carrier_text_value(view.text), out) ? QUORVEL_OK : kNotThatItem;
}

// The type is checked before any text is parsed, so an untyped or string item reading 12 is
// refused, not converted.
QuorvelStatus quorvel_xpath_result_item_double(const QuorvelXPathResult *r, size_t index, double *out) {
  ItemView view;
  if (out == nullptr || !view_of(r, index, &view) || view.node != nullptr) return kNotThatItem;
  if (!derives(view_type(view), "xs:numeric")) return kNotThatItem;
  if (view.whole != nullptr) {
    if (view.whole->kind != QUORVEL_XPATH_NUMBER) return kNotThatItem;
    *out = view.whole->value.number;
    return QUORVEL_OK;
  }
  *out = xpath_typed_number_text(carrier_text_value(view.text));
  return QUORVEL_OK;
}

QuorvelStatus quorvel_xpath_result_item_boolean(const QuorvelXPathResult *r, size_t index, int *out) {
  ItemView view;
  if (out == nullptr || !view_of(r, index, &view) || view.node != nullptr) return kNotThatItem;
  if (view.whole != nullptr) {
    if (view.whole->kind != QUORVEL_XPATH_BOOLEAN) return kNotThatItem;
    *out = view.whole->value.boolean != 0;
    return QUORVEL_OK;
  }
  // A carrier text is a mark, a type letter and then the value, so index 2 is the first character
  // of the value, t for true.
  if (carrier_letter(view.text) != kCarrierBoolean) return kNotThatItem;
  *out = view.text[2] == 't';
  return QUORVEL_OK;
}

// The caller frees the text. Numbers use their cast form and nodes their string value; doc is
// passed on only for carriers that need the display form.
char *quorvel_xpath_result_item_text(QuorvelDocument *doc, const QuorvelXPathResult *r, size_t index) {
  ItemView view;
  if (!view_of(r, index, &view)) return nullptr;
  if (view.whole != nullptr)
    return view.whole->kind == QUORVEL_XPATH_NUMBER ? xpath_number_cast_text(view.whole)
                                                     : quorvel_xpath_result_string(view.whole);
  if (view.node != nullptr) return get_node_text(view.node);
  if (xpath_carrier_needs_display(view.carrier)) return xpath_item_display_text(doc, view.carrier);
  return qv::rt_strdup(carrier_text_value(view.text));
}

// An empty map or array gives 0, and so does an item that is neither; the item class tells them
// apart.
size_t quorvel_xpath_result_item_size(const QuorvelXPathResult *r, size_t index) {
  const char *text = composite_text(r, index);
  if (text == nullptr) return 0;
  CarrierFieldReader reader{};
  std::string_view k, v;
  size_t count = 0;
  if (carrier_fields_begin(text, &reader))
    while (carrier_fields_next(&reader, &k, &v)) ++count;
  return count;
}

// Only maps have keys to give, so arrays return null. field_at always decodes the pair, which is
// why the unused value is freed too. No document is needed, because map keys are atomic values.
QuorvelXPathResult *quorvel_xpath_result_item_key(const QuorvelXPathResult *r, size_t index, size_t entry) {
  const char *text = composite_text(r, index);
  char *key = nullptr;
  char *value = nullptr;
  if (text == nullptr || xpath_carrier_is_array(text) || !field_at(text, entry, &key, &value)) return nullptr;
  QuorvelXPathResult *result = items_of(nullptr, key);
  qv::rt_free(key);
  qv::rt_free(value);
  return result;
}

// For a map, entry counts fields as written, the same order quorvel_xpath_result_item_key uses, so
// equal entry numbers give a matching key and value. The result is new and belongs to the caller.
QuorvelXPathResult *quorvel_xpath_result_item_member(QuorvelDocument *doc, const QuorvelXPathResult *r,
                                                     size_t index, size_t entry) {
  const char *text = composite_text(r, index);
  char *key = nullptr;
  char *value = nullptr;
  if (text == nullptr || !field_at(text, entry, &key, &value)) return nullptr;
  QuorvelXPathResult *result = items_of(doc, value);
  qv::rt_free(key);
  qv::rt_free(value);
  return result;
}

}  // extern "C"
