// The strict JSON reader and the string unescaper (see json_pull.h).
#include "functions/json/json_pull.h"

#include <cstdint>

#include "core/text/char_reference.h"
#include "functions/json/json_text.h"
#include "functions/support/text_algorithms.h"

namespace {

// Turns JSON text into a flat run of events, and separately decodes the escapes of a string's raw
// content. Each next() call skips white space and acts on state_, which says what may stand at
// at_; value() reads a scalar or pushes an opening bracket on open_, and the matching close pops
// it. Strings go out as slices of text_ with their escapes checked but not undone, so the text
// must outlive the slices. json_unescape() relies on that check and must be given content that
// string() would accept.
bool json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of four hexadecimal digits at the start of s, or -1.
long hex4(std::string_view s) {
  // Callers pass whatever is left of the text, so a tail that is too short is answered like a bad
  // digit.
  if (s.size() < 4) return -1;
  long v = 0;
  for (size_t i = 0; i < 4; ++i) {
    int h = hex_digit(s[i]);
    if (h < 0) return -1;
    // 00E9 runs through 0, 0, 14 and then 14 * 16 + 9 = 233.
    v = v * 16 + h;
  }
  return v;
}

// A code point XML 1.0 lets a document hold.
bool xml_char(uint32_t cp) {
  if (cp < 0x20) return cp == 0x9 || cp == 0xA || cp == 0xD;
  if (cp >= 0xD800 && cp <= 0xDFFF) return false;
  return cp != 0xFFFE && cp != 0xFFFF && cp <= 0x10FFFF;
}

// The characters the escape option writes as escapes.
bool escaped_on_output(uint32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == '\\' || !xml_char(cp); }

// The quotation mark and the solidus need no case, because escaped_on_output() does not select
// them.
void put_escape(TextBuf *out, uint32_t cp) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  switch (cp) {
    case '\\': out->add("\\\\"); return;
    case '\b': out->add("\\b"); return;
    case '\f': out->add("\\f"); return;
    case '\n': out->add("\\n"); return;
    case '\r': out->add("\\r"); return;
    case '\t': out->add("\\t"); return;
    default: break;
  }
  char u[6] = {'\\', 'u', kHex[(cp >> 12) & 15], kHex[(cp >> 8) & 15], kHex[(cp >> 4) & 15], kHex[cp & 15]};
  out->add(std::string_view(u, 6));
}

void put_char(TextBuf *out, uint32_t cp) {
  char utf8[4];
  out->add(std::string_view(utf8, qv::encode_utf8(cp, utf8)));
}

}  // namespace

// With a problem text set, the Done state makes later next() calls return Syntax again, while at_
// keeps the place for offset(). The pointer is stored and the text is not copied, so it must
// outlive the reader; the callers pass literals.
JsonStatus JsonPull::fail(const char *problem) {
  problem_ = problem;
  state_ = State::Done;
  return JsonStatus::Syntax;
}

// The end of the text counts, so a lone 12 is complete. A colon does not, since a number or word
// cannot be a key.
bool JsonPull::at_delimiter() const {
  if (at_ >= text_.size()) return true;
  char c = text_[at_];
  return json_space(c) || c == ',' || c == ']' || c == '}';
}

void JsonPull::skip_space() {
  while (at_ < text_.size() && json_space(text_[at_])) ++at_;
}

// Expects at_ on the opening quotation mark and leaves it after the closing one. On failure *raw
// is not set and at_ stays where the scan stopped.
bool JsonPull::string(std::string_view *raw) {
  size_t start = ++at_;
  while (at_ < text_.size() && text_[at_] != '"') {
    unsigned char c = static_cast<unsigned char>(text_[at_]);
    // The unsigned copy matters: as signed values, UTF-8 bytes from 0x80 up would be negative and
    // count as control characters.
    if (c < 0x20 && !liberal_) return false;
    if (c != '\\') {
      ++at_;
      continue;
    }
    if (at_ + 1 >= text_.size()) return false;
    char e = text_[at_ + 1];
    if (e == 'u') {
      // Checks the form alone: a lone surrogate passes here and is left to json_unescape().
      if (hex4(text_.substr(at_ + 2)) < 0) return false;
      at_ += 6;
    } else if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
      // Stepping over both characters keeps an escaped quotation mark from ending the string.
      at_ += 2;
    } else {
      return false;
    }
  }
  if (at_ >= text_.size()) return false;
  *raw = text_.substr(start, at_ - start);
  ++at_;
  return true;
}

