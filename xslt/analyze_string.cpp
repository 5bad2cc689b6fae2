// xsl:analyze-string: splits a text by a POSIX extended regular expression
// and runs the matching-substring body for every match and the
// non-matching-substring body for the text between matches.
#include <regex.h>

#include <cstring>
#include <string_view>

#include "core/alloc.h"
#include "functions/text_algorithms.h"
#include "xpath/carrier_text.h"
#include "xpath/conversions.h"
#include "xpath/node_array.h"
#include "xpath/result.h"
#include "xslt/engine.h"

namespace {

// Length of the character that begins at `text`, never past the end.
size_t character_length(const char *text, size_t remaining) {
  if (remaining == 0) return 0;
  size_t length = xpath_utf8_char_bytes(text);
  return length > remaining ? remaining : length;
}

class CompiledRegex {
 public:
  CompiledRegex(const char *pattern, const char *flags) {
    int cflags = REG_EXTENDED;
    if (flags && std::strchr(flags, 'i')) cflags |= REG_ICASE;
    ok_ = regcomp(&regex_, pattern, cflags) == 0;
  }
  ~CompiledRegex() {
    if (ok_) regfree(&regex_);
  }
  CompiledRegex(const CompiledRegex &) = delete;
  CompiledRegex &operator=(const CompiledRegex &) = delete;
  bool ok() const { return ok_; }
  size_t slot_count() const { return regex_.re_nsub + 1; }
  const regex_t *get() const { return &regex_; }

 private:
  regex_t regex_{};
  bool ok_ = false;
};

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

}  // namespace

QUORVEL_XSLT_HANDLER(op_analyze_string) {
  if (!instruction->select || !instruction->regex) return 0;
  QuorvelXPathResult *value = xslt_eval(state, instruction->select, context);
  if (!value) return 0;
  char *subject = xpath_to_string(value);
  xslt_release_value(value);
  if (!subject) {
    xslt_fail(state, "analyze-string: out of memory");
    return -1;
  }
  CompiledRegex regex(instruction->regex, instruction->regex_flags);
  const XsltInstruction *matching = nullptr, *non_matching = nullptr;
  for (const XsltInstruction *child = instruction->body; child; child = child->next) {
    if (child->opcode == kXsltMatchingSubstring) matching = child;
    if (child->opcode == kXsltNonMatchingSubstring) non_matching = child;
  }
  size_t slots = regex.ok() ? regex.slot_count() : 0;
  auto *raw = slots ? static_cast<regmatch_t *>(qv::rt_calloc(slots, sizeof(regmatch_t))) : nullptr;
  auto *matches = slots ? static_cast<XsltRegexMatch *>(qv::rt_calloc(slots, sizeof(XsltRegexMatch))) : nullptr;
  if (!regex.ok() || !raw || !matches) {
    qv::rt_free(raw);
    qv::rt_free(matches);
    qv::rt_free(subject);
    return 0;
  }
  const MatchState saved = save_match(state);
  size_t length = std::strlen(subject);
  size_t r = 0;
  int result = 0;
  bool exhausted = false;
  while (r < length && result == 0) {
    // After the first search the text at r is not the beginning of the
    // subject, so "^" must not match there.
    if (regexec(regex.get(), subject + r, slots, raw, r == 0 ? 0 : REG_NOTBOL) != 0) {
      exhausted = true;
      break;
    }
    size_t s = raw[0].rm_so < 0 ? 0 : static_cast<size_t>(raw[0].rm_so);
    size_t e = static_cast<size_t>(raw[0].rm_eo);
    if (s > 0 && non_matching) result = run_with_text(state, non_matching, std::string_view(subject + r, s));
    if (matching && result == 0 && !state->failed) {
      for (size_t i = 0; i < slots; ++i) matches[i] = {raw[i].rm_so, raw[i].rm_eo};
      put_match(state, {subject, matches, slots, r});
      result = run_with_text(state, matching, std::string_view(subject + r + s, e - s));
      put_match(state, saved);
    }
    // An empty match consumes the whole character at its position, which
    // belongs to no substring.
    r = e == s ? r + s + character_length(subject + r + s, length - r - s) : r + e;
  }
  if (exhausted && result == 0 && non_matching && r < length)
    result = run_with_text(state, non_matching, std::string_view(subject + r, length - r));
  put_match(state, saved);
  qv::rt_free(raw);
  qv::rt_free(matches);
  qv::rt_free(subject);
  return result;
}
