// The whole-text character check: sixteen bytes at a time over plain ASCII,
// one character at a time from the first byte that is not.
#include "parser/wf/wf_chars.h"

namespace qv {

size_t wf_first_illegal_char(const char *text, size_t len) {
  const auto *begin = reinterpret_cast<const unsigned char *>(text);
  const auto *e = begin + len;
  const auto *u = begin;
  while (u < e) {
    u = wf::skip_plain_ascii<false>(u, e);
    if (u == e) break;
    unsigned char c = *u;
    if (c < 0x80) {
      if (!(wf::kAscii[c] & wf::kAsciiChar)) break;
      ++u;
      continue;
    }
    uint32_t cp = 0;
    int n = wf::decode_utf8(u, e, &cp);
    if (n <= 0 || !wf::is_char_cp(cp)) break;
    u += n;
  }
  return static_cast<size_t>(u - begin);
}

}  // namespace qv
