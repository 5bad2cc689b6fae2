// xsl:for-each-group: partitions the selected items by grouping keys
// (group-by, group-adjacent) or by a pattern that starts or ends groups, and
// runs the body once per group: in order of first appearance, or in the
// order of its xsl:sort keys, which are computed with each group as the
// current group. group-by finds an item's groups through a hash of the
// keys' comparison texts.
#include <cstring>

#include "core/memory/alloc.h"
#include "functions/collation/collation.h"
#include "xpath/entry/compiled.h"
#include "xpath/values/node_array.h"
#include "xpath/values/result.h"
#include "xpath/values/value_carrier.h"
#include "xslt/model/engine.h"
#include "xslt/run/grouping_keys.h"
#include "xslt/compile/xslt_compile.h"

namespace {

struct Group {
  char *comparison;  // owned; NULL for the pattern kinds
  char *key;         // owned item text of the grouping key; NULL for the pattern kinds
  XPathNodeArray *items;
};

// The groups made so far and, for group-by, an open-addressed index of them
// by comparison text (slot holds group index + 1).
class GroupList {
 public:
  GroupList() = default;
  ~GroupList() {
    for (size_t i = 0; i < count_; ++i) {
      qv::rt_free(groups_[i].comparison);
      qv::rt_free(groups_[i].key);
      xpath_nodeset_free(groups_[i].items);
    }
    qv::rt_free(groups_);
    qv::rt_free(slots_);
  }
  GroupList(const GroupList &) = delete;
  GroupList &operator=(const GroupList &) = delete;

  size_t count() const { return count_; }
  Group &at(size_t i) { return groups_[i]; }
  Group *last() { return count_ ? &groups_[count_ - 1] : nullptr; }

  // Opens a group with the texts (taken over, either may be NULL); NULL
  // when memory runs out.
  Group *open(char *comparison, char *key) {
    XPathNodeArray *items = count_ < capacity_ || grow() ? xpath_nodeset_new() : nullptr;
    if (!items) {
      qv::rt_free(comparison);
      qv::rt_free(key);
      return nullptr;
    }
    items->sequence = 1;
    groups_[count_] = {comparison, key, items};
    return &groups_[count_++];
  }

  // The group with an equal comparison text, opening one (and indexing it)
  // when none exists; both texts are taken over either way. NULL when
  // memory runs out.
  Group *find_or_open(char *comparison, char *key) {
    if (!slots_ && !grow_slots(64)) {
      qv::rt_free(comparison);
      qv::rt_free(key);
      return nullptr;
    }
    size_t slot = xslt_hash_slot(xslt_name_hash(comparison), slot_count_);
    while (slots_[slot]) {
      Group &g = groups_[slots_[slot] - 1];
      if (std::strcmp(g.comparison, comparison) == 0) {
        qv::rt_free(comparison);
        qv::rt_free(key);
        return &g;
      }
      slot = (slot + 1) & (slot_count_ - 1);
    }
    Group *group = open(comparison, key);
    if (!group) return nullptr;
    slots_[slot] = count_;
    if (2 * count_ > slot_count_ && !grow_slots(slot_count_ * 2)) return nullptr;
    return &groups_[count_ - 1];
  }

 private:
  bool grow() {
    size_t grown = capacity_ ? capacity_ * 2 : 8;
    auto *fresh = static_cast<Group *>(qv::rt_realloc(groups_, grown * sizeof(Group)));
    if (!fresh) return false;
    groups_ = fresh;
    capacity_ = grown;
    return true;
  }

  bool grow_slots(size_t size) {
    auto *fresh = static_cast<size_t *>(qv::rt_calloc(size, sizeof(size_t)));
    if (!fresh) return false;
    for (size_t i = 0; i < count_; ++i) {
      size_t slot = xslt_hash_slot(xslt_name_hash(groups_[i].comparison), size);
      while (fresh[slot]) slot = (slot + 1) & (size - 1);
      fresh[slot] = i + 1;
    }
    qv::rt_free(slots_);
    slots_ = fresh;
    slot_count_ = size;
    return true;
  }

