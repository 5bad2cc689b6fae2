// A strict JSON reader (RFC 7159) that hands out one event at a time:
// containers opening and closing, keys and scalar values. Nesting is kept
// on a heap stack, bounded by kJsonMaxDepth, so no input drives recursion.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/memory/growable_array.h"

enum class JsonEvent { StartObject, EndObject, StartArray, EndArray, Key, String, Number, True, False, Null, End };
enum class JsonStatus { Ok, Syntax, TooDeep, NoMemory };

class JsonPull {
 public:
  // `liberal` accepts what strict JSON does not: a leading byte-order mark,
  // control characters inside strings, and a trailing comma.
  JsonPull(std::string_view text, bool liberal) : text_(text), liberal_(liberal) {}

  // The next event; *raw is the string's content between the quotation
  // marks (escapes not undone) for Key and String, the token for Number.
  // After End, Syntax, TooDeep or NoMemory the reader stays there.
  JsonStatus next(JsonEvent *event, std::string_view *raw);
  // The byte offset reached, and what went wrong after a Syntax status.
  size_t offset() const { return at_; }
  const char *problem() const { return problem_; }
  size_t depth() const { return open_.size(); }

 private:
  enum class State { Value, FirstValue, FirstKey, Key, After, Done };
  JsonStatus fail(const char *problem);
  JsonStatus value(JsonEvent *event, std::string_view *raw);
  bool string(std::string_view *raw);
  bool number(std::string_view *raw);
  void skip_space();
  bool at_delimiter() const;

  std::string_view text_;
  bool liberal_;
  size_t at_ = 0;
  State state_ = State::Value;
  qv::GrowableArray<char, 64> open_;
  const char *problem_ = "";
};

// Undoes the escapes of a string's raw content into UTF-8. Each escape
// that stands for a character XML cannot hold (a control character other
// than tab, line feed and carriage return, U+FFFE, U+FFFF, a lone
// surrogate) calls `invalid(escape)` with the escape as written (\uXXXX);
// it appends what stands in its place and returns false when it failed.
// With `keep_escapes` the text stays JSON-escaped instead, in the form the
// escape option asks for. False when memory runs out or `invalid` failed.
struct TextBuf;
using JsonInvalidChar = bool (*)(void *data, std::string_view escape, TextBuf *out);
bool json_unescape(std::string_view raw, bool keep_escapes, JsonInvalidChar invalid, void *data, TextBuf *out);
