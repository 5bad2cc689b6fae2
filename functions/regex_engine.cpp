// The POSIX engine in the C locale, and the emulation of a lazy quantifier
// on top of it.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale.h>

#include "core/alloc.h"
#include "functions/regex_translate.h"

namespace {

// The C locale object, made once; patterns then always read as bytes and
// case folding is ASCII, whatever locale the process has set.
locale_t c_locale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// Switches the calling thread to the C locale for one engine call.
class CLocaleScope {
 public:
  CLocaleScope() : saved_(c_locale() != nullptr ? uselocale(c_locale()) : nullptr) {}
  ~CLocaleScope() {
    if (saved_ != nullptr) uselocale(saved_);
  }
  CLocaleScope(const CLocaleScope &) = delete;
  CLocaleScope &operator=(const CLocaleScope &) = delete;

 private:
  locale_t saved_;
};

// Compiles prefix + atom + quantifier + suffix.
int compile_form(const XPathLazyMatcher *m, const char *quantifier, regex_t *out) {
  RegexTextBuffer text{};
  re_buf_put(&text, m->regex->prefix, std::strlen(m->regex->prefix));
  re_buf_put(&text, m->regex->atom, std::strlen(m->regex->atom));
  re_buf_put(&text, quantifier, std::strlen(quantifier));
  re_buf_put(&text, m->regex->suffix, std::strlen(m->regex->suffix));
  int status = text.failed ? -1 : re_compile(out, text.data, m->cflags);
  text_buffer_free(&text);
  return status;
}

// The compiled form with the repetition bound n, from the cache or newly
// compiled into the slot next in turn; NULL when it does not compile.
const regex_t *bounded(XPathLazyMatcher *m, size_t n) {
  for (XPathLazyBound &b : m->bounds)
    if (b.ready && b.bound == n) return &b.compiled;
  XPathLazyBound &slot = m->bounds[m->next_evict];
  m->next_evict = (m->next_evict + 1) % kLazyCachedBounds;
  if (slot.ready) regfree(&slot.compiled);
  slot.ready = 0;
  char quantifier[48];
  std::snprintf(quantifier, sizeof quantifier, "{%d,%zu}", m->regex->lazy_min, n);
  if (compile_form(m, quantifier, &slot.compiled) != 0) return nullptr;
  slot.ready = 1;
  slot.bound = n;
  return &slot.compiled;
}

// Whether the form with bound n matches exactly at p.
bool matches_at(XPathLazyMatcher *m, size_t n, const char *subject, size_t p, size_t length) {
  const regex_t *compiled = bounded(m, n);
  regmatch_t match[1];
  return compiled != nullptr && re_exec_at(compiled, subject, p, length, 1, match) == 0 &&
         static_cast<size_t>(match[0].rm_so) == p;
}

// The shortest match of the unbounded form at p (p being its leftmost
// match): the smallest end e for which the form matches at p within
// [p, e), '$' matching only at the true end. Found by halving; returns
// the end.
size_t shortest_end(XPathLazyMatcher *m, const char *subject, size_t p, size_t length) {
  size_t failing = p, found = length;  // the whole rest is known to match
  regmatch_t match[1];
  if (re_exec_range(&m->greedy, subject, p, p, p < length, 1, match) == 0 &&
      static_cast<size_t>(match[0].rm_so) == p)
    return p;
  while (found - failing > 1) {
    size_t mid = failing + (found - failing) / 2;
    if (re_exec_range(&m->greedy, subject, p, mid, true, 1, match) == 0 && static_cast<size_t>(match[0].rm_so) == p)
      found = mid;
    else
      failing = mid;
  }
  return found;
}

}  // namespace

int re_compile(regex_t *compiled, const char *pattern, int cflags) {
  CLocaleScope scope;
  return regcomp(compiled, pattern, cflags) == 0 ? 0 : -1;
}

int re_exec_at(const regex_t *compiled, const char *subject, size_t start, size_t length, size_t nmatch,
               regmatch_t *match) {
  return re_exec_range(compiled, subject, start, length, false, nmatch, match);
}

