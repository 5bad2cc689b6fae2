// The growable text buffer every serialization writes into.
//
// The text is always NUL-terminated. The buffer also carries the settings
// of the serialization in progress, so that every node writer reads them
// from one place. Appends never fail loudly: a growth that cannot be
// satisfied drops that append and sets the sticky `error` flag, and
// output_buffer_take then refuses to hand out the (incomplete) text.
#pragma once

#include <cstddef>
#include <cstdint>

struct OutputBuffer {
  char *data;                         // owned; data[length] is always 0
  uint64_t length;                    // text bytes, without the NUL
  uint64_t capacity;                  // size of the data block
  int32_t depth;                      // nesting level for indentation
  int32_t indent_width;               // spaces per level; <= 0: no indentation, no line breaks
  const char *indent_string;          // borrowed; when non-empty, one copy per level
  int32_t collapse_newlines;          // never a line break right after a line break
  int32_t expand_empty;               // XML: empty elements as start and end tag
  int32_t whitespace_text_is_content;  // whitespace-only text makes content mixed
  int32_t last_was_newline;           // last byte written by a tracking append was '\n'
  const char *const *cdata_elements;  // borrowed names of CDATA-section elements
  uint64_t cdata_element_count;
  int32_t html;                       // HTML output method
  int32_t indent_html;                // indent under the HTML method too
  int32_t xhtml;                      // XHTML rules: 1 with the Content-Type meta, 2 without
  int32_t xhtml_tight_empty;          // XHTML: an empty element's tag closes "/>", no space before
  const char *encoding;               // borrowed label; NULL reads as "UTF-8"
  int32_t keep_uri_attributes;        // HTML: URI attributes not %-escaped
  int32_t uri_attributes_by_element;  // Serialization 3.0's URI attributes (serializer_settings.h)
  char *(*normalize_uri_attribute)(const char *value, size_t length);  // NULL: none
  const struct OutputCharacterMap *character_map;  // borrowed; NULL: none (output/text_mapping.h)
  char *(*normalize_text)(const char *text, size_t length);  // text and attribute values; NULL: none
  int32_t error;                      // sticky: a growth failed
};

inline constexpr size_t kOutputBufferInitialCapacity = 1024;
// Growth to this size or more first looks for a block kept from an
// earlier large text (see core/memory/pool.h, retained blocks), and a
// destroyed buffer of this size or more is kept there.
inline constexpr size_t kOutputBufferRetainedSize = size_t{256} << 10;
// Blocks from this size on are grown with huge pages asked for.
inline constexpr size_t kOutputBufferHugeSize = size_t{4} << 20;

// A new buffer holding the empty string in a 1024-byte block, every setting
// and flag 0. NULL when either allocation fails.
OutputBuffer *output_buffer_create();

// Ends the buffer's life and hands its text over as a heap string
// (released with quorvel_free_string): the buffer's own block, trimmed to
// length + 1 bytes when the allocator allows (a large block whose spare
// room is within an eighth of the text keeps it, for the next text), with the text length in
// *length when length is non-NULL. When any growth failed (`error` is set)
// the text is incomplete: NULL is returned (and *length set to 0). The
// buffer is released in every case; NULL gives NULL.
char *output_buffer_take(OutputBuffer *buffer, size_t *length);

// Releases the buffer and its text; NULL is ignored.
void output_buffer_destroy(OutputBuffer *buffer);

// Guarantees capacity - length >= count (the caller counts the NUL it will
// write). True when the room is there; false when the buffer could not grow
// (`error` is then set and nothing else changed). Writers that fill the
// room behind `length` themselves must check the result.
bool buffer_ensure_capacity(OutputBuffer *buffer, size_t count);

// Grows the block ahead of time to hold at least `size` bytes, when a
// writer can tell how long its text will about be. Only a hint: a block
// that cannot grow is kept as it is, with `error` untouched.
void buffer_reserve_hint(OutputBuffer *buffer, size_t size);

// Appends NUL-terminated text; NULL appends nothing. Leaves
// last_was_newline as it was.
void buffer_append(OutputBuffer *buffer, const char *text);

// Appends count bytes; NULL bytes or count 0 append nothing. Sets
// last_was_newline by the last byte appended.
void buffer_append_len(OutputBuffer *buffer, const char *bytes, size_t count);

// Appends one byte and sets last_was_newline by it.
void buffer_append_char(OutputBuffer *buffer, char c);

// Writes the indentation of the current depth: depth copies of
// indent_string when it is non-empty, else indent_width * depth spaces.
// Nothing for a NULL buffer, indent_width <= 0, or the HTML method without
// indent_html.
void buffer_append_indent(OutputBuffer *buffer);

// Writes one line feed and sets last_was_newline. Nothing for a NULL
// buffer, indent_width <= 0, or when collapse_newlines and last_was_newline
// are both set.
void buffer_append_newline(OutputBuffer *buffer);
