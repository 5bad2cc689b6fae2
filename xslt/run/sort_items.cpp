// xsl:sort: orders the items of for-each, apply-templates and perform-sort
// by the instruction's sort keys. Every key value is computed once per item;
// the order is a stable merge sort over item indexes, so equal items keep
// their input order in both directions.
#include <cmath>
#include <cstring>

#include "core/memory/alloc.h"
#include "functions/collation/collation.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/conversions.h"
#include "xpath/values/number_text.h"
#include "xpath/values/typed_compare.h"
#include "xpath/values/value_carrier.h"
#include "xslt/model/engine.h"
#include "xslt/run/key_value_count.h"
#include "xslt/run/typed_key.h"
#include "xslt/compile/language_tag.h"

namespace {

// The computed value of one key for one item: its text (owned; text
// keys) and its typed reading (numeric keys, and in 2.0 and later typed
// numbers, dates, times and durations of text keys).
struct SortValue : XsltTypedKey {
  char *text;
};

constexpr unsigned char ascii_lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// Byte order, with texts equal apart from case ordered by case-order.
int compare_text(const char *a, const char *b, int32_t case_order) {
  size_t i = 0;
  while (a[i] && b[i] &&
         ascii_lower(static_cast<unsigned char>(a[i])) == ascii_lower(static_cast<unsigned char>(b[i])))
    ++i;
  int plain = std::strcmp(a, b);
  if (a[i] == 0 && b[i] == 0 && case_order == 0) return -plain;
  return plain;
}

// Letters compared without their case first, then upper or lower case
// first as case-order says.
int compare_caseless_first(const char *a, const char *b, int32_t case_order) {
  size_t i = 0;
  while (a[i] && ascii_lower(static_cast<unsigned char>(a[i])) == ascii_lower(static_cast<unsigned char>(b[i]))) ++i;
  int caseless = static_cast<int>(ascii_lower(static_cast<unsigned char>(a[i]))) -
                 static_cast<int>(ascii_lower(static_cast<unsigned char>(b[i])));
  if (caseless != 0) return caseless < 0 ? -1 : 1;
  int plain = std::strcmp(a, b);
  return case_order == 1 ? plain : -plain;
}


// How one key compares, as written or as its value templates give it for
// this sort.
struct KeySettings {
  bool numeric;
  bool descending;
  int32_t case_order;
  bool collated;        // a collation attribute names the order of texts
  Collation collation;  // that order
  bool caseless_first;  // 2.0 and later with case-order: letters first, case after
};

// The value of a setting written as a value template; false when it gives
// none of the words (the plain setting then stands) or memory runs out.
bool template_value_is(XsltTransformState *state, const char *text, QuorvelNode *context, const char *word,
                       bool *is) {
  char *value = eval_avt(state, text, context);
  if (!value) return false;
  *is = std::strcmp(value, word) == 0;
  qv::rt_free(value);
  return true;
}

// The key's collation and lang, read for this sort: an unknown collation
// fails the run with XTDE1035, a lang that is no language tag with
// XTDE0030.
void read_collation(XsltTransformState *state, const XsltSortKey *key, QuorvelNode *context, KeySettings *settings) {
  if (key->lang && std::strchr(key->lang, '{')) {
    char *lang = eval_avt(state, key->lang, context);
    if (lang && !xslt_is_language_tag(lang)) xslt_fail(state, "XTDE0030: xsl:sort: lang=\"%s\" is no language tag", lang);
    qv::rt_free(lang);
  }
  if (!key->collation) {
    // From 2.0 a language asks for that language's order of letters, as
    // Saxon-HE's collator for it: accented letters among their base
    // letters, small before capital (a case-order given orders the cases).
    if (key->lang && key->case_order < 0 && !key->case_order_avt && state->stylesheet &&
        state->stylesheet->version >= 2) {
      settings->collated = collation_from_uri("http://www.w3.org/2013/collation/UCA", &settings->collation);
    }
    return;
  }
  char *uri = std::strchr(key->collation, '{') ? eval_avt(state, key->collation, context) : qv::rt_strdup(key->collation);
  if (!uri) return;
  settings->collated = true;
  if (!collation_from_uri(uri, &settings->collation))
    xslt_fail(state, "XTDE1035: xsl:sort: the collation %s is not supported", uri);
  qv::rt_free(uri);
}

KeySettings settings_of(XsltTransformState *state, const XsltSortKey *key, QuorvelNode *context) {
  KeySettings settings{key->numeric != 0, key->descending != 0, key->case_order, false, Collation{}, false};
  read_collation(state, key, context, &settings);
  settings.caseless_first = !settings.collated && key->case_order >= 0 && state->stylesheet &&
                            state->stylesheet->version >= 2;
  bool is = false;
  if (key->data_type_avt && template_value_is(state, key->data_type_avt, context, "number", &is))
    settings.numeric = is;
  if (key->order_avt && template_value_is(state, key->order_avt, context, "descending", &is))
    settings.descending = is;
  if (key->case_order_avt && template_value_is(state, key->case_order_avt, context, "upper-first", &is))
    settings.case_order = is ? 1 : 0;
  return settings;
}


class SortTable {
 public:
  SortTable(const XsltSortKey *keys, size_t item_count) : keys_(keys), items_(item_count) {
    for (const XsltSortKey *k = keys; k; k = k->next) ++key_count_;
    if (key_count_ > 0 && item_count <= SIZE_MAX / sizeof(SortValue) / key_count_) {
      values_ = static_cast<SortValue *>(qv::rt_calloc(key_count_ * item_count, sizeof(SortValue)));
      settings_ = static_cast<KeySettings *>(qv::rt_calloc(key_count_, sizeof(KeySettings)));
    }
  }
  ~SortTable() {
    qv::rt_free(settings_);
    if (!values_) return;
    for (size_t i = 0; i < key_count_ * items_; ++i) qv::rt_free(values_[i].text);
    qv::rt_free(values_);
  }
  SortTable(const SortTable &) = delete;
  SortTable &operator=(const SortTable &) = delete;

