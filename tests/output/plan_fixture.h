// Building plan specifications for tests: rows held in vectors that stay
// put while the plan_spec points at them.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "quorvel.h"
#include "support/tree_builder.h"

namespace qvtest {

// Collects plan rows, links them into a specification and wraps the built plan and its results in
// owning pointers. A test adds an element row, then its attributes and children by the returned
// index; plan_spec() fills in pointers and counts last, and build() passes the outcome to the
// library. From there materialize() reads XML text through a plan, and plan_text() turns a value
// back into a string to compare.
struct PlanFree {
  void operator()(QuorvelPlan *p) const { quorvel_plan_free(p); }
};
using PlanPtr = std::unique_ptr<QuorvelPlan, PlanFree>;

struct ResultFree {
  void operator()(QuorvelPlanValue *v) const { quorvel_plan_result_free(v); }
};
using ResultPtr = std::unique_ptr<QuorvelPlanValue, ResultFree>;

struct PlanSpecBuilder {
  std::deque<std::vector<QuorvelPlanAttrRow>> attrs;
  std::deque<std::vector<QuorvelPlanChildRow>> children;
  std::deque<std::vector<QuorvelPlanPredicateRow>> predicates;
  std::vector<QuorvelPlanElementRow> rows;

  // Adds an element row and returns its index.
  size_t element(const char *name, int16_t flags = 0) {
    QuorvelPlanElementRow row{};
    row.name = name;
    row.namespace_mode = 2;  // no namespace test
    row.flags = flags;
    rows.push_back(row);
    // Each row gets its lists at once, even if they stay empty, so attrs[i] and children[i] belong
    // to rows[i].
    attrs.emplace_back();
    children.emplace_back();
    return rows.size() - 1;
  }
  // The reference lasts only until the next attr() on the same row, whose push_back may move the
  // list. The same goes for child().
  QuorvelPlanAttrRow &attr(size_t row, const char *name) {
    QuorvelPlanAttrRow a{};
    a.name = name;
    attrs[row].push_back(a);
    return attrs[row].back();
  }
  QuorvelPlanChildRow &child(size_t row, const char *name, uint8_t kind, uint8_t type_tag = 0,
                             int32_t element_row = 0) {
    QuorvelPlanChildRow c{};
    c.name = name;
    c.kind = kind;
    c.type_tag = type_tag;
    c.element_row = element_row;
    c.namespace_mode = 2;
    children[row].push_back(c);
    return children[row].back();
  }
  // A second call on the same child row replaces the first condition, as the count stays 1.
  void predicate(QuorvelPlanChildRow &row, const char *name, const char *value) {
    predicates.emplace_back(std::vector<QuorvelPlanPredicateRow>{{name, value}});
    row.predicates = predicates.back().data();
    row.predicate_count = 1;
  }
  // Call this after the last row is added: the pointers reach into the builder, which must outlive
  // the spec unchanged.
  QuorvelPlanSpec plan_spec() {
    for (size_t i = 0; i < rows.size(); ++i) {
      rows[i].attr_row_count = static_cast<uint32_t>(attrs[i].size());
      rows[i].attr_rows = attrs[i].empty() ? nullptr : attrs[i].data();
      rows[i].child_row_count = static_cast<uint32_t>(children[i].size());
      rows[i].child_rows = children[i].empty() ? nullptr : children[i].data();
    }
    return {1, static_cast<uint32_t>(rows.size()), rows.data()};
  }
  PlanPtr build(int *status = nullptr) {
    QuorvelPlanSpec s = plan_spec();
    return PlanPtr(quorvel_plan_build(&s, status));
  }
};

inline ResultPtr materialize(const QuorvelPlan *plan, const std::string &text, int *status = nullptr) {
  return ResultPtr(quorvel_plan_materialize(text.data(), text.size(), plan, status));
}

inline std::string plan_text(const QuorvelPlan *plan, const QuorvelPlanValue *value,
                             const QuorvelPlanSerializeOptions *options = nullptr) {
  // If a failing call leaves status unset, the 99 shows up in the returned text.
  int status = 99;
  char *text = options ? quorvel_plan_serialize_ext(plan, value, options, sizeof *options, &status)
                       : quorvel_plan_serialize(plan, value, &status);
  if (!text) return "<null " + std::to_string(status) + ">";
  return take_string(text);
}

}  // namespace qvtest
