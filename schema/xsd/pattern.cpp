// Pattern facets on the schema regular-expression engine. The pattern's
// automaton, laid out for a whole-value match, is built once with the
// compiled pattern and run for every value checked.
#include "schema/xsd/pattern.h"

#include <cstring>
#include <new>

#include "core/alloc.h"
#include "core/regex/regex_nfa.h"
#include "core/regex/schema_regex.h"

namespace {

// The node after the whole pattern: only at the end of the value.
constexpr qv::SchemaRegexNode kEndOfValue{};

}  // namespace

struct SchemaPattern {
  qv::SchemaRegexNode *tree = nullptr;
  qv::RegexProgram program;  // the tree, then the end of the value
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
  return qv::regex_automaton_finds(pattern->program, value, std::strlen(value), 0) == 1 ? 1 : 0;
}
