// One compiled XPath pattern for the duration of a function call.
#include "functions/regex_program.h"

#include <cstring>

// Zeroing the program first lets the failure paths below free it whichever stage was reached. A
// lazy matcher borrows program->regex, so the program must stay at the same address until it is
// freed.
int regex_program_build(RegexProgram *program, const char *pattern, const char *flags, size_t subject_length) {
  std::memset(program, 0, sizeof *program);
  if (re_translate(pattern, flags, &program->regex, program->group_map, kRegexGroupMapSize) != 0) return -1;
  int cflags = re_compile_flags(flags);
  if (program->regex.lazy) {
    if (re_lazy_init(&program->lazy, &program->regex, cflags, subject_length) != 0) {
      regex_program_free(program);
      return -1;
    }
    program->lazy_ready = 1;
    program->slots = static_cast<size_t>(program->regex.groups) + 1;
  } else {
    if (re_compile(&program->compiled, program->regex.pattern, cflags) != 0) {
      regex_program_free(program);
      return -1;
    }
    program->compiled_ready = 1;
    program->slots = program->compiled.re_nsub + 1;
  }
  // Engine groups are numbered from 1, so the first zero entry ends the count. For (?:a)(b), entry
  // 1 holds 2, which gives capturing 1 and slots 3.
  while (program->capturing + 1 < kRegexGroupMapSize && program->group_map[program->capturing + 1] > 0)
    ++program->capturing;
  return 0;
}

bool regex_program_search(RegexProgram *program, const char *subject, size_t length, size_t from,
                          regmatch_t *match) {
  if (program->lazy_ready) {
    if (re_lazy_exec(&program->lazy, subject, from, program->slots, match) != 0) return false;
    // Lazy offsets are relative to from: with from 4, a match at 2 to 5 becomes 6 to 9. Unused
    // groups stay negative, which callers test for.
    for (size_t i = 0; i < program->slots; ++i) {
      if (match[i].rm_so < 0) continue;
      match[i].rm_so += static_cast<regoff_t>(from);
      match[i].rm_eo += static_cast<regoff_t>(from);
    }
    return true;
  }
  return re_exec_at(&program->compiled, subject, from, length, program->slots, match) == 0;
}

// Clearing the ready flags keeps a second call from running regfree twice.
void regex_program_free(RegexProgram *program) {
  if (program->compiled_ready) regfree(&program->compiled);
  if (program->lazy_ready) re_lazy_free(&program->lazy);
  re_regex_free(&program->regex);
  program->compiled_ready = 0;
  program->lazy_ready = 0;
}
