// xsl:merge: gathers the items of every merge source with their composite
// merge keys, orders them by key and runs the merge action once per run of
// equal keys, with the nodes of each source for that key in its own group.
// Each component of a key compares by value where both sides are numbers,
// or dates, times or durations of one type, else as text by code points.
#include <cstdlib>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/memory/growable_array.h"
#include "core/memory/thread_state.h"
#include "xpath/values/conversions.h"
#include "xpath/values/node_array.h"
#include "xpath/values/result.h"
#include "xslt/model/engine.h"
#include "xslt/run/key_value_count.h"
#include "xslt/run/typed_key.h"

namespace {

struct MergeEntry {
  char *key;  // owned composite key: the components' texts joined by kKeySeparator
  XsltTypedKey *parts;  // owned: the typed reading of each component
  size_t part_count;
  QuorvelNode *node;
  size_t source;
  size_t sequence;
};

// Set by each xsl:merge before its sort: the merge order is descending.
QV_THREAD_LOCAL int g_merge_desc = 0;

constexpr char kKeySeparator = '\x01';

class MergeRun {
 public:
  ~MergeRun() {
    for (MergeEntry &entry : entries_) {
      qv::rt_free(entry.key);
      qv::rt_free(entry.parts);
    }
    for (size_t i = 0; i < source_count_; ++i) {
      if (selections_) xslt_release_value(selections_[i]);
      if (groups_) qv::rt_free(groups_[i].nodes);
    }
    qv::rt_free(selections_);
    qv::rt_free(groups_);
    qv::rt_free(sources_);
  }

  // Collects the merge sources and the action; false when there is nothing
  // to run or no memory.
  bool prepare(const XsltInstruction *merge) {
    for (const XsltInstruction *child = merge->body; child; child = child->next) {
      if (child->opcode == kXsltMergeSource) ++source_count_;
      if (child->opcode == kXsltMergeAction) action_ = child;
    }
    if (source_count_ == 0 || !action_) {
      source_count_ = 0;
      return false;
    }
    sources_ = static_cast<const XsltInstruction **>(qv::rt_calloc(source_count_, sizeof(XsltInstruction *)));
    selections_ = static_cast<QuorvelXPathResult **>(qv::rt_calloc(source_count_, sizeof(QuorvelXPathResult *)));
    groups_ = static_cast<XsltMergeGroup *>(qv::rt_calloc(source_count_, sizeof(XsltMergeGroup)));
    if (!sources_ || !selections_ || !groups_) return false;
    size_t j = 0;
    for (const XsltInstruction *child = merge->body; child; child = child->next)
      if (child->opcode == kXsltMergeSource) {
        sources_[j] = child;
        groups_[j].source_name = child->name;
        ++j;
      }
    return true;
  }

  void collect(XsltTransformState *state, const XsltInstruction *merge, QuorvelNode *context) {
    g_merge_desc = 0;
    for (size_t j = 0; j < source_count_; ++j) {
      const XsltInstruction *source = sources_[j];
      if (!source->select) continue;
      selections_[j] = xslt_eval(state, source->select, context);
      QuorvelXPathResult *selected = selections_[j];
      if (!selected || selected->kind != QUORVEL_XPATH_NODESET || !selected->value.nodes) continue;
      const XsltInstruction *keys = merge->body;
      for (const XsltInstruction *child = source->body; child; child = child->next)
        if (child->opcode == kXsltMergeKey) {
          keys = source->body;
          break;
        }
      if (keys && keys->opcode == kXsltMergeKey && keys->start_at == 1) g_merge_desc = 1;
      const XPathNodeArray *nodes = selected->value.nodes;
      const size_t first = entries_.size();
      for (size_t i = 0; i < nodes->count && !state->failed; ++i) add_entry(state, keys, nodes->items[i], j);
      check_order(state, first);
    }
  }

  // XTDE2220 when the source's items, from entry `first` on, are not in
  // the order of their merge keys (XSLT 3.0 §15: each input is sorted).
  void check_order(XsltTransformState *state, size_t first) {
    for (size_t i = first + 1; i < entries_.size() && !state->failed; ++i) {
      int order = compare_keys(&entries_[i - 1], &entries_[i]);
      if (g_merge_desc ? order < 0 : order > 0) {
        const char *name = groups_[entries_[i].source].source_name;
        xslt_fail(state, "XTDE2220: the items of merge source %s are not in the order of their merge keys",
                  name ? name : "(unnamed)");
      }
    }
  }

  void sort() {
    if (entries_.size() > 1)
      std::qsort(entries_.data(), entries_.size(), sizeof(MergeEntry), [](const void *a, const void *b) {
        return merge_entry_cmp(static_cast<const MergeEntry *>(a), static_cast<const MergeEntry *>(b));
      });
  }

  int run(XsltTransformState *state, QuorvelNode *context) {
    char *saved_key = state->current_merge_key;
    XsltMergeGroup *saved_groups = state->merge_groups;
    size_t saved_count = state->merge_group_count;
    int result = 0;
    for (size_t start = 0; start < entries_.size() && result == 0;) {
      size_t end = start + 1;
      while (end < entries_.size() && compare_keys(&entries_[end], &entries_[start]) == 0) ++end;
      for (size_t j = 0; j < source_count_; ++j) groups_[j].count = 0;
      for (size_t i = start; i < end; ++i) {
        if (!group_add(groups_[entries_[i].source], entries_[i].node)) {
          result = -1;
          break;
        }
      }
      if (result != 0) break;
      QuorvelNode *action_context = context;
      for (size_t j = 0; j < source_count_; ++j)
        if (groups_[j].count > 0) {
          action_context = groups_[j].nodes[0];
          break;
        }
      state->current_merge_key = entries_[start].key;
      state->merge_groups = groups_;
      state->merge_group_count = source_count_;
      result = xslt_exec_instrs(state, action_->body, action_context);
      start = end;
    }
    state->current_merge_key = saved_key;
    state->merge_groups = saved_groups;
    state->merge_group_count = saved_count;
    return result;
  }

