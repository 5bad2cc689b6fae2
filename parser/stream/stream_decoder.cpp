#include "parser/stream/stream_decoder.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/errors/last_error.h"
#include "parser/byte_decoders.h"
#include "parser/input_conversion.h"
#include "quorvel.h"

namespace qv {
namespace {

// The encoding is decided on the first bytes once they hold the XML
// declaration (it ends at the first '>') and the hundred bytes the UTF-16
// recognition looks at, or this many bytes, or the whole input.
constexpr size_t kSniffLimit = 1024;
constexpr size_t kSniffAtLeast = 104;

// True when the first bytes already tell UTF-8 without a declaration: after
// blanks, a '<' that opens no declaration and is no UTF-16 unit, or a byte
// that starts no mark, no UTF-16 or UTF-32 text and no EBCDIC '<'.
bool plainly_utf8(const char *text, size_t length) {
  const auto *s = reinterpret_cast<const unsigned char *>(text);
  size_t i = 0;
  while (i < length && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  if (i == length) return false;
  if (s[i] == '<') return i + 1 < length && s[i + 1] != '?' && s[i + 1] != 0;
  return s[i] != 0 && s[i] != 0xFE && s[i] != 0xFF && s[i] != 0xEF && s[i] != 0x4C;
}

// The bytes that show plainly_utf8: the blanks, then two bytes.
size_t plain_start(const char *text, size_t length) {
  size_t i = 0;
  while (i < length && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  return i + 2 < length ? i + 2 : length;
}

bool ready(const char *text, size_t length, bool final) {
  return final || length >= kSniffLimit || (length >= kSniffAtLeast && std::memchr(text, '>', length)) ||
         plainly_utf8(text, length);
}

bool is_high_surrogate_unit(const unsigned char *unit, bool little) {
  const unsigned char high_byte = little ? unit[1] : unit[0];
  return high_byte >= 0xD8 && high_byte <= 0xDB;
}

// The part of `length` UTF-16 bytes that ends with a whole character: an
// odd last byte and a last high surrogate wait for the next piece.
size_t whole_units(const char *text, size_t length, bool little) {
  size_t use = length & ~size_t{1};
  if (use >= 2 && is_high_surrogate_unit(reinterpret_cast<const unsigned char *>(text) + use - 2, little)) use -= 2;
  return use;
}

// The start of UTF-16 text the encoding is decided on: up to its first
// '>' unit (which ends a declaration), and never past a broken surrogate
// pair, at most kSniffLimit bytes of whole characters. The decision so
// reads no encoding error, which the conversion of the rest reports after
// the text before it, wherever the pieces were cut.
size_t utf16_head(const char *text, size_t length, bool little) {
  const size_t limit = length < kSniffLimit ? length : kSniffLimit;
  const auto *bytes = reinterpret_cast<const unsigned char *>(text);
  const auto high_byte = [&](size_t at) { return little ? bytes[at + 1] : bytes[at]; };
  const auto low_byte = [&](size_t at) { return little ? bytes[at] : bytes[at + 1]; };
  size_t i = 0;
  while (i + 1 < limit) {
    const unsigned char high = high_byte(i);
    if (high == 0 && low_byte(i) == '>') return i + 2;
    if (high >= 0xDC && high <= 0xDF) return i;  // a low surrogate alone
    if (high >= 0xD8 && high <= 0xDB) {
      if (i + 3 >= limit) return i;
      const unsigned char next = high_byte(i + 2);
      if (next < 0xDC || next > 0xDF) return i;
      i += 4;
      continue;
    }
    i += 2;
  }
  return i;
}

bool grow(char **block, size_t *capacity, size_t wanted) {
  if (wanted <= *capacity) return true;
  size_t size = *capacity ? *capacity : 256;
  while (size < wanted) size *= 2;
  void *grown = rt_realloc(*block, size);
  if (!grown) return false;
  *block = static_cast<char *>(grown);
  *capacity = size;
  return true;
}

}  // namespace

StreamDecoder::~StreamDecoder() {
  rt_free(head_);
  rt_free(out_);
  rt_free(work_);
}

bool StreamDecoder::feed(const char *data, size_t length, bool final) {
  text_ = nullptr;
  length_ = 0;
  if (failed_) return false;
  if (mode_ == Mode::kSniff) {
    size_t taken = 0, decided = 0;
    if (head_length_ == 0 && ready(data, length, final)) {
      taken = length;
      if (!decide(data, length, &decided)) return false;
      // UTF-16 after its first markup is converted as any later piece.
      if (decided < length && !convert(data + decided, length - decided, final)) return false;
    } else {
      taken = length < kSniffLimit - head_length_ ? length : kSniffLimit - head_length_;
      if (!append_head(data, taken)) return out_of_memory();
      const bool last = final && taken == length;
      if (!ready(head_, head_length_, last)) return true;
      if (!decide(head_, head_length_, &decided)) return false;
      if (decided < head_length_ && !convert(head_ + decided, head_length_ - decided, last)) return false;
    }
    data += taken;
    length -= taken;
    if (length == 0 && !(final && carry_length_)) return true;
    // The rest of the piece goes after the text of the first bytes.
    if (text_ != out_ && length_) {
      if (!grow(&out_, &out_capacity_, length_)) return out_of_memory();
      std::memmove(out_, text_, length_);
      text_ = out_;
    }
  }
  return convert(data, length, final);
}

bool StreamDecoder::decide(const char *data, size_t length, size_t *decided) {
  bool little = false, marked = false;
  // A start that is plainly UTF-8 decides alone, as it does when the first
  // piece holds no more than it: the bytes after it (which the UTF-16
  // recognition would look at) must not change the encoding, or the
  // answer would depend on where the input was cut.
  const bool plain = plainly_utf8(data, length);
  const bool utf16 = !plain && input_is_utf16(data, length, &little, &marked);
  // UTF-16 is decided on its start alone (up to its first '>', which ends
  // a declaration), the same however the input is cut; the caller
  // converts the rest, so that an encoding error further on comes after
  // the text before it.
  const size_t use = utf16 ? utf16_head(data, length, little) : length;
  *decided = utf16 ? use : length;
  Utf8Input input;
  // UTF-16 recognised on all the bytes at hand stays UTF-16 on the head
  // converted first, which alone may be too short to show it.
  const int made = utf16 ? make_utf8_input_from_utf16(data, use, little, marked, &input)
                         : make_utf8_input(data, plain ? plain_start(data, length) : use, &input);
  if (made != QUORVEL_OK) return fail_from_last_error();
  label_ = input.label();
  kind_ = input.kind();
  std::snprintf(declared_, sizeof declared_, "%.*s", static_cast<int>(input.declared().size()), input.declared().data());
  if (utf16) {
    mode_ = Mode::kUtf16;
    little_ = little;
  } else if (kind_ == EncodingKind::kAscii) {
    mode_ = Mode::kAscii;
  } else if (is_single_byte_kind(kind_)) {
    mode_ = Mode::kSingleByte;
  } else {
    mode_ = Mode::kUtf8;
  }
  if (input.converted()) {
    if (!grow(&out_, &out_capacity_, input.length() + 1)) return out_of_memory();
    if (input.length()) std::memcpy(out_, input.text(), input.length());
    text_ = out_;
  } else {
    text_ = input.text();
  }
  length_ = plain ? use : input.length();
  if (mode_ == Mode::kUtf16) count(text_, length_, true);
  if (mode_ == Mode::kAscii || mode_ == Mode::kSingleByte) count(data, use, false);
  input_offset_ += use;
  written_ += length_;
  return true;
}

bool StreamDecoder::convert(const char *data, size_t length, bool final) {
  const bool appending = length_ != 0;
  switch (mode_) {
    case Mode::kSniff:
    case Mode::kUtf8:
    case Mode::kAscii: {
      size_t good = length;
      if (mode_ == Mode::kAscii) {
        good = first_non_ascii(data, length);
        count(data, good, false);
      }
      if (appending) {
        if (!grow(&out_, &out_capacity_, length_ + good)) return out_of_memory();
        std::memcpy(out_ + length_, data, good);
        text_ = out_;
        length_ += good;
      } else {
        text_ = data;
        length_ = good;
      }
      input_offset_ += good;
      if (good < length)
        return fail_here(input_offset_, "byte 0x%02X is not US-ASCII (the declaration names encoding '%s')",
                         static_cast<unsigned char>(data[good]), declared_);
      return true;
    }
    case Mode::kSingleByte: {
      if (!grow(&out_, &out_capacity_, length_ + 3 * length + 1)) return out_of_memory();
      size_t written = 0, bad = 0;
      const bool ok = decode_single_byte(data, length, kind_, out_ + length_, &written, &bad);
      count(data, bad, false);
      text_ = out_;
      length_ += written;
      input_offset_ += bad;
      if (!ok)
        return fail_here(input_offset_, "byte 0x%02X has no character in encoding '%s'",
                         static_cast<unsigned char>(data[bad]), declared_);
      return true;
    }
    case Mode::kUtf16: return convert_utf16(data, length, final);
  }
  return true;
}

bool StreamDecoder::convert_utf16(const char *data, size_t length, bool final) {
  const size_t total = carry_length_ + length;
  if (!grow(&work_, &work_capacity_, total + 1)) return out_of_memory();
  if (carry_length_) std::memcpy(work_, carry_, carry_length_);
  if (length) std::memcpy(work_ + carry_length_, data, length);
  const size_t use = final ? total : whole_units(work_, total, little_);
  if (!grow(&out_, &out_capacity_, length_ + use / 2 * 3 + 4)) return out_of_memory();
  size_t written = 0, bad = 0;
  const bool ok = decode_utf16(work_, use, little_, out_ + length_, &written, &bad);
  count(out_ + length_, written, true);
  text_ = out_;
  length_ += written;
  written_ += written;
  if (!ok) {
    const char *why = bad + 1 >= use ? "the input ends inside a code unit" : "unpaired surrogate";
    return fail_here(written_, "invalid UTF-16 at byte %llu: %s",
                     static_cast<unsigned long long>(input_offset_ + bad), why);
  }
  input_offset_ += use;
  carry_length_ = total - use;
  if (carry_length_) std::memcpy(carry_, work_ + use, carry_length_);
  return true;
}

bool StreamDecoder::append_head(const char *data, size_t length) {
  if (!grow(&head_, &head_capacity_, head_length_ + length)) return false;
  if (length) std::memcpy(head_ + head_length_, data, length);
  head_length_ += length;
  return true;
}

void StreamDecoder::count(const char *bytes, size_t length, bool utf8) {
  const auto *s = reinterpret_cast<const unsigned char *>(bytes);
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = s[i];
    if (c == '\n') {
      if (!after_cr_) {
        ++at_line_;
        at_column_ = 1;
      }
      after_cr_ = false;
    } else if (c == '\r') {
      ++at_line_;
      at_column_ = 1;
      after_cr_ = true;
    } else {
      after_cr_ = false;
      if (!utf8 || (c & 0xC0) != 0x80) ++at_column_;
    }
  }
}

bool StreamDecoder::fail_here(uint64_t offset, const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(message_, sizeof message_, format, args);
  va_end(args);
  failed_ = true;
  line_ = at_line_;
  column_ = at_column_;
  set_last_error(line_, column_, "XML parse error at byte %llu: %s", static_cast<unsigned long long>(offset),
                 message_);
  return false;
}

bool StreamDecoder::fail_from_last_error() {
  failed_ = true;
  const char *text = quorvel_last_error();
  if (!text) text = "malformed input";
  // The whole-input conversion leads its message with the byte offset.
  if (std::strncmp(text, "XML parse error at byte ", 24) == 0)
    if (const char *colon = std::strstr(text, ": ")) text = colon + 2;
  std::snprintf(message_, sizeof message_, "%s", text);
  quorvel_last_error_position(&line_, &column_);
  return false;
}

bool StreamDecoder::out_of_memory() {
  failed_ = true;
  std::snprintf(message_, sizeof message_, "out of memory");
  line_ = column_ = 0;
  set_last_error(0, 0, "out of memory converting the input to UTF-8");
  return false;
}

}  // namespace qv
