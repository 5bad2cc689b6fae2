// The content-model matcher: mixed content by its list of names, element
// content by greedy descent over the model text. Groups nest only as deep
// as kContentModelNestingLimit, so the descent is bounded whatever the DTD.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "parser/dtd/dtd_validate.h"

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
// Every byte from 0x80 up counts as a letter, so a multi-byte UTF-8 name stays in one piece
// without being decoded. The parameter is unsigned because a signed char would make such bytes
// negative and fail the test, hence the casts at the callers.
bool is_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80; }
bool is_name_start(unsigned char c) { return is_letter(c) || c == '_' || c == ':'; }
bool is_name_char(unsigned char c) {
  return is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}
bool is_indicator(char c) { return c == '?' || c == '*' || c == '+'; }

// Recursive descent over the model text itself, with no tree built: expression() calls term(),
// which calls name_term() or group_term(), and a group calls expression() again. Two positions
// move together, `cur` in the model and `matched` in the children. Backing out of a failed attempt
// means restoring `matched` and placing `cur` again by skipping text.
struct Matcher {
  const char *cur;
  const char *end;
  const char *const *children;
  size_t count;
  // Children consumed so far, and so also the index of the next child to compare.
  size_t matched = 0;
  const char *element;
  char *message;
  size_t size;
  bool written = false;
  bool too_deep = false;  // ends the whole match
  int depth = 0;

  // Each call overwrites the message before it. Failed alternatives and optional groups report
  // here too, so the text tells of the latest failure and does not by itself mean that the whole
  // match failed.
  __attribute__((format(printf, 2, 3))) void say(const char *format, ...) {
    if (size == 0) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, size, format, args);
    va_end(args);
    written = true;
  }

  const char *skip_space(const char *p) const {
    while (p < end && is_space(*p)) ++p;
    return p;
  }
  // Reading '\0' at the end lets callers test for a separator, parenthesis or indicator without a
  // bounds check of their own.
  char at(const char *p) const { return p < end ? *p : '\0'; }

  // Past the parenthesis that closes the group opened at p (or the end).
  const char *skip_group(const char *p) const {
    // Counts nested parentheses, so from the first '(' of "((a|b),c)*" the result points at '*'.
    // The indicator is left for the caller.
    int open = 0;
    for (; p < end; ++p) {
      if (*p == '(') ++open;
      if (*p == ')' && --open == 0) return p + 1;
    }
    return end;
  }
  // Past the term that starts at p, its indicator included.
  const char *skip_term(const char *p) const {
    p = skip_space(p);
    if (at(p) == '(') {
      p = skip_group(p);
    } else {
      if (at(p) == '#') ++p;
      while (p < end && is_name_char(static_cast<unsigned char>(*p))) ++p;
    }
    return is_indicator(at(p)) ? p + 1 : p;
  }

  // The count is checked first, so once the children are used up no name matches and the loops for
  // '*' and '+' end.
  bool child_is(std::string_view name) const {
    return matched < count && std::string_view(children[matched]) == name;
  }

  // Takes as many children as the indicator lets it and gives none back later. With children a, a,
  // b the term "a+" moves `matched` from 0 to 2. '?' and '*' succeed even when they take nothing.
  bool name_term() {
    const char *start = cur;
    if (!is_name_start(static_cast<unsigned char>(at(cur)))) {
      say("Content model of '%s' expected a name", element);
      return false;
    }
    while (cur < end && is_name_char(static_cast<unsigned char>(*cur))) ++cur;
    std::string_view name(start, static_cast<size_t>(cur - start));
    char indicator = is_indicator(at(cur)) ? *cur++ : '\0';
    int shown = static_cast<int>(name.size());
    switch (indicator) {
      case '?':
        if (child_is(name)) ++matched;
        return true;
      case '*':
        while (child_is(name)) ++matched;
        return true;
      case '+':
        if (!child_is(name)) {
          say("Element '%s' content model requires one or more '%.*s'", element, shown, name.data());
          return false;
        }
        while (child_is(name)) ++matched;
        return true;
      default:
        if (!child_is(name)) {
          say("Element '%s' content model requires '%.*s'", element, shown, name.data());
          return false;
        }
        ++matched;
        return true;
    }
  }

  // One match of the group's inner expression from just after `open`.
  bool group_once(const char *open) {
    // Starts from `open` on each call, so group_term() can run the same group text again for every
    // repetition.
    cur = open + 1;
    if (!expression()) return false;
    cur = skip_space(cur);
    if (at(cur) != ')') {
      say("Content model of '%s' expected ')'", element);
      return false;
    }
    return true;
  }

  // For "(a|b)+" with children b, a: the required pass takes b, the first repeat takes a, and the
  // next one fails and is undone, leaving `matched` at 2 and the group successful.
  bool group_term() {
    if (depth >= kContentModelNestingLimit) {
      say("Content model of '%s' nests groups deeper than %d", element, kContentModelNestingLimit);
      too_deep = true;
      return false;
    }
    ++depth;
    const char *open = cur;
    // The group's end is found from the text alone, so the cursor can be placed after it however
    // far the inner match got.
    const char *close = skip_group(open);
    char indicator = is_indicator(at(close)) ? *close : '\0';
    bool ok = true;
    size_t before = matched;
    switch (indicator) {
      case '?':
        if (!group_once(open)) matched = before;
        break;
      case '+':
      case '*':
        // '+' differs from '*' only by this required first pass; both then share the loop below.
        if (indicator == '+' && !group_once(open)) {
          ok = false;
          break;
        }
        // Repeats while the inner expression matches and consumes.
        for (;;) {
          size_t start = matched;
          // The test for no progress is what ends a group such as "(a?)*", whose inner expression
          // succeeds without taking a child and would otherwise repeat forever.
          if (too_deep || !group_once(open) || matched == start) {
            matched = start;
            break;
          }
        }
        break;
      default:
        ok = group_once(open);
    }
    --depth;
    // The cursor is not moved on here; expression() sees the flag and restores both positions at
    // each level on the way out.
    if (too_deep) return false;
    cur = indicator ? close + 1 : close;
    return ok;
  }

  bool term() {
    cur = skip_space(cur);
    if (at(cur) == '#') {
      say("Content model of '%s' mixes #PCDATA with element content", element);
      return false;
    }
    return at(cur) == '(' ? group_term() : name_term();
  }

  // A sequence of terms joined by ',' or a choice joined by '|'. A failed
  // expression leaves the cursor and the consumed count as it found them.
  bool expression() {
    const char *entry_cursor = cur;
    size_t entry_matched = matched;
    auto fail = [&] {
      cur = entry_cursor;
      matched = entry_matched;
      return false;
    };
    for (;;) {
      const char *start = cur;
      size_t before = matched;
      bool ok = term();
      if (too_deep) return fail();
      // A failed term may have consumed children or stopped midway through its text. Its children
      // are given back and its whole text is skipped, so the separator after it decides: '|' tries
      // the next alternative, while anything else fails the expression.
      if (!ok) {
        matched = before;
        cur = skip_term(start);
      }
      cur = skip_space(cur);
      char separator = at(cur);
      if (separator == '|') {
        if (!ok) {
          ++cur;  // the next alternative
          continue;
        }
        // Taken: the remaining alternatives are skipped by their text.
        while (at(cur) == '|') cur = skip_space(skip_term(cur + 1));
        if (at(cur) != ',') return true;
        separator = ',';
      }
      if (!ok) return fail();
      // Anything but ',' ends the expression, normally the ')' that group_once() then checks for.
      if (separator != ',') return true;
      ++cur;
    }
  }
};

