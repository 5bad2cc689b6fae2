// Pattern facets on the schema regular-expression engine.
#include "schema/xsd/pattern.h"

#include <cstring>

#include "core/alloc.h"
#include "schema/regex/schema_regex.h"

struct SchemaPattern {
  qv::SchemaRegexNode *tree;
};

SchemaPattern *xsd_pattern_compile(const char *pattern, bool *out_of_memory) {
  // The empty pattern is a valid expression: it matches the empty string.
  bool empty = pattern && !*pattern;
  qv::SchemaRegexNode *tree = empty ? nullptr : qv::schema_regex_compile(pattern, out_of_memory);
  if (!tree && !empty) return nullptr;
  auto *compiled = static_cast<SchemaPattern *>(qv::rt_alloc(sizeof(SchemaPattern)));
  if (!compiled) {
    qv::node_free(tree);
    *out_of_memory = true;
    return nullptr;
  }
  compiled->tree = tree;
  return compiled;
}

void xsd_pattern_free(SchemaPattern *pattern) {
  if (!pattern) return;
  qv::node_free(pattern->tree);
  qv::rt_free(pattern);
}

int xsd_pattern_matches(const SchemaPattern *pattern, const char *value) {
  if (!pattern->tree) return *value ? 0 : 1;
  return qv::schema_regex_matches_whole(pattern->tree, value, std::strlen(value)) == 1 ? 1 : 0;
}
