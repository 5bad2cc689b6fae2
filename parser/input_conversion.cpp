/*
 * Works out how the input is encoded and leaves UTF-8 text in a Utf8Input, which either points at
 * the caller's bytes or owns a converted heap copy. make_utf8_input lets plain markup through
 * first, refuses four-byte and EBCDIC openings, sends UTF-16 to its own converter, and then goes
 * by the declaration. UTF-16 has to be converted before its declaration can be read, while a
 * single-byte declaration is read as it stands and chooses the decoder. Failures set the last
 * error and return the code to pass on.
 */
#include "parser/input_conversion.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/errors/last_error.h"
#include "parser/byte_decoders.h"
#include "parser/single_byte_encodings.h"
#include "parser/encoding_labels.h"
#include "parser/input_declaration.h"
#include "parser/input_encoding.h"
#include "quorvel.h"

namespace qv {
namespace {

const unsigned char *bytes(const char *p) { return reinterpret_cast<const unsigned char *>(p); }

bool starts_with(const char *text, size_t len, std::string_view prefix) {
  return len >= prefix.size() && std::memcmp(text, prefix.data(), prefix.size()) == 0;
}

// Line and column (in characters) of a byte offset. In UTF-8 text a
// continuation byte does not start a character; in single-byte text every
// byte does. A leading byte-order mark is no character.
void line_and_column(const char *text, size_t offset, bool utf8, int *line, int *column) {
  const unsigned char *s = bytes(text);
  int l = 1, c = 1;
  // An offset inside the mark itself counts from byte 0; from 3 on the mark is stepped over, so
  // the character after it is at column 1.
  size_t start = offset >= 3 && starts_with(text, offset, "\xEF\xBB\xBF") ? 3 : 0;
  for (size_t i = start; i < offset; ++i) {
    if (s[i] == '\n' || (s[i] == '\r' && (i + 1 >= offset || s[i + 1] != '\n'))) {
      ++l;
      c = 1;
    } else if (!utf8 || (s[i] & 0xC0) != 0x80) {
      ++c;
    }
  }
  *line = l;
  *column = c;
}

int fail_at(const char *text, size_t offset, bool utf8, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

int fail_at(const char *text, size_t offset, bool utf8, const char *format, ...) {
  char message[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  int line = 1, column = 1;
  line_and_column(text, offset, utf8, &line, &column);
  set_last_error(line, column, "XML parse error at byte %zu: %s", offset, message);
  return QUORVEL_ERROR_PARSE;
}

int out_of_memory() {
  set_last_error(0, 0, "out of memory converting the input to UTF-8");
  return QUORVEL_ERROR_MEMORY;
}

// A view has no terminating NUL, so "%.*s" needs this length; the cap of 64 keeps a long declared
// name from filling fail_at's 256-byte message.
int name_length(std::string_view name) { return static_cast<int>(name.size() < 64 ? name.size() : 64); }

// Four-byte encodings and EBCDIC, recognised by their first bytes.
const char *unreadable_family(const char *text, size_t len) {
  if (len < 4) return nullptr;
  // The lengths are spelled out because the marks hold zero bytes, at which a plain literal would
  // end. The last four are '<' in a four-byte unit, with 0x3C in each possible position.
  constexpr std::string_view kUcs4[] = {
      std::string_view("\x00\x00\xFE\xFF", 4), std::string_view("\xFF\xFE\x00\x00", 4),
      std::string_view("\x00\x00\x00\x3C", 4), std::string_view("\x3C\x00\x00\x00", 4),
      std::string_view("\x00\x00\x3C\x00", 4), std::string_view("\x00\x3C\x00\x00", 4),
  };
  for (std::string_view mark : kUcs4)
    if (starts_with(text, len, mark)) return "UTF-32";
  if (starts_with(text, len, "\x4C\x6F\xA7\x94")) return "EBCDIC";
  return nullptr;
}

}  // namespace

Utf8Input::~Utf8Input() { rt_free(owned_); }

bool input_is_utf16(const char *text, size_t len, bool *little, bool *marked) {
  *little = false;
  *marked = false;
  if (input_fast_path_utf8(text, len) || unreadable_family(text, len)) return false;
  InputEncoding detected = detect_input_encoding(text, len, marked);
  // The heuristic needs six matching characters, so a short text such as "<?x" (three) comes back
  // as UTF-8; here "<?" with its zero bytes is enough.
  if (detected == InputEncoding::kUtf8 && len >= 4) {
    if (starts_with(text, len, std::string_view("\x3C\x00\x3F\x00", 4))) detected = InputEncoding::kUtf16LE;
    if (starts_with(text, len, std::string_view("\x00\x3C\x00\x3F", 4))) detected = InputEncoding::kUtf16BE;
  }
  *little = detected == InputEncoding::kUtf16LE;
  return detected != InputEncoding::kUtf8;
}

namespace {

// A declaration in text already converted from UTF-16 may name UTF-16 only
// (in the byte order found).
int check_utf16_declaration(const char *text, size_t len, bool little) {
  DeclaredEncoding declared;
  if (!read_declared_encoding(text, len, &declared) || declared.name.empty()) return QUORVEL_OK;
  EncodingKind kind = encoding_by_name(declared.name);
  std::string_view name = declared.name;
  if (kind == EncodingKind::kUnknown)
    return fail_at(text, declared.offset, true, "unsupported encoding '%.*s'", name_length(name), name.data());
  bool fits = kind == EncodingKind::kUtf16 || (kind == EncodingKind::kUtf16LE && little) ||
              (kind == EncodingKind::kUtf16BE && !little);
  if (fits) return QUORVEL_OK;
  return fail_at(text, declared.offset, true, "encoding '%.*s' declared in a document read as UTF-16%s",
                 name_length(name), name.data(), little ? "LE" : "BE");
}

}  // namespace

int make_utf8_input_from_utf16(const char *text, size_t len, bool little, bool marked, Utf8Input *out) {
  out->text_ = text;
  out->length_ = len;
  out->kind_ = little ? EncodingKind::kUtf16LE : EncodingKind::kUtf16BE;
  size_t skip = marked ? 2 : 0;
  // A two-byte unit grows to at most three UTF-8 bytes, and a surrogate pair (four bytes) to four;
  // the extra byte is for the NUL. Ten bytes after the mark get room for 16.
  auto *buffer = static_cast<char *>(rt_alloc((len - skip) / 2 * 3 + 1));
  if (!buffer) return out_of_memory();
  size_t written = 0, error_offset = 0;
  bool ok = decode_utf16(text + skip, len - skip, little, buffer, &written, &error_offset);
  buffer[written] = '\0';
  // Ownership passes before ok is looked at, so the destructor frees the buffer on the error
  // returns too.
  out->owned_ = buffer;
  out->text_ = buffer;
  out->length_ = written;
  out->label_ = little ? "UTF-16LE" : "UTF-16BE";
  // Line and column come from the text converted so far, while the byte in the inner message
  // counts in the input, with the mark's two bytes added back.
  if (!ok)
    return fail_at(buffer, written, true, "invalid UTF-16 at byte %zu: %s", error_offset + skip,
                   error_offset + 1 >= len - skip ? "the input ends inside a code unit" : "unpaired surrogate");
  // Without a byte order mark only the XML declaration tells UTF-16
  // (XML 1.0 §4.3.3, appendix F); text that merely looks like it is not.
  const bool declared = written > 5 && starts_with(buffer, written, "<?xml") &&
                        (buffer[5] == ' ' || buffer[5] == '\t' || buffer[5] == '\n' || buffer[5] == '\r');
  if (!marked && !declared)
    return fail_at(buffer, 0, true, "document in UTF-16 without a byte order mark or an XML declaration");
  return check_utf16_declaration(buffer, written, little);
}

int make_utf8_input(const char *text, size_t len, Utf8Input *out) {
  out->text_ = text;
  out->length_ = len;
  if (input_fast_path_utf8(text, len)) return QUORVEL_OK;
  if (const char *family = unreadable_family(text, len))
    return fail_at(text, 0, false, "unsupported encoding '%s'", family);

  bool marked = false, little = false;
  if (input_is_utf16(text, len, &little, &marked)) return make_utf8_input_from_utf16(text, len, little, marked, out);

  bool utf8_mark = starts_with(text, len, "\xEF\xBB\xBF");
  size_t start = utf8_mark ? 3 : 0;
  DeclaredEncoding declared;
  // With no encoding named, or a declaration too malformed to read, the text goes on as UTF-8.
  if (!read_declared_encoding(text + start, len - start, &declared) || declared.name.empty()) return QUORVEL_OK;
  std::string_view name = declared.name;
  out->declared_ = name;
  // declared.offset counts from after the mark: a name 30 bytes into the declaration is then at
  // byte 33, which fail_at reports as column 31.
  size_t at = start + declared.offset;
  if (!declared.valid_name)
    return fail_at(text, at, false, "invalid encoding name '%.*s'", name_length(name), name.data());
  EncodingKind kind = encoding_by_name(name);
  if (kind == EncodingKind::kUnknown)
    return fail_at(text, at, false, "unsupported encoding '%.*s'", name_length(name), name.data());
  if (kind == EncodingKind::kUtf8) return QUORVEL_OK;
  // UTF-16 input has returned above, so such a name contradicts the bytes.
  if (kind == EncodingKind::kUtf16 || kind == EncodingKind::kUtf16LE || kind == EncodingKind::kUtf16BE)
    return fail_at(text, at, false,
                   "encoding '%.*s' declared, but the document is not in UTF-16 (no byte order mark, and its "
                   "first characters take one byte each)",
                   name_length(name), name.data());
  if (utf8_mark)
    return fail_at(text, at, false, "encoding '%.*s' declared in a document that starts with a UTF-8 byte order mark",
                   name_length(name), name.data());
  out->kind_ = kind;
  // US-ASCII bytes are already UTF-8, so this branch checks and never converts; label_ stays null
  // although kind_ is kAscii.
  if (kind == EncodingKind::kAscii) {
    size_t bad = first_non_ascii(text, len);
    if (bad == len) return QUORVEL_OK;
    return fail_at(text, bad, false, "byte 0x%02X is not US-ASCII (the declaration names encoding '%.*s')",
                   bytes(text)[bad], name_length(name), name.data());
  }
  out->label_ = kind == EncodingKind::kLatin1        ? "ISO-8859-1"
                : kind == EncodingKind::kWindows1252 ? "windows-1252"
                                                     : single_byte_encoding_name(encoding_table_index(kind));
  // first_non_ascii gives len when it finds none; pure ASCII text then stays the caller's own,
  // with label_ and kind_ still naming the declared encoding.
  size_t bad = first_non_ascii(text, len);
  if (bad == len) return QUORVEL_OK;
  // Room for three UTF-8 bytes per input byte and the NUL: 10 bytes take 31.
  auto *buffer = static_cast<char *>(rt_alloc(3 * len + 1));
  if (!buffer) return out_of_memory();
  size_t written = 0, error_offset = 0;
  bool ok = decode_single_byte(text, len, kind, buffer, &written, &error_offset);
  buffer[written] = '\0';
  out->owned_ = buffer;
  out->text_ = buffer;
  out->length_ = written;
  if (!ok)
    return fail_at(text, error_offset, false, "byte 0x%02X has no character in encoding '%.*s'",
                   bytes(text)[error_offset], name_length(name), name.data());
  return QUORVEL_OK;
}

}  // namespace qv
