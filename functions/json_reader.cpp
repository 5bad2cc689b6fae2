// The JSON reader: objects and arrays become map texts (arrays keyed "1",
// "2", ...), strings their decoded text, other tokens their text as
// written. Nesting is followed with a heap stack of open containers,
// bounded by kJsonMaxDepth.
#include <charconv>
#include <cstdint>
#include <cstring>

#include "core/alloc.h"
#include "functions/carrier_helpers.h"
#include "functions/handler_support.h"
#include "functions/json_text.h"
#include "xpath/carrier_format.h"
#include "xpath/carrier_text.h"
#include "xpath/number_text.h"

namespace {

// Decodes JSON text in one forward pass. json_read handles a lone string or token itself and hands
// objects and arrays to read_container, which takes the container on top of the Reader stack
// through the steps Start, Entry, After and Close. A finished container is encoded as text and
// added to its parent under the key kept in its frame; the outermost one becomes the result. A
// syntax error ends a container but keeps the entries read so far, while lost memory or too much
// depth drops everything, and the Reader destructor frees the open frames. The input must end in a
// NUL, where the scans stop.
bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// The NUL counts as an end, which keeps token scans inside the text.
bool token_end(char c) { return c == '\0' || space(c) || c == ',' || c == ']' || c == '}'; }
void skip_space(const char **p) {
  while (space(**p)) ++*p;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hexadecimal digits, or -1.
long hex4(const char *p) {
  long v = 0;
  for (int i = 0; i < 4; ++i) {
    int h = hex_value(p[i]);
    // The ending NUL is no digit either, so an escape cut off by the end of the text is not read
    // past it.
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

// Writes the shortest UTF-8 form: 0xE9 gives C3 A9 and 0x20AC gives E2 82 AC. The caller has
// replaced lone surrogates, and a joined pair reaches at most 0x10FFFF, so four bytes suffice.
void add_utf8(TextBuf *buf, uint32_t cp) {
  char out[4];
  size_t n;
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    n = 1;
  } else if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 2;
  } else if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 3;
  } else {
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 4;
  }
  buf->add(std::string_view(out, n));
}

enum class Str { Ok, Bad, NoMemory };

// The string at *p (at its opening quotation mark), decoded: the escapes
// of JSON, \u escapes (surrogate pairs joined; a lone surrogate gives
// U+FFFD) in UTF-8. Bad when no closing quotation mark follows.
Str read_string(const char **p, char **out) {
  *out = nullptr;
  const char *c = *p + 1;
  TextBuf buf;
  // For an empty string the loop is not entered, so this is the only add before take(), whose NULL
  // is reported as NoMemory.
  buf.add("");
  while (*c != '"') {
    if (*c == '\0') return Str::Bad;
    const char *run = c;
    while (*c != '"' && *c != '\\' && *c != '\0') ++c;
    buf.add(std::string_view(run, static_cast<size_t>(c - run)));
    // The run ended at the closing mark or at the NUL; the loop condition and the test after it
    // tell which.
    if (*c != '\\') continue;
    char e = c[1];
    if (e == '\0') return Str::Bad;
    c += 2;
    switch (e) {
      case 'b': buf.add_char('\b'); break;
      case 'f': buf.add_char('\f'); break;
      case 'n': buf.add_char('\n'); break;
      case 'r': buf.add_char('\r'); break;
      case 't': buf.add_char('\t'); break;
      case 'u': {
        long unit = hex4(c);
        if (unit < 0) {
          buf.add_char('u');  // not an escape: kept as written
          break;
        }
        c += 4;
        uint32_t cp = static_cast<uint32_t>(unit);
        if (cp >= 0xD800 && cp <= 0xDBFF && c[0] == '\\' && c[1] == 'u') {
          long low = hex4(c + 2);
          if (low >= 0xDC00 && low <= 0xDFFF) {
            // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + static_cast<uint32_t>(low - 0xDC00);
            c += 6;
          }
        }
        // What is still a surrogate here has no partner. An escape after a high half that is no
        // low half was not consumed and is decoded on the next turn.
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
        add_utf8(&buf, cp);
        break;
      }
      // Covers the quotation mark, the backslash and the slash; an unknown escape stands for its
      // own character.
      default: buf.add_char(e);
    }
  }
  *p = c + 1;
  *out = buf.take();
  return *out ? Str::Ok : Str::NoMemory;
}

// One open container. The frame owns its key, which is NULL only for the outermost; position
// counts array entries and stays 0 for objects.
struct Frame {
  XPathMapBuilder builder;
  char *key;  // the entry of the parent container this one fills
  bool object;
  int64_t position;
};

// Where the cursor stands in the top container: just after its opening bracket, before an entry,
// behind an entry, or past its end.
enum class Step { Start, Entry, After, Close };

struct Reader {
  Frame *stack = nullptr;
  size_t depth = 0, capacity = 0;
  ~Reader() {
    for (size_t i = 0; i < depth; ++i) {
      map_entries_free(&stack[i].builder);
      qv::rt_free(stack[i].key);
    }
    qv::rt_free(stack);
  }
  // Takes the key over only on success, so the caller frees it after false. Growing may move the
  // stack, and references to frames are then no longer valid.
  bool push(char *key, bool object) {
    if (depth == capacity) {
      size_t grown = capacity ? capacity * 2 : 8;
      auto *bigger = static_cast<Frame *>(qv::rt_realloc(stack, grown * sizeof(Frame)));
      if (!bigger) return false;
      stack = bigger;
      capacity = grown;
    }
    stack[depth++] = Frame{XPathMapBuilder{}, key, object, 0};
    return true;
  }
};

bool add_entry(Frame *f, const char *key, const char *value) {
  return map_entries_push(&f->builder, key, std::strlen(key), value, std::strlen(value));
}


JsonRead read_container(const char **p, QuorvelXPathResult **out) {
  Reader r;
  if (!r.push(nullptr, **p == '{')) return JsonRead::NoMemory;
  ++*p;
  Step step = Step::Start;
  const char *&c = *p;
  for (;;) {
    // Fetched anew on each turn, since a push may have moved the stack and a close changes the
    // top.
    Frame &f = r.stack[r.depth - 1];
    char close = f.object ? '}' : ']';
    if (step == Step::Start) {
      skip_space(&c);
      if (*c == close) ++c, step = Step::Close;
      else step = Step::Entry;
    } else if (step == Step::Entry) {
      skip_space(&c);
      char *key = nullptr;
      if (f.object) {
        Str s = *c == '"' ? read_string(&c, &key) : Str::Bad;
        if (s == Str::NoMemory) return JsonRead::NoMemory;
        // No readable key ends the object with the entries it has. In {"a":1,} the brace behind
        // the comma is consumed here, so the parent goes on after it.
        if (s == Str::Bad) {
          if (*c == '}') ++c;
          step = Step::Close;
          continue;
        }
        skip_space(&c);
        if (*c == ':') ++c;
      } else {
        // The largest int64_t has 19 digits, so the key and its NUL fit.
        char digits[24];
        *std::to_chars(digits, digits + 23, ++f.position).ptr = '\0';
        key = qv::rt_strdup(digits);
        if (!key) return JsonRead::NoMemory;
      }
      skip_space(&c);
      if (*c == '{' || *c == '[') {
        // The depth counts the open containers, the outermost included, so at most kJsonMaxDepth
        // are open at once.
        if (r.depth >= kJsonMaxDepth) {
          qv::rt_free(key);
          return JsonRead::TooDeep;
        }
        bool object = *c == '{';
        if (!r.push(key, object)) {
          qv::rt_free(key);
          return JsonRead::NoMemory;
        }
        ++c;
        step = Step::Start;
        continue;
      }
      char *value = nullptr;
      if (*c == '"') {
        char *text = nullptr;
        // A string without its closing mark leaves text and value NULL and the cursor on the
        // opening mark. No entry is added, and the After step then closes the container.
        if (read_string(&c, &text) == Str::NoMemory || (text != nullptr && !(value = xpath_carrier_plain_text(text)))) {
          qv::rt_free(text);
          qv::rt_free(key);
          return JsonRead::NoMemory;
        }
        qv::rt_free(text);
      } else {
        const char *start = c;
        while (!token_end(*c)) ++c;
        // An empty token, as behind the comma in [1,], adds no entry.
        if (c > start) {
          value = json_token_item(std::string_view(start, static_cast<size_t>(c - start)));
          if (!value) {
            qv::rt_free(key);
            return JsonRead::NoMemory;
          }
        }
      }
      bool ok = !value || add_entry(&f, key, value);
      qv::rt_free(key);
      qv::rt_free(value);
      if (!ok) return JsonRead::NoMemory;
      step = Step::After;
    } else if (step == Step::After) {
      // In [1 2] the array closes after the 1, with the cursor left on the 2. Text that ends early
      // closes the open containers one after another in the same way.
      skip_space(&c);
      if (*c == ',') ++c, step = Step::Entry;
      else if (*c == close) ++c, step = Step::Close;
      else step = Step::Close;  // a syntax error ends the container here
    } else {
      if (f.builder.failed) return JsonRead::NoMemory;
      // The outermost frame stays on the stack, and the Reader destructor releases its builder
      // once the value is made.
      if (r.depth == 1) {
        *out = xpath_map_value(&f.builder);
        return *out ? JsonRead::Value : JsonRead::NoMemory;
      }
      char *text = xpath_map_encode(&f.builder);
      if (!text) return JsonRead::NoMemory;
      Frame &parent = r.stack[r.depth - 2];
      bool ok = add_entry(&parent, f.key, text);
      qv::rt_free(text);
      map_entries_free(&f.builder);
      qv::rt_free(f.key);
      // Popped before ok is tested: the builder and key are already freed, and the destructor must
      // not free them again.
      --r.depth;
      if (!ok) return JsonRead::NoMemory;
      step = Step::After;
    }
  }
}

}  // namespace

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
      // Inside a container a number is rewritten in its xs:double form, whereas json_read keeps a
      // lone number as written.
      size_t length = xpath_number_format_typed(false, xpath_read_double(token, &used), digits);
      return xpath_carrier_typed_text(kCarrierDouble, std::string_view(digits, length));
    }
    default: return xpath_carrier_plain_text(token);
  }
}

JsonRead json_read(const char *text, QuorvelXPathResult **out) {
  *out = nullptr;
  const char *c = text;
  skip_space(&c);
  if (*c == '{' || *c == '[') return read_container(&c, out);
  char *value = nullptr;
  if (*c == '"') {
    Str s = read_string(&c, &value);
    if (s == Str::Bad) return JsonRead::Nothing;
    if (s == Str::NoMemory) return JsonRead::NoMemory;
  } else {
    const char *start = c;
    while (!token_end(*c)) ++c;
    // Empty input or a stray delimiter, such as a comma, holds no value.
    if (c == start) return JsonRead::Nothing;
    value = qv::rt_strndup(start, static_cast<size_t>(c - start));
    if (!value) return JsonRead::NoMemory;
  }
  *out = fn_string_result(value);
  return *out ? JsonRead::Value : JsonRead::NoMemory;
}
