// distinct-values, avg, min and max over the item lists of a sequence:
// durations are recognised by their lexical form, numbers by their carrier
// letters or by reading whole as a number, booleans by "true" and "false".
// avg, min and max read this way only in the XPath 1.0 compatibility mode;
// the typed rules are typed_aggregates.cpp's.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "functions/sequences/aggregate_types.h"
#include "functions/sequences/distinct_keys.h"
#include "functions/sequences/distinct_nodes.h"
#include "functions/collation/collation.h"
#include "functions/dates/datetime_arith.h"
#include "functions/support/handler_support.h"
#include "functions/support/library_functions.h"
#include "functions/items/sequence_items.h"
#include "functions/support/text_algorithms.h"
#include "functions/sequences/typed_aggregates.h"
#include "xpath/context/language_rules.h"
#include "xpath/values/atomic_equal.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/duration_time.h"
#include "xpath/values/number_text.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"

namespace {

// The canonical text of a duration of months and seconds.
void duration_text(double months, double seconds, char *out, size_t size) {
  // A duration of zero months and zero seconds also leaves here, so the mixed case below is
  // reached only when both parts are non-zero.
  if (months == 0) {
    quorvel_dur_format(out, size, seconds);
    return;
  }
  if (seconds == 0) {
    quorvel_dur_format_months(out, size, months);
    return;
  }
  // A mixed duration is joined from two formatted halves: 14 months give P1Y2M, 10800 seconds give
  // PT3H, and dt + 1 skips the second P, so the result is P1Y2MT3H. The sign comes from months
  // alone, which relies on both parts having the same sign.
  char ym[64], dt[64];
  quorvel_dur_format_months(ym, sizeof ym, std::fabs(months));
  quorvel_dur_format(dt, sizeof dt, std::fabs(seconds));
  // Both halves are written unsigned; the sign of a mixed duration is one.
  if (std::snprintf(out, size, "%s%s%s", months < 0 ? "-" : "", ym, dt + 1) < 0) out[0] = '\0';
}


const char *or_empty(const char *text) { return text ? text : ""; }

// A typed item starts with the carrier mark and a type letter, so its text begins at offset 2. A
// mark with nothing after it counts as plain text.
bool is_typed(const char *text) { return text[0] == kCarrierMark && text[1] != '\0'; }

// An untypedAtomic item equals a plain text of the same characters, and
// an xs:anyURI a string or xs:anyURI of the same characters.
bool untyped_match(const char *a, const char *b) {
  char la = carrier_letter(a), lb = carrier_letter(b);
  // This branch decides for good: once an xs:anyURI meets a string type, the rules for untyped
  // text below are not tried.
  if ((la == kCarrierAnyUri || lb == kCarrierAnyUri) && carrier_letter_is_string(la) && carrier_letter_is_string(lb))
    return std::strcmp(carrier_text_value(a), carrier_text_value(b)) == 0;
  // The other side must be plain. Two typed items fall through to false here and are left to the
  // general comparison in same_value.
  if (carrier_letter(a) == kCarrierUntypedAtomic && !is_typed(b)) return std::strcmp(a + 2, carrier_text_value(b)) == 0;
  if (carrier_letter(b) == kCarrierUntypedAtomic && !is_typed(a)) return std::strcmp(b + 2, carrier_text_value(a)) == 0;
  return false;
}

// The duration a kept item stands for when compared with a duration item.
bool kept_duration(const char *kept, DurationParts *parts) {
  if (carrier_letter(kept) == kCarrierDuration) return duration_parse(kept + 2, parts);
  // An item typed as something other than a duration is turned away before its text is parsed, so
  // its characters cannot pass for a duration.
  if (is_typed(kept)) return false;
  return duration_parse(carrier_text_value(kept), parts);
}

// Tells whether item repeats an entry already kept by fn_distinct_values. The caller parses the
// item once and passes the result in d, which is read only when is_duration is set, so a long list
// of kept entries costs no repeated parsing of the item.
bool same_value(const char *item, bool is_duration, const DurationParts &d, const char *kept) {
  if (is_duration) {
    DurationParts k;
    // Months and seconds are compared separately, because a month has no fixed number of seconds.
    // k is read only after a successful parse.
    return kept_duration(kept, &k) && k.months == d.months && k.seconds == d.seconds;
  }
  if (untyped_match(item, kept)) return true;
  return quorvel_atom_seq_eq_n(item, kept, 1) == 1;
}

// Copies the text but stores type_name as the pointer it was given, so that must outlive the
// result; the callers pass string literals. A null result from a failed copy is handed on
// unchanged.
QuorvelXPathResult *typed_string(const char *text, const char *type_name) {
  QuorvelXPathResult *r = fn_string_result_copy(text);
  if (r != nullptr) r->type_name = type_name;
  return r;
}

// Works as typed_string does for a number, but type_name may also be null here, which leaves the
// number without a type name.
QuorvelXPathResult *typed_number(double value, const char *type_name) {
  QuorvelXPathResult *r = fn_number_result(value);
  if (r != nullptr) r->type_name = type_name;
  return r;
}

// True for an empty list as well. The callers are reached only after avg_min_max has answered the
// empty list, so they do not meet that case.
bool all_kinds(const ItemList &list, uint8_t kind) {
  for (size_t i = 0; i < list.count; ++i)
    if (list.kinds[i] != kind) return false;
  return true;
}

bool any_kind(const ItemList &list, uint8_t kind) {
  for (size_t i = 0; i < list.count; ++i)
    if (list.kinds[i] == kind) return true;
  return false;
}

// Year-month durations: every item one. Mode 1 avg, 2 min, 3 max.
QuorvelXPathResult *year_month_aggregate(const ItemList &list, int mode) {
  double value = 0, sum = 0;
  for (size_t i = 0; i < list.count; ++i) {
    double months = 0;
    // The texts are parsed again here, since all_year_month only reports whether they can be read.
    if (!quorvel_dur_try_months(or_empty(list.items[i]), &months)) return nullptr;
    sum += months;
    // The first item seeds value, so no artificial starting extreme is needed. For avg the seed is
    // overwritten by the mean below.
    if (i == 0 || (mode == 2 && months < value) || (mode == 3 && months > value)) value = months;
  }
  // The mean is a division of a year-month duration: rounded to the
  // nearest month, halves upward (F&O 3.1 §10.6.5).
  if (mode == 1) value = std::floor(sum / static_cast<double>(list.count) + 0.5);
  char out[64];
  quorvel_dur_format_months(out, sizeof out, value);
  return typed_string(out, "xs:yearMonthDuration");
}

// Decides the first branch of avg_min_max and stops at the first item that is not a year-month
// duration. A list that mixes the two duration kinds fails this test and all_day_time too, and
// goes on to the boolean and number branches.
bool all_year_month(const ItemList &list) {
  double months;
  for (size_t i = 0; i < list.count; ++i)
    if (!quorvel_dur_try_months(or_empty(list.items[i]), &months)) return false;
  return true;
}

bool all_day_time(const ItemList &list) {
  double seconds;
  for (size_t i = 0; i < list.count; ++i)
    if (!quorvel_dur_try_seconds(or_empty(list.items[i]), &seconds)) return false;
  return true;
}

// Expects a non-empty list that has passed all_day_time, which is why the outcome of each parse is
// not looked at again and the division by the count is defined.
QuorvelXPathResult *day_time_aggregate(const ItemList &list, int mode) {
  double sum = 0, best = 0;
  size_t best_index = 0;
  for (size_t i = 0; i < list.count; ++i) {
    double seconds = 0;
    quorvel_dur_try_seconds(or_empty(list.items[i]), &seconds);
    sum += seconds;
    if (i == 0 || (mode == 2 && seconds < best) || (mode == 3 && seconds > best)) {
      best = seconds;
      // The index is kept beside the seconds because min and max answer with the item's own text,
      // not a newly formatted one. The strict comparisons keep the first of several equal
      // durations.
      best_index = i;
    }
  }
  if (mode != 1) return typed_string(or_empty(list.items[best_index]), "xs:dayTimeDuration");
  char out[64];
  quorvel_dur_format(out, sizeof out, sum / static_cast<double>(list.count));
  return typed_string(out, "xs:dayTimeDuration");
}

// The exact average of integers as decimal text, when it has at most 18
// fraction digits and nothing overflows; false otherwise.
bool integer_average(const ItemList &list, char *out, size_t size) {
  int64_t sum = 0;
  for (size_t i = 0; i < list.count; ++i) {
    const char *text = or_empty(list.items[i]);
    int64_t v = 0;
    bool range_error = false;
    size_t used = xpath_read_int64(text, &v, &range_error);
    // The whole text must be an integer and the running sum must stay within 64 bits. Otherwise
    // the caller falls back to general_aggregate, which averages in double.
    if (used == 0 || text[used] != '\0' || range_error || __builtin_add_overflow(sum, v, &sum)) return false;
  }
  int64_t n = static_cast<int64_t>(list.count);
  // Division truncates toward zero, so r has the sign of the sum. For 1 and 2 the sum is 3, giving
  // q = 1 and r = 1.
  int64_t q = sum / n, r = sum % n;
  if (r == 0) {
    std::snprintf(out, size, "%lld", static_cast<long long>(q));
    return true;
  }
  char digits[20];
  size_t count = 0;
  // |r| < n, so 10·|r| stays far inside 64 bits for any list that fits memory.
  uint64_t rem = static_cast<uint64_t>(r < 0 ? -r : r);
  // Long division yields one decimal digit a turn: a remainder of 1 over 2 becomes 10, gives digit
  // 5 and leaves 0, so 1 and 2 average to 1.5. A mean such as 1/3 never reaches 0; after 18 digits
  // the function gives up instead of returning a rounded text as exact.
  while (rem != 0 && count < 18) {
    rem *= 10;
    digits[count++] = static_cast<char>('0' + rem / static_cast<uint64_t>(n));
    rem %= static_cast<uint64_t>(n);
  }
  if (rem != 0) return false;
  digits[count] = '\0';
  // A zero quotient has no sign of its own, so the minus is taken from the sum: -1 and 0 give q =
  // 0 and the text -0.5.
  if (q != 0) std::snprintf(out, size, "%lld.%s", static_cast<long long>(q), digits);
  else std::snprintf(out, size, "%s0.%s", sum < 0 ? "-" : "", digits);
  return true;
}

// Reads the number at the start of the text and reports through whole whether it filled the text.
// A text such as 12abc gives 12 with whole false, and a text with no leading number gives 0 with
// whole false; callers must look at whole to tell that 0 from a real one.
double read_prefix(const char *text, bool *whole) {
  size_t used = 0;
  double v = xpath_read_double(text, &used);
  *whole = used > 0 && text[used] == '\0';
  return used > 0 ? v : 0;
}

// The least or greatest of integer items, exactly; NULL when an item does not
// read as a 64-bit integer (or memory runs out).
QuorvelXPathResult *integer_extreme(const ItemList &list, int mode) {
  int64_t best = 0;
  for (size_t i = 0; i < list.count; ++i) {
    const char *text = or_empty(list.items[i]);
    // A number carrier has its mark and letter skipped, so that only the digits reach the integer
    // reader.
    if (carrier_letter(text) == kCarrierNumber) text += 2;
    int64_t v = 0;
    bool range_error = false;
    size_t used = xpath_read_int64(text, &v, &range_error);
    if (used == 0 || text[used] != '\0' || range_error) return nullptr;
    if (i == 0 || (mode == 2 && v < best) || (mode == 3 && v > best)) best = v;
  }
  // The double form may be rounded: 9007199254740993 has no exact double. The exact value
  // therefore travels beside it in exact_integer, with integer_flag set.
  QuorvelXPathResult *r = fn_number_result(static_cast<double>(best));
  if (r != nullptr) {
    r->integer_flag = 1;
    r->exact_integer = best;
    r->type_name = "xs:integer";
  }
  return r;
}

// Whether every item of the value is an xs:string (or xs:anyURI): min()
// and max() compare those as strings, where an untyped value is a double.
bool all_string_items(const QuorvelXPathResult *value) {
  if (value->kind == QUORVEL_XPATH_STRING)
    return value->type_name == nullptr || std::strcmp(value->type_name, "xs:string") == 0 ||
           std::strcmp(value->type_name, "xs:anyURI") == 0;
  if (value->kind != QUORVEL_XPATH_NODESET || value->value.nodes == nullptr) return false;
  // Markers are skipped and do not count as items, so a node set holding nothing else answers
  // false instead of passing as a list of strings.
  bool any = false;
  for (uint64_t i = 0; i < value->value.nodes->count; ++i) {
    const QuorvelNode *item = value->value.nodes->items[i];
    if (xpath_item_is_marker(item)) continue;
    if (item->kind != QUORVEL_NODE_ITEM || !carrier_letter_is_string(carrier_letter(as_carrier(item)->text)))
      return false;
    any = true;
  }
  return any;
}

// Aggregates a non-empty list that is neither durations nor booleans. Integer extremes are tried
// exactly first; then one pass gathers sum, extreme and NaN, and the result is either one of the
// item texts, when min or max finds no number, or a typed number.
QuorvelXPathResult *general_aggregate(const ItemList &list, int mode, const char *type_name,
                                      const Collation &collation = Collation(), bool as_strings = false) {
  if (mode != 1 && type_name == nullptr && !list.all_float && all_kinds(list, kItemInteger))
    if (QuorvelXPathResult *exact = integer_extreme(list, mode)) return exact;
  double extreme = 0, sum = 0;
  bool saw_nan = false, any_whole = false;
  for (size_t i = 0; i < list.count; ++i) {
    bool whole = false;
    double v = read_prefix(or_empty(list.items[i]), &whole);
    any_whole = any_whole || whole;
    if (whole && std::isnan(v)) saw_nan = true;
    sum += v;
    // The first item seeds the extreme. Comparisons with NaN are left out here, because saw_nan
    // settles the result afterwards.
    if (i == 0) extreme = v;
    else if (!std::isnan(v) && !std::isnan(extreme) && ((mode == 2 && v < extreme) || (mode == 3 && v > extreme)))
      extreme = v;
  }
  // String items are compared as text even when they look like numbers: under the codepoint
  // collation the minimum of the strings 10 and 9 is 10, because the character 1 sorts before 9.
  if (as_strings) any_whole = false;
  if (list.count == 1 && mode != 1 && !any_whole) return fn_string_result_copy(or_empty(list.items[0]));
  if (list.count > 1 && mode != 1 && !any_whole) {
    // best is an index, so the winning item is returned with its text unchanged. Of items the
    // collation holds equal, the first stays, since only a strict difference replaces it.
    size_t best = 0;
    for (size_t i = 1; i < list.count; ++i) {
      int c = collation.kind == Collation::Kind::Codepoint
                  ? std::strcmp(or_empty(list.items[i]), or_empty(list.items[best]))
                  : collation_compare(collation, or_empty(list.items[i]), or_empty(list.items[best]));
      if ((mode == 2 && c < 0) || (mode == 3 && c > 0)) best = i;
    }
    return fn_string_result_copy(or_empty(list.items[best]));
  }
  // One NaN item makes the whole minimum or maximum NaN, wherever it stands in the list.
  double value = mode == 1 ? sum / static_cast<double>(list.count) : (saw_nan ? NAN : extreme);
  if (list.all_float) type_name = "xs:float";
  if (mode != 1 && type_name == nullptr) {
    // The widest kind present names the result: double before float before decimal. One item
    // without a numeric type leaves the result unnamed, so that test has to come before the
    // others.
    if (all_kinds(list, kItemInteger)) type_name = "xs:integer";
    else if (any_kind(list, kItemNotNumeric)) type_name = nullptr;
    else if (any_kind(list, kItemDouble)) type_name = "xs:double";
    else if (any_kind(list, kItemFloat)) type_name = "xs:float";
    else if (any_kind(list, kItemDecimal)) type_name = "xs:decimal";
  }
  return typed_number(value, type_name);
}

// Shared body of avg, min and max. Typed rules hand over to typed_aggregate before an argument is
// evaluated here. Otherwise the items are collected and the first matching reading is used: empty,
// year-month durations, day-time durations, booleans (min and max only), then numbers or text.
// That order matters, since general_aggregate accepts whatever reaches it.
QuorvelXPathResult *avg_min_max(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, int mode) {
  if (xpath_typed_rules(ctx))
    return typed_aggregate(ctx, args, nargs,
                           mode == 1 ? AggregateMode::Avg : mode == 2 ? AggregateMode::Min : AggregateMode::Max);
  Collation collation;
  // The collation is resolved before the value is evaluated, so a failure here leaves nothing to
  // free.
  if (nargs >= 2 && !collation_from_arg(ctx, args[1], &collation)) return nullptr;
  QuorvelXPathResult *value = fn_eval_arg(ctx, args, nargs, 0);
  // The item check runs under the later rules only. A null value skips both checks and ends at the
  // test of collected.
  if (value != nullptr && mode == 1 && xpath_later_rules(ctx) && !aggregate_items_summable(ctx, value, "avg")) {
    xpath_result_free(value);
    return nullptr;
  }
  if (value != nullptr && mode != 1 && xpath_later_rules(ctx) &&
      !aggregate_items_comparable(ctx, value, mode == 2 ? "min" : "max")) {
    xpath_result_free(value);
    return nullptr;
  }
  ItemList list;
  bool collected = value != nullptr && collect_value_items(value, true, true, &list);
  // This has to be worked out before value is freed on the next line, because the list does not
  // answer whether the items were strings.
  const bool strings = collected && mode != 1 && xpath_later_rules(ctx) && all_string_items(value);
  xpath_result_free(value);
  if (!collected) return nullptr;
  QuorvelXPathResult *result = nullptr;
  if (list.count == 0) {
    // An empty argument gives an empty sequence under the later rules and the number 0 otherwise.
    // It must be caught first: the checks below hold for an empty list, and the means divide by
    // its count.
    result = xpath_later_rules(ctx) ? seq_new() : fn_number_result(0);
  } else if (all_year_month(list)) {
    result = year_month_aggregate(list, mode);
  } else if (all_day_time(list)) {
    result = day_time_aggregate(list, mode);
  } else {
    // Avg never reads booleans, and items known to be strings stay strings even when they spell
    // true or false. The loop stops at the first other text.
    bool booleans = mode != 1 && !strings;
    bool any_true = false, any_false = false;
    for (size_t i = 0; booleans && i < list.count; ++i) {
      const char *t = or_empty(list.items[i]);
      any_true = any_true || std::strcmp(t, "true") == 0;
      any_false = any_false || std::strcmp(t, "false") == 0;
      booleans = std::strcmp(t, "true") == 0 || std::strcmp(t, "false") == 0;
    }
    if (booleans) {
      // False orders before true, so min is true only when no item is false, and max is true as
      // soon as one item is. For true and false together, min is false and max is true.
      result = fn_boolean_result(mode == 2 ? !any_false : any_true);
    } else if (mode == 1) {
      char text[96];
      if (all_kinds(list, kItemInteger) && integer_average(list, text, sizeof text)) {
        result = typed_string(text, "xs:decimal");
      } else if (all_kinds(list, kItemInteger)) {
        result = general_aggregate(list, mode, nullptr);
      } else if (!any_kind(list, kItemNotNumeric) && any_kind(list, kItemFloat) && !any_kind(list, kItemDouble)) {
        double sum = 0;
        // Each item is narrowed to float before it is added, while the sum itself is held in
        // double.
        for (size_t i = 0; i < list.count; ++i) {
          bool whole = false;
          sum += static_cast<float>(read_prefix(or_empty(list.items[i]), &whole));
        }
        result = typed_number(sum / static_cast<double>(list.count), "xs:float");
      } else {
        // The type stays unset when an item has no numeric type. Decimal is named only if neither
        // double nor float occurs, and one double among numeric items makes the mean a double.
        const char *type_name = nullptr;
        if (any_kind(list, kItemDecimal) && !any_kind(list, kItemDouble) && !any_kind(list, kItemFloat) &&
            !any_kind(list, kItemNotNumeric))
          type_name = "xs:decimal";
        else if (any_kind(list, kItemDouble) && !any_kind(list, kItemNotNumeric))
          type_name = "xs:double";
        result = general_aggregate(list, mode, type_name);
      }
    } else {
      result = general_aggregate(list, mode, nullptr, collation, strings);
    }
  }
  item_list_free(&list);
  return result;
}

// Atomizes the node references of a list in place: a node becomes an
// untypedAtomic item of its string value. False when memory runs out.
bool atomize_node_refs(XPathEvalContext *ctx, ItemList *list) {
  for (size_t i = 0; i < list->count; ++i) {
    const char *item = list->items[i];
    // The node kept beside the list is preferred. A reference in carrier text is looked up only if
    // there is none, and items that lead to no node are left as they are.
    QuorvelNode *node = list->nodes ? list->nodes[i] : nullptr;
    if (node == nullptr && carrier_letter(item) == kCarrierNodeRef && std::strlen(item) == kCarrierNodeRefLength)
      node = xpath_carrier_node_of(ctx->document, item);
    if (node == nullptr) continue;
    char *value = get_node_text(node);
    if (value == nullptr) return false;
    char *atom = xpath_carrier_typed_text(kCarrierUntypedAtomic, value);
    // The old text is freed only once its replacement exists, so after a failure the list still
    // holds valid items and the caller can free it as usual.
    if (atom != nullptr) {
      qv::rt_free(list->items[i]);
      list->items[i] = atom;
    }
    qv::rt_free(value);
    if (atom == nullptr) return false;
  }
  return true;
}

}  // namespace

