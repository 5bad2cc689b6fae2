// The text buffer, value kinds and escapes of the JSON functions.
#include "functions/json/json_text.h"

#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/number_text.h"

// Collects output in a growing buffer and builds the classifying and escaping of JSON text on it.
// An append that gets no memory sets failed and later appends do nothing, so callers can append
// freely and test once at the end, where take() gives NULL. The escape functions share one scheme:
// run marks the first byte not yet copied, and unchanged stretches are appended whole before each
// replacement and after the last one. json_kind_of() judges a token by its characters alone, while
// json_kind_of_item() goes by the carrier letter.
TextBuf::~TextBuf() { qv::rt_free(data); }

// The text must not point into this same buffer, because growing can move the block before the
// bytes are copied.
void TextBuf::add(std::string_view text) {
  if (failed) return;
  // The extra byte is for the closing NUL: 64 characters need 65 bytes, so the capacity goes from
  // 64 to 128.
  if (length + text.size() + 1 > capacity) {
    size_t grown = capacity ? capacity : 64;
    while (grown < length + text.size() + 1) grown *= 2;
    char *bigger = static_cast<char *>(qv::rt_realloc(data, grown));
    // data is replaced after a successful request only, so on failure the old block is still there
    // for the destructor to free.
    if (!bigger) {
      failed = true;
      return;
    }
    data = bigger;
    capacity = grown;
  }
  // An empty view may hold a null pointer, which memcpy must not be given.
  if (!text.empty()) std::memcpy(data + length, text.data(), text.size());
  length += text.size();
  data[length] = '\0';
}

// The caller becomes the owner and the buffer is empty again, ready for reuse. A buffer without
// any append gives an allocated empty string, so NULL means failure.
char *TextBuf::take() {
  if (failed) return nullptr;
  if (!data) add("");
  char *out = failed ? nullptr : data;
  data = nullptr;
  length = capacity = 0;
  return out;
}

namespace {

bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

// The JSON number grammar: -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
bool is_json_number(std::string_view t) {
  size_t i = 0, n = t.size();
  if (i < n && t[i] == '-') ++i;
  if (i >= n || !ascii_digit(t[i])) return false;
  // A zero is the whole integer part: 0.5 goes on to the fraction, but 05 leaves the 5 unread and
  // fails the test at the end.
  if (t[i] == '0') ++i;
  else
    while (i < n && ascii_digit(t[i])) ++i;
  if (i < n && t[i] == '.') {
    ++i;
    if (i >= n || !ascii_digit(t[i])) return false;
    while (i < n && ascii_digit(t[i])) ++i;
  }
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    if (i >= n || !ascii_digit(t[i])) return false;
    while (i < n && ascii_digit(t[i])) ++i;
  }
  return i == n;
}

}  // namespace

// Spelling is exact: 1e5 is a number, while True, +1 and .5 are strings.
JsonKind json_kind_of(std::string_view text) {
  if (text == "true" || text == "false") return JsonKind::Boolean;
  if (text == "null") return JsonKind::Null;
  return is_json_number(text) ? JsonKind::Number : JsonKind::String;
}

// Two letters serve two uses. The date letter with nothing after the two-character prefix is the
// empty sequence, and the float letter also marks function items, which must not be written as
// numbers.
JsonKind json_kind_of_item(const char *item) {
  switch (carrier_letter(item)) {
    case kCarrierBoolean: return JsonKind::Boolean;
    case kCarrierDate: return item[2] == '\0' ? JsonKind::Null : JsonKind::String;
    case kCarrierNumber:
    case kCarrierDecimal:
    case kCarrierDouble: return JsonKind::Number;
    case kCarrierFloat: return carrier_is_function(item) ? JsonKind::String : JsonKind::Number;
    default: return JsonKind::String;
  }
}

