// Pattern facets on the schema regular-expression engine. Each pattern is
// compiled once, for two matchers: the backtracking matcher, anchored at
// both ends of the value, answers first (it is the faster on the patterns
// schemas use); when it runs out of steps, the automaton laid out for a
// whole-value match decides, in time linear in the value, so no value is
// refused for the cost of matching it.
#include "schema/xsd/pattern.h"

#include <cstring>
#include <new>

#include "core/alloc.h"
#include "core/regex/capture_regex.h"
#include "core/regex/regex_nfa.h"
#include "core/regex/schema_regex.h"

namespace {

// The node after the whole pattern: only at the end of the value.
constexpr qv::SchemaRegexNode kEndOfValue{};

}  // namespace

struct SchemaPattern {
  qv::SchemaRegexNode *tree = nullptr;
  qv::RegexProgram program;  // the tree, then the end of the value
  qv::CaptureRegex backtracker;  // over a second tree of the pattern
};

SchemaPattern *xsd_pattern_compile(const char *pattern, bool *out_of_memory) {
  // The empty pattern is a valid expression: it matches the empty string.
  bool empty = pattern && !*pattern;
  qv::SchemaRegexNode *tree = empty ? nullptr : qv::schema_regex_compile(pattern, out_of_memory);
  if (!tree && !empty) return nullptr;
  void *memory = qv::rt_alloc(sizeof(SchemaPattern));
  if (!memory) {
    qv::node_free(tree);
    *out_of_memory = true;
    return nullptr;
  }
  auto *compiled = new (memory) SchemaPattern;
  compiled->tree = tree;
  const qv::SchemaRegexContinuation end{&kEndOfValue, nullptr};
  if (tree && !compiled->program.build(tree, &end)) {
    xsd_pattern_free(compiled);
    *out_of_memory = true;
    return nullptr;
  }
  if (tree) {
    bool second_out_of_memory = false;
    qv::SchemaRegexNode *second = qv::schema_regex_compile(pattern, &second_out_of_memory);
    if (!second || compiled->backtracker.compile_whole(second) != qv::RegexCompileStatus::kOk) {
      xsd_pattern_free(compiled);
      *out_of_memory = true;
      return nullptr;
    }
  }
  return compiled;
}

void xsd_pattern_free(SchemaPattern *pattern) {
  if (!pattern) return;
  qv::node_free(pattern->tree);
  pattern->~SchemaPattern();
  qv::rt_free(pattern);
}

int xsd_pattern_matches(const SchemaPattern *pattern, const char *value) {
  if (!pattern->tree) return *value ? 0 : 1;
  size_t length = std::strlen(value);
  switch (pattern->backtracker.search(value, length, 0, nullptr)) {
    case qv::RegexSearchStatus::kFound:
      return 1;
    case qv::RegexSearchStatus::kNotFound:
      return 0;
    case qv::RegexSearchStatus::kTooCostly:
      break;
  }
  return qv::regex_automaton_finds(pattern->program, value, length, 0) == 1 ? 1 : 0;
}