  bool ready() const { return values_ != nullptr && settings_ != nullptr; }

  // Computes every key of every item; false when memory runs out. The
  // keys' value templates see the instruction's own context item.
  // Each key is evaluated with the unsorted sequence as the context: its
  // position() is the item's place there and last() its length.
  bool fill(XsltTransformState *state, QuorvelNode *context, QuorvelNode *const *items, void (*before)(void *, size_t),
            void *data) {
    before_ = before;
    before_data_ = data;
    size_t row = 0;
    for (const XsltSortKey *key = keys_; key; key = key->next, ++row)
      settings_[row] = settings_of(state, key, context);
    const uint64_t saved_position = state->position, saved_size = state->size;
    bool ok = fill_rows(state, items) && (items_ < 2 || comparable_rows(state));
    state->position = saved_position;
    state->size = saved_size;
    return ok;
  }

  // The comparison of items a and b over all keys.
  int compare(size_t a, size_t b) const {
    size_t row = 0;
    for (const XsltSortKey *key = keys_; key; key = key->next, ++row) {
      const SortValue &x = values_[row * items_ + a];
      const SortValue &y = values_[row * items_ + b];
      const KeySettings &how = settings_[row];
      // Without a data-type, two numbers compare as numbers (2.0 and later).
      bool by_number = how.numeric || xslt_keys_compare_by_number(x, y);
      int result = by_number                                           ? xslt_compare_key_numbers(x.number, y.number)
                   : how.collated                                      ? collation_compare(how.collation, x.text, y.text)
                   : how.caseless_first ? compare_caseless_first(x.text, y.text, how.case_order)
                                        : compare_text(x.text, y.text, how.case_order);
      if (result != 0) return how.descending ? -result : result;
    }
    return 0;
  }

 private:
  // XTDE1030 when a key's values cannot be compared with one another: a
  // date, time or duration against a value of another type, or values of
  // a type without an order. False then.
  bool comparable_rows(XsltTransformState *state) const {
    for (size_t row = 0; row < key_count_; ++row) {
      if (settings_[row].numeric) continue;
      const SortValue *first = nullptr;
      for (size_t i = 0; i < items_; ++i) {
        const SortValue &value = values_[row * items_ + i];
        // A key with no value (the empty sequence) sorts first in any order.
        if (value.family == nullptr && value.text != nullptr && value.text[0] == '\0') continue;
        if (first == nullptr) first = &value;
        if (value.family == first->family && !value.unordered) continue;
        const char *a = first->family ? first->family : "xs:string", *b = value.family ? value.family : "xs:string";
        xslt_fail(state, "XTDE1030: xsl:sort: sort key values of type %s and %s cannot be compared", a, b);
        return false;
      }
    }
    return true;
  }