  Group *groups_ = nullptr;
  size_t count_ = 0;
  size_t capacity_ = 0;
  size_t *slots_ = nullptr;
  size_t slot_count_ = 0;
};

// Adds the item unless the group already ends with it (a key sequence may
// name one group twice); false when memory runs out.
bool add_item(Group *group, QuorvelNode *item) {
  if (!group) return false;
  XPathNodeArray *items = group->items;
  if (items->count && items->items[items->count - 1] == item) return true;
  return xpath_nodeset_add_fast(items, item) == QUORVEL_OK;
}

bool is_predicate_pattern(const XsltMatchPattern *pattern) {
  const char *text = pattern->expression ? pattern->expression->text : nullptr;
  if (!text) return false;
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
  if (*text++ != '.') return false;
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
  return *text == '[' || *text == '\0';
}

// Whether the item matches a group-starting-with or group-ending-with
// pattern. An atomic item can match only a predicate pattern ".[...]",
// which, read as an expression, gives the item back when it matches.
bool item_matches(XsltTransformState *state, const XsltInstruction *instruction, const XsltMatchPattern *pattern,
                  QuorvelNode *item) {
  if (item->kind != QUORVEL_NODE_ITEM) return xslt_node_matches(state, pattern, item, instruction->namespaces);
  if (!is_predicate_pattern(pattern)) return false;
  QuorvelXPathResult *result = xslt_eval(state, pattern->expression, item);
  bool matched = result && result->kind == QUORVEL_XPATH_NODESET && result->value.nodes &&
                 result->value.nodes->count > 0;
  xslt_release_value(result);
  return matched;
}

class GroupBuilder {
 public:
  GroupBuilder(XsltTransformState *state, const XsltInstruction *instruction, const Collation &collation,
               GroupList &groups)
      : state_(state), instruction_(instruction), collation_(collation), groups_(groups) {}

  // Places every item into its groups; false when the run fails (the error
  // is reported) or memory runs out.
  bool build(QuorvelNode *const *items, size_t count) {
    state_->size = count;
    bool previous_ended = false;
    for (size_t i = 0; i < count; ++i) {
      QuorvelNode *item = items[i];
      state_->position = i + 1;
      bool ok = true;
      if (instruction_->group_by) {
        ok = by_key(item);
      } else if (instruction_->group_ending_with) {
        Group *group = (i == 0 || previous_ended) ? groups_.open(nullptr, nullptr) : groups_.last();
        ok = add_item(group, item);
        previous_ended = ok && item_matches(state_, instruction_, instruction_->group_ending_with, item);
      } else {
        bool starts = i == 0 || item_matches(state_, instruction_, instruction_->group_starting_with, item);
        ok = add_item(starts ? groups_.open(nullptr, nullptr) : groups_.last(), item);
      }
      if (!ok || state_->failed) return false;
    }
    return true;
  }

 private:
  bool by_key(QuorvelNode *item) {
    QuorvelXPathResult *value = xslt_eval(state_, instruction_->group_by, item);
    if (state_->failed) {
      xslt_release_value(value);
      return false;
    }
    GroupingKeyValues keys;
    bool read = keys.read(value, collation_);
    xslt_release_value(value);
    if (!read) return memory_out();
    if (instruction_->group_composite) {
      char *comparison = keys.joined_comparison();
      char *key = comparison ? keys.sequence_text() : nullptr;
      if (!key) {
        qv::rt_free(comparison);
        return memory_out();
      }
      return place(item, comparison, key);
    }
    if (instruction_->group_adjacent) {
      if (keys.count() != 1) {
        xslt_fail(state_,
                  "XTTE1100: xsl:for-each-group: the group-adjacent key of item %llu is %zu values, not one (line %d)",
                  static_cast<unsigned long long>(state_->position), keys.count(), static_cast<int>(instruction_->line));
        return false;
      }
      char *key = keys.item_text(0);
      if (!key) return memory_out();
      return place(item, keys.take_comparison(0), key);
    }
    for (size_t k = 0; k < keys.count(); ++k) {
      char *key = keys.item_text(k);
      if (!key) return memory_out();
      if (!place(item, keys.take_comparison(k), key)) return false;
    }
    return true;
  }

  // Puts the item into the group of the key (both texts taken over).
  bool place(QuorvelNode *item, char *comparison, char *key) {
    if (!comparison) {
      qv::rt_free(key);
      return memory_out();
    }
    if (!instruction_->group_adjacent) return add_item(groups_.find_or_open(comparison, key), item) || memory_out();
    Group *last = groups_.last();
    if (last && std::strcmp(last->comparison, comparison) == 0) {
      qv::rt_free(comparison);
      qv::rt_free(key);
      return add_item(last, item) || memory_out();
    }
    return add_item(groups_.open(comparison, key), item) || memory_out();
  }

