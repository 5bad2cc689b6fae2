// One compiled XPath pattern for the duration of a function call: the
// translation, and either the compiled POSIX expression or the lazy
// matcher, with the slot count and the map from XPath group numbers to the
// engine's group numbers.
#pragma once

#include <regex.h>

#include <cstddef>

#include "functions/regex_translate.h"

inline constexpr size_t kRegexGroupMapSize = 128;

struct RegexProgram {
  XPathRegex regex;
  int compiled_ready;
  regex_t compiled;
  int lazy_ready;
  XPathLazyMatcher lazy;
  int group_map[kRegexGroupMapSize];  // entry k: engine group of XPath group k
  size_t capturing;                   // XPath capturing groups (map entries set)
  size_t slots;                       // engine groups + 1
};

// Translates and compiles; 0, or -1 when the flags or the pattern are
// invalid (or memory ran out). The subject length bounds the lazy
// matcher's repetition counts.
int regex_program_build(RegexProgram *program, const char *pattern, const char *flags, size_t subject_length);
// Searches subject[from, length); true with `slots` entries of absolute
// offsets in match when a match is found.
bool regex_program_search(RegexProgram *program, const char *subject, size_t length, size_t from,
                          regmatch_t *match);
void regex_program_free(RegexProgram *program);
