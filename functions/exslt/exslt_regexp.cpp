// The EXSLT regular-expression functions: regexp:test(input, pattern,
// flags?), regexp:match(input, pattern, flags?) and regexp:replace(input,
// pattern, flags, replacement), over the shared regular-expression engine
// (so the patterns are XPath's). Flags: "i" ignores case, "g" makes match
// and replace take every match; other letters are ignored. regexp:match
// gives the matched text and then each group's (with "g", each match's
// text), as strings; regexp:replace reads "\N" in the replacement as the
// text of group N and "\\" as a backslash, everything else as written.
// The older three-argument regexp:replace(input, pattern, replacement)
// replaces the first match, reads "$N" as the text of group N, and gives
// "" for a pattern that does not compile.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/regex/capture_regex.h"
#include "functions/exslt/exslt_functions.h"
#include "functions/exslt/exslt_regexp.h"
#include "functions/support/argument_texts.h"
#include "functions/support/handler_support.h"
#include "functions/support/text_algorithms.h"
#include "functions/support/text_buffer.h"
#include "functions/text/string_sequence.h"
#include "xpath/eval/registry_services.h"

namespace {

using qv::CaptureRegex;
using qv::RegexSpan;

// A compiled pattern with the spans of its groups.
class Pattern {
 public:
  Pattern() = default;
  Pattern(const Pattern &) = delete;
  Pattern &operator=(const Pattern &) = delete;
  ~Pattern() { qv::rt_free(spans_); }

  // Compiles the pattern with the EXSLT flags given (null: none); false
  // with the message in place.
  bool compile(XPathEvalContext *ctx, const char *pattern, const char *flags) {
    global_ = flags != nullptr && std::strchr(flags, 'g') != nullptr;
    const char *engine_flags = flags != nullptr && std::strchr(flags, 'i') != nullptr ? "i" : "";
    qv::RegexCompileStatus status = regex_.compile(pattern, engine_flags);
    if (status != qv::RegexCompileStatus::kOk) {
      xpath_context_error(ctx, "%s: %s", qv::regex_compile_message(status), pattern);
      return false;
    }
    spans_ = static_cast<RegexSpan *>(qv::rt_calloc(regex_.groups() + 1, sizeof(RegexSpan)));
    if (spans_ == nullptr) xpath_context_error(ctx, "out of memory");
    return spans_ != nullptr;
  }

  // Compiles without flags and without a message; false when the pattern
  // does not compile or memory ran out (out_of_memory() tells which).
  bool compile_quietly(const char *pattern) {
    if (regex_.compile(pattern, "") != qv::RegexCompileStatus::kOk) return false;
    spans_ = static_cast<RegexSpan *>(qv::rt_calloc(regex_.groups() + 1, sizeof(RegexSpan)));
    out_of_memory_ = spans_ == nullptr;
    return spans_ != nullptr;
  }
  bool out_of_memory() const { return out_of_memory_; }

  // The next match from byte `from`; false when there is none or the
  // search failed (*failed set, the message in place).
  bool next(XPathEvalContext *ctx, const char *input, size_t length, size_t from, bool *failed) const {
    qv::RegexSearchStatus status = regex_.search(input, length, from, spans_);
    if (status == qv::RegexSearchStatus::kTooCostly) {
      xpath_context_error(ctx, "%s", qv::kRegexTooCostlyMessage);
      *failed = true;
    }
    return status == qv::RegexSearchStatus::kFound;
  }

  bool global() const { return global_; }
  size_t groups() const { return regex_.groups(); }
  // The span of group `group` (0: the match); start -1 when it took no part.
  const RegexSpan &span(size_t group) const { return spans_[group]; }

