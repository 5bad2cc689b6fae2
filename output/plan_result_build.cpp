// Building a result from a flat list of caller items.
#include "output/plan.h"
#include "output/scratch_array.h"

namespace {

// Replays the items against a stack of open records. The top of the stack is the parent of
// whatever comes next, and every value and string lives in arena_ until run hands the arena over
// to the result.
class ResultBuilder {
 public:
  explicit ResultBuilder(const QuorvelPlan *plan) : plan_(plan) {}
  // Frees the partial tree on each failing path of run; after a handover there are no chunks left
  // to release.
  ~ResultBuilder() { plan_arena_release(&arena_); }

  QuorvelPlanValue *run(const QuorvelPlanItem *items, size_t count, int *status) {
    int result = QUORVEL_OK;
    // The first failing item ends the loop, and its code becomes the status.
    for (size_t i = 0; i < count && result == QUORVEL_OK; ++i) result = item(items[i]);
    // A record that was not closed makes the list invalid, and so does a list of skipped item
    // types alone, which leaves root_ NULL.
    if (result == QUORVEL_OK && (open_.size() != 0 || !root_)) result = QUORVEL_ERROR_INVALID;
    if (result == QUORVEL_OK && arena_.failed) result = QUORVEL_ERROR_MEMORY;
    if (result != QUORVEL_OK) {
      plan_set_status(status, result);
      return nullptr;
    }
    QuorvelPlanValue *value = plan_result_finish(&arena_, root_);
    // plan_result_finish has either moved the chunks into the result's own arena or released them.
    // Dropping the pointer keeps the destructor from releasing them a second time.
    arena_.chunks = nullptr;
    plan_set_status(status, value ? QUORVEL_OK : QUORVEL_ERROR_MEMORY);
    return value;
  }

 private:
  QuorvelPlanValue *innermost() { return open_.size() ? open_[open_.size() - 1] : nullptr; }

  int item(const QuorvelPlanItem &item) {
    switch (item.type) {
      case QUORVEL_PLAN_ITEM_OPEN:
        return open_record(item);
      case QUORVEL_PLAN_ITEM_TEXT:
        return add_text(item);
      case QUORVEL_PLAN_ITEM_ATTRIBUTE:
        // An attribute needs an open record and a name; its bytes may be NULL, which gives an
        // empty value.
        if (!innermost() || !item.name) return QUORVEL_ERROR_INVALID;
        return add_attribute(item);
      case QUORVEL_PLAN_ITEM_CLOSE:
        if (!innermost()) return QUORVEL_ERROR_INVALID;
        open_.truncate(open_.size() - 1);
        return QUORVEL_OK;
      // Item types not listed above are skipped without an error.
      default:
        return QUORVEL_OK;
    }
  }

  // UINT32_MAX in an item stands for "no child row"; values store the same thing as -1.
  bool has_child_row(const QuorvelPlanItem &item) const { return item.child_row != UINT32_MAX; }

  int open_record(const QuorvelPlanItem &item) {
    if (item.element_row >= plan_->element_row_count) return QUORVEL_ERROR_INVALID;
    const QuorvelPlanElementRow &row = plan_->rows[item.element_row];
    // The index is checked here because child_rows is indexed directly further down.
    if (has_child_row(item) && item.child_row >= row.child_row_count) return QUORVEL_ERROR_INVALID;
    QuorvelPlanValue *parent = innermost();
    // A result has one root: in the sequence open, close, open the third item finds no parent but
    // a root already set, and is refused.
    if (!parent && root_) return QUORVEL_ERROR_INVALID;
    QuorvelPlanValue *value = plan_value_new(&arena_, QUORVEL_PLAN_VALUE_RECORD);
    if (!value) return QUORVEL_ERROR_MEMORY;
    value->element_row = static_cast<int32_t>(item.element_row);
    value->child_row = has_child_row(item) ? static_cast<int32_t>(item.child_row) : -1;
    if (has_child_row(item)) {
      const QuorvelPlanChildRow &child = row.child_rows[item.child_row];
      // These pointers still belong to the plan. plan_result_finish later replaces them with arena
      // copies, so the result does not depend on the plan's lifetime.
      value->name = child.name;
      value->namespace_prefix = child.output_prefix;
      value->namespace_uri = child.namespace_uri;
    } else {
      value->name = row.name;
    }
    if (parent) {
      // Taken before the append raises child_count, so siblings are numbered 0, 1, 2 in item
      // order.
      value->order_index = static_cast<int32_t>(parent->child_count);
      if (!plan_value_append(&arena_, parent, value)) return QUORVEL_ERROR_MEMORY;
    } else {
      root_ = value;
    }
    // The record is already linked to its parent or root_ at this point; pushing it makes it the
    // parent of the following items until its close item.
    return open_.push(value) ? QUORVEL_OK : QUORVEL_ERROR_MEMORY;
  }

  int add_text(const QuorvelPlanItem &item) {
    QuorvelPlanValue *parent = innermost();
    if (!parent || item.element_row >= plan_->element_row_count) return QUORVEL_ERROR_INVALID;
    QuorvelPlanValue *value = plan_value_new(&arena_, QUORVEL_PLAN_VALUE_TEXT);
    if (!value) return QUORVEL_ERROR_MEMORY;
    value->element_row = static_cast<int32_t>(item.element_row);
    value->child_row = has_child_row(item) ? static_cast<int32_t>(item.child_row) : -1;
    // When no child row is found the name stays NULL, as plan_value_new left it, and the item is
    // still accepted.
    if (const QuorvelPlanChildRow *row = plan_child_row(plan_, item.element_row, item.child_row)) {
      value->name = row->name;
    }
    // NULL bytes mean empty text, whatever length the item gives.
    value->length = item.bytes ? item.length : 0;
    value->text = plan_arena_strndup(&arena_, item.bytes ? item.bytes : "", value->length);
    if (!value->text) return QUORVEL_ERROR_MEMORY;
    value->order_index = static_cast<int32_t>(parent->child_count);
    return plan_value_append(&arena_, parent, value) ? QUORVEL_OK : QUORVEL_ERROR_MEMORY;
  }

  int add_attribute(const QuorvelPlanItem &item) {
    QuorvelPlanValue *parent = innermost();
    size_t length = item.bytes ? item.length : 0;
    // Item bytes come with a length, while plan_value_add_attribute takes a C string, hence this
    // intermediate copy in the arena.
    char *text = plan_arena_strndup(&arena_, item.bytes ? item.bytes : "", length);
    if (!text) return QUORVEL_ERROR_MEMORY;
    return plan_value_add_attribute(&arena_, parent, item.name, text, nullptr, nullptr) ? QUORVEL_OK
                                                                                        : QUORVEL_ERROR_MEMORY;
  }

  const QuorvelPlan *plan_;
  PlanArena arena_{};
  QuorvelPlanValue *root_ = nullptr;
  ScratchArray<QuorvelPlanValue *> open_;
};

}  // namespace

extern "C" {

QUORVEL_API QuorvelPlanValue *quorvel_plan_result_build(const QuorvelPlan *plan, const QuorvelPlanItem *items,
                                                        size_t count, int *status) {
  if (!plan || !items || count == 0) {
    plan_set_status(status, QUORVEL_ERROR_INVALID);
    return nullptr;
  }
  ResultBuilder builder(plan);
  return builder.run(items, count, status);
}

}  // extern "C"
