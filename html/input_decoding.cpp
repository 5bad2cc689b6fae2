/*
 * Settles which of four encodings the input bytes are in and turns them into UTF-8. Each decoder
 * hands code points to a shared sink that counts the bytes and writes them when it has a
 * destination, so one piece of code both measures and fills. read() goes by the byte-order mark
 * first, then the caller's encoding, then the prescan. It points at the input itself when that
 * needs no change; otherwise it runs the decoder once for the size and once more into a buffer
 * that the object owns.
 */
#include "html/input_decoding.h"

#include <cstdint>

#include "core/memory/alloc.h"
#include "core/text/char_reference.h"
#include "parser/byte_decoders.h"

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// Where decoded characters go: counted only, or written as well.
struct Utf8Sink {
  // Null means a counting pass. There is no bounds check when it is set, so its size must come
  // from a counting pass over the same bytes in the same encoding.
  char *dst;
  size_t written = 0;
  // Set by put_replacement alone, so a U+FFFD that was properly encoded in the input does not mark
  // it as malformed.
  bool replaced = false;
  void put(uint32_t code_point) {
    if (code_point < 0x80) {
      if (dst) dst[written] = static_cast<char>(code_point);
      ++written;
      return;
    }
    char buffer[4];
    size_t n = qv::encode_utf8(code_point, buffer);
    if (dst)
      for (size_t i = 0; i < n; ++i) dst[written + i] = buffer[i];
    written += n;
  }
  void put_replacement() {
    replaced = true;
    put(kReplacement);
  }
};

// The Encoding standard's UTF-8 decoder: one U+FFFD per maximal ill-formed
// subsequence, the byte that breaks a sequence read again.
void decode_utf8(const unsigned char *s, size_t length, Utf8Sink &out) {
  uint32_t code_point = 0;
  int needed = 0, seen = 0;
  // Range allowed for the next continuation byte. Four lead bytes narrow it for the byte right
  // after them: E0 and F0 to refuse overlong forms, ED to refuse surrogates, F4 to stay within
  // 10FFFF.
  unsigned char lower = 0x80, upper = 0xBF;
  for (size_t i = 0; i < length;) {
    unsigned char b = s[i];
    if (needed == 0) {
      ++i;
      if (b < 0x80) {
        out.put(b);
      } else if (b >= 0xC2 && b <= 0xDF) {
        needed = 1;
        code_point = b & 0x1F;
      } else if (b >= 0xE0 && b <= 0xEF) {
        if (b == 0xE0) lower = 0xA0;
        if (b == 0xED) upper = 0x9F;
        needed = 2;
        code_point = b & 0x0F;
      } else if (b >= 0xF0 && b <= 0xF4) {
        if (b == 0xF0) lower = 0x90;
        if (b == 0xF4) upper = 0x8F;
        needed = 3;
        code_point = b & 0x07;
      } else {
        out.put_replacement();
      }
      continue;
    }
    if (b < lower || b > upper) {
      // The sequence ends here; b starts afresh.
      code_point = 0;
      needed = seen = 0;
      lower = 0x80;
      upper = 0xBF;
      out.put_replacement();
      // i has not moved, so b is read again as a lead byte: E2 82 41 gives one U+FFFD and then
      // "A".
      continue;
    }
    ++i;
    lower = 0x80;
    upper = 0xBF;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    code_point = (code_point << 6) | (b & 0x3F);
    if (++seen == needed) {
      out.put(code_point);
      code_point = 0;
      needed = seen = 0;
    }
  }
  // Input that stops inside a sequence yields a single U+FFFD, however many of its bytes were
  // there.
  if (needed != 0) out.put_replacement();
}

