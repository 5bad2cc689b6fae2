// Grouping keys of xsl:for-each-group. A key value is compared through a
// comparison text: two keys are the same when their texts are equal.
// Strings (and untyped values) compare by code point or by the collation's
// key, numbers by value whatever their type, dates and times as instants,
// durations by months and seconds, other types by type and lexical form.
#pragma once

#include <cstddef>

#include "xpath/values/result.h"

struct Collation;

// The key values of one item: each atomized value as an item text (typed
// values keep their type letter; strings and untyped values are plain
// texts) and the comparison text of each.
class GroupingKeyValues {
 public:
  GroupingKeyValues() = default;
  ~GroupingKeyValues();
  GroupingKeyValues(const GroupingKeyValues &) = delete;
  GroupingKeyValues &operator=(const GroupingKeyValues &) = delete;

  // Atomizes the value and computes each comparison text; false when
  // memory runs out.
  bool read(const QuorvelXPathResult *value, const Collation &collation);

  size_t count() const { return count_; }
  const char *item(size_t i) const { return items_[i]; }
  const char *comparison(size_t i) const { return comparisons_[i]; }
  // Takes over the comparison text of value i.
  char *take_comparison(size_t i);
  // The comparison text of the whole sequence (composite keys); NULL when
  // memory runs out.
  char *joined_comparison() const;
  // The item text of value i, a new copy; NULL when memory runs out.
  char *item_text(size_t i) const;
  // The item text of the whole sequence (one item's own text when there is
  // one); NULL when memory runs out.
  char *sequence_text() const;

 private:
  bool push(char *item, const Collation &collation);

  char **items_ = nullptr;
  char **comparisons_ = nullptr;
  size_t count_ = 0;
  size_t capacity_ = 0;
};
