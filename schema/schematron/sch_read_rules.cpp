// Reading the rules of one rule source: rule variables, the context, the
// value-of and name check, abstract rules through extends, and the
// assertions with their tests and messages.
#include <cstring>
#include <string_view>

#include "schema/schematron/sch_reader.h"

namespace {

using qv::SchReader;
using qv::SchScope;
using ElementList = qv::GrowableArray<QuorvelElement *, 32>;

void read_rule_lets(SchReader &reader, QuorvelElement *rule, SchScope &scope) {
  const char *name = nullptr;
  const char *written = nullptr;
  for (QuorvelElement *let = qv::sch_next_let(rule, nullptr, &name, &written); let != nullptr && !reader.failed;
       let = qv::sch_next_let(rule, let, &name, &written)) {
    if (qv::sch_count_named(rule, "let", name) > 1) {
      qv::sch_fail(reader, "variable '%s' multiply defined in rule", name);
      return;
    }
    char *value = qv::sch_substitute_typed(written, scope.data(), scope.size());
    const char *used = written;
    if (value != nullptr && qv::sch_keep(reader, value)) used = value;
    (void)qv::sch_scope_set(scope, name, used, 0);
  }
}

// Checks the "select" of every value-of and the "path" of every name among
// the rule's descendants, depth first with a stack of its own.
void check_value_of(SchReader &reader, QuorvelElement *rule, const SchScope &scope) {
  ElementList pending;
  QuorvelElement *next = quorvel_element_first_child_any(rule);
  while (!reader.failed) {
    if (next == nullptr) {
      if (pending.empty()) return;
      next = quorvel_element_next_sibling_any(pending.back());
      pending.pop();
      continue;
    }
    const char *expression = nullptr;
    if (qv::sch_named(next, "value-of")) expression = qv::sch_attribute(next, "select");
    if (qv::sch_named(next, "name")) expression = qv::sch_attribute(next, "path");
    if (expression != nullptr) {
      char *checked = qv::sch_substitute_typed(expression, scope.data(), scope.size());
      if (qv::sch_has_undefined_reference(checked != nullptr ? checked : expression))
        qv::sch_fail(reader, "undefined variable in value-of/@select", nullptr);
      qv::rt_free(checked);
    }
    QuorvelElement *child = quorvel_element_first_child_any(next);
    if (child != nullptr && pending.push(next)) {
      next = child;
    } else {
      // Without room for the way back the subtree is passed over.
      next = quorvel_element_next_sibling_any(next);
    }
  }
}

// The abstract rule whose id, with the parameters put in, is `id`.
QuorvelElement *find_abstract_rule(SchReader &reader, const ElementList &abstract_rules, const SchScope &scope,
                                   const char *id) {
  for (size_t i = 0; i < abstract_rules.size(); ++i) {
    const char *own = qv::sch_parameter_attribute(reader, abstract_rules[i], "id", scope);
    if (own != nullptr && std::strcmp(own, id) == 0) return abstract_rules[i];
  }
  return nullptr;
}

// The rule's child elements with each extends replaced by the asserts and
// reports of the abstract rule it names; false after a failure.
bool collect_items(SchReader &reader, QuorvelElement *rule, const SchScope &scope, const ElementList &abstract_rules,
                   ElementList &items) {
  for (QuorvelElement *c = quorvel_element_first_child_any(rule); c != nullptr;
       c = quorvel_element_next_sibling_any(c)) {
    if (!qv::sch_named(c, "extends")) {
      (void)items.push(c);
      continue;
    }
    const char *target = qv::sch_parameter_attribute(reader, c, "rule", scope);
    if (target == nullptr) continue;
    QuorvelElement *abstract = find_abstract_rule(reader, abstract_rules, scope, target);
    if (abstract == nullptr) {
      qv::sch_fail(reader, "extends of unknown or foreign rule '%s'", target);
      return false;
    }
    for (QuorvelElement *a = quorvel_element_first_child_any(abstract); a != nullptr;
         a = quorvel_element_next_sibling_any(a))
      if (qv::sch_named(a, "report") || qv::sch_named(a, "assert")) (void)items.push(a);
  }
  return true;
}

// The diagnostic element of the schema with that id, or null.
QuorvelElement *find_diagnostic(QuorvelElement *root, std::string_view id) {
  for (QuorvelElement *group = quorvel_element_first_child_any(root); group != nullptr;
       group = quorvel_element_next_sibling_any(group)) {
    if (!qv::sch_named(group, "diagnostics")) continue;
    for (QuorvelElement *d = quorvel_element_first_child_any(group); d != nullptr;
         d = quorvel_element_next_sibling_any(d)) {
      const char *own = qv::sch_named(d, "diagnostic") ? qv::sch_attribute(d, "id") : nullptr;
      if (own != nullptr && id == own) return d;
    }
  }
  return nullptr;
}

// The diagnostics the item's diagnostics attribute names, with their
// texts read like messages in the item's scope; ids that name no
// diagnostic are passed over. What memory refuses is left out.
void read_diagnostics(SchReader &reader, QuorvelElement *item, const SchScope &scope, SchematronAssertion &assertion) {
  const char *ids = qv::sch_parameter_attribute(reader, item, "diagnostics", scope);
  for (const char *c = ids != nullptr ? ids : ""; *c;) {
    while (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r') ++c;
    const char *start = c;
    while (*c && *c != ' ' && *c != '\t' && *c != '\n' && *c != '\r') ++c;
    if (c == start) break;
    QuorvelElement *diagnostic = find_diagnostic(reader.root, std::string_view(start, static_cast<size_t>(c - start)));
    if (diagnostic == nullptr) continue;
    SchematronDiagnostic entry{qv::rt_strndup(start, static_cast<size_t>(c - start)),
                               qv::sch_message_template(diagnostic, scope, false)};
    if (entry.id == nullptr || entry.message == nullptr ||
        !qv::sch_append(assertion.diagnostics, assertion.diagnostic_count, entry)) {
      qv::rt_free(entry.id);
      qv::rt_free(entry.message);
    }
  }
}

void read_assertions(SchReader &reader, const ElementList &items, const SchScope &scope, SchematronRule &rule) {
  for (size_t i = 0; i < items.size() && !reader.failed; ++i) {
    QuorvelElement *item = items[i];
    const bool is_assert = qv::sch_named(item, "assert");
    if (!is_assert && !qv::sch_named(item, "report")) continue;
    const char *written = qv::sch_attribute(item, "test");
    if (written == nullptr) continue;
    char *test = qv::sch_substitute_typed(written, scope.data(), scope.size());
    if (test == nullptr) test = qv::rt_strdup(written);
    if (qv::sch_has_undefined_reference(test != nullptr ? test : written)) {
      qv::rt_free(test);
      qv::sch_fail(reader, "undefined variable in assert", nullptr);
      return;
    }
    // A message that cannot be copied is left NULL and reads as empty; a
    // shown test that cannot be copied leaves the report the test run.
    SchematronAssertion assertion{is_assert ? 0 : 1, test, qv::sch_message_template(item, scope, true),
                                  qv::sch_substitute_parameters(written, scope.data(), scope.size()), nullptr, 0};
    read_diagnostics(reader, item, scope, assertion);
    if (test == nullptr || !qv::sch_append(rule.assertions, rule.assertion_count, assertion)) {
      qv::rt_free(assertion.test);
      qv::rt_free(assertion.message);
      qv::rt_free(assertion.shown);
      qv::sch_free_diagnostics(assertion);
    }
  }
}

void read_rule(SchReader &reader, QuorvelElement *element, const SchScope &pattern_scope,
               const ElementList &abstract_rules, SchematronPattern &pattern) {
  SchScope scope;
  for (size_t i = 0; i < pattern_scope.size(); ++i)
    if (!scope.push(pattern_scope[i])) break;
  read_rule_lets(reader, element, scope);
  const char *context = reader.failed ? nullptr : qv::sch_attribute(element, "context");
  if (context == nullptr) return;
  SchematronRule rule{};
  rule.context = qv::sch_prefix_branches(context, scope.data(), scope.size());
  if (qv::sch_has_undefined_reference(rule.context != nullptr ? rule.context : context)) {
    qv::sch_fail(reader, "undefined variable in rule context", nullptr);
  } else {
    check_value_of(reader, element, scope);
  }
  ElementList items;
  if (!reader.failed && collect_items(reader, element, scope, abstract_rules, items))
    read_assertions(reader, items, scope, rule);
  // A rule whose context could not be copied is dropped.
  if (reader.failed || rule.context == nullptr || !qv::sch_append(pattern.rules, pattern.rule_count, rule))
    qv::sch_free_rule(rule);
}

}  // namespace

namespace qv {

void sch_read_rules(SchReader &reader, QuorvelElement *source, const SchScope &pattern_scope,
                    SchematronPattern &pattern) {
  ElementList abstract_rules;
  for (QuorvelElement *c = quorvel_element_first_child_any(source); c != nullptr;
       c = quorvel_element_next_sibling_any(c))
    if (sch_named(c, "rule") && sch_is_true(c, "abstract")) (void)abstract_rules.push(c);
  for (QuorvelElement *c = quorvel_element_first_child_any(source); c != nullptr && !reader.failed;
       c = quorvel_element_next_sibling_any(c))
    if (sch_named(c, "rule") && !sch_is_true(c, "abstract")) read_rule(reader, c, pattern_scope, abstract_rules, pattern);
}

}  // namespace qv
