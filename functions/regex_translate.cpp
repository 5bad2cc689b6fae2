// Translation of XPath regular expressions into POSIX extended syntax.
#include <cstring>

#include "core/alloc.h"
#include "functions/regex_translate.h"

namespace {

constexpr char kLiteralSpecials[] = "^.[$()|*+?{\\";

bool has_flag(const char *flags, char letter) { return flags != nullptr && std::strchr(flags, letter) != nullptr; }

// Writes the translation of the escape \c outside a class.
void put_escape(RegexTextBuffer *text, char c) {
  switch (c) {
    case 'd': re_buf_put(text, "[0-9]", 5); return;
    case 'D': re_buf_put(text, "[^0-9]", 6); return;
    case 's': re_buf_put(text, "[ \t\r\n]", 6); return;
    case 'S': re_buf_put(text, "[^ \t\r\n]", 7); return;
    case 'w': re_buf_put(text, "[_a-zA-Z0-9]", 12); return;
    case 'W': re_buf_put(text, "[^_a-zA-Z0-9]", 13); return;
    // POSIX defines no escapes for these control characters, so the raw byte is written.
    case 'n': re_buf_put(text, "\n", 1); return;
    case 'r': re_buf_put(text, "\r", 1); return;
    case 't': re_buf_put(text, "\t", 1); return;
    default: {
      char pair[2] = {'\\', c};
      re_buf_put(text, pair, 2);
    }
  }
}

// Writes the translation of the escape \c inside an open bracket expression.
void put_class_escape(RegexTextBuffer *text, char c) {
  // The enclosing bracket is already written, so only a member is added: [\d.] becomes
  // [[:digit:].].
  switch (c) {
    case 'd': re_buf_put(text, "[:digit:]", 9); return;
    case 's': re_buf_put(text, "[:space:]", 9); return;
    case 'w': re_buf_put(text, "[:alnum:]_", 10); return;
    case 'D': re_buf_put(text, "[:^digit:]", 10); return;
    case 'S': re_buf_put(text, "[:^space:]", 10); return;
    case 'W': re_buf_put(text, "[:^alnum:]", 10); return;
    default: {
      char pair[2] = {'\\', c};
      re_buf_put(text, pair, 2);
    }
  }
}

// An empty range still gives an allocated empty string, so NULL means only that memory ran out.
// split_lazy relies on this when the prefix or suffix is empty.
char *copy_range(const char *bytes, size_t length) {
  char *copy = static_cast<char *>(qv::rt_alloc(length + 1));
  if (copy == nullptr) return nullptr;
  if (length != 0) std::memcpy(copy, bytes, length);
  copy[length] = '\0';
  return copy;
}

// The parts of a lazy quantifier found at pattern[rest] (the text after its
// question mark). The text after it is translated into a fresh buffer with
// no further lazy quantifier allowed, so the nesting is one level deep.
int split_lazy(const char *rest, const char *flags, RegexTextBuffer *text, size_t atom_start, int lazy_min,
               RegexTranslateState *state, XPathRegex *out) {
  // The suffix is translated with the same state, so its groups are numbered on from those already
  // written and land in the same group map. Its own atom tracking starts afresh, which rejects a
  // quantifier placed straight after the lazy one, as in a+?*.
  RegexTextBuffer suffix{};
  int saved = state->lazy_allowed;
  state->lazy_allowed = 0;
  int status = re_translate_into(rest, flags, &suffix, state, nullptr);
  state->lazy_allowed = saved;
  // re_translate looks at text.failed only for results that are not lazy, so a failed write to the
  // main buffer has to be caught here.
  if (status != 0 || text->failed || suffix.failed) {
    text_buffer_free(&suffix);
    return -1;
  }
  if (out == nullptr) {
    text_buffer_free(&suffix);
    return 0;
  }
  // The split uses offsets in the translation, not in the pattern. For ab+?c the text so far is ab
  // with atom_start 1, giving prefix a, atom b, suffix c and lazy_min 1.
  const char *base = text->data != nullptr ? text->data : "";
  out->prefix = copy_range(base, atom_start);
  out->atom = copy_range(base + atom_start, text->length - atom_start);
  out->suffix = copy_range(suffix.data != nullptr ? suffix.data : "", suffix.length);
  text_buffer_free(&suffix);
  if (out->prefix == nullptr || out->atom == nullptr || out->suffix == nullptr) return -1;
  // Set only after all three copies exist, so a result marked lazy has no NULL part.
  out->lazy = 1;
  out->lazy_min = lazy_min;
  out->groups = state->expression_groups;
  return 0;
}

}  // namespace

// Repeated letters are accepted, and NULL counts as no flags.
bool re_flags_valid(const char *flags) {
  if (flags == nullptr) return true;
  for (const char *f = flags; *f; ++f)
    if (std::strchr("imqsx", *f) == nullptr) return false;
  return true;
}

// Only i and m become compile bits; q, s and x take effect during translation.
int re_compile_flags(const char *flags) {
  int cflags = REG_EXTENDED;
  if (has_flag(flags, 'i')) cflags |= REG_ICASE;
  if (has_flag(flags, 'm')) cflags |= REG_NEWLINE;
  return cflags;
}

void re_buf_put(RegexTextBuffer *text, const char *bytes, size_t length) { text_buffer_put(text, bytes, length); }

