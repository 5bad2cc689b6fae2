// The output encodings other than UTF-8: US-ASCII, ISO-8859-1 and the
// other single-byte encodings of parser/single_byte_encodings.h, each
// writing what it cannot hold as character references, decimal (as
// xsltproc writes them) or hexadecimal in lower case (as Saxon-HE does).
// Another encoding that keeps ASCII as it is (Shift_JIS, EUC-JP, GB2312,
// Big5...) is written as US-ASCII with references, which reads back the
// same.
#include <strings.h>

#include <charconv>
#include <initializer_list>
#include <cstring>

#include "core/memory/alloc.h"
#include "parser/single_byte_encodings.h"
#include "xslt/output/result_serialize.h"

namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Appends "&#N;" (or "&#xh;") at `out`; returns the bytes written (at most 12).
size_t write_reference(char *out, unsigned code_point, ReferenceForm form) {
  out[0] = '&';
  out[1] = '#';
  const bool hex = form == ReferenceForm::kHexadecimal;
  if (hex) out[2] = 'x';
  auto [end, ec] = std::to_chars(out + (hex ? 3 : 2), out + 10, code_point, hex ? 16 : 10);
  (void)ec;
  *end = ';';
  return static_cast<size_t>(end + 1 - out);
}

constexpr size_t kReferenceMax = 12;  // "&#" + 7 digits + ";" with room to spare

// Where a scan of serialized text stands: inside a CDATA section a
// character reference is not one, so the section is closed around it.
struct CdataTracker {
  ReferenceForm form;
  bool inside = false;
  // Looks at the text from `p` before its next character is converted; a
  // section that a reference left empty at its end is taken back (the
  // "<![CDATA[" just written to `out` and the "]]>" at `p` both dropped).
  void see(const unsigned char *&p, const char *out, size_t *w) {
    for (;;) {
      const char *at = reinterpret_cast<const char *>(p);
      if (!inside && *p == '<' && std::strncmp(at, "<![CDATA[", 9) == 0) {
        inside = true;
      } else if (inside && *p == ']' && std::strncmp(at, "]]>", 3) == 0) {
        inside = false;
        if (referenced_last && *w >= 9 && std::strncmp(out + *w - 9, "<![CDATA[", 9) == 0) {
          *w -= 9;
          p += 3;
          referenced_last = false;
          continue;  // what follows the dropped end is looked at too
        }
      }
      break;
    }
    referenced_last = false;
  }
  bool referenced_last = false;
  // Writes the reference for `code_point` at out + *w, between "]]>" and
  // "<![CDATA[" inside a section (at most 2 * kReferenceMax bytes).
  // A section the reference would leave empty at its start is taken back.
  void reference(char *out, size_t *w, unsigned code_point) {
    if (!inside) {
      *w += write_reference(out + *w, code_point, form);
      return;
    }
    if (*w >= 9 && std::strncmp(out + *w - 9, "<![CDATA[", 9) == 0) {
      *w -= 9;
    } else {
      std::memcpy(out + *w, "]]>", 3);
      *w += 3;
    }
    *w += write_reference(out + *w, code_point, form);
    std::memcpy(out + *w, "<![CDATA[", 9);
    *w += 9;
    referenced_last = true;
  }
};

// One UTF-8 sequence at p: its code point and length, or length 1 with the
// byte itself when the sequence is not well formed.
size_t decode(const unsigned char *p, unsigned *code_point) {
  unsigned char lead = p[0];
  size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 1;
  for (size_t i = 1; i < length; ++i)
    if (!is_continuation(p[i])) length = 1;
  if (length == 1) {
    *code_point = lead;
    return 1;
  }
  unsigned value = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (size_t i = 1; i < length; ++i) value = (value << 6) | (p[i] & 0x3F);
  *code_point = value;
  return length;
}

bool label_is(const char *label, std::initializer_list<const char *> names) {
  for (const char *name : names)
    if (strcasecmp(label, name) == 0) return true;
  return false;
}

