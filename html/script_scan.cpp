// Script data: the end of a script element's content, found with the HTML
// standard's escaped and double-escaped states.
#include <cstring>

#include "html/bytes.h"
#include "html/scanner.h"

namespace {

inline bool terminator(unsigned char c) { return h_is_space(c) || c == '/' || c == '>'; }

// "script" (any case) at p followed by a terminator, all before end.
bool script_word(const char *p, const char *end) {
  return end - p >= 7 && h_ieq_n(p, "script", 6) && terminator(static_cast<unsigned char>(p[6]));
}

enum State { kData, kAfterLt, kAfterBang, kAfterBangDash, kEscaped, kEscapedDash, kEscapedDashDash, kEscapedLt,
             kDouble, kDoubleDash, kDoubleDashDash, kDoubleLt };

// Next state after a dash, a '<' or any other byte in the (double) escaped
// states.
State escaped_step(State state, char c) {
  bool dbl = state >= kDouble;
  State lt = dbl ? kDoubleLt : kEscapedLt;
  State plain = dbl ? kDouble : kEscaped;
  if (c == '<') return lt;
  if (c == '-') {
    if (state == kEscaped || state == kDouble) return dbl ? kDoubleDash : kEscapedDash;
    return dbl ? kDoubleDashDash : kEscapedDashDash;
  }
  if (c == '>' && (state == kEscapedDashDash || state == kDoubleDashDash)) return kData;
  return plain;
}

}  // namespace

const char *h_script_scan(const char *position, const char *end) {
  State state = kData;
  const char *p = position;
  while (p < end) {
    char c = *p;
    switch (state) {
      case kData: {
        const void *lt = std::memchr(p, '<', static_cast<size_t>(end - p));
        if (!lt) return end;
        p = static_cast<const char *>(lt) + 1;
        state = kAfterLt;
        continue;
      }
      case kAfterLt:
        if (c == '!') {
          state = kAfterBang;
          ++p;
        } else if (c == '/') {
          if (script_word(p + 1, end)) return p - 1;
          state = kData;
          ++p;
        } else {
          state = kData;  // the byte is read again
        }
        continue;
      case kAfterBang:
        state = c == '-' ? kAfterBangDash : kData;
        if (c == '-') ++p;
        continue;
      case kAfterBangDash:
        state = c == '-' ? kEscapedDashDash : kData;
        if (c == '-') ++p;
        continue;
      case kEscapedLt:
        if (c == '/' && script_word(p + 1, end)) return p - 1;
        if (script_word(p, end)) {
          state = kDouble;
          p += 6;
        } else {
          state = kEscaped;
        }
        continue;
      case kDoubleLt:
        if (c == '/' && script_word(p + 1, end)) {
          state = kEscaped;
          p += 7;
        } else {
          state = kDouble;
        }
        continue;
      default:
        state = escaped_step(state, c);
        ++p;
        continue;
    }
  }
  return end;
}