int re_translate_into(const char *pattern, const char *flags, RegexTextBuffer *text, RegexTranslateState *state,
                      XPathRegex *out) {
  // With q each special character is escaped, so a.b becomes a\.b. Returning here means x and s
  // have no effect and no group is counted or mapped.
  if (has_flag(flags, 'q')) {
    for (const char *p = pattern; *p; ++p) {
      if (std::strchr(kLiteralSpecials, *p) != nullptr) re_buf_put(text, "\\", 1);
      re_buf_put(text, p, 1);
    }
    if (out != nullptr) out->groups = 0;
    return 0;
  }
  const bool extended = has_flag(flags, 'x');
  const bool dot_all = has_flag(flags, 's');
  bool in_class = false;
  // True while the last element written may take a quantifier. Quantifiers, bars and anchors clear
  // it, so a** and ^* are rejected.
  bool atom = false;
  size_t atom_start = 0;  // where the translation of the last element begins
  for (size_t i = 0; pattern[i] != '\0'; ++i) {
    char c = pattern[i];
    if (in_class) {
      if (c == '\\' && pattern[i + 1] != '\0') {
        put_class_escape(text, pattern[++i]);
      } else {
        re_buf_put(text, &c, 1);
        if (c == ']') in_class = false;
      }
      continue;
    }
    // Tested after the class branch, so blanks inside brackets survive: with x, "a [b c]" becomes
    // "a[b c]". The atom is left alone, so "a +" still means a+.
    if (extended && (c == ' ' || c == '\t' || c == '\n')) continue;
    switch (c) {
      case '.':
        atom_start = text->length;
        if (dot_all)
          re_buf_put(text, "[\x01-\x10\x12-\xff]", 8);
        else
          re_buf_put(text, "[^\n\r]", 5);
        atom = true;
        break;
      case '\\':
        atom_start = text->length;
        if (pattern[i + 1] == '\0')
          re_buf_put(text, "\\", 1);
        else
          put_escape(text, pattern[++i]);
        atom = true;
        break;
      case '[':
        if (pattern[i + 1] == '\0') return -1;
        atom_start = text->length;
        re_buf_put(text, "[", 1);
        in_class = true;
        atom = true;
        break;
      case '(':
        atom_start = text->length;
        ++state->expression_groups;
        // POSIX has no non-capturing group, so (?: is written as a plain parenthesis and takes an
        // engine number. For (?:a)(b) the output is (a)(b), and XPath group 1 maps to engine group
        // 2.
        if (pattern[i + 1] == '?' && pattern[i + 2] == ':') {
          i += 2;
        } else {
          int k = ++state->capturing_groups;
          if (state->group_map != nullptr && static_cast<size_t>(k) < state->group_map_capacity)
            state->group_map[k] = state->expression_groups;
        }
        re_buf_put(text, "(", 1);
        atom = true;
        break;
      case '*':
      case '+':
        if (!atom) return -1;
        if (pattern[i + 1] == '?') {
          // Set to 0 while a suffix is translated, so a second lazy quantifier, as in a+?b+?,
          // fails the whole pattern.
          if (!state->lazy_allowed) return -1;
          // Translation ends here because split_lazy handles the rest of the pattern. The
          // quantifier itself is not written, so the text ends with the bare atom.
          return split_lazy(pattern + i + 2, flags, text, atom_start, c == '+' ? 1 : 0, state, out);
        }
        re_buf_put(text, &c, 1);
        atom = false;
        break;
      case '?':
        if (!atom || pattern[i + 1] == '?') return -1;
        re_buf_put(text, &c, 1);
        atom = false;
        break;
      case '{': {
        if (!atom) return -1;
        const char *close = std::strchr(pattern + i, '}');
        if (close == nullptr) return -1;
        // The braces are copied unchanged, leaving their content to the POSIX compiler. In a{2,3}
        // the length is 5, and i moves to the closing brace for the loop to step past.
        size_t length = static_cast<size_t>(close - (pattern + i)) + 1;
        re_buf_put(text, pattern + i, length);
        i += length - 1;
        atom = false;
        break;
      }
      case '|':
      case '^':
      case '$':
        re_buf_put(text, &c, 1);
        atom = false;
        break;
      default:
        atom_start = text->length;
        re_buf_put(text, &c, 1);
        atom = true;
        break;
    }
  }
  if (in_class) return -1;
  if (out != nullptr) out->groups = state->expression_groups;
  return 0;
}

int re_translate(const char *pattern, const char *flags, XPathRegex *out, int *group_map,
                 size_t group_map_capacity) {
  *out = XPathRegex{};
  if (pattern == nullptr || !re_flags_valid(flags)) return -1;
  RegexTextBuffer text{};
  // The counters start at zero and one lazy quantifier is allowed at the top level.
  RegexTranslateState state{0, 0, group_map, group_map_capacity, 1};
  int status = re_translate_into(pattern, flags, &text, &state, out);
  // A lazy result already owns its three copies, so the buffer is handed over only for an ordinary
  // pattern. Clearing text.data keeps the free below from releasing the text that out now owns.
  if (status == 0 && !out->lazy) {
    if (text.length == 0 || text.failed) {
      status = -1;
    } else {
      out->pattern = text.data;
      text.data = nullptr;
    }
  }
  text_buffer_free(&text);
  // Releases any parts split_lazy had copied before it failed and leaves out zeroed, so callers
  // have nothing to free after -1.
  if (status != 0) re_regex_free(out);
  return status;
}

// The reset after freeing drops the stale pointers, so the same object can be freed again or
// reused.
void re_regex_free(XPathRegex *regex) {
  qv::rt_free(regex->pattern);
  qv::rt_free(regex->prefix);
  qv::rt_free(regex->atom);
  qv::rt_free(regex->suffix);
  *regex = XPathRegex{};
}