// The Encoding standard's UTF-16 decoder: an unpaired surrogate or an odd
// last byte becomes U+FFFD.
void decode_utf16(const unsigned char *s, size_t length, bool little, Utf8Sink &out) {
  auto unit_at = [&](size_t i) -> uint32_t {
    return little ? static_cast<uint32_t>(s[i] | (s[i + 1] << 8)) : static_cast<uint32_t>((s[i] << 8) | s[i + 1]);
  };
  size_t i = 0;
  while (i + 1 < length) {
    uint32_t unit = unit_at(i);
    i += 2;
    // The length test keeps unit_at from reading past the end; a high surrogate in last place
    // falls through to the replacement below.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length) {
      uint32_t low = unit_at(i);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. If the second unit is not a low
        // surrogate, i stays on it and the next round decodes it by itself.
        out.put(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    if (unit >= 0xD800 && unit <= 0xDFFF)
      out.put_replacement();
    else
      out.put(unit);
  }
  if (i < length) out.put_replacement();
}

// windows-1252: the five bytes the code page leaves open stand for the C1
// controls of the same value, as the Encoding standard's index has them.
void decode_windows_1252(const unsigned char *s, size_t length, Utf8Sink &out) {
  for (size_t i = 0; i < length; ++i) {
    uint32_t mapped = qv::windows_1252_high(s[i]);
    out.put(mapped ? mapped : s[i]);
  }
}

}  // namespace

size_t h_decode_to_utf8(const char *bytes, size_t length, HtmlEncoding encoding, char *dst, bool *replaced) {
  const auto *s = reinterpret_cast<const unsigned char *>(bytes);
  Utf8Sink out{dst};
  switch (encoding) {
    case HtmlEncoding::kUtf8: decode_utf8(s, length, out); break;
    case HtmlEncoding::kUtf16LE: decode_utf16(s, length, true, out); break;
    case HtmlEncoding::kUtf16BE: decode_utf16(s, length, false, out); break;
    case HtmlEncoding::kWindows1252: decode_windows_1252(s, length, out); break;
  }
  if (replaced) *replaced = out.replaced;
  return out.written;
}

HtmlUtf8Input::~HtmlUtf8Input() { qv::rt_free(owned_); }

bool HtmlUtf8Input::read(const char *bytes, size_t length, const HtmlEncoding *given) {
  size_t mark = h_byte_order_mark(bytes, length, &encoding_);
  bytes += mark;
  length -= mark;
  if (mark == 0 && given) encoding_ = *given;
  // Short-circuiting matters here: the prescan runs, and may set encoding_, only when there is
  // neither a mark nor a given encoding.
  bool named = mark != 0 || given || h_prescan_encoding(bytes, length, &encoding_);
  if (!named) encoding_ = HtmlEncoding::kUtf8;
  size_t ascii = qv::first_non_ascii(bytes, length);
  // UTF-16 is left out because its bytes can all be below 0x80 and still have to be joined into
  // units.
  bool single_byte_ascii = encoding_ == HtmlEncoding::kUtf8 || encoding_ == HtmlEncoding::kWindows1252;
  bool as_is = single_byte_ascii && ascii == length;
  if (!as_is && encoding_ == HtmlEncoding::kUtf8) {
    bool replaced = false;
    // A counting pass that looks for malformed sequences. It can start at the first non-ASCII byte
    // since the ASCII before it cannot be malformed.
    h_decode_to_utf8(bytes + ascii, length - ascii, HtmlEncoding::kUtf8, nullptr, &replaced);
    as_is = !replaced;
    // Bytes that name no encoding and are not UTF-8 are read as browsers
    // read them, in windows-1252.
    if (replaced && !named) encoding_ = HtmlEncoding::kWindows1252;
  }
  if (as_is) {
    // text_ points into the caller's buffer here, so that buffer must outlive the use of the text,
    // and no terminator is added.
    text_ = bytes;
    length_ = length;
    return true;
  }
  // Counted afresh over all the bytes, since encoding_ may just have changed to windows-1252. The
  // extra byte allocated is for the terminator, which length_ leaves out.
  size_t decoded = h_decode_to_utf8(bytes, length, encoding_, nullptr, nullptr);
  owned_ = static_cast<char *>(qv::rt_alloc(decoded + 1));
  if (!owned_) return false;
  h_decode_to_utf8(bytes, length, encoding_, owned_, nullptr);
  owned_[decoded] = '\0';
  text_ = owned_;
  length_ = decoded;
  return true;
}
