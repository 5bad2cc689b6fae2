// Nested FLWOR expressions (inside a function argument, an operand, element
// content) rewritten into the XPath 3.1 forms they mean:
//
//   for $p in A let $a := B where C return D
//   for $p in A return let $a := B return if (C) then (D) else ()
//
// The text is scanned once, left to right, with a heap stack of the open
// FLWOR expressions (no recursion). A nested FLWOR with an order by, group
// by, count or window clause is refused with a message.
#include <cstdint>
#include <string_view>

#include "core/last_error.h"
#include "xquery/rewrite.h"
#include "xquery/scan_chars.h"

using namespace xq;

namespace {

enum class Last { kBinding, kWhere, kReturn };

struct Open {
  int64_t depth;    // bracket depth of the FLWOR's clauses
  Last last;        // the kind of the clause being read
  uint32_t wheres;  // each leaves ") else ()" to write at the end
  uint32_t thens;   // "then" of the return expression still waiting for "else"
};

// The keyword at `p` stands alone: no name byte (or '$', '/', '@') before
// it, and white space after it.
bool word_at(const char *start, const char *p, const char *end, std::string_view word) {
  if (!starts_with(p, end, word)) return false;
  if (p > start) {
    char before = p[-1];
    if (is_name_byte(before) || before == '$' || before == '/' || before == '@') return false;
  }
  const char *after = p + word.size();
  return after < end && is_space(*after);
}

// The next non-space byte after the word at `p` is `next` (or the word
// `next_word` follows).
bool followed_by(const char *p, const char *end, size_t length, char next) {
  const char *q = skip_spaces(p + length, end);
  return q < end && *q == next;
}
bool followed_by_word(const char *p, const char *end, size_t length, std::string_view next) {
  const char *q = skip_spaces(p + length, end);
  return starts_with(q, end, next) && (q + next.size() == end || !is_name_byte(q[next.size()]));
}

// A FLWOR starts here: "for $", "let $", or "for tumbling|sliding window".
bool flwor_start(const char *start, const char *p, const char *end) {
  return (word_at(start, p, end, "for") || word_at(start, p, end, "let")) && followed_by(p, end, 3, '$');
}

bool window_start(const char *start, const char *p, const char *end) {
  return word_at(start, p, end, "for") &&
         (followed_by_word(p, end, 3, "tumbling") || followed_by_word(p, end, 3, "sliding"));
}

// A clause this rewrite does not take: order by, stable order by, group by,
// count $v.
bool unsupported_clause(const char *start, const char *p, const char *end) {
  return (word_at(start, p, end, "order") && followed_by_word(p, end, 5, "by")) ||
         (word_at(start, p, end, "stable") && followed_by_word(p, end, 6, "order")) ||
         (word_at(start, p, end, "group") && followed_by_word(p, end, 5, "by")) ||
         (word_at(start, p, end, "count") && followed_by(p, end, 5, '$'));
}

void close_one(XqBuffer &out, const Open &open) {
  for (uint32_t i = 0; i < open.wheres; ++i) buf_str(out, ") else ()");
}

}  // namespace

XqFlworRewrite xq_rewrite_nested_flwor(std::string_view text, XqBuffer &out) {
  const char *start = text.data(), *end = start + text.size();
  XqBuffer stack_bytes;  // Open records
  size_t open_count = 0;
  auto top = [&]() -> Open & { return reinterpret_cast<Open *>(stack_bytes.bytes)[open_count - 1]; };
  // Ends every FLWOR read at this depth or deeper whose return is being
  // read (a terminator at `depth`).
  auto close_down_to = [&](int64_t depth, bool including_equal) {
    while (open_count > 0 && (top().depth > depth || (including_equal && top().depth == depth &&
                                                      top().last == Last::kReturn))) {
      close_one(out, top());
      --open_count;
    }
  };
  int64_t depth = 0;
  const char *p = start;
  while (p < end && !out.failed && !stack_bytes.failed) {
    char c = *p;
    if (is_quote(c)) {
      const char *after = skip_quoted(p, end);
      if (after == nullptr) after = end;
      buf_put(out, p, after);
      p = after;
      continue;
    }
    if (starts_with(p, end, "(:")) {
      const char *after = skip_comment(p, end);
      if (after == nullptr) after = end;
      buf_put(out, p, after);
      p = after;
      continue;
    }
    if (c == '(' || c == '[' || c == '{') {
      ++depth;
      buf_byte(out, c);
      ++p;
      continue;
    }
    if (c == ')' || c == ']' || c == '}') {
      close_down_to(depth - 1, false);
      --depth;
      buf_byte(out, c);
      ++p;
      continue;
    }
    if (c == ',') {
      // A comma at a FLWOR's depth ends its return expression (but not a
      // for or let clause with several bindings).
      if (open_count > 0 && top().depth == depth && top().last == Last::kReturn) close_down_to(depth, true);
      buf_byte(out, c);
      ++p;
      continue;
    }
    bool in_clauses = open_count > 0 && top().depth == depth && top().last != Last::kReturn;
    if (window_start(start, p, end) || (in_clauses && unsupported_clause(start, p, end))) {
      qv::set_last_error_message(
          "XQuery: nested grouping/ordering is not supported (order by, group by, count and window clauses are "
          "read only in the query's main FLWOR expression)");
      return XqFlworRewrite::kRefused;
    }
    bool in_return = open_count > 0 && top().depth == depth && top().last == Last::kReturn;
    if (in_return && word_at(start, p, end, "then")) ++top().thens;
    if (in_return && word_at(start, p, end, "else")) {
      // An else of the return expression's own if, or the end of the FLWOR.
      if (top().thens > 0) --top().thens;
      else close_down_to(depth, true);
    }
    if (flwor_start(start, p, end)) {
      if (in_clauses) {
        // A further for or let clause of the open FLWOR.
        buf_str(out, top().last == Last::kBinding ? "return " : ") then (");
        top().last = Last::kBinding;
      } else {
        Open open{depth, Last::kBinding, 0, 0};
        buf_put(stack_bytes, reinterpret_cast<const char *>(&open), sizeof open);
        if (stack_bytes.failed) break;
        ++open_count;
      }
      buf_put(out, p, 3);
      p += 3;
      continue;
    }
    if (in_clauses && word_at(start, p, end, "where")) {
      buf_str(out, top().last == Last::kBinding ? "return if (" : ") then (if (");
      top().last = Last::kWhere;
      ++top().wheres;
      p += 5;
      continue;
    }
    if (in_clauses && word_at(start, p, end, "return")) {
      if (top().last == Last::kWhere) buf_str(out, ") then (");
      else buf_str(out, "return");
      top().last = Last::kReturn;
      p += 6;
      continue;
    }
    buf_byte(out, c);
    ++p;
  }
  if (stack_bytes.failed) out.failed = true;
  if (!out.failed) close_down_to(-1, false);
  return out.failed ? XqFlworRewrite::kNoMemory : XqFlworRewrite::kDone;
}