// Room for the converted text: every input byte may become a reference of
// up to kReferenceMax bytes (a reference with the CDATA markup around it,
// at most twice that, stands for a sequence of two bytes or more).
char *converted_buffer(const char *text) {
  return static_cast<char *>(qv::rt_alloc(std::strlen(text) * kReferenceMax + 1));
}

}  // namespace

namespace {

// The text with each character the encoding holds as its byte (`high`:
// the upper half's code points, NULL for ISO-8859-1) and every other as a
// character reference; *out_length its length.
char *single_byte_from_utf8(const uint16_t *high, const char *text, size_t *out_length, ReferenceForm form) {
  char *out = converted_buffer(text);
  if (!out) return nullptr;
  auto *p = reinterpret_cast<const unsigned char *>(text);
  size_t w = 0;
  CdataTracker cdata{form};
  while (*p) {
    cdata.see(p, out, &w);
    if (!*p) break;
    unsigned code_point = 0;
    p += decode(p, &code_point);
    const int byte = high != nullptr ? qv::single_byte_encoding_byte(high, code_point)
                                     : code_point < 256 ? static_cast<int>(code_point) : -1;
    if (byte >= 0)
      out[w++] = static_cast<char>(byte);
    else
      cdata.reference(out, &w, code_point);
  }
  out[w] = '\0';
  if (out_length) *out_length = w;
  return out;
}

// Labels of encodings that do not keep ASCII bytes as they are: the text
// cannot be written in them as US-ASCII with references.
bool ascii_incompatible(const char *label) {
  return strncasecmp(label, "UTF", 3) == 0 || strncasecmp(label, "UCS", 3) == 0 ||
         strncasecmp(label, "EBCDIC", 6) == 0 ||
         label_is(label, {"IBM037", "CP037", "IBM500", "CP500", "IBM1047", "CP1047", "IBM1140", "CP1140"});
}

}  // namespace

char *latin1_from_utf8(const char *label, const char *text, size_t *out_length, ReferenceForm form) {
  if (out_length) *out_length = 0;
  if (!label || !text || !label_is(label, {"ISO-8859-1", "ISO8859-1", "LATIN1", "LATIN-1"})) return nullptr;
  return single_byte_from_utf8(nullptr, text, out_length, form);
}

char *ascii_from_utf8(const char *text, ReferenceForm form) {
  char *out = converted_buffer(text);
  if (!out) return nullptr;
  auto *p = reinterpret_cast<const unsigned char *>(text);
  size_t w = 0;
  CdataTracker cdata{form};
  while (*p) {
    cdata.see(p, out, &w);
    if (!*p) break;
    if (*p < 0x80) {
      out[w++] = static_cast<char>(*p++);
      continue;
    }
    // A lead byte takes the continuation bytes its form announces (three
    // for any other byte); the sequence ends early at a byte that does not
    // continue it.
    unsigned char lead = *p;
    size_t wanted = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : 3;
    unsigned value = lead & (wanted == 1 ? 0x1F : wanted == 2 ? 0x0F : 0x07);
    ++p;
    for (size_t i = 0; i < wanted && is_continuation(*p); ++i) value = (value << 6) | (*p++ & 0x3F);
    cdata.reference(out, &w, value);
  }
  out[w] = '\0';
  return out;
}

char *xslt_encode_output(const char *encoding, const char *text, ReferenceForm form) {
  if (!encoding || !*encoding || !text) return nullptr;
  if (label_is(encoding, {"us-ascii", "ascii"})) return ascii_from_utf8(text, form);
  if (label_is(encoding, {"utf-8", "utf8"})) return nullptr;
  size_t length = 0;
  char *latin1 = latin1_from_utf8(encoding, text, &length, form);
  if (!latin1 && length == 0) {
    if (const uint16_t *high = qv::single_byte_encoding_high(encoding))
      latin1 = single_byte_from_utf8(high, text, &length, form);
    else if (!ascii_incompatible(encoding))
      return ascii_from_utf8(text, form);
  }
  if (latin1 && length == 0) {
    qv::rt_free(latin1);
    return nullptr;
  }
  return latin1;
}
