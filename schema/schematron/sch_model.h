// The compiled Schematron schema: patterns of rules with plain XPath texts,
// the schema's variable table, the element content of schema-scope
// variables and the key declarations. Variables, parameters, phases,
// abstract patterns and extends are settled by the reader, so a run sees
// nothing of them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quorvel.h"

// A diagnostic an assert or report names: its id and its text, with
// value-of and name elements kept as expressions like a message's.
struct SchematronDiagnostic {
  char *id;
  char *message;
};

struct SchematronAssertion {
  int32_t kind;  // 0 assert, 1 report
  char *test;    // variables replaced
  // Text content of the assert or report element, with its value-of and
  // name elements kept as expressions (see sch_message_template).
  char *message;
  // The test as a report shows it: as written, with an abstract pattern's
  // parameters put in but variables left as references; NULL: `test`.
  char *shown;
  // The diagnostics named by the diagnostics attribute, in its order.
  SchematronDiagnostic *diagnostics;
  uint64_t diagnostic_count;
};

struct SchematronRule {
  char *context;  // variables replaced; every top-level branch already prefixed
  SchematronAssertion *assertions;
  uint64_t assertion_count;
};

struct SchematronPattern {
  SchematronRule *rules;
  uint64_t rule_count;
  int32_t active;  // 1: the run evaluates this pattern
};

struct SchematronLet {
  char *name;
  char *value;    // the text that replaces each reference
  int32_t macro;  // 1 for an abstract pattern's parameter: put in as it stands
};

struct SchematronKey {
  char *name;
  char *match;  // every top-level branch prefixed
  char *use;
};

struct QuorvelSchematron {
  SchematronPattern *patterns;
  uint64_t pattern_count;
  SchematronLet *variables;
  uint64_t variable_count;
  char **fragments;  // one slot per schema-scope variable, each possibly NULL
  uint64_t fragment_count;
  SchematronKey *keys;
  uint64_t key_count;
  char *error_text;
  // The prefixes bound by the schema's ns elements, for every expression
  // of a run; NULL when it binds none.
  QuorvelXPathNamespaceSet *namespaces;
};

namespace qv {

// Appends a record to a heap array that doubles from 8; false (array
// unchanged) when it cannot grow.
template <typename T>
bool sch_append(T *&items, uint64_t &count, const T &value);

// A new QuorvelSchematron read from the schema document, or NULL with a new
// heap message in *message (NULL when even that could not be made).
QuorvelSchematron *sch_parse_doc(QuorvelDocument *schema_doc, const char *phase, char **message);

// Free what a rule, a pattern or a whole schema owns (the record of a rule
// or pattern itself belongs to its array).
// Releases the diagnostics of an assertion and clears them.
void sch_free_diagnostics(SchematronAssertion &assertion);
void sch_free_rule(SchematronRule &rule);
void sch_free_pattern(SchematronPattern &pattern);
void sch_free_schema(QuorvelSchematron *schema);

// A new heap text with each reference to an entry of the table replaced by
// the entry's value (in parentheses outside string literals); references to
// unknown names or names with an empty value stay as written. NULL when
// memory runs out.
char *sch_substitute_typed(const char *text, const SchematronLet *table, uint64_t count);
// As sch_substitute_typed with only the table's abstract-pattern parameters
// (each put in as it stands, in literals and plain text alike); NULL when
// memory runs out.
char *sch_substitute_parameters(const char *text, const SchematronLet *table, uint64_t count);
// True when the text keeps a reference outside string literals.
bool sch_has_undefined_reference(const char *text);
// A new heap text: the text as an XPath string literal between apostrophes,
// with each apostrophe doubled. NULL when memory runs out.
char *sch_quote_literal(const char *text);
// A new heap text in which every top-level branch of the union (split at
// '|' outside literals, brackets and parentheses) that does not begin with
// '/' or '(' is preceded by "//"; the decision is made on `written`, the
// branch is taken from the same text substituted with the table. A branch
// opened by a variable's reference evaluates the value at every node of the
// document (the "//" put before the value as one operand). NULL when memory
// runs out.
char *sch_prefix_branches(const char *written, const SchematronLet *table, uint64_t count);

}  // namespace qv

#include "schema/schematron/sch_append.h"