// value() calls this with at_ on a minus sign or a digit, so the first character can be read
// without a bounds test.
bool JsonPull::number(std::string_view *raw) {
  size_t start = at_;
  auto digits = [&] {
    size_t from = at_;
    while (at_ < text_.size() && digit(text_[at_])) ++at_;
    return at_ > from;
  };
  if (text_[at_] == '-') ++at_;
  if (at_ < text_.size() && text_[at_] == '0') {
    ++at_;
  } else if (!digits()) {
    return false;
  }
  if (at_ < text_.size() && text_[at_] == '.') {
    ++at_;
    if (!digits()) return false;
  }
  if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
    ++at_;
    if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
    if (!digits()) return false;
  }
  // A number runs to a delimiter: "01" or "1x" is no number.
  if (!at_delimiter()) return false;
  *raw = text_.substr(start, at_ - start);
  return true;
}

JsonStatus JsonPull::value(JsonEvent *event, std::string_view *raw) {
  if (at_ >= text_.size()) return fail("a value was expected");
  char c = text_[at_];
  // Set ahead of the read, so a scalar needs no further step; an opening bracket or fail()
  // replaces it below.
  state_ = State::After;
  if (c == '{' || c == '[') {
    // With 1000 containers open, one more opening bracket is refused before anything is pushed.
    if (open_.size() >= kJsonMaxDepth) {
      state_ = State::Done;
      return JsonStatus::TooDeep;
    }
    if (!open_.push(c)) return JsonStatus::NoMemory;
    ++at_;
    // The First states accept an immediate close, which lets {} and [] through; Key and Value do
    // not, so a strict [1,] fails.
    state_ = c == '{' ? State::FirstKey : State::FirstValue;
    *event = c == '{' ? JsonEvent::StartObject : JsonEvent::StartArray;
    return JsonStatus::Ok;
  }
  if (c == '"') {
    *event = JsonEvent::String;
    return string(raw) ? JsonStatus::Ok : fail("a string is not closed or holds a bad escape");
  }
  if (c == '-' || digit(c)) {
    *event = JsonEvent::Number;
    return number(raw) ? JsonStatus::Ok : fail("a number is malformed");
  }
  constexpr struct {
    std::string_view word;
    JsonEvent event;
  } kWords[] = {{"true", JsonEvent::True}, {"false", JsonEvent::False}, {"null", JsonEvent::Null}};
  for (const auto &w : kWords) {
    std::string_view rest = text_.substr(at_);
    if (rest.substr(0, w.word.size()) != w.word) continue;
    at_ += w.word.size();
    // Without this test nullx would be read as null with a stray x behind it.
    if (!at_delimiter()) return fail("an unknown word");
    *event = w.event;
    *raw = w.word;
    return JsonStatus::Ok;
  }
  return fail("a value was expected");
}

