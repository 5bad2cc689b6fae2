// JSON for the function library: the item a JSON token stands for, the
// kind a stored value text has when written back, escaping, and a growable
// text buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "xpath/values/result.h"

// Deepest nesting of objects and arrays the reader accepts.
inline constexpr size_t kJsonMaxDepth = 1000;

enum class JsonKind { String, Number, Boolean, Null };
// The kind a stored value text is written as: "true"/"false", "null", a
// text of the JSON number grammar, else a string.
JsonKind json_kind_of(std::string_view text);
// The item text a JSON token stands for inside an object or array: a
// boolean, the empty sequence for null, an xs:double for a number, else the
// token as an untyped text. NULL when memory runs out.
char *json_token_item(std::string_view token);
// The kind of a stored item text: booleans, the empty sequence (null) and
// numbers by their carrier letters, anything else a string.
JsonKind json_kind_of_item(const char *item);

struct TextBuf {
  char *data = nullptr;
  size_t length = 0, capacity = 0;
  bool failed = false;
  ~TextBuf();
  void add(std::string_view text);
  void add_char(char c) { add(std::string_view(&c, 1)); }
  // The text, handed over (NULL when an append failed or nothing was added).
  char *take();
};

// Appends the text with JSON string escapes (control characters as \uXXXX,
// the solidus as \/).
void json_escape_into(TextBuf *buf, std::string_view text);
// JSON text with every character above `highest` (one the output encoding
// cannot write) as a \uXXXX escape, a surrogate pair beyond U+FFFF. A
// JSON serialization has such characters inside strings only. NULL when
// memory runs out.
char *json_escape_above(std::string_view text, uint32_t highest);
// Appends the text with the XML escapes of ", &, < and >, and tab, line
// feed and carriage return as character references.
void xml_escape_into(TextBuf *buf, std::string_view text);