 private:
  CaptureRegex regex_;
  RegexSpan *spans_ = nullptr;
  bool global_ = false;
  bool out_of_memory_ = false;
};

// Where the search after a match starts: past it, or past the next
// character after an empty match (which would be found again).
size_t after(const char *input, size_t length, const RegexSpan &match) {
  auto end = static_cast<size_t>(match.end);
  if (match.end != match.start) return end;
  return end < length ? end + xpath_utf8_char_bytes(input + end) : end + 1;
}

bool give_span(const char *input, const RegexSpan &span, ExsltRegexpPiece each, void *user) {
  if (span.start < 0) return each(user, "", 0);
  return each(user, input + span.start, static_cast<size_t>(span.end - span.start));
}

bool push_piece(void *user, const char *text, size_t length) {
  auto *pieces = static_cast<StringSequence *>(user);
  string_sequence_push(pieces, text, length);
  return pieces->failed == 0;
}

// Appends the replacement for one match: "\N" the group's text, "\\" a
// backslash, anything else as written.
void expand(TextBuffer *out, const char *replacement, const char *input, const Pattern &pattern) {
  for (size_t i = 0; replacement[i] != '\0'; ++i) {
    const char c = replacement[i];
    const char next = replacement[i + 1];
    if (c == '\\' && next >= '0' && next <= '9') {
      auto group = static_cast<size_t>(next - '0');
      ++i;
      const RegexSpan &span = pattern.span(group <= pattern.groups() ? group : 0);
      if (group <= pattern.groups() && span.start >= 0)
        text_buffer_put(out, input + span.start, static_cast<size_t>(span.end - span.start));
    } else if (c == '\\' && next == '\\') {
      text_buffer_put_char(out, '\\');
      ++i;
    } else {
      text_buffer_put_char(out, c);
    }
  }
}

// Appends the three-argument form's replacement for one match: "$N" the
// group's text, everything else (a "$" without a digit too) as written.
void expand_dollar(TextBuffer *out, const char *replacement, const char *input, const Pattern &pattern) {
  for (const char *p = replacement; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] >= '0' && p[1] <= '9') {
      const auto group = static_cast<size_t>(p[1] - '0');
      ++p;
      if (group > pattern.groups()) continue;
      const RegexSpan &span = pattern.span(group);
      if (span.start >= 0) text_buffer_put(out, input + span.start, static_cast<size_t>(span.end - span.start));
    } else {
      text_buffer_put_char(out, *p);
    }
  }
}

}  // namespace

bool exslt_regexp_pieces(XPathEvalContext *ctx, const char *input, const char *pattern_text, const char *flags,
                         ExsltRegexpPiece each, void *user) {
  Pattern pattern;
  if (!pattern.compile(ctx, pattern_text, flags)) return false;
  const size_t length = std::strlen(input);
  bool failed = false;
  for (size_t from = 0; from <= length && pattern.next(ctx, input, length, from, &failed);) {
    if (!pattern.global()) {
      for (size_t group = 0; group <= pattern.groups(); ++group)
        if (!give_span(input, pattern.span(group), each, user)) return false;
      break;
    }
    if (!give_span(input, pattern.span(0), each, user)) return false;
    from = after(input, length, pattern.span(0));
  }
  return !failed;
}

XPATH_CORE_HANDLER(exslt_regexp_test) {
  (void)user_data, (void)min_args, (void)max_args;
  ArgumentTexts<3> a;
  Pattern pattern;
  if (!a.read(ctx, args, nargs, nargs) || !pattern.compile(ctx, a.text[1], nargs > 2 ? a.text[2] : nullptr))
    return nullptr;
  bool failed = false;
  bool found = pattern.next(ctx, a.text[0], std::strlen(a.text[0]), 0, &failed);
  return failed ? nullptr : fn_boolean_result(found);
}

XPATH_CORE_HANDLER(exslt_regexp_match) {
  (void)user_data, (void)min_args, (void)max_args;
  ArgumentTexts<3> a;
  if (!a.read(ctx, args, nargs, nargs)) return nullptr;
  StringSequence pieces{};
  // A failed search frees the pieces at the finish, which then gives null.
  if (!exslt_regexp_pieces(ctx, a.text[0], a.text[1], nargs > 2 ? a.text[2] : nullptr, push_piece, &pieces))
    pieces.failed = 1;
  return string_sequence_finish(&pieces, false);
}

XPATH_CORE_HANDLER(exslt_regexp_replace) {
  (void)user_data, (void)min_args, (void)max_args;
  ArgumentTexts<4> a;
  const bool dollar_form = nargs == 3;
  if (!a.read(ctx, args, nargs, nargs)) return nullptr;
  const char *replacement = dollar_form ? a.text[2] : a.text[3];
  Pattern pattern;
  if (dollar_form) {
    // This form reads no flags, and gives "" for a pattern that does not compile.
    if (!pattern.compile_quietly(a.text[1])) return pattern.out_of_memory() ? nullptr : fn_string_result_copy("");
  } else if (!pattern.compile(ctx, a.text[1], a.text[2])) {
    return nullptr;
  }
  const char *input = a.text[0];
  const size_t length = std::strlen(input);
  TextBuffer out{};
  bool failed = false;
  size_t copied = 0;
  for (size_t from = 0; from <= length && pattern.next(ctx, input, length, from, &failed);) {
    const RegexSpan &match = pattern.span(0);
    text_buffer_put(&out, input + copied, static_cast<size_t>(match.start) - copied);
    if (dollar_form)
      expand_dollar(&out, replacement, input, pattern);
    else
      expand(&out, replacement, input, pattern);
    copied = static_cast<size_t>(match.end);
    if (!pattern.global()) break;
    from = after(input, length, match);
  }
  if (failed) {
    text_buffer_free(&out);
    return nullptr;
  }
  text_buffer_put(&out, input + copied, length - copied);
  return fn_string_result(text_buffer_take(&out));
}
