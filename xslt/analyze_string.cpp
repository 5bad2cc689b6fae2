// xsl:analyze-string: splits a text by a regular expression (the XPath
// functions' language and flags) and runs the matching-substring body for
// every match and the non-matching-substring body for the text between
// matches.
#include <cstring>
#include <string_view>

#include "core/alloc.h"
#include "core/regex/capture_regex.h"
#include "functions/text_algorithms.h"
#include "xpath/carrier_text.h"
#include "xpath/conversions.h"
#include "xpath/node_array.h"
#include "xpath/result.h"
#include "xslt/engine.h"

namespace {

// Bytes of the character that begins at `text`, never past the end.
size_t character_length(const char *text, size_t remaining) {
  if (remaining == 0) return 0;
  size_t length = xpath_utf8_char_bytes(text);
  // A lead byte can announce more bytes than the text still has; the cap keeps the next search
  // start from jumping past the end of the subject.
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
  // The item belongs to this function and is released whether or not the body succeeded.
  xpath_nodeset_dispose_node(item);
  return result;
}

// The fields of the transform state that describe the current match. The pointers are copied as
// they are, so saving and restoring moves no ownership.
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

}  // namespace

QUORVEL_XSLT_HANDLER(op_analyze_string) {
  if (!instruction->select || !instruction->regex) return 0;
  XsltRuleAbsent absent(state);
  QuorvelXPathResult *value = xslt_eval(state, instruction->select, context);
  if (!value) return 0;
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
  // The failure is reported before the strings are released because the message quotes the flags
  // or the pattern. A NULL pattern was turned into kNoMemory above and is quoted as empty text.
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
  // Slot 0 is the whole match and the groups follow it, so a regex with two groups needs three
  // slots.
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
  // When this instruction runs inside the matching body of another xsl:analyze-string, the state
  // holds the outer match, which has to be back in place afterwards.
  const MatchState saved = save_match(state);
  const size_t length = std::strlen(subject);
  // Matches may be empty: the next search then starts one character
  // further, and that character opens the next non-matching substring.
  size_t r = 0, from = 0;
  int result = 0;
  // The search also runs with `from` equal to the length, so an empty match at the very end is
  // found and an empty subject is searched once.
  while (from <= length && result == 0) {
    const qv::RegexSearchStatus found = regex.search(subject, length, from, spans);
    if (found == qv::RegexSearchStatus::kTooCostly) {
      xslt_fail(state, "%s", qv::kRegexTooCostlyMessage);
      result = -1;
      break;
    }
    if (found == qv::RegexSearchStatus::kNotFound) break;
    const auto s = static_cast<size_t>(spans[0].start), e = static_cast<size_t>(spans[0].end);
    // `r` is the end of the previous match. Adjacent matches give s == r, and no empty
    // non-matching substring is passed on.
    if (s > r && non_matching) result = run_with_text(state, non_matching, std::string_view(subject + r, s - r));
    if (matching && result == 0 && !state->failed) {
      for (size_t i = 0; i < slots; ++i) matches[i] = {spans[i].start, spans[i].end};
      // The state borrows the subject and the spans only while this body runs; non-matching bodies
      // therefore run with the saved outer match.
      put_match(state, {subject, matches, slots, 0});
      result = run_with_text(state, matching, std::string_view(subject + s, e - s));
      put_match(state, saved);
    }
    r = e;
    // For "ab" and a regex that matches only empty text, the matches fall at 0, 1 and 2. The match
    // at 1 first sends out "a" (r = 0, s = 1), the one at 2 sends out "b", and the added 1 at the
    // end of the text makes `from` 3, which ends the loop.
    from = e > s ? e : e + character_length(subject + e, length - e) + (e == length);
  }
  // The text after the last match; without any match `r` is still 0 and the whole subject goes to
  // the non-matching body.
  if (result == 0 && non_matching && r < length)
    result = run_with_text(state, non_matching, std::string_view(subject + r, length - r));
  put_match(state, saved);
  qv::rt_free(spans);
  qv::rt_free(matches);
  qv::rt_free(subject);
  return result;
}
