// `order by`: every key is evaluated once per tuple and kept as a string
// (with its number and time readings); the tuples are then merge-sorted,
// stably, once per `order by` clause from the first to the last, so the
// last clause decides and the earlier ones break its ties.
#include <cmath>
#include <cstring>

#include "core/alloc.h"
#include "xpath/conversions.h"
#include "xpath/duration_time.h"
#include "xpath/node_array.h"
#include "xpath/number_text.h"
#include "xpath/result.h"
#include "xquery/tuple_stream.h"

namespace {

bool is_empty_value(const QuorvelXPathResult *value) {
  return value == nullptr ||
         (value->kind == QUORVEL_XPATH_NODESET && (value->value.nodes == nullptr || value->value.nodes->count == 0));
}

// Reads the key's text as a whole number (white space before it allowed,
// as strtod does in the "C" locale) and as an xs:time.
void read_key(XqOrderKey &key) {
  std::string_view text(key.text);
  size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || (text[start] >= '\t' && text[start] <= '\r'))) ++start;
  size_t consumed = 0;
  if (start < text.size()) key.number = xpath_read_double(text.substr(start), &consumed);
  key.is_number = consumed > 0 && start + consumed == text.size();
  key.is_time = quorvel_time_norm_seconds(key.text, nullptr, &key.seconds) != 0;
}

// The keys of the bound tuple. A failing key is empty.
bool tuple_keys(XqEvaluation *ev, XqTuple *tuple, bool *string_keys, bool first) {
  const QuorvelXQuery *query = ev->query;
  tuple->keys = static_cast<XqOrderKey *>(qv::rt_calloc(query->order_key_count, sizeof(XqOrderKey)));
  if (tuple->keys == nullptr) return false;
  tuple->key_count = static_cast<uint32_t>(query->order_key_count);
  for (uint64_t k = 0; k < query->order_key_count; ++k) {
    bool hard = false;
    QuorvelXPathResult *value = xq_evaluate_soft(&ev->ctx, query->order_keys[k].key, &hard);
    if (hard) return false;
    if (first) string_keys[k] = value != nullptr && value->kind == QUORVEL_XPATH_STRING;
    bool empty = is_empty_value(value);
    XqOrderKey &key = tuple->keys[k];
    if (!empty) key.text = xpath_to_string(value);
    xpath_result_free(value);
    if (empty) continue;
    if (key.text == nullptr) return false;
    read_key(key);
  }
  return true;
}

int sign(double a, double b) { return a < b ? -1 : a > b ? 1 : 0; }

int compare_texts(const XqOrderKey &a, const XqOrderKey &b, bool string_key) {
  if (!string_key && a.is_number && b.is_number) {
    // NaN equals NaN and sorts before every number.
    bool a_nan = std::isnan(a.number), b_nan = std::isnan(b.number);
    if (a_nan || b_nan) return a_nan == b_nan ? 0 : a_nan ? -1 : 1;
    return sign(a.number, b.number);
  }
  if (a.is_time && b.is_time) return sign(a.seconds, b.seconds);
  int order = std::strcmp(a.text, b.text);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

int compare_key(const XqOrderKey &a, const XqOrderKey &b, const XQueryOrderSpec &order_key, bool string_key) {
  int order;
  if (a.text == nullptr && b.text == nullptr)
    order = 0;
  else if (a.text == nullptr)
    order = order_key.empty_least ? -1 : 1;
  else if (b.text == nullptr)
    order = order_key.empty_least ? 1 : -1;
  else
    order = compare_texts(a, b, string_key);
  return order_key.descending ? -order : order;
}

struct Ranking {
  const QuorvelXQuery *query;
  const bool *string_keys;
  uint64_t ordinal;

  // a before b: -1; equal: 0; after: 1.
  int compare(const XqTuple *a, const XqTuple *b) const {
    for (uint64_t k = 0; k < query->order_key_count; ++k) {
      const XQueryOrderSpec &order_key = query->order_keys[k];
      if (order_key.clause_ordinal != ordinal) continue;
      if (int order = compare_key(a->keys[k], b->keys[k], order_key, string_keys[k])) return order;
    }
    return 0;
  }
};

// Stable bottom-up merge sort through a scratch array of the same size.
void merge_sort(XqTuple **items, XqTuple **scratch, size_t count, const Ranking &ranking) {
  XqTuple **from = items, **to = scratch;
  for (size_t width = 1; width < count; width *= 2) {
    for (size_t left = 0; left < count; left += 2 * width) {
      size_t middle = left + width < count ? left + width : count;
      size_t right = left + 2 * width < count ? left + 2 * width : count;
      size_t i = left, j = middle, out = left;
      // Take from the right run only when strictly less: equal tuples keep
      // their order.
      while (i < middle && j < right) to[out++] = ranking.compare(from[j], from[i]) < 0 ? from[j++] : from[i++];
      while (i < middle) to[out++] = from[i++];
      while (j < right) to[out++] = from[j++];
    }
    XqTuple **swap = from;
    from = to;
    to = swap;
  }
  if (from != items) std::memcpy(items, from, count * sizeof(XqTuple *));
}

}  // namespace

bool xq_order(XqEvaluation *ev, const XqClauseNames &names, XqTupleList &tuples) {
  const QuorvelXQuery *query = ev->query;
  if (tuples.count == 0 || query->order_key_count == 0) return true;
  auto *string_keys = static_cast<bool *>(qv::rt_calloc(query->order_key_count, sizeof(bool)));
  auto *scratch = static_cast<XqTuple **>(qv::rt_calloc(tuples.count, sizeof(XqTuple *)));
  bool ok = string_keys != nullptr && scratch != nullptr;
  for (size_t t = 0; ok && t < tuples.count; ++t)
    ok = xq_rebind(ev, names, tuples.items[t]) && tuple_keys(ev, tuples.items[t], string_keys, t == 0);
  if (ok) {
    uint64_t last = 0;
    for (uint64_t k = 0; k < query->order_key_count; ++k)
      if (query->order_keys[k].clause_ordinal > last) last = query->order_keys[k].clause_ordinal;
    for (uint64_t ordinal = 0; ordinal <= last; ++ordinal)
      merge_sort(tuples.items, scratch, tuples.count, Ranking{query, string_keys, ordinal});
  }
  qv::rt_free(scratch);
  qv::rt_free(string_keys);
  return ok;
}
