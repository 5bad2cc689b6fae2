// xsl:for-each-group: partitions the selected items by a grouping key
// (group-by, group-adjacent) or by a pattern that starts or ends groups, and
// runs the body once per group in order of first appearance. group-by finds
// an item's group through a hash of the keys seen so far.
#include <cstring>

#include "core/alloc.h"
#include "xpath/conversions.h"
#include "xpath/node_array.h"
#include "xpath/result.h"
#include "xslt/engine.h"
#include "xslt/xslt_compile.h"

namespace {

struct Group {
  char *key;  // owned; NULL for the pattern kinds or a key that failed
  XPathNodeArray *items;
};

const char *key_or_empty(const char *key) { return key ? key : ""; }

// The groups made so far and, for group-by, an open-addressed index of them
// by key (slot holds group index + 1).
class GroupList {
 public:
  explicit GroupList(size_t item_count) : capacity_(item_count) {
    groups_ = static_cast<Group *>(qv::rt_calloc(item_count, sizeof(Group)));
  }
  ~GroupList() {
    if (groups_)
      for (size_t i = 0; i < count_; ++i) {
        qv::rt_free(groups_[i].key);
        xpath_nodeset_free(groups_[i].items);
      }
    qv::rt_free(groups_);
    qv::rt_free(slots_);
  }
  GroupList(const GroupList &) = delete;
  GroupList &operator=(const GroupList &) = delete;

  bool ready() const { return groups_ != nullptr; }
  size_t count() const { return count_; }
  Group &at(size_t i) { return groups_[i]; }
  Group *last() { return count_ ? &groups_[count_ - 1] : nullptr; }

  // Opens a group with the key (taken over); NULL when memory runs out.
  Group *open(char *key) {
    if (count_ == capacity_) {
      qv::rt_free(key);
      return nullptr;
    }
    XPathNodeArray *items = xpath_nodeset_new();
    if (!items) {
      qv::rt_free(key);
      return nullptr;
    }
    groups_[count_] = {key, items};
    return &groups_[count_++];
  }

  // The group with an equal key, opening one (and indexing it) when none
  // exists; the key is taken over either way. NULL when memory runs out.
  Group *find_or_open(char *key) {
    if (!slots_ && !grow_slots(64)) {
      qv::rt_free(key);
      return nullptr;
    }
    uint64_t hash = xslt_name_hash(key_or_empty(key));
    size_t slot = xslt_hash_slot(hash, slot_count_);
    while (slots_[slot]) {
      Group &g = groups_[slots_[slot] - 1];
      if (std::strcmp(key_or_empty(g.key), key_or_empty(key)) == 0) {
        qv::rt_free(key);
        return &g;
      }
      slot = (slot + 1) & (slot_count_ - 1);
    }
    Group *group = open(key);
    if (!group) return nullptr;
    slots_[slot] = count_;
    if (2 * count_ > slot_count_ && !grow_slots(slot_count_ * 2)) {
      slots_[slot] = 0;  // stays usable: the group exists, it is only not indexed
      return nullptr;
    }
    return group;
  }

 private:
  bool grow_slots(size_t size) {
    auto *fresh = static_cast<size_t *>(qv::rt_calloc(size, sizeof(size_t)));
    if (!fresh) return false;
    for (size_t i = 0; i < count_; ++i) {
      size_t slot = xslt_hash_slot(xslt_name_hash(key_or_empty(groups_[i].key)), size);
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
  size_t capacity_;
  size_t *slots_ = nullptr;
  size_t slot_count_ = 0;
};

// The grouping key of an item: its string value, NULL when the evaluation
// failed. *memory_out is set when the text could not be allocated.
char *grouping_key(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *item,
                   bool *memory_out) {
  QuorvelXPathResult *result = xslt_eval(state, instruction->group_by, item);
  if (!result) return nullptr;
  char *key = xpath_to_string(result);
  xslt_release_value(result);
  if (!key) *memory_out = true;
  return key;
}

// Places every item into its group; false when memory runs out.
bool build_groups(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *const *items,
                  size_t count, GroupList &groups) {
  bool previous_ended = false;
  for (size_t i = 0; i < count; ++i) {
    QuorvelNode *item = items[i];
    Group *group = nullptr;
    if (instruction->group_by) {
      bool memory_out = false;
      char *key = grouping_key(state, instruction, item, &memory_out);
      if (memory_out) return false;
      if (instruction->group_adjacent) {
        Group *last = groups.last();
        if (last && std::strcmp(key_or_empty(last->key), key_or_empty(key)) == 0) {
          qv::rt_free(key);
          group = last;
        } else {
          group = groups.open(key);
        }
      } else {
        group = groups.find_or_open(key);
      }
    } else if (instruction->group_ending_with) {
      group = (i == 0 || previous_ended) ? groups.open(nullptr) : groups.last();
      previous_ended = xslt_node_matches(state, instruction->group_ending_with, item, instruction->namespaces);
    } else {
      bool starts = i == 0 || xslt_node_matches(state, instruction->group_starting_with, item, instruction->namespaces);
      group = starts ? groups.open(nullptr) : groups.last();
    }
    if (!group || xpath_nodeset_add_fast(group->items, item) != QUORVEL_OK) return false;
  }
  return true;
}

}  // namespace

QUORVEL_XSLT_HANDLER(op_for_each_group) {
  if (!instruction->group_by && !instruction->group_starting_with && !instruction->group_ending_with) return 0;
  if (!instruction->select) return 0;
  QuorvelXPathResult *selected = xslt_eval(state, instruction->select, context);
  if (!selected) return 0;
  if (selected->kind != QUORVEL_XPATH_NODESET || !selected->value.nodes || selected->value.nodes->count == 0) {
    xslt_release_value(selected);
    return 0;
  }
  const XPathNodeArray *items = selected->value.nodes;
  int result = 0;
  {
    GroupList groups(items->count);
    if (!groups.ready() || !build_groups(state, instruction, items->items, items->count, groups)) {
      result = -1;
    } else {
      XPathNodeArray *saved_group = state->current_group;
      char *saved_key = state->current_grouping_key;
      uint64_t saved_position = state->position, saved_size = state->size;
      state->size = groups.count();
      for (size_t g = 0; g < groups.count() && result == 0; ++g) {
        Group &group = groups.at(g);
        state->current_group = group.items;
        state->current_grouping_key = group.key;
        state->position = g + 1;
        result = xslt_exec_instrs(state, instruction->body, group.items->items[0]);
      }
      state->current_group = saved_group;
      state->current_grouping_key = saved_key;
      state->position = saved_position;
      state->size = saved_size;
    }
  }
  xslt_release_value(selected);
  return result;
}