// Items are compared by value: nodes are atomized first.
XPATH_CORE_HANDLER(fn_distinct_values) {
  FN_UNUSED_EXTRAS;
  QuorvelXPathResult *value = fn_eval_atomized_arg(ctx, args, nargs, 0);
  if (value == nullptr) return nullptr;
  Collation collation;
  if (nargs >= 2 && !collation_from_arg(ctx, args[1], &collation)) {
    xpath_result_free(value);
    return nullptr;
  }
  QuorvelXPathResult *seq = nullptr;
  // Nodes alone, compared by their texts: read from the tree one by one.
  if (collation.kind == Collation::Kind::Codepoint && value->kind == QUORVEL_XPATH_NODESET &&
      value->value.nodes != nullptr && distinct_nodes_apply(value->value.nodes)) {
    // The shortcut builds its sequence straight from the nodes and returns on both outcomes, so
    // the list code below is not entered with a freed value.
    seq = seq_new();
    bool ok = seq != nullptr && push_distinct_node_values(ctx, value->value.nodes, seq);
    xpath_result_free(value);
    if (ok) return seq;
    xpath_result_free(seq);
    return nullptr;
  }
  ItemList list;
  if (!collect_value_raw(ctx, value, &list)) return nullptr;
  if (!atomize_node_refs(ctx, &list)) {
    item_list_free(&list);
    return nullptr;
  }
  seq = seq_new();
  // kept holds the list indexes of the items already output. At least one slot is requested, so
  // that an empty list does not ask for zero bytes and null can be read as a failed allocation.
  auto *kept = static_cast<size_t *>(qv::rt_alloc((list.count ? list.count : 1) * sizeof(size_t)));
  // Strings and atomized nodes equal only each other: under the codepoint
  // collation they are found by hash; the items of other types are still
  // compared with every item kept.
  const bool by_key = collation.kind == Collation::Kind::Codepoint;
  DistinctTextKeys keys;
  bool ok = seq != nullptr && kept != nullptr && (!by_key || keys.init(list.count));
  size_t kept_count = 0;
  for (size_t i = 0; ok && i < list.count; ++i) {
    const char *item = or_empty(list.items[i]);
    if (by_key && DistinctTextKeys::covers(item)) {
      // A refused insert means the text was seen before. A new one is entered in kept as well,
      // because items of other types are still compared with it.
      if (!keys.insert(item)) continue;
      kept[kept_count++] = i;
      ok = seq_push_str(ctx, seq, item);
      continue;
    }
    DurationParts d{};
    bool is_duration = carrier_letter(item) == kCarrierDuration && duration_parse(item + 2, &d);
    bool found = false;
    // The collation's answer counts only when it sets applies; other pairs are compared by
    // same_value. The first match ends the search, so the first of equal items is the one output.
    for (size_t k = 0; !found && k < kept_count; ++k) {
      const char *other = or_empty(list.items[kept[k]]);
      bool applies = false;
      found = collation_items_equal(collation, item, other, &applies);
      if (!applies) found = same_value(item, is_duration, d, other);
    }
    if (found) continue;
    kept[kept_count++] = i;
    // A duration is output in canonical text, built from its parsed months and seconds, and not in
    // the spelling of its first occurrence.
    if (is_duration) {
      char text[96];
      duration_text(d.months, d.seconds, text, sizeof text);
      ok = seq_push_value(seq, text);
    } else {
      ok = seq_push_str(ctx, seq, item);
    }
  }
  // The list can go only now, since item and other point into its texts during the loop. Both are
  // released on success and failure alike.
  qv::rt_free(kept);
  item_list_free(&list);
  if (ok) return seq;
  xpath_result_free(seq);
  return nullptr;
}

XPATH_CORE_HANDLER(fn_avg) {
  FN_UNUSED_EXTRAS;
  // Mode 1 is the mean; the collation argument has no influence on it beyond having to resolve.
  return avg_min_max(ctx, args, nargs, 1);
}

XPATH_CORE_HANDLER(fn_min) {
  FN_UNUSED_EXTRAS;
  // Mode 2 keeps the least item and the first among equals.
  return avg_min_max(ctx, args, nargs, 2);
}

XPATH_CORE_HANDLER(fn_max) {
  FN_UNUSED_EXTRAS;
  // Mode 3 mirrors mode 2 with the comparisons turned round.
  return avg_min_max(ctx, args, nargs, 3);
}
