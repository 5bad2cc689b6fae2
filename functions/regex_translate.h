// XPath regular expressions on the C library's POSIX extended engine: the
// translation of an XPath pattern and its flags into POSIX syntax, the
// locale-independent compile and execute calls, and the emulation of one
// lazy quantifier (a star or plus followed by a question mark), which
// POSIX cannot express.
#pragma once

#include <regex.h>

#include <cstddef>

#include "functions/text_buffer.h"

// The translated expression. Without a lazy quantifier `pattern` holds it;
// with one, `prefix`, `atom` and `suffix` hold the parts around the
// quantifier and `pattern` is NULL. `groups` counts every opening
// parenthesis outside a class, non-capturing groups included. The caller
// frees the four texts (each may be NULL) with re_regex_free.
struct XPathRegex {
  char *pattern;
  int lazy;
  char *prefix;
  char *atom;
  char *suffix;
  int lazy_min;  // 0 for a star, 1 for a plus
  int groups;
};

using RegexTextBuffer = TextBuffer;

struct RegexTranslateState {
  int expression_groups;  // parentheses written so far
  int capturing_groups;   // XPath capturing groups seen so far
  int *group_map;         // borrowed, may be NULL
  size_t group_map_capacity;
  int lazy_allowed;
};

// True when every flag letter is one of i, m, q, s, x.
bool re_flags_valid(const char *flags);
// The POSIX compile flags of the XPath flags: extended syntax always,
// case-insensitive for i, newline-sensitive for m.
int re_compile_flags(const char *flags);

// Translates pattern and flags (NULL flags: none). 0 on success; -1 for
// invalid flags or syntax, for a pattern that translates to nothing, or
// when memory runs out (out is then zero-filled). Entry k of the group map
// (k below its capacity) receives the translated group number of the k-th
// capturing group.
int re_translate(const char *pattern, const char *flags, XPathRegex *out, int *group_map,
                 size_t group_map_capacity);
// The translation proper, appending to text.
int re_translate_into(const char *pattern, const char *flags, RegexTextBuffer *text, RegexTranslateState *state,
                      XPathRegex *out);
void re_buf_put(RegexTextBuffer *text, const char *bytes, size_t length);
void re_regex_free(XPathRegex *regex);

// regcomp and regexec in the C locale of the calling thread, whatever the
// process locale: patterns and subjects are byte strings.
int re_compile(regex_t *compiled, const char *pattern, int cflags);
// Searches subject[start, length) (REG_STARTEND), so that '^' matches only
// at the true beginning of the subject (or after a line break with the m
// flag) when a search resumes inside it. Offsets are absolute.
int re_exec_at(const regex_t *compiled, const char *subject, size_t start, size_t length, size_t nmatch,
               regmatch_t *match);

// The same on subject[start, end); with `cut`, '$' does not match at end
// (the range stops inside the subject).
int re_exec_range(const regex_t *compiled, const char *subject, size_t start, size_t end, bool cut, size_t nmatch,
                  regmatch_t *match);

// Emulation of a lazy quantifier. The leftmost match wins and, among the
// matches at that position, the one allowed the fewest repetitions of the
// atom; within one bound the engine's own rules apply. The position comes
// from one greedy search; the smallest bound is then found by doubling and
// halving, so a search costs a logarithmic number of executions and the
// matcher keeps at most kLazyCachedBounds compiled bounds.
inline constexpr size_t kLazyCachedBounds = 8;
// The largest repetition bound tried: the engine expands a bound into that
// many copies of the atom, so larger bounds cost time out of all
// proportion. A match that needs more repetitions is the shortest match of
// the unbounded form at the leftmost position.
inline constexpr size_t kLazyMaxBound = 128;

struct XPathLazyBound {
  size_t bound;
  int ready;
  regex_t compiled;
};

struct XPathLazyMatcher {
  const XPathRegex *regex;  // borrowed
  int cflags;
  size_t max_bound;  // the largest repetition bound to try
  int greedy_ready;
  regex_t greedy;
  XPathLazyBound bounds[kLazyCachedBounds];
  size_t next_evict;
};

// Prepares a matcher: compiles the unbounded form of the pattern. 0, or -1
// when it does not compile (the pattern is invalid).
int re_lazy_init(XPathLazyMatcher *matcher, const XPathRegex *regex, int cflags, size_t max_bound);
// 0 when a match is found at or after byte offset start of the subject,
// with nmatch slots filled and their offsets (those not negative) made
// relative to start; 1 when there is none.
int re_lazy_exec(XPathLazyMatcher *matcher, const char *subject, size_t start, size_t nmatch, regmatch_t *match);
void re_lazy_free(XPathLazyMatcher *matcher);
