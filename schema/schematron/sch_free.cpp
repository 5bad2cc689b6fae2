// Releasing a compiled Schematron schema and its parts.
#include "core/memory/alloc.h"
#include "schema/schematron/sch_model.h"

namespace qv {

// Releases a compiled schema from the leaves up: the strings of a record go first, then the array
// that holds the records by value, and the schema block last. The functions for rules and patterns
// free what their argument points to but not the argument, which lies inside its owner's array,
// and they leave its pointers dangling.
void sch_free_diagnostics(SchematronAssertion &assertion) {
  for (uint64_t d = 0; d < assertion.diagnostic_count; ++d) {
    rt_free(assertion.diagnostics[d].id);
    rt_free(assertion.diagnostics[d].message);
  }
  rt_free(assertion.diagnostics);
  // Cleared so that a second call on the same assertion loops zero times and does not free the
  // array again.
  assertion.diagnostics = nullptr;
  assertion.diagnostic_count = 0;
}

void sch_free_rule(SchematronRule &rule) {
  for (uint64_t a = 0; a < rule.assertion_count; ++a) {
    rt_free(rule.assertions[a].test);
    rt_free(rule.assertions[a].message);
    rt_free(rule.assertions[a].shown);
    sch_free_diagnostics(rule.assertions[a]);
  }
  rt_free(rule.assertions);
  rt_free(rule.context);
}

void sch_free_pattern(SchematronPattern &pattern) {
  for (uint64_t r = 0; r < pattern.rule_count; ++r) sch_free_rule(pattern.rules[r]);
  rt_free(pattern.rules);
}

// Accepts null. The counts bound each loop, so they must match the filled entries even in a partly
// built schema.
void sch_free_schema(QuorvelSchematron *schema) {
  if (schema == nullptr) return;
  for (uint64_t i = 0; i < schema->pattern_count; ++i) sch_free_pattern(schema->patterns[i]);
  rt_free(schema->patterns);
  quorvel_xpath_ns_set_free(schema->namespaces);
  for (uint64_t i = 0; i < schema->variable_count; ++i) {
    rt_free(schema->variables[i].name);
    rt_free(schema->variables[i].value);
  }
  rt_free(schema->variables);
  for (uint64_t i = 0; i < schema->fragment_count; ++i) rt_free(schema->fragments[i]);
  rt_free(schema->fragments);
  for (uint64_t i = 0; i < schema->key_count; ++i) {
    rt_free(schema->keys[i].name);
    rt_free(schema->keys[i].match);
    rt_free(schema->keys[i].use);
  }
  rt_free(schema->keys);
  rt_free(schema->error_text);
  rt_free(schema);
}

}  // namespace qv