// Order and repetition are not checked, only whether each child's name is in the list. The model
// must be NUL-terminated, as it is searched with the C string functions.
int mixed_match(const char *model, const char *element, const char *const *children, size_t count, char *buffer,
                size_t size) {
  const char *open = std::strchr(model, '(');
  const char *close = std::strrchr(model, ')');
  if (!open || !close || close < open) {
    std::snprintf(buffer, size, "Content model of '%s' is malformed", element);
    return 0;
  }
  const char *after = close + 1;
  while (is_space(*after)) ++after;
  bool children_allowed = *after == '*';
  constexpr size_t kMaxNames = 64;
  // These are views into the model text, so nothing is copied or freed.
  std::string_view names[kMaxNames];
  size_t name_count = 0;
  for (const char *p = open + 1; p < close && name_count < kMaxNames;) {
    while (p < close && (is_space(*p) || *p == '|')) ++p;
    const char *start = p;
    while (p < close && !is_space(*p) && *p != '|') ++p;
    std::string_view name(start, static_cast<size_t>(p - start));
    if (!name.empty() && name != "#PCDATA") names[name_count++] = name;
  }
  // An element without child elements fits any mixed model, whether or not '*' follows the group.
  if (count == 0) return 1;
  for (size_t i = 0; i < count; ++i) {
    bool listed = false;
    for (size_t k = 0; k < name_count && !listed; ++k) listed = names[k] == children[i];
    if (!listed) {
      std::snprintf(buffer, size, "Element '%s' child '%s' is not allowed by the mixed content model", element,
                    children[i]);
      return 0;
    }
  }
  // Reached only when every child is listed but no '*' follows the ')', as for "(#PCDATA|b)" with
  // a child b.
  if (!children_allowed) {
    std::snprintf(buffer, size, "Element '%s' mixed content model allows no element children", element);
    return 0;
  }
  return 1;
}

}  // namespace

// Returns 1 for a match and 0 otherwise, with a message in `buffer` on failure if `size` is not
// zero. Callers should go by the result, since a match can also leave text there from an
// alternative that was tried and dropped.
int quorvel_content_model_match(const char *model, const char *element, const char *const *children, size_t count,
                                char *buffer, size_t size) {
  if (size) buffer[0] = '\0';
  if (!model || !element || (!children && count)) {
    std::snprintf(buffer, size, "NULL model or children");
    return 0;
  }
  if (std::strstr(model, "#PCDATA")) return mixed_match(model, element, children, count, buffer, size);
  // The values follow the order of Matcher's fields, with 0 for `matched`, so reordering the
  // fields means changing this line too.
  Matcher m{model, model + std::strlen(model), children, count, 0, element, buffer, size};
  if (m.expression()) {
    // A model can succeed with children left over: "(a,b?)" against a, b, c stops with `matched`
    // at 2 of 3, which is a failure.
    if (m.matched == count) return 1;
    std::snprintf(buffer, size, "Element '%s' has %zu child(ren) but the content model accepts %zu", element, count,
                  m.matched);
    return 0;
  }
  if (!m.written) std::snprintf(buffer, size, "Element '%s' does not match its content model", element);
  return 0;
}
