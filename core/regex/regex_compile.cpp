// One-call entry points: compile a whole pattern, test support, and
// compile-match-free.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/regex/schema_regex.h"
#include "core/text/xml_chars.h"

namespace qv {

SchemaRegexNode *schema_regex_compile(const char *pattern, bool *out_of_memory) {
  if (out_of_memory != nullptr) *out_of_memory = false;
  // A pattern is a string of XML characters: bytes that are not UTF-8 or
  // not XML characters make no pattern.
  if (pattern == nullptr || *pattern == '\0' || first_non_xml_char(pattern) != kAllCharacters) return nullptr;
  SchemaRegexCursor cursor{pattern, 0, 0};
  SchemaRegexNode *tree = parse_alt(cursor);
  if (tree != nullptr && cursor.error == 0 && *cursor.position == '\0') return tree;
  if (out_of_memory != nullptr) *out_of_memory = tree == nullptr && cursor.error == 0;
  node_free(tree);
  return nullptr;
}

int rng_regex_supported(const char *pattern) {
  SchemaRegexNode *tree = schema_regex_compile(pattern);
  node_free(tree);
  return tree != nullptr ? 1 : 0;
}

int rng_regex_matches(const char *pattern, const char *subject) {
  if (subject == nullptr) return 0;
  SchemaRegex regex(schema_regex_compile(pattern));
  return regex.matches(subject, std::strlen(subject)) ? 1 : 0;
}

}  // namespace qv