int re_exec_range(const regex_t *compiled, const char *subject, size_t start, size_t end, bool cut, size_t nmatch,
                  regmatch_t *match) {
  regmatch_t local[1];
  if (nmatch == 0) {
    match = local;
    nmatch = 1;
  }
  match[0].rm_so = static_cast<regoff_t>(start);
  match[0].rm_eo = static_cast<regoff_t>(end);
  int eflags = REG_STARTEND | (start > 0 ? REG_NOTBOL : 0) | (cut ? REG_NOTEOL : 0);
  CLocaleScope scope;
  return regexec(compiled, subject, nmatch, match, eflags) == 0 ? 0 : 1;
}

int re_lazy_init(XPathLazyMatcher *matcher, const XPathRegex *regex, int cflags, size_t max_bound) {
  *matcher = XPathLazyMatcher{};
  matcher->regex = regex;
  matcher->cflags = cflags;
  matcher->max_bound = max_bound;
  if (regex == nullptr || !regex->lazy) return -1;
  if (compile_form(matcher, regex->lazy_min ? "+" : "*", &matcher->greedy) != 0) return -1;
  matcher->greedy_ready = 1;
  return 0;
}

int re_lazy_exec(XPathLazyMatcher *m, const char *subject, size_t start, size_t nmatch, regmatch_t *match) {
  if (!m->greedy_ready) return 1;
  size_t length = std::strlen(subject);
  if (start > length) return 1;
  // The leftmost position at which any bound matches is where the
  // unbounded form matches first.
  regmatch_t first[1];
  if (re_exec_at(&m->greedy, subject, start, length, 1, first) != 0) return 1;
  size_t p = static_cast<size_t>(first[0].rm_so);
  // Repetitions beyond the bytes left (or the minimum) add only empty
  // matches of the atom, so that bound decides; the engine's own limit
  // and the caller's cap bound it further.
  size_t min = static_cast<size_t>(m->regex->lazy_min);
  size_t cap = length - p > min ? length - p : min;
  if (cap > m->max_bound) cap = m->max_bound > min ? m->max_bound : min;
  if (cap > kLazyMaxBound) cap = kLazyMaxBound;
  // Smallest bound that matches at p: doubling, then halving.
  const regex_t *chosen = nullptr;
  if (matches_at(m, min, subject, p, length)) {
    chosen = bounded(m, min);
  } else {
    size_t failing = min;
    size_t step = 1;
    size_t found = 0;
    while (failing < cap) {
      size_t n = failing + step > cap ? cap : failing + step;
      if (matches_at(m, n, subject, p, length)) {
        found = n;
        break;
      }
      failing = n;
      step *= 2;
    }
    if (found != 0) {
      while (found - failing > 1) {
        size_t mid = failing + (found - failing) / 2;
        if (matches_at(m, mid, subject, p, length))
          found = mid;
        else
          failing = mid;
      }
      chosen = bounded(m, found);
    }
  }
  if (nmatch == 0) return 0;
  if (chosen != nullptr) {
    if (re_exec_at(chosen, subject, p, length, nmatch, match) != 0) return 1;
  } else {
    // More repetitions than the bounds tried: the shortest match of the
    // unbounded form at p.
    size_t end = shortest_end(m, subject, p, length);
    if (re_exec_range(&m->greedy, subject, p, end, end < length, nmatch, match) != 0) return 1;
  }
  for (size_t i = 0; i < nmatch; ++i) {
    if (match[i].rm_so < 0) continue;
    match[i].rm_so -= static_cast<regoff_t>(start);
    match[i].rm_eo -= static_cast<regoff_t>(start);
  }
  return 0;
}

void re_lazy_free(XPathLazyMatcher *matcher) {
  if (matcher->greedy_ready) regfree(&matcher->greedy);
  for (XPathLazyBound &b : matcher->bounds)
    if (b.ready) regfree(&b.compiled);
  *matcher = XPathLazyMatcher{};
}
