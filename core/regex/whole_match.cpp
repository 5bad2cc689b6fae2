// Whole-subject matching with the anchored backtracker first and the
// automaton as the fallback.
#include "core/regex/whole_match.h"

#include <new>

#include "core/memory/alloc.h"
#include "core/regex/capture_regex.h"
#include "core/regex/regex_dfa.h"
#include "core/regex/regex_nfa.h"
#include "core/regex/schema_regex.h"

namespace qv {
namespace {

// The node after the whole pattern: only at the end of the subject.
constexpr SchemaRegexNode kEndOfSubject{};

}  // namespace

struct RegexWholeMatch {
  SchemaRegexNode *tree = nullptr;  // null for the empty pattern
  RegexProgram program;             // the tree, then the end of the subject
  CaptureRegex backtracker;         // over a second tree of the pattern
  RegexDfa table;                   // when the pattern is small enough
};

RegexWholeMatch *regex_whole_compile(const char *pattern, bool *out_of_memory) {
  bool empty = pattern && !*pattern;
  SchemaRegexNode *tree = empty ? nullptr : schema_regex_compile(pattern, out_of_memory);
  if (!tree && !empty) return nullptr;
  void *memory = rt_alloc(sizeof(RegexWholeMatch));
  if (!memory) {
    node_free(tree);
    *out_of_memory = true;
    return nullptr;
  }
  auto *match = new (memory) RegexWholeMatch;
  match->tree = tree;
  if (!tree) return match;
  const SchemaRegexContinuation end{&kEndOfSubject, nullptr};
  SchemaRegexNode *second = nullptr;
  if (!match->program.build(tree, &end) || !(second = schema_regex_compile(pattern, out_of_memory)) ||
      match->backtracker.compile_whole(second) != RegexCompileStatus::kOk) {
    regex_whole_free(match);
    *out_of_memory = true;
    return nullptr;
  }
  // Without a table (too large, or memory ran short) the matchers above
  // answer alone.
  (void)match->table.build(match->program);
  return match;
}

void regex_whole_free(RegexWholeMatch *match) {
  if (!match) return;
  node_free(match->tree);
  match->~RegexWholeMatch();
  rt_free(match);
}

int regex_whole_matches(const RegexWholeMatch *match, const char *subject, size_t length) {
  if (!match || !subject) return 0;
  if (!match->tree) return length == 0 ? 1 : 0;
  if (match->table.built()) return match->table.matches(subject, length);
  switch (match->backtracker.search(subject, length, 0, nullptr)) {
    case RegexSearchStatus::kFound:
      return 1;
    case RegexSearchStatus::kNotFound:
      return 0;
    case RegexSearchStatus::kTooCostly:
      break;
  }
  return regex_automaton_finds(match->program, subject, length, 0) == 1 ? 1 : 0;
}

}  // namespace qv
