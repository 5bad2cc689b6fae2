// xsl:analyze-string: splits a text by a regular expression (the XPath
// functions' language and flags) and runs the matching-substring body for
// every match and the non-matching-substring body for the text between
// matches.
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/regex/capture_regex.h"
#include "functions/support/text_algorithms.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/conversions.h"
#include "xpath/values/node_array.h"
#include "xpath/values/result.h"
#include "xslt/model/engine.h"

namespace {

// Bytes of the character that begins at `text`, never past the end.
size_t character_length(const char *text, size_t remaining) {
  if (remaining == 0) return 0;
  size_t length = xpath_utf8_char_bytes(text);
  return length > remaining ? remaining : length;
}

// Runs a body with a text item holding the bytes as its context item.
int run_with_text(XsltTransformState *state, const XsltInstruction *child, std::string_view text) {
  QuorvelNode *item = xpath_carrier_plain_new(text);
  if (!item) {
    xslt_fail(state, "analyze-string: out of memory");
    return -1;
  }
  int result = xslt_exec_instrs(state, child->body, item);
  xpath_nodeset_dispose_node(item);
  return result;
}

struct MatchState {
  char *subject;
  XsltRegexMatch *matches;
  size_t slot_count;
  size_t search_start;
};

MatchState save_match(const XsltTransformState *state) {
  return {state->regex_subject, state->regex_matches, state->regex_slot_count, state->regex_search_start};
}

void put_match(XsltTransformState *state, const MatchState &m) {
  state->regex_subject = m.subject;
  state->regex_matches = m.matches;
  state->regex_slot_count = m.slot_count;
  state->regex_search_start = m.search_start;
}

// Calls `segment(match, start, end)` for every substring in order: the
// text between matches and each match. Matches may be empty: the next
// search then starts one character further, and that character opens the
// next non-matching substring. Stops at the first non-zero result.
template <typename Segment>
int each_segment(XsltTransformState *state, qv::CaptureRegex &regex, const char *subject, size_t length,
                 qv::RegexSpan *spans, Segment segment) {
  size_t r = 0, from = 0;
  int result = 0;
  while (from <= length && result == 0 && !state->failed) {
    const qv::RegexSearchStatus found = regex.search(subject, length, from, spans);
    if (found == qv::RegexSearchStatus::kTooCostly) {
      xslt_fail(state, "%s", qv::kRegexTooCostlyMessage);
      return -1;
    }
    if (found == qv::RegexSearchStatus::kNotFound) break;
    const auto s = static_cast<size_t>(spans[0].start), e = static_cast<size_t>(spans[0].end);
    if (s > r) result = segment(false, r, s);
    if (result == 0 && !state->failed) result = segment(true, s, e);
    r = e;
    from = e > s ? e : e + character_length(subject + e, length - e) + (e == length);
  }
  if (result == 0 && !state->failed && r < length) result = segment(false, r, length);
  return state->failed && result == 0 ? -1 : result;
}

}  // namespace

QUORVEL_XSLT_HANDLER(op_analyze_string) {
  if (!instruction->select || !instruction->regex) return 0;
  XsltRuleAbsent absent(state);
  QuorvelXPathResult *value = xslt_eval(state, instruction->select, context);
  if (!value) return 0;
  // The select value is an xs:string? (XSLT 3.0 §17.1): numbers, booleans
  // and sequences of several items are type errors.
  const bool several = value->kind == QUORVEL_XPATH_NODESET && value->value.nodes && value->value.nodes->count > 1;
  if (several || value->kind == QUORVEL_XPATH_NUMBER || value->kind == QUORVEL_XPATH_BOOLEAN) {
    xslt_release_value(value);
    xslt_fail(state, "XPTY0004: the select value of xsl:analyze-string is not a single string (line %d)",
              static_cast<int>(instruction->line));
    return -1;
  }
  char *subject = xpath_to_string(value);
  xslt_release_value(value);
  if (!subject) {
    xslt_fail(state, "analyze-string: out of memory");
    return -1;
  }
  // The regex and flags attributes are value templates.
  char *pattern = eval_avt(state, instruction->regex, context);
  char *flags = instruction->regex_flags ? eval_avt(state, instruction->regex_flags, context) : nullptr;
  qv::CaptureRegex regex;
  const qv::RegexCompileStatus status =
      pattern == nullptr ? qv::RegexCompileStatus::kNoMemory : regex.compile(pattern, flags);
  if (status != qv::RegexCompileStatus::kOk) {
    xslt_fail(state, "%s: %s", qv::regex_compile_message(status),
              status == qv::RegexCompileStatus::kBadFlags ? flags : pattern ? pattern : "");
    quorvel_free_string(pattern);
    quorvel_free_string(flags);
    qv::rt_free(subject);
    return -1;
  }
  quorvel_free_string(pattern);
  quorvel_free_string(flags);
  const XsltInstruction *matching = nullptr, *non_matching = nullptr;
  for (const XsltInstruction *child = instruction->body; child; child = child->next) {
    if (child->opcode == kXsltMatchingSubstring) matching = child;
    if (child->opcode == kXsltNonMatchingSubstring) non_matching = child;
  }
  const size_t slots = regex.groups() + 1;
  auto *spans = static_cast<qv::RegexSpan *>(qv::rt_calloc(slots, sizeof(qv::RegexSpan)));
  auto *matches = static_cast<XsltRegexMatch *>(qv::rt_calloc(slots, sizeof(XsltRegexMatch)));
  if (!spans || !matches) {
    qv::rt_free(spans);
    qv::rt_free(matches);
    qv::rt_free(subject);
    xslt_fail(state, "analyze-string: out of memory");
    return -1;
  }
  const MatchState saved = save_match(state);
  const size_t length = std::strlen(subject);
  // The substrings, matching and not, are the focus of the bodies: the
  // context position counts them all and the size is their number, so a
  // first walk counts them.
  uint64_t segments = 0;
  int result = each_segment(state, regex, subject, length, spans, [&](bool, size_t, size_t) {
    ++segments;
    return 0;
  });
  const uint64_t saved_position = state->position, saved_size = state->size;
  uint64_t position = 0;
  state->size = segments;
  if (result == 0)
    result = each_segment(state, regex, subject, length, spans, [&](bool match, size_t s, size_t e) {
      state->position = ++position;
      if (!match) return non_matching ? run_with_text(state, non_matching, std::string_view(subject + s, e - s)) : 0;
      if (!matching) return 0;
      for (size_t i = 0; i < slots; ++i) matches[i] = {spans[i].start, spans[i].end};
      put_match(state, {subject, matches, slots, 0});
      const int ran = run_with_text(state, matching, std::string_view(subject + s, e - s));
      put_match(state, saved);
      return ran;
    });
  state->position = saved_position;
  state->size = saved_size;
  put_match(state, saved);
  qv::rt_free(spans);
  qv::rt_free(matches);
  qv::rt_free(subject);
  return result;
}
