// Text included with parse="text": decoded from its encoding to UTF-8 and
// checked to hold only characters XML allows.
#include <cstdint>
#include <cstring>

#include "core/memory/alloc.h"
#include "parser/byte_decoders.h"
#include "parser/input_conversion.h"
#include "parser/dtd/xinclude.h"

namespace {

// Below 0x20 only tab, line feed and carriage return pass. NUL is refused, so text that passes has
// no NUL before its terminator.
bool is_xml_char(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// True when the bytes are UTF-8 holding only XML characters.
bool utf8_xml_text(const unsigned char *text, size_t length) {
  size_t i = 0;
  while (i < length) {
    unsigned char lead = text[i];
    uint32_t c = lead;
    size_t extra = 0;
    // The smallest code point that needs this sequence length; anything lower is an overlong form.
    // E0 80 AF decodes to 0x2F, below 0x800, and is refused.
    uint32_t least = 0;
    if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3, c = lead & 0x07u, least = 0x10000;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      // For E2 82 AC the lead leaves 2, the next byte makes it 0x82 and the last 0x20AC.
      extra = 2, c = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1, c = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0x80) {
      // Catches stray continuation bytes, C0 and C1, which could only start overlong forms, and
      // leads above F4.
      return false;
    }
    // A sequence cut off by the end of the text fails before its missing bytes are read: E2 82
    // alone gives 0 + 2 >= 2.
    if (i + extra >= length) return false;
    for (size_t k = 1; k <= extra; ++k) {
      unsigned char next = text[i + k];
      if ((next & 0xC0u) != 0x80u) return false;
      c = (c << 6) | (next & 0x3Fu);
    }
    if (c < least || (c >= 0xD800 && c <= 0xDFFF) || !is_xml_char(c)) return false;
    i += extra + 1;
  }
  return true;
}

// Text that is itself XML (it begins with an XML declaration, in UTF-8 or
// in UTF-16 with or without a mark), included with no encoding attribute,
// is decoded as XML 1.0 Appendix F finds its encoding (XInclude 1.0 §4.3):
// the byte order, then the declaration. NULL when it is not such text, or
// (with *why set) when it cannot be read.
char *decode_as_xml(const char *content, size_t length, size_t *out_length, const char **why) {
  bool little = false, marked = false;
  const bool declared = (length >= 5 && std::memcmp(content, "<?xml", 5) == 0) ||
                        (length >= 8 && std::memcmp(content, "\xEF\xBB\xBF<?xml", 8) == 0);
  // Leaves *why alone, which tells the caller to go on with its own decoding instead of failing.
  if (!declared && !qv::input_is_utf16(content, length, &little, &marked)) return nullptr;
  qv::Utf8Input input;
  if (qv::make_utf8_input(content, length, &input) != 0) {
    *why = "text not in the encoding its XML declaration names";
    return nullptr;
  }
  const char *text = input.text();
  size_t text_length = input.length();
  // A mark left at the front would otherwise be included as a character of the text.
  if (text_length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
    text += 3;
    text_length -= 3;
  }
  // The result must outlive the local input, so it is copied to a heap block that the caller
  // frees.
  char *out = static_cast<char *>(qv::rt_alloc(text_length + 1));
  if (!out) {
    *why = "out of memory";
    return nullptr;
  }
  if (text_length) std::memcpy(out, text, text_length);
  out[text_length] = '\0';
  *out_length = text_length;
  return out;
}

}  // namespace

// Returns a NUL-terminated UTF-8 heap string that the caller frees with qv::rt_free, or null with
// *why set and *out_length 0.
char *xinclude_decode_text(const char *content, size_t length, const char *encoding, size_t *out_length,
                           const char **why) {
  *out_length = 0;
  if (!encoding || !*encoding) {
    *why = nullptr;
    if (char *xml = decode_as_xml(content, length, out_length, why)) {
      if (utf8_xml_text(reinterpret_cast<const unsigned char *>(xml), *out_length)) return xml;
      qv::rt_free(xml);
      *out_length = 0;
      *why = "the text holds a character not allowed in XML";
      return nullptr;
    }
    // A null result with a reason is final; without one the text is not XML of its own, and the
    // byte order mark below decides, with UTF-8 as the default.
    if (*why) return nullptr;
  }
  qv::EncodingKind kind = qv::EncodingKind::kUtf8;
  const auto *bytes = reinterpret_cast<const unsigned char *>(content);
  bool little = false;
  size_t skip = 0;
  if (length >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
    kind = qv::EncodingKind::kUtf16;
    little = bytes[0] == 0xFF;
    skip = 2;
  } else if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    skip = 3;
  }
  if (encoding && *encoding) {
    qv::EncodingKind named = qv::encoding_by_name(encoding);
    if (named == qv::EncodingKind::kUnknown) {
      *why = "unknown encoding";
      return nullptr;
    }
    // The name fixes the byte order even against a UTF-16 mark, though that mark is still skipped.
    // Both kinds fold into kUtf16 so that one branch decodes them.
    if (named == qv::EncodingKind::kUtf16LE || named == qv::EncodingKind::kUtf16BE) {
      little = named == qv::EncodingKind::kUtf16LE;
      named = qv::EncodingKind::kUtf16;
      if (kind != qv::EncodingKind::kUtf16) skip = 0;
    } else if (named == qv::EncodingKind::kUtf16 && kind != qv::EncodingKind::kUtf16) {
      skip = 0;  // UTF-16 without a mark is read big-endian
    } else if (named != qv::EncodingKind::kUtf8 && named != qv::EncodingKind::kUtf16) {
      // In a one-byte encoding or ASCII the mark's bytes are ordinary data: EF BB BF stays in the
      // text as three Latin-1 characters.
      skip = 0;
    }
    kind = named;
  }
  content += skip;
  length -= skip;
  // Three output bytes for each input byte is the worst case, as when windows-1252 0x80 becomes
  // the three-byte euro sign. UTF-16 grows less, two bytes giving at most three. The extra byte
  // holds the terminator.
  char *out = static_cast<char *>(qv::rt_alloc(3 * length + 1));
  if (!out) {
    *why = "out of memory";
    return nullptr;
  }
  size_t written = 0;
  size_t offset = 0;
  bool decoded = true;
  if (kind == qv::EncodingKind::kUtf16) {
    decoded = qv::decode_utf16(content, length, little, out, &written, &offset);
  } else if (qv::is_single_byte_kind(kind)) {
    decoded = qv::decode_single_byte(content, length, kind, out, &written, &offset);
  } else {
    // ASCII is already valid UTF-8, so it needs only this test and a plain copy. UTF-8 input is
    // copied unchecked and validated below.
    if (kind == qv::EncodingKind::kAscii && qv::first_non_ascii(content, length) != length) decoded = false;
    std::memcpy(out, content, length);
    written = length;
  }
  // Every decoder's output passes the same check, since a decoded character, such as a control
  // character, may still be one XML forbids.
  if (!decoded || !utf8_xml_text(reinterpret_cast<const unsigned char *>(out), written)) {
    qv::rt_free(out);
    *why = decoded ? "the text holds a character not allowed in XML or is not in its encoding"
                   : "text not in the declared encoding";
    return nullptr;
  }
  out[written] = '\0';
  *out_length = written;
  return out;
}
