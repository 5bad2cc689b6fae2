// `group by`: tuples with equal key strings become one tuple, in order of
// each group's first member. Groups are found through a hash table.
#include <cstring>

#include "core/alloc.h"
#include "xpath/carrier_text.h"
#include "xpath/conversions.h"
#include "xpath/node_array.h"
#include "xpath/result.h"
#include "xquery/text_buffer.h"
#include "xquery/tuple_stream.h"

namespace {

struct Group {
  char *key;         // the key strings, each followed by 0x01
  char **values;     // per grouping variable: its string value in the first member
  size_t *members;   // tuple indexes in order
  size_t member_count;
  size_t member_capacity;
};

uint64_t hash_of(std::string_view key) {
  uint64_t hash = 1469598103934665603ull;
  for (unsigned char byte : key) hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

class Groups {
 public:
  explicit Groups(uint64_t key_count) : key_count_(key_count) {}
  Groups(const Groups &) = delete;
  Groups &operator=(const Groups &) = delete;
  ~Groups() {
    for (size_t g = 0; g < count_; ++g) {
      qv::rt_free(groups_[g].key);
      if (groups_[g].values != nullptr)
        for (uint64_t k = 0; k < key_count_; ++k) qv::rt_free(groups_[g].values[k]);
      qv::rt_free(groups_[g].values);
      qv::rt_free(groups_[g].members);
    }
    qv::rt_free(groups_);
    qv::rt_free(slots_);
  }

  // Adds the tuple to the group of that key, made when new; the key and
  // the values are taken over. False for a NULL key or when memory runs out.
  bool add(size_t tuple, char *key, char **values) {
    if (key == nullptr || !reserve()) return release(key, values);
    size_t index = find(key);
    if (index == count_) {
      Group &group = groups_[count_];
      group = Group{key, values, nullptr, 0, 0};
      ++count_;
      slots_[slot_of(key)] = count_;  // slots hold index + 1
    } else {
      release(key, values);
    }
    Group &group = groups_[index];
    if (group.member_count == group.member_capacity) {
      size_t capacity = group.member_capacity ? group.member_capacity * 2 : 4;
      auto *grown = static_cast<size_t *>(qv::rt_realloc(group.members, capacity * sizeof(size_t)));
      if (grown == nullptr) return false;
      group.members = grown;
      group.member_capacity = capacity;
    }
    group.members[group.member_count++] = tuple;
    return true;
  }

  size_t count() const { return count_; }
  const Group &operator[](size_t index) const { return groups_[index]; }

 private:
  bool release(char *key, char **values) {
    qv::rt_free(key);
    if (values != nullptr)
      for (uint64_t k = 0; k < key_count_; ++k) qv::rt_free(values[k]);
    qv::rt_free(values);
    return false;
  }
  // The slot that holds the key's group, or the empty slot where it goes.
  size_t slot_of(const char *key) const {
    size_t mask = slot_count_ - 1;
    for (size_t slot = hash_of(key) & mask;; slot = (slot + 1) & mask)
      if (slots_[slot] == 0 || std::strcmp(groups_[slots_[slot] - 1].key, key) == 0) return slot;
  }
  size_t find(const char *key) const {
    size_t slot = slots_[slot_of(key)];
    return slot == 0 ? count_ : slot - 1;
  }
  // Room for one more group in the array and in the table (at most half full).
  bool reserve() {
    if (count_ == capacity_) {
      size_t capacity = capacity_ ? capacity_ * 2 : 8;
      auto *grown = static_cast<Group *>(qv::rt_realloc(groups_, capacity * sizeof(Group)));
      if (grown == nullptr) return false;
      groups_ = grown;
      capacity_ = capacity;
    }
    if ((count_ + 1) * 2 <= slot_count_) return true;
    size_t slot_count = slot_count_ ? slot_count_ * 2 : 16;
    auto *slots = static_cast<size_t *>(qv::rt_calloc(slot_count, sizeof(size_t)));
    if (slots == nullptr) return false;
    qv::rt_free(slots_);
    slots_ = slots;
    slot_count_ = slot_count;
    for (size_t g = 0; g < count_; ++g) slots_[slot_of(groups_[g].key)] = g + 1;
    return true;
  }

  uint64_t key_count_;
  Group *groups_ = nullptr;
  size_t count_ = 0;
  size_t capacity_ = 0;
  size_t *slots_ = nullptr;
  size_t slot_count_ = 0;
};

// The key strings of the bound tuple; a failing key counts as "".
bool key_strings(XqEvaluation *ev, char **values, XqBuffer &key) {
  const QuorvelXQuery *query = ev->query;
  for (uint64_t k = 0; k < query->group_key_count; ++k) {
    bool hard = false;
    QuorvelXPathResult *value = xq_evaluate_soft(&ev->ctx, query->group_keys[k], &hard);
    if (hard) return false;
    values[k] = value != nullptr ? xpath_to_string(value) : qv::rt_strdup("");
    xpath_result_free(value);
    if (values[k] == nullptr) return false;
    buf_str(key, values[k]);
    buf_byte(key, '\x01');
  }
  return !key.failed;
}

const XqTupleVar *var_named(const XqTuple *tuple, const char *name) {
  for (uint32_t i = 0; i < tuple->var_count; ++i)
    if (std::strcmp(tuple->vars[i].name, name) == 0) return &tuple->vars[i];
  return nullptr;
}

// One tuple of a group: each variable of the first member with the items
// of every member, then each grouping variable with its key string.
XqTuple *group_tuple(const QuorvelXQuery *query, const XqTupleList &tuples, const Group &group) {
  const XqTuple *first = tuples.items[group.members[0]];
  XqTuple *tuple = xq_tuple_new(first->var_count + static_cast<uint32_t>(query->group_key_count));
  if (tuple == nullptr) return nullptr;
  bool ok = true;
  for (uint32_t v = 0; ok && v < first->var_count; ++v) {
    XqTupleVar &var = tuple->vars[tuple->var_count++];
    var.name = first->vars[v].name;
    ok = (var.items = xpath_nodeset_new()) != nullptr;
    if (ok) var.items->sequence = 1;
    for (size_t m = 0; ok && m < group.member_count; ++m) {
      const XqTupleVar *member = var_named(tuples.items[group.members[m]], var.name);
      ok = member == nullptr || xq_copy_items(var.items, member->items, false);
    }
  }
  for (uint64_t k = 0; ok && k < query->group_key_count; ++k) {
    XqTupleVar &var = tuple->vars[tuple->var_count++];
    var.name = query->group_names[k];
    ok = (var.items = xpath_nodeset_new()) != nullptr;
    if (!ok) break;
    var.items->sequence = 1;
    var.items->owns_carriers = 1;
    QuorvelNode *carrier = xpath_carrier_plain_new(group.values[k]);
    ok = carrier != nullptr && xpath_nodeset_add(var.items, carrier) == QUORVEL_OK;
    if (!ok) xpath_nodeset_dispose_node(carrier);
  }
  if (ok) return tuple;
  xq_tuple_free(tuple);
  return nullptr;
}

}  // namespace

bool xq_group(XqEvaluation *ev, const XqClauseNames &names, XqTupleList &tuples) {
  const QuorvelXQuery *query = ev->query;
  Groups groups(query->group_key_count);
  for (size_t t = 0; t < tuples.count; ++t) {
    if (!xq_rebind(ev, names, tuples.items[t])) return false;
    auto *values = static_cast<char **>(qv::rt_calloc(query->group_key_count, sizeof(char *)));
    if (values == nullptr) return false;
    XqBuffer key;
    char *key_text = key_strings(ev, values, key) ? key.take() : nullptr;
    if (!groups.add(t, key_text, values)) return false;
  }
  XqTupleList grouped;
  for (size_t g = 0; g < groups.count(); ++g) {
    XqTuple *tuple = group_tuple(query, tuples, groups[g]);
    if (tuple == nullptr || !grouped.append(tuple)) return false;
  }
  tuples.replace_with(grouped);
  return true;
}