  // Component by component: by value where both readings allow it, else
  // the texts by code points.
  static int compare_keys(const MergeEntry *a, const MergeEntry *b) {
    const char *x = a->key, *y = b->key;
    for (size_t i = 0;; ++i) {
      const char *x_end = std::strchr(x, kKeySeparator), *y_end = std::strchr(y, kKeySeparator);
      size_t x_length = x_end ? static_cast<size_t>(x_end - x) : std::strlen(x);
      size_t y_length = y_end ? static_cast<size_t>(y_end - y) : std::strlen(y);
      int order = 0;
      if (i < a->part_count && i < b->part_count && xslt_keys_compare_by_number(a->parts[i], b->parts[i])) {
        order = xslt_compare_key_numbers(a->parts[i].number, b->parts[i].number);
      } else {
        order = std::memcmp(x, y, x_length < y_length ? x_length : y_length);
        if (order == 0 && x_length != y_length) order = x_length < y_length ? -1 : 1;
      }
      if (order != 0) return order < 0 ? -1 : 1;
      if (!x_end || !y_end) return x_end ? 1 : (y_end ? -1 : 0);
      x = x_end + 1;
      y = y_end + 1;
    }
  }

  static int merge_entry_cmp(const MergeEntry *a, const MergeEntry *b) {
    int order = compare_keys(a, b);
    if (order != 0) return g_merge_desc ? -order : order;
    return a->sequence < b->sequence ? -1 : (a->sequence > b->sequence ? 1 : 0);
  }

 private:
  static bool group_add(XsltMergeGroup &group, QuorvelNode *node) {
    if (group.count == group.capacity) {
      size_t capacity = group.capacity ? group.capacity * 2 : 4;
      auto *grown = static_cast<QuorvelNode **>(qv::rt_realloc(group.nodes, capacity * sizeof(QuorvelNode *)));
      if (!grown) return false;
      group.nodes = grown;
      group.capacity = capacity;
    }
    group.nodes[group.count++] = node;
    return true;
  }

  // The composite key of a node: the merge keys' string values joined by
  // the separator byte, with the typed reading of each in `parts` (one slot
  // per merge key). NULL when memory runs out.
  static char *composite_key(XsltTransformState *state, const XsltInstruction *keys, QuorvelNode *node,
                             XsltTypedKey *parts) {
    char *key = qv::rt_strdup("");
    size_t part = 0;
    for (const XsltInstruction *k = keys; k && key; k = k->next) {
      if (k->opcode != kXsltMergeKey || !k->select) continue;
      QuorvelXPathResult *value = xslt_eval(state, k->select, node);
      if (value) xslt_read_typed_key(value, &parts[part]);
      ++part;
      // Unlike a sort key, a merge key has no backwards-compatible reading.
      if (value && !xslt_key_value_single(state, value, "xsl:merge-key", k->line, false)) {
        xslt_release_value(value);
        qv::rt_free(key);
        return nullptr;
      }
      char *text = value ? xpath_to_string(value) : qv::rt_strdup("");
      xslt_release_value(value);
      if (!text) {
        qv::rt_free(key);
        return nullptr;
      }
      size_t have = std::strlen(key), add = std::strlen(text), separator = have ? 1 : 0;
      auto *joined = static_cast<char *>(qv::rt_realloc(key, have + separator + add + 1));
      if (joined) {
        if (separator) joined[have] = kKeySeparator;
        std::memcpy(joined + have + separator, text, add + 1);
        key = joined;
      } else {
        qv::rt_free(key);
        key = nullptr;
      }
      qv::rt_free(text);
    }
    return key;
  }

  void add_entry(XsltTransformState *state, const XsltInstruction *keys, QuorvelNode *node, size_t source) {
    size_t count = 0;
    for (const XsltInstruction *k = keys; k; k = k->next) count += k->opcode == kXsltMergeKey && k->select;
    auto *parts = static_cast<XsltTypedKey *>(qv::rt_calloc(count ? count : 1, sizeof(XsltTypedKey)));
    char *key = parts ? composite_key(state, keys, node, parts) : nullptr;
    if (!key || !entries_.push(MergeEntry{key, parts, count, node, source, entries_.size()})) {
      qv::rt_free(key);
      qv::rt_free(parts);
    }
  }

  const XsltInstruction **sources_ = nullptr;
  size_t source_count_ = 0;
  const XsltInstruction *action_ = nullptr;
  QuorvelXPathResult **selections_ = nullptr;
  XsltMergeGroup *groups_ = nullptr;
  qv::GrowableArray<MergeEntry, 0> entries_;
};

}  // namespace

QUORVEL_XSLT_HANDLER(op_merge) {
  XsltRuleAbsent absent(state);
  MergeRun run;
  if (!run.prepare(instruction)) return 0;
  run.collect(state, instruction, context);
  if (state->failed) return -1;
  run.sort();
  return run.run(state, context);
}