void json_escape_into(TextBuf *buf, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The C1 controls U+0080 to U+009F, written in UTF-8 as C2 80 to C2 9F.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
        static_cast<unsigned char>(text[i + 1]) >= 0x80) {
      buf->add(text.substr(run, i - run));
      unsigned char code = static_cast<unsigned char>(text[i + 1]);
      char u[6] = {'\\', 'u', '0', '0', kHex[code >> 4], kHex[code & 15]};
      buf->add(std::string_view(u, 6));
      run = i + 2;
      // Skips the second byte; the loop's own increment has passed the first.
      ++i;
      continue;
    }
    // Bytes from 0x80 up pass unchanged, so UTF-8 text other than the C1 controls stays as it is.
    if (c >= 0x20 && c != 0x7F && c != '"' && c != '\\' && c != '/') continue;
    buf->add(text.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"': buf->add("\\\""); break;
      case '\\': buf->add("\\\\"); break;
      case '/': buf->add("\\/"); break;
      case '\n': buf->add("\\n"); break;
      case '\r': buf->add("\\r"); break;
      case '\t': buf->add("\\t"); break;
      case '\b': buf->add("\\b"); break;
      case '\f': buf->add("\\f"); break;
      default: {
        char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        buf->add(std::string_view(u, 6));
      }
    }
  }
  buf->add(text.substr(run));
}

namespace {

// Appends \uXXXX for a code unit, upper-case hexadecimal.
void add_code_unit(TextBuf *buf, uint32_t unit) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const char u[6] = {'\\', 'u', kHex[(unit >> 12) & 15], kHex[(unit >> 8) & 15], kHex[(unit >> 4) & 15],
                     kHex[unit & 15]};
  buf->add(std::string_view(u, 6));
}

}  // namespace

char *json_escape_above(std::string_view text, uint32_t highest) {
  TextBuf buf;
  buf.add("");
  size_t run = 0;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // A sequence that would run past the end is not decoded; its bytes stay in the run and are
    // copied as they stand.
    if (lead < 0x80 || i + length > text.size()) {
      i += 1;
      continue;
    }
    uint32_t code = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    if (code > highest) {
      buf.add(text.substr(run, i - run));
      if (code > 0xFFFF) {
        // For U+1F600 the rest is 0xF600: its upper ten bits, 0x3D, give D83D and its lower ten,
        // 0x200, give DE00.
        add_code_unit(&buf, 0xD800 + ((code - 0x10000) >> 10));
        add_code_unit(&buf, 0xDC00 + ((code - 0x10000) & 0x3FF));
      } else {
        add_code_unit(&buf, code);
      }
      run = i + length;
    }
    i += length;
  }
  buf.add(text.substr(run));
  return buf.take();
}

void xml_escape_into(TextBuf *buf, std::string_view text) {
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char *entity = nullptr;
    switch (text[i]) {
      case '"': entity = "&quot;"; break;
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      // White space other than the space survives a re-read only as a
      // character reference (in attribute values and after line-end
      // normalization).
      case '\r': entity = "&#xD;"; break;
      case '\n': entity = "&#xA;"; break;
      case '\t': entity = "&#x9;"; break;
      // This continues the for loop, past the appends below, so the character stays in the pending
      // run.
      default: continue;
    }
    buf->add(text.substr(run, i - run));
    buf->add(entity);
    run = i + 1;
  }
  buf->add(text.substr(run));
}

// The item text a token stands for inside an object or array: a boolean,
// the empty sequence for null, an xs:double for a number, else the token
// as an untyped text. NULL when memory runs out.
char *json_token_item(std::string_view token) {
  switch (json_kind_of(token)) {
    case JsonKind::Boolean: {
      std::string_view text = token == "true" ? kCarrierTrue : kCarrierFalse;
      return qv::rt_strndup(text.data(), text.size());
    }
    case JsonKind::Null: return qv::rt_strndup(kCarrierEmptySequence.data(), kCarrierEmptySequence.size());
    case JsonKind::Number: {
      size_t used = 0;
      char digits[64];
      // The number is parsed and formatted afresh, so the item holds the formatter's spelling and
      // not the token's.
      size_t length = xpath_number_format_typed(false, xpath_read_double(token, &used), digits);
      return xpath_carrier_typed_text(kCarrierDouble, std::string_view(digits, length));
    }
    default: return xpath_carrier_plain_text(token);
  }
}