  bool memory_out() {
    xslt_fail(state_, "out of memory while grouping");
    return false;
  }

  XsltTransformState *state_;
  const XsltInstruction *instruction_;
  const Collation &collation_;
  GroupList &groups_;
};

// The collation of the instruction; false (with the error) when it names
// none this library has.
bool read_collation(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context,
                    Collation *collation) {
  if (!instruction->group_collation) return true;
  char *uri = eval_avt(state, instruction->group_collation, context);
  if (!uri) return false;
  bool known = collation_from_uri(uri, collation);
  if (!known)
    xslt_fail(state, "XTDE1110: xsl:for-each-group: unknown collation \"%s\" (line %d)", uri,
              static_cast<int>(instruction->line));
  qv::rt_free(uri);
  return known;
}

// Sets the group being sorted as the current group.
struct SortingGroups {
  XsltTransformState *state;
  GroupList *groups;
};

void set_sorting_group(void *data, size_t index) {
  auto *sorting = static_cast<SortingGroups *>(data);
  Group &group = sorting->groups->at(index);
  sorting->state->current_group = group.items;
  sorting->state->current_grouping_key = group.key;
}

// Runs the body once per group, in sorted order when there are sort keys.
int run_groups(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context,
               GroupList &groups) {
  size_t count = groups.count();
  auto *order = static_cast<size_t *>(qv::rt_alloc(count * sizeof(size_t)));
  auto *firsts = static_cast<QuorvelNode **>(qv::rt_alloc(count * sizeof(QuorvelNode *)));
  if (!order || !firsts) {
    qv::rt_free(order);
    qv::rt_free(firsts);
    xslt_fail(state, "out of memory while grouping");
    return -1;
  }
  for (size_t g = 0; g < count; ++g) firsts[g] = groups.at(g).items->items[0];
  SortingGroups sorting{state, &groups};
  xslt_sort_order(state, instruction, context, firsts, count, set_sorting_group, &sorting, order);
  int result = state->failed ? -1 : 0;
  state->size = count;
  for (size_t g = 0; g < count && result == 0; ++g) {
    Group &group = groups.at(order[g]);
    state->current_group = group.items;
    state->current_grouping_key = group.key;
    state->position = g + 1;
    result = xslt_exec_instrs(state, instruction->body, firsts[order[g]]);
  }
  qv::rt_free(order);
  qv::rt_free(firsts);
  return result;
}

}  // namespace

QUORVEL_XSLT_HANDLER(op_for_each_group) {
  if (!instruction->group_by && !instruction->group_starting_with && !instruction->group_ending_with) return 0;
  if (!instruction->select) return 0;
  XsltRuleAbsent absent(state);
  Collation collation;
  if (!read_collation(state, instruction, context, &collation)) return -1;
  QuorvelXPathResult *selected = xslt_eval(state, instruction->select, context);
  if (!selected) return state->failed ? -1 : 0;
  if (selected->kind != QUORVEL_XPATH_NODESET) {
    // A single atomic value: a population of one item.
    selected = xpath_nodeset_result(xpath_result_take_items(nullptr, selected));
    if (!selected) {
      xslt_fail(state, "out of memory while grouping");
      return -1;
    }
  }
  if (!selected->value.nodes || selected->value.nodes->count == 0) {
    xslt_release_value(selected);
    return 0;
  }
  const XPathNodeArray *items = selected->value.nodes;
  XPathNodeArray *saved_group = state->current_group;
  char *saved_key = state->current_grouping_key;
  uint64_t saved_position = state->position, saved_size = state->size;
  int result = 0;
  {
    GroupList groups;
    GroupBuilder builder(state, instruction, collation, groups);
    if (!builder.build(items->items, items->count)) result = -1;
    state->position = saved_position;
    state->size = saved_size;
    if (result == 0 && groups.count() > 0) result = run_groups(state, instruction, context, groups);
  }
  state->current_group = saved_group;
  state->current_grouping_key = saved_key;
  state->position = saved_position;
  state->size = saved_size;
  xslt_release_value(selected);
  return result;
}
