// deep-equal: two sequences compared item by item. Elements travel as
// their serialized markup; markup that differs byte-wise is parsed again
// and compared as trees, where attribute order, comments and processing
// instructions do not count. Tree comparison walks with a heap stack, and
// the values of maps (which may hold maps) wait on a heap list of pairs,
// so no depth of nesting costs call stack.
#include <cmath>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/memory/growable_array.h"
#include "functions/collation/collation.h"
#include "functions/support/handler_support.h"
#include "functions/support/library_functions.h"
#include "functions/maps/map_array_functions.h"
#include "xpath/values/map_keys.h"
#include "xpath/values/carrier_fields.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/atomic_equal.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/item_texts.h"
#include "xpath/values/node_array.h"
#include "xpath/context/operators.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/wide_exact_numbers.h"
#include "quorvel.h"

namespace {

enum DeepEqualItemKind : uint32_t { kDeNode = 0, kDeNumber = 1, kDeString = 2, kDeBoolean = 3, kDeAttribute = 4 };

struct DeepEqualItem {
  DeepEqualItemKind kind;
  double number;
  char *owned_text;
  const char *borrowed_text;
  QuorvelNode *node;
  const char *type_name;
  const char *exact;       // an integer's or decimal's digits, or NULL
  char exact_buffer[48];  // where a number result's digits are written
};

const char *item_text(const DeepEqualItem &item) {
  if (item.owned_text) return item.owned_text;
  return item.borrowed_text ? item.borrowed_text : "";
}

bool skipped_child(const QuorvelNode *n) { return n->kind == QUORVEL_NODE_COMMENT || n->kind == QUORVEL_NODE_PI; }

QuorvelNode *next_counted(QuorvelNode *n) {
  while (n && skipped_child(n)) n = quorvel_node_next_sibling(n);
  return n;
}

bool same_text(const char *a, const char *b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

// The local part of a qualified name.
const char *local_part(const char *name) {
  const char *colon = name ? std::strchr(name, ':') : nullptr;
  return colon ? colon + 1 : name;
}

bool de_attrs_equal(QuorvelElement *a, QuorvelElement *b) {
  size_t n = quorvel_element_attribute_count(a);
  if (n != quorvel_element_attribute_count(b)) return false;
  for (size_t i = 0; i < n; ++i) {
    const char *name = quorvel_element_attribute_name_at(a, i);
    const char *found = name ? quorvel_element_attribute(b, name) : nullptr;
    if (!found || !same_text(found, quorvel_element_attribute_value_at(a, i))) return false;
  }
  return true;
}

// The two nodes themselves, without their children.
bool shallow_equal(QuorvelNode *a, QuorvelNode *b) {
  if (a == b) return true;
  if (!a || !b || a->kind != b->kind) return false;
  switch (a->kind) {
    case QUORVEL_NODE_ELEMENT: {
      QuorvelElement *ea = quorvel_node_as_element(a), *eb = quorvel_node_as_element(b);
      const char *la = nullptr, *lb = nullptr, *p = nullptr, *u = nullptr;
      quorvel_element_expanded_name(ea, &la, &p, &u);
      quorvel_element_expanded_name(eb, &lb, &p, &u);
      return same_text(la, lb) && de_attrs_equal(ea, eb);
    }
    case QUORVEL_NODE_TEXT:
      return same_text(quorvel_text_node_get_content(a), quorvel_text_node_get_content(b));
    case QUORVEL_NODE_COMMENT:
      return same_text(quorvel_comment_node_get_content(a), quorvel_comment_node_get_content(b));
    case QUORVEL_NODE_CDATA:
      return same_text(quorvel_cdata_node_get_content(a), quorvel_cdata_node_get_content(b));
    case QUORVEL_NODE_PI:
      return same_text(quorvel_pi_node_get_target(a), quorvel_pi_node_get_target(b)) &&
             same_text(quorvel_pi_node_get_data(a), quorvel_pi_node_get_data(b));
    case QUORVEL_NODE_ATTRIBUTE: {
      // Same expanded name and the same value.
      const XPathAttributeNode *x = as_attribute_node(a), *y = as_attribute_node(b);
      return same_text(x->namespace_uri, y->namespace_uri) && same_text(x->value, y->value) &&
             same_text(local_part(x->name), local_part(y->name));
    }
    case QUORVEL_NODE_NAMESPACE:
      return same_text(as_namespace_node(a)->prefix, as_namespace_node(b)->prefix) &&
             same_text(as_namespace_node(a)->uri, as_namespace_node(b)->uri);
    case QUORVEL_NODE_DOCUMENT:
      return true;  // the children decide
    default:
      return false;
  }
}

struct NodePair {
  QuorvelNode *a, *b;
};

// 1 equal, 0 unequal, -1 no memory.
int de_node_equal(QuorvelNode *a, QuorvelNode *b) {
  qv::GrowableArray<NodePair, 16> stack;
  if (!stack.push(NodePair{a, b})) return -1;
  int outcome = 1;
  while (outcome == 1 && !stack.empty()) {
    NodePair pair = stack.back();
    stack.pop();
    if (pair.a == pair.b) continue;
    if (!shallow_equal(pair.a, pair.b)) {
      outcome = 0;
      break;
    }
    if (pair.a->kind != QUORVEL_NODE_ELEMENT && pair.a->kind != QUORVEL_NODE_DOCUMENT) continue;
    QuorvelNode *x = next_counted(quorvel_node_first_child(pair.a));
    QuorvelNode *y = next_counted(quorvel_node_first_child(pair.b));
    for (; x && y; x = next_counted(quorvel_node_next_sibling(x)), y = next_counted(quorvel_node_next_sibling(y))) {
      if (!stack.push(NodePair{x, y})) {
        outcome = -1;
        break;
      }
    }
    if (outcome == 1 && (x || y)) outcome = 0;
  }
  return outcome;
}

// 1 when both texts parse as XML and their root elements are equal; -1
// when memory ran out, so that a lost parse never reads as "unequal".
int de_markup_equal_n(std::string_view a, std::string_view b) {
  unsigned long failures_before = qv::failed_allocations();
  int status = 0;
  QuorvelDocument *da = quorvel_parse_string(a.data(), a.size(), &status);
  QuorvelDocument *db = da ? quorvel_parse_string(b.data(), b.size(), &status) : nullptr;
  QuorvelElement *ra = da ? quorvel_document_root(da) : nullptr;
  QuorvelElement *rb = db ? quorvel_document_root(db) : nullptr;
  int equal = (ra && rb) ? de_node_equal(quorvel_element_as_node(ra), quorvel_element_as_node(rb)) : 0;
  quorvel_document_free(db);
  quorvel_document_free(da);
  return qv::failed_allocations() != failures_before ? -1 : equal;
}

int values_equal(std::string_view a, std::string_view b) {
  if (a == b) return 1;
  if (!a.empty() && !b.empty() && a[0] == '<' && b[0] == '<') return de_markup_equal_n(a, b);
  return 0;
}

// Two value texts of maps still to compare (owned).
struct PendingPair {
  char *first;
  char *second;
};

// The value pairs a comparison of maps leaves to compare, deep-equal over
// each: all must be equal for the maps to be.
class PendingValues {
 public:
  PendingValues() = default;
  ~PendingValues() {
    for (size_t i = 0; i < pairs_.size(); ++i) release(pairs_[i]);
  }
  PendingValues(const PendingValues &) = delete;
  PendingValues &operator=(const PendingValues &) = delete;

  // Takes both texts over; false when memory runs out (both freed).
  bool add(char *first, char *second) {
    if (pairs_.push(PendingPair{first, second})) return true;
    release(PendingPair{first, second});
    return false;
  }
  bool empty() const { return pairs_.size() == 0; }
  // The last pair, now the caller's.
  PendingPair take() {
    PendingPair pair = pairs_.back();
    pairs_.pop();
    return pair;
  }
  static void release(const PendingPair &pair) {
    qv::rt_free(pair.first);
    qv::rt_free(pair.second);
  }

 private:
  qv::GrowableArray<PendingPair, 8> pairs_;
};

// Same size, and each key of one the same key (op:same-key) as a key of
// the other; the values under each key are left in `pending`, to be
// compared as sequences by deep-equal.
int de_map_equal(const char *p, const char *q, PendingValues *pending) {
  unsigned long failures_before = qv::failed_allocations();
  char **pk = nullptr, **pv = nullptr, **qk = nullptr, **qv_ = nullptr;
  size_t pn = 0, qn = 0;
  bool read = xpath_carrier_map_entries(p, &pk, &pv, &pn) && xpath_carrier_map_entries(q, &qk, &qv_, &qn);
  int equal = read ? (pn == qn) : (std::strcmp(p, q) == 0);
  if (!read && qv::failed_allocations() != failures_before) equal = -1;
  MapKeyIndex index;
  for (size_t i = 0; read && equal == 1 && i < qn; ++i) {
    size_t held = 0;
    if (!index.insert(qk[i], i, &held)) equal = -1;
  }
  for (size_t i = 0; read && equal == 1 && i < pn; ++i) {
    bool failed = false;
    const size_t at = index.find(pk[i], &failed);
    equal = failed ? -1 : at == MapKeyIndex::kAbsent ? 0 : 1;
    if (equal != 1 || std::strcmp(pv[i], qv_[at]) == 0) continue;
    if (!pending->add(pv[i], qv_[at])) equal = -1;
    pv[i] = qv_[at] = nullptr;
  }
  free_items(pk, pn);
  free_items(pv, pn);
  free_items(qk, qn);
  free_items(qv_, qn);
  return equal;
}

bool de_str_class(const char *type_name) {
  static constexpr const char *kStringLike[] = {
      "xs:string", "xs:anyURI", "xs:untypedAtomic", "xs:NCName", "xs:Name",  "xs:token", "xs:normalizedString",
      "xs:language", "xs:NMTOKEN", "xs:ID",          "xs:IDREF",  "xs:ENTITY"};
  if (!type_name) return true;
  for (const char *name : kStringLike)
    if (std::strcmp(type_name, name) == 0) return true;
  return false;
}

// An element's markup as a string item, or the node itself.
void collect_node(QuorvelNode *node, DeepEqualItem *item) {
  if (node->kind == QUORVEL_NODE_ELEMENT) {
    item->owned_text = quorvel_element_serialize(quorvel_node_as_element(node), nullptr);
    if (item->owned_text) {
      item->kind = kDeString;
      return;
    }
  } else if (node->kind != QUORVEL_NODE_ITEM) {
    item->owned_text = get_node_text(node);
    if (item->owned_text) {
      item->kind = kDeString;
      return;
    }
  }
  item->kind = kDeNode;
  item->node = node;
}

// One item of a node set. False when memory runs out.
bool collect_one(QuorvelNode *node, DeepEqualItem *item) {
  *item = DeepEqualItem{};
  if (node->kind == QUORVEL_NODE_ELEMENT) {
    collect_node(node, item);
    return true;
  }
  if (node->kind == QUORVEL_NODE_TEXT) {
    item->kind = kDeString;
    item->borrowed_text = quorvel_text_node_get_content(node);
    return true;
  }
  if (node->kind != QUORVEL_NODE_ITEM || xpath_item_is_marker(node)) {
    item->kind = kDeNode;
    item->node = node;
    return true;
  }
  const char *text = as_carrier(node)->text;
  item->kind = kDeString;
  item->borrowed_text = text;
  if (!text || text[0] != '\x03' || text[1] == '\0') return true;
  char letter = text[1];
  switch (letter) {
    case 'B':
      item->kind = kDeBoolean;
      item->number = text[2] == 't' ? 1 : 0;
      break;
    case 'F':
      if (text[2] == 'R' || (text[2] == 'N' && text[3] == '\x02')) break;  // a function item
      [[fallthrough]];
    case 'D':
    case 'N':
    case 'O':
      item->kind = kDeNumber;
      item->number = xpath_leading_number(text + 2);
      item->type_name = letter == 'D' ? "xs:decimal" : letter == 'F' ? "xs:float" : nullptr;
      item->exact = xpath_exact_carrier_digits(text);
      break;
    case 'A':
      item->kind = kDeAttribute;
      break;
    case 'P':
      if (QuorvelNode *target = xpath_carrier_anchored_node(node)) {
        collect_node(target, item);
        item->borrowed_text = nullptr;
      }
      break;
    default:
      break;
  }
  return true;
}

// A carrier letter of a typed atomic value other than a number, a boolean
// or a string (those are read elsewhere).
bool typed_atomic(char letter) {
  switch (letter) {
    case kCarrierDate: case kCarrierDateTime: case kCarrierTime: case kCarrierGYear: case kCarrierGYearMonth:
    case kCarrierGMonthDay: case kCarrierGDay: case kCarrierGMonth: case kCarrierHexBinary:
    case kCarrierBase64Binary: case kCarrierQName: case kCarrierDuration:
      return true;
    default:
      return false;
  }
}

void free_collected(DeepEqualItem *items, size_t count) {
  for (size_t i = 0; i < count; ++i) qv::rt_free(items[i].owned_text);
  qv::rt_free(items);
}

// The comparison items of a result; NULL when memory runs out.
DeepEqualItem *de_collect(const QuorvelXPathResult *r, size_t *count) {
  const XPathNodeArray *nodes = r->kind == QUORVEL_XPATH_NODESET ? r->value.nodes : nullptr;
  size_t n = nodes ? nodes->count : 1;
  auto *items = static_cast<DeepEqualItem *>(qv::rt_calloc(n ? n : 1, sizeof(DeepEqualItem)));
  if (!items) return nullptr;
  *count = n;
  if (nodes) {
    for (size_t i = 0; i < n; ++i) collect_one(nodes->items[i], &items[i]);
    return items;
  }
  items[0].type_name = r->type_name;
  if (r->kind == QUORVEL_XPATH_BOOLEAN) {
    items[0].kind = kDeBoolean;
    items[0].number = r->value.boolean ? 1 : 0;
  } else if (r->kind == QUORVEL_XPATH_NUMBER) {
    items[0].kind = kDeNumber;
    items[0].number = r->value.number;
    bool integer = false;
    items[0].exact = xpath_exact_operand_text(r, items[0].exact_buffer, &integer);
  } else if (r->kind == QUORVEL_XPATH_STRING && typed_atomic(xq_atomic_family_mark(r->type_name))) {
    // As the item of a sequence would hold it, its type in the text.
    items[0].kind = kDeString;
    items[0].type_name = nullptr;
    items[0].owned_text = xpath_item_text_of(nullptr, r);
    if (!items[0].owned_text) {
      free_collected(items, 1);
      return nullptr;
    }
  } else {
    items[0].kind = kDeString;
    items[0].owned_text = result_to_string(r);
    if (!items[0].owned_text) {
      free_collected(items, 1);
      return nullptr;
    }
  }
  return items;
}

int numbers_equal(const DeepEqualItem &a, const DeepEqualItem &b) {
  // Integers and decimals compare by their digits.
  if (a.exact != nullptr && b.exact != nullptr) return xq_dec_str_cmp(a.exact, b.exact) == 0;
  double x = a.number, y = b.number;
  if (std::isnan(x) && std::isnan(y)) return 1;
  auto is = [](const DeepEqualItem &i, const char *t) { return i.type_name && std::strcmp(i.type_name, t) == 0; };
  if (is(b, "xs:float") && is(a, "xs:decimal")) x = static_cast<float>(x);
  if (is(b, "xs:decimal") && is(a, "xs:float")) y = static_cast<float>(y);
  return x == y;
}

int strings_equal(const DeepEqualItem &a, const DeepEqualItem &b, const Collation &collation,
                  PendingValues *pending) {
  const char *x = item_text(a), *y = item_text(b);
  bool sa = de_str_class(a.type_name), sb = de_str_class(b.type_name);
  if (!sa || !sb) return !sa && !sb && std::strcmp(a.type_name, b.type_name) == 0 && std::strcmp(x, y) == 0;
  if (collation.kind != Collation::Kind::Codepoint && carrier_letter(x) == 0 && carrier_letter(y) == 0)
    return collation_compare(collation, x, y) == 0;
  // An xs:anyURI or xs:untypedAtomic compares with a string or another of
  // them as a string.
  char lx = carrier_letter(x), ly = carrier_letter(y);
  const auto string_like = [](char l) { return carrier_letter_is_string(l) || l == kCarrierUntypedAtomic; };
  if ((lx != 0 || ly != 0) && string_like(lx) && string_like(ly))
    return collation.kind != Collation::Kind::Codepoint
               ? collation_compare(collation, carrier_text_value(x), carrier_text_value(y)) == 0
               : std::strcmp(carrier_text_value(x), carrier_text_value(y)) == 0;
  if (xpath_carrier_is_map(x) && xpath_carrier_is_map(y))
    return xpath_carrier_is_array(x) == xpath_carrier_is_array(y) && de_map_equal(x, y, pending);
  // Typed atomic values compare as eq does: dates as instants, QNames by
  // expanded name.
  if (typed_atomic(lx) && typed_atomic(ly)) return quorvel_atom_seq_eq_n(x, y, 1);
  return values_equal(x, y);
}

int attributes_equal(const DeepEqualItem &a, const DeepEqualItem &b) {
  std::string_view x = item_text(a), y = item_text(b);
  size_t sx = x.find('\x01'), sy = y.find('\x01');
  if (sx == std::string_view::npos || sy == std::string_view::npos) return 0;
  if (x.substr(0, sx) != y.substr(0, sy)) return 0;
  return values_equal(x.substr(sx + 1), y.substr(sy + 1));
}

// 1 equal, 0 unequal, -1 no memory.
int items_equal(const DeepEqualItem &a, const DeepEqualItem &b, const Collation &collation,
                PendingValues *pending) {
  if (a.kind != b.kind) return 0;
  switch (a.kind) {
    case kDeNode:
      return de_node_equal(a.node, b.node);
    case kDeNumber:
      return numbers_equal(a, b);
    case kDeBoolean:
      return a.number == b.number;
    case kDeString:
      return strings_equal(a, b, collation, pending);
    case kDeAttribute:
      return attributes_equal(a, b);
  }
  return 0;
}

// 1 when two sequences of collected items are equal item by item.
int sequences_equal(const DeepEqualItem *a, size_t na, const DeepEqualItem *b, size_t nb, const Collation &collation,
                    PendingValues *pending) {
  int equal = na == nb ? 1 : 0;
  for (size_t i = 0; equal == 1 && i < na; ++i) equal = items_equal(a[i], b[i], collation, pending);
  return equal;
}

// Two values of maps (item texts: one item or a sequence), compared as
// deep-equal compares its arguments: numbers by value (1 and 1.0 are
// equal, NaN equals NaN), strings under the collation.
int map_values_equal(XPathEvalContext *ctx, const PendingPair &pair, const Collation &collation,
                     PendingValues *pending) {
  QuorvelXPathResult *first = xpath_item_text_result(ctx, pair.first);
  QuorvelXPathResult *second = first ? xpath_item_text_result(ctx, pair.second) : nullptr;
  size_t na = 0, nb = 0;
  DeepEqualItem *a = second ? de_collect(first, &na) : nullptr;
  DeepEqualItem *b = a ? de_collect(second, &nb) : nullptr;
  const int equal = b ? sequences_equal(a, na, b, nb, collation, pending) : -1;
  if (a) free_collected(a, na);
  if (b) free_collected(b, nb);
  xpath_result_free(first);
  xpath_result_free(second);
  return equal;
}

}  // namespace

XPATH_CORE_HANDLER(fn_deep_equal) {
  FN_UNUSED_EXTRAS;
  if (nargs != 2 && nargs != 3) {
    xpath_context_error(ctx, "deep-equal() requires 2 or 3 arguments, got %zu", nargs);
    return nullptr;
  }
  Collation collation;
  if (nargs == 3 && !collation_from_arg(ctx, args[2], &collation)) return nullptr;
  // A comparison that lost an allocation on the way (a lazily decoded
  // attribute value, a name) may read as "unequal": never answer from it.
  const unsigned long failures_before = qv::failed_allocations();
  QuorvelXPathResult *first = fn_eval_arg(ctx, args, nargs, 0);
  QuorvelXPathResult *second = first ? fn_eval_arg(ctx, args, nargs, 1) : nullptr;
  size_t na = 0, nb = 0;
  DeepEqualItem *a = second ? de_collect(first, &na) : nullptr;
  DeepEqualItem *b = a ? de_collect(second, &nb) : nullptr;
  int equal = -1;
  PendingValues pending;
  // Items borrow texts and nodes from the results: free those last.
  if (b) equal = sequences_equal(a, na, b, nb, collation, &pending);
  while (equal == 1 && !pending.empty()) {
    const PendingPair pair = pending.take();
    equal = map_values_equal(ctx, pair, collation, &pending);
    PendingValues::release(pair);
  }
  if (a) free_collected(a, na);
  if (b) free_collected(b, nb);
  xpath_result_free(first);
  xpath_result_free(second);
  if (equal >= 0 && qv::failed_allocations() != failures_before) {
    xpath_context_error(ctx, "out of memory");
    return nullptr;
  }
  return equal < 0 ? nullptr : fn_boolean_result(equal == 1);
}
