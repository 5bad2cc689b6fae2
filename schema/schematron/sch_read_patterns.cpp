// Reading the patterns: instances of abstract patterns with their
// parameters, the phase that activates them and the variables of the phase
// and of the pattern.
#include <cstring>

#include "schema/schematron/sch_reader.h"

namespace {

using qv::SchReader;
using qv::SchScope;

bool is_abstract_pattern(QuorvelElement *pattern) {
  return qv::sch_is_true(pattern, "is-abstract") || qv::sch_is_true(pattern, "abstract");
}

// The first "phase" child of the root with that id, or NULL.
QuorvelElement *find_phase(QuorvelElement *root, const char *phase) {
  for (QuorvelElement *c = quorvel_element_first_child_any(root); c != nullptr;
       c = quorvel_element_next_sibling_any(c)) {
    const char *id = qv::sch_named(c, "phase") ? qv::sch_attribute(c, "id") : nullptr;
    if (id != nullptr && std::strcmp(id, phase) == 0) return c;
  }
  return nullptr;
}

// 1 when some phase of that id activates the pattern by one of its keys:
// its own id, or for an instance also the id of its abstract pattern (which
// activates every instance of it together).
int32_t active_flag(QuorvelElement *root, const char *phase, const char *key, const char *abstract_key) {
  if (phase == nullptr) return 1;
  if (key == nullptr && abstract_key == nullptr) return 0;
  for (QuorvelElement *c = quorvel_element_first_child_any(root); c != nullptr;
       c = quorvel_element_next_sibling_any(c)) {
    const char *id = qv::sch_named(c, "phase") ? qv::sch_attribute(c, "id") : nullptr;
    if (id == nullptr || std::strcmp(id, phase) != 0) continue;
    for (QuorvelElement *a = quorvel_element_first_child_any(c); a != nullptr;
         a = quorvel_element_next_sibling_any(a)) {
      const char *target = qv::sch_named(a, "active") ? qv::sch_attribute(a, "pattern") : nullptr;
      if (target == nullptr) continue;
      if ((key != nullptr && std::strcmp(target, key) == 0) ||
          (abstract_key != nullptr && std::strcmp(target, abstract_key) == 0))
        return 1;
    }
  }
  return 0;
}

// Adds the "param" children of `element` with both name and value: a name
// already held gets the new value.
void read_params(QuorvelElement *element, SchScope &params) {
  for (QuorvelElement *p = quorvel_element_first_child_any(element); p != nullptr;
       p = quorvel_element_next_sibling_any(p)) {
    if (!qv::sch_named(p, "param")) continue;
    const char *name = qv::sch_attribute(p, "name");
    const char *value = qv::sch_attribute(p, "value");
    if (name != nullptr && value != nullptr) (void)qv::sch_scope_set(params, name, value, 1);
  }
}

// The variables of the selected phase into the pattern scope.
void read_phase_lets(SchReader &reader, SchScope &scope) {
  if (reader.phase == nullptr) return;
  QuorvelElement *phase = find_phase(reader.root, reader.phase);
  if (phase == nullptr) return;
  const char *name = nullptr;
  const char *written = nullptr;
  for (QuorvelElement *let = qv::sch_next_let(phase, nullptr, &name, &written); let != nullptr && !reader.failed;
       let = qv::sch_next_let(phase, let, &name, &written)) {
    if (qv::sch_count_named(phase, "let", name) > 1) {
      qv::sch_fail(reader, "variable '%s' multiply defined in phase", name);
      return;
    }
    char *value = qv::sch_substitute_typed(written, scope.data(), scope.size());
    if (qv::sch_keep(reader, value)) (void)qv::sch_scope_set(scope, name, value, 0);
  }
}

bool in_schema_table(const QuorvelSchematron *schema, const char *name, const char *value) {
  for (uint64_t i = 0; i < schema->variable_count; ++i) {
    const SchematronLet &entry = schema->variables[i];
    if (std::strcmp(entry.name, name) == 0 && (value == nullptr || std::strcmp(entry.value, value) == 0)) return true;
  }
  return false;
}

// The variables of the rule source into the pattern scope and, when new,
// into the schema's variable table.
void read_pattern_lets(SchReader &reader, QuorvelElement *source, SchScope &scope) {
  QuorvelSchematron *schema = reader.schema;
  const char *name = nullptr;
  const char *written = nullptr;
  for (QuorvelElement *let = qv::sch_next_let(source, nullptr, &name, &written); let != nullptr && !reader.failed;
       let = qv::sch_next_let(source, let, &name, &written)) {
    if (in_schema_table(schema, name, written)) {
      qv::sch_fail(reader, "variable '%s' multiply defined globally", name);
      return;
    }
    if (qv::sch_count_named(source, "let", name) > 1) {
      qv::sch_fail(reader, "variable '%s' multiply defined in pattern", name);
      return;
    }
    char *value = qv::sch_substitute_typed(written, scope.data(), scope.size());
    const char *used = written;
    if (value != nullptr && qv::sch_keep(reader, value)) used = value;
    (void)qv::sch_scope_set(scope, name, used, 0);
    if (in_schema_table(schema, name, nullptr)) continue;
    SchematronLet entry{qv::rt_strdup(name), qv::rt_strdup(used), 0};
    if (entry.name == nullptr || entry.value == nullptr ||
        !qv::sch_append(schema->variables, schema->variable_count, entry)) {
      qv::rt_free(entry.name);
      qv::rt_free(entry.value);
    }
  }
}

}  // namespace

namespace qv {

void sch_read_pattern(SchReader &reader, QuorvelElement *pattern, QuorvelElement *const *abstracts,
                      uint64_t abstract_count) {
  if (is_abstract_pattern(pattern)) return;
  QuorvelElement *source = pattern;
  SchScope params;
  const char *is_a = sch_attribute(pattern, "is-a");
  if (is_a != nullptr) {
    source = nullptr;
    for (uint64_t i = 0; i < abstract_count && source == nullptr; ++i)
      if (std::strcmp(sch_attribute(abstracts[i], "id"), is_a) == 0) source = abstracts[i];
    if (source == nullptr) return;
    read_params(source, params);
    read_params(pattern, params);
  }
  SchematronPattern built{};
  built.active = active_flag(reader.root, reader.phase, sch_attribute(pattern, "id"), is_a);
  SchScope scope;
  for (uint64_t i = 0; i < reader.schema->variable_count; ++i)
    if (!scope.push(reader.schema->variables[i])) break;
  read_phase_lets(reader, scope);
  for (size_t i = 0; i < params.size() && !reader.failed; ++i)
    if (!scope.push(params[i])) break;
  if (!reader.failed) read_pattern_lets(reader, source, scope);
  const char *documents = reader.failed ? nullptr : sch_attribute(source, "documents");
  if (documents != nullptr) {
    char *checked = sch_substitute_typed(documents, scope.data(), scope.size());
    if (sch_has_undefined_reference(checked != nullptr ? checked : documents))
      sch_fail(reader, "undefined variable in @documents", nullptr);
    rt_free(checked);
  }
  if (!reader.failed) sch_read_rules(reader, source, scope, built);
  if (reader.failed || !sch_append(reader.schema->patterns, reader.schema->pattern_count, built))
    sch_free_pattern(built);
}

}  // namespace qv
