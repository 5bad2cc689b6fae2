// The RELAX NG grammar model: patterns kept close to their written form,
// named definitions, the grammar and the public handle.
#pragma once

#include <cstdint>

#include "core/documents/diagnostics.h"
#include "quorvel.h"

namespace qv {

enum RngPatternKind : int32_t {
  kRngEmpty = 0,
  kRngExternalRef = 1,
  kRngNotAllowed = 2,
  kRngText = 3,
  kRngElement = 4,
  kRngAttribute = 5,
  kRngChoice = 6,
  kRngInterleave = 7,
  kRngGroup = 8,
  kRngOptional = 9,
  kRngZeroOrMore = 10,
  kRngOneOrMore = 11,
  kRngList = 12,
  kRngMixed = 13,
  kRngData = 14,
  kRngValue = 15,
  kRngParam = 16,
  kRngExcept = 17,
  kRngRef = 20,
};

struct RegexWholeMatch;  // a compiled `pattern` parameter

// One record per pattern element. A pattern owns its children and its
// following siblings.
struct RngPattern {
  int32_t kind;
  RngPattern *first_child;
  RngPattern *next;
  char *name;
  char *ns;
  char *type;
  char *datatype_library;
  char *text;
  uint32_t any_name;
  // A `pattern` parameter compiled once when the grammar is read (null for
  // every other pattern, and when the text does not compile).
  RegexWholeMatch *regex;
};

struct RngDefine {
  char *name;
  char *combine;
  RngPattern *pattern;
  RngDefine *next;
};

struct RngGrammarDef {
  RngDefine *definitions;  // newest first
  RngPattern *start;
  char *ns;
  char *datatype_library;
  // The definitions sorted by name, for lookups by binary search; NULL
  // until rng_index_definitions made it.
  RngDefine **index;
  uint64_t index_count;
};

// RELAX NG error kinds, stored as diagnostic codes.
enum RngErrorKind : int32_t {
  kRngErrorInvalid = 0,
  kRngErrorNotAllowedAnywhere = 1,
  kRngErrorNotAllowedHere = 2,
  kRngErrorNotAllowedYet = 3,
  kRngErrorIncomplete = 4,
  kRngErrorMissingRequiredAttr = 5,
  kRngErrorAttrNotAllowed = 6,
  kRngErrorAttrValueInvalid = 7,
  kRngErrorCharContentInvalid = 8,
};

const char *rng_error_kind_name(int32_t code);
// The column a diagnostic is reported at: the second column for incomplete
// elements and invalid character content, the column otherwise.
int rng_reported_column(const QuorvelDiagnostic &record);

RngPattern *rng_pattern_new(int32_t kind);
// Frees a pattern, its children and its following siblings.
void rng_pattern_free(RngPattern *pattern);
// Copies a pattern with its children and all its following siblings; null
// when memory runs out (nothing is left behind).
RngPattern *rng_pattern_deep_copy(const RngPattern *pattern);
void rng_define_list_free(RngDefine *definitions);
void rng_grammar_free(RngGrammarDef *grammar);
// The first definition of that name, searched from the head; null if none.
const RngDefine *rng_find_define(const RngDefine *definitions, const char *name);
// Sorts the grammar's definitions into its index (names are unique once
// combined); false when memory runs out.
bool rng_index_definitions(RngGrammarDef *grammar);
// The definition of that name: by the index when the grammar has one, else
// as rng_find_define; null if none.
const RngDefine *rng_grammar_find(const RngGrammarDef *grammar, const char *name);

}  // namespace qv

struct QuorvelRng {
  qv::RngGrammarDef *grammar;
  char *text;
  QuorvelDiagnostic *diagnostics;
  RngErrorRow *report_rows;
  uint64_t report_row_count;
  int32_t diagnostic_count;
  int32_t diagnostic_capacity;
};