JsonStatus JsonPull::next(JsonEvent *event, std::string_view *raw) {
  *raw = std::string_view();
  if (at_ == 0 && liberal_ && text_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;
  // A pass that yields no event changes state_ or at_ and goes round again; the others return.
  for (;;) {
    skip_space();
    switch (state_) {
      case State::Done:
        if (*problem_ != '\0') return JsonStatus::Syntax;
        *event = JsonEvent::End;
        return JsonStatus::Ok;
      case State::FirstValue:
        if (at_ < text_.size() && text_[at_] == ']') {
          ++at_;
          open_.pop();
          state_ = State::After;
          *event = JsonEvent::EndArray;
          return JsonStatus::Ok;
        }
        return value(event, raw);
      case State::Value: return value(event, raw);
      case State::FirstKey:
        if (at_ < text_.size() && text_[at_] == '}') {
          ++at_;
          open_.pop();
          state_ = State::After;
          *event = JsonEvent::EndObject;
          return JsonStatus::Ok;
        }
        [[fallthrough]];
      case State::Key:
        if (at_ >= text_.size() || text_[at_] != '"') return fail("a key string was expected");
        if (!string(raw)) return fail("a key string is not closed or holds a bad escape");
        skip_space();
        if (at_ >= text_.size() || text_[at_] != ':') return fail("':' was expected after a key");
        // The colon is consumed together with the key, so State::Value starts right at the value.
        ++at_;
        state_ = State::Value;
        *event = JsonEvent::Key;
        return JsonStatus::Ok;
      case State::After: {
        // With nothing open, the value just finished was the whole text, and white space alone may
        // follow it.
        if (open_.empty()) {
          if (at_ < text_.size()) return fail("text follows the value");
          state_ = State::Done;
          continue;
        }
        char top = open_.back();
        char close = top == '{' ? '}' : ']';
        if (at_ < text_.size() && text_[at_] == ',') {
          ++at_;
          skip_space();
          // state_ stays After, so the next pass consumes the bracket: a liberal [1,] gives 1 and
          // then EndArray. In [1,,] the second comma is still an error, as a value is expected
          // there.
          if (liberal_ && at_ < text_.size() && text_[at_] == close) continue;
          state_ = top == '{' ? State::Key : State::Value;
          continue;
        }
        if (at_ < text_.size() && text_[at_] == close) {
          ++at_;
          // state_ stays After because the closed container is itself a finished value of its
          // parent.
          open_.pop();
          *event = top == '{' ? JsonEvent::EndObject : JsonEvent::EndArray;
          return JsonStatus::Ok;
        }
        return fail(top == '{' ? "',' or '}' was expected" : "',' or ']' was expected");
      }
    }
  }
}

bool json_unescape(std::string_view raw, bool keep_escapes, JsonInvalidChar invalid, void *data, TextBuf *out) {
  out->add("");
  size_t i = 0;
  while (i < raw.size() && !out->failed) {
    if (raw[i] != '\\') {
      size_t bytes = xpath_utf8_char_bytes(raw.data() + i);
      // A sequence cut off by the end of the text must not carry the step past raw.
      if (bytes > raw.size() - i) bytes = raw.size() - i;
      uint32_t cp = xpath_utf8_code_point(raw.data() + i, bytes);
      if (keep_escapes && escaped_on_output(cp))
        put_escape(out, cp);
      else
        out->add(raw.substr(i, bytes));
      i += bytes;
      continue;
    }
    size_t start = i;
    // No bounds test is needed, since string() accepts no content that ends in a lone backslash.
    char e = raw[i + 1];
    // This default serves the quotation mark, the backslash and the solidus, which stand for
    // themselves.
    uint32_t cp = static_cast<unsigned char>(e);
    i += 2;
    switch (e) {
      case 'b': cp = '\b'; break;
      case 'f': cp = '\f'; break;
      case 'n': cp = '\n'; break;
      case 'r': cp = '\r'; break;
      case 't': cp = '\t'; break;
      case 'u': {
        cp = static_cast<uint32_t>(hex4(raw.substr(i)));
        i += 4;
        long low = cp >= 0xD800 && cp <= 0xDBFF && raw.substr(i, 2) == "\\u" ? hex4(raw.substr(i + 2)) : -1;
        if (low >= 0xDC00 && low <= 0xDFFF) {
          cp = 0x10000 + ((cp - 0xD800) << 10) + static_cast<uint32_t>(low - 0xDC00);
          i += 6;
        }
        break;
      }
      default: break;
    }
    if (keep_escapes) {
      if (escaped_on_output(cp))
        put_escape(out, cp);
      else
        put_char(out, cp);
    } else if (xml_char(cp)) {
      put_char(out, cp);
    } else if (invalid == nullptr) {
      put_char(out, 0xFFFD);
    } else if (!invalid(data, raw.substr(start, i - start), out)) {
      return false;
    }
  }
  return !out->failed;
}