  bool fill_rows(XsltTransformState *state, QuorvelNode *const *items) {
    size_t row = 0;
    state->size = items_;
    for (const XsltSortKey *key = keys_; key; key = key->next, ++row) {
      for (size_t i = 0; i < items_; ++i) {
        state->position = i + 1;
        if (before_) before_(before_data_, i);
        SortValue &value = values_[row * items_ + i];
        const bool typed = !key->data_type_given && state->stylesheet &&
                           state->stylesheet->version >= 2;
        char *text = key_text(state, key, items[i], typed ? &value : nullptr);
        if (!text) return false;
        if (settings_[row].numeric) {
          // The key's number as number() reads it: a text that is not
          // wholly a number is NaN, which sorts before every number.
          value.number = xpath_text_to_number(text, true);
          qv::rt_free(text);
        } else {
          value.text = text;
        }
      }
    }
    return true;
  }

  // The key's text; with `typed`, whether its value is a number, and which.
  static char *key_text(XsltTransformState *state, const XsltSortKey *key, QuorvelNode *item, SortValue *typed) {
    char *child_text = nullptr;
    if (key->select && !typed && key->backwards_compatible &&
        xslt_child_step_text(state, key->select, item, &child_text))
      return child_text;
    if (key->select || key->body) {
      // Content gives the atomized items it makes.
      QuorvelXPathResult *result = key->select ? xslt_eval(state, key->select, item)
                                               : xslt_capture_sequence(state, key->body, item, true);
      if (!result) return state->failed ? nullptr : qv::rt_strdup("");
      if (!xslt_key_value_single(state, result, "xsl:sort", key->line, key->backwards_compatible != 0)) {
        xslt_release_value(result);
        return nullptr;
      }
      if (typed) xslt_read_typed_key(result, typed);
      char *text = xpath_to_string(result);
      xslt_release_value(result);
      return text;
    }
    return get_node_text(item);
  }

  const XsltSortKey *keys_;
  size_t items_;
  size_t key_count_ = 0;
  SortValue *values_ = nullptr;
  KeySettings *settings_ = nullptr;
  void (*before_)(void *, size_t) = nullptr;
  void *before_data_ = nullptr;
};

// Bottom-up merge sort of the index array; `scratch` has room for `count`.
// Taking from the left run on ties keeps the sort stable.
void merge_sort(const SortTable &table, size_t *order, size_t *scratch, size_t count) {
  size_t *from = order, *to = scratch;
  for (size_t width = 1; width < count; width *= 2) {
    for (size_t left = 0; left < count; left += 2 * width) {
      size_t mid = left + width < count ? left + width : count;
      size_t right = mid + width < count ? mid + width : count;
      size_t i = left, j = mid, k = left;
      while (i < mid && j < right) to[k++] = table.compare(from[j], from[i]) < 0 ? from[j++] : from[i++];
      while (i < mid) to[k++] = from[i++];
      while (j < right) to[k++] = from[j++];
    }
    size_t *swap = from;
    from = to;
    to = swap;
  }
  if (from != order) std::memcpy(order, from, count * sizeof(size_t));
}

}  // namespace

bool xslt_sort_order(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context,
                     QuorvelNode *const *items, size_t count, void (*before)(void *data, size_t index), void *data,
                     size_t *order) {
  for (size_t i = 0; i < count; ++i) order[i] = i;
  // A lone item is in order, but its keys are computed all the same: they
  // may be in error (XTTE1020).
  if (!state || !instruction || !items || count < 1 || !instruction->sort_keys) return false;
  if (count > SIZE_MAX / (3 * sizeof(size_t))) return false;
  SortTable table(instruction->sort_keys, count);
  if (!table.ready() || !table.fill(state, context, items, before, data)) return false;
  if (count < 2) return true;
  auto *scratch = static_cast<size_t *>(qv::rt_alloc(count * sizeof(size_t)));
  if (!scratch) return false;
  merge_sort(table, order, scratch, count);
  qv::rt_free(scratch);
  return true;
}

void xslt_sort_items(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context,
                     QuorvelNode **items, size_t count) {
  if (!state || !instruction || !items || count < 1 || !instruction->sort_keys) return;
  if (count > SIZE_MAX / (2 * sizeof(size_t))) return;
  auto *order = static_cast<size_t *>(qv::rt_alloc(count * sizeof(size_t)));
  auto *sorted = static_cast<QuorvelNode **>(qv::rt_alloc(count * sizeof(QuorvelNode *)));
  if (order && sorted && xslt_sort_order(state, instruction, context, items, count, nullptr, nullptr, order)) {
    for (size_t i = 0; i < count; ++i) sorted[i] = items[order[i]];
    std::memcpy(items, sorted, count * sizeof(QuorvelNode *));
  }
  qv::rt_free(order);
  qv::rt_free(sorted);
}
