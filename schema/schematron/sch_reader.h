// The reader's shared state and its helpers over the schema document.
#pragma once

#include <cstdint>

#include "core/memory/growable_array.h"
#include "schema/schematron/sch_model.h"

namespace qv {

// Everything one reading keeps besides the schema it fills: the selected
// phase, the failure message and the texts that scope tables point into.
struct SchReader {
  QuorvelSchematron *schema;
  QuorvelElement *root;
  const char *phase;  // NULL: none
  char message[160];
  bool failed;
  GrowableArray<char *, 32> owned;  // texts made while reading, freed at the end
};

// A scope table: entries point into the schema, the schema document or the
// reader's owned texts, so the table itself owns nothing.
using SchScope = GrowableArray<SchematronLet, 32>;

// The part of a name after the first colon, or the whole name.
const char *sch_local_name(const char *name);
bool sch_named(QuorvelElement *element, const char *local);
// The decoded value of the first attribute with that local name; NULL when
// absent.
const char *sch_attribute(QuorvelElement *element, const char *local);
bool sch_is_true(QuorvelElement *element, const char *local);
// All descendant text of the element ("" when none).
const char *sch_text(QuorvelElement *element);

// The message of an assert, report or diagnostic: its text, with each
// value-of and name element kept as an expression evaluated at each firing.
// With `parameters_in_text` (the text of an assert or report, which an
// abstract pattern's instance copies) the scope's abstract-pattern
// parameters are put into the text too. NULL when memory runs out.
char *sch_message_template(QuorvelElement *item, const SchScope &scope, bool parameters_in_text);
// The decoded value of the attribute with the scope's abstract-pattern
// parameters put in (kept for the rest of the reading); the value as
// written when there are none or memory runs out; NULL when absent.
const char *sch_parameter_attribute(SchReader &reader, QuorvelElement *element, const char *local,
                                    const SchScope &scope);

// Records the first failure: the message formatted into 160 bytes.
void sch_fail(SchReader &reader, const char *format, const char *name);
// Keeps a text for the rest of the reading; false (text freed) when it
// cannot be recorded.
bool sch_keep(SchReader &reader, char *text);
// The next "let" child of `parent` after `after` (the first with NULL) that
// carries both "name" and "value", with those two; NULL when none is left.
QuorvelElement *sch_next_let(QuorvelElement *parent, QuorvelElement *after, const char **name, const char **value);
// Number of element children named `local` of `parent` whose attribute
// "name" equals `name`.
uint64_t sch_count_named(QuorvelElement *parent, const char *local, const char *name);
// Index of the first entry named `name`, or -1.
long sch_scope_find(const SchScope &scope, const char *name);
// Replaces the value of the entry of that name or appends a new entry;
// false when the table cannot grow.
bool sch_scope_set(SchScope &scope, const char *name, const char *value, int32_t macro);

// Pass 1 (schema-scope variables) and pass 2 (keys).
void sch_read_schema_lets(SchReader &reader);
void sch_read_keys(SchReader &reader);
// Pass 4 for one pattern element (abstract patterns of the schema given).
void sch_read_pattern(SchReader &reader, QuorvelElement *pattern, QuorvelElement *const *abstracts,
                      uint64_t abstract_count);
// The rules of one rule source into `pattern`, under the pattern scope.
void sch_read_rules(SchReader &reader, QuorvelElement *source, const SchScope &pattern_scope,
                    SchematronPattern &pattern);

}  // namespace qv
