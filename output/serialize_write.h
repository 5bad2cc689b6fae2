// Low-level writes of the serializers: appends that reserve room once and
// copy behind the buffer's length, the line-break and indentation rules,
// and the escapers that fill reserved room directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/records/compact_link.h"
#include "core/records/node.h"
#include "output/output_buffer.h"
#include "output/serialize_names.h"
#include "output/short_copy.h"

// Room for `count` more text bytes plus the NUL behind them. False (with
// the buffer's error set) when it cannot grow.
inline bool out_room(OutputBuffer *out, size_t count) {
  if (out->capacity - out->length > count) return true;
  if (count == SIZE_MAX) {
    out->error = 1;
    return false;
  }
  return buffer_ensure_capacity(out, count + 1);
}

// Room for an escaped run of `count` source bytes that grow to at most
// `factor` bytes each, plus `extra` bytes of markup and a 16-byte margin
// for the escapers' block stores.
inline bool out_room_escaped(OutputBuffer *out, size_t count, size_t factor, size_t extra) {
  size_t total = 0;
  if (__builtin_mul_overflow(count, factor, &total) || __builtin_add_overflow(total, extra + 16, &total)) {
    out->error = 1;
    return false;
  }
  return out_room(out, total);
}

inline char *out_end(OutputBuffer *out) { return out->data + out->length; }

// Ends a direct write at `end` (inside the reserved room).
inline void out_commit(OutputBuffer *out, char *end) {
  out->length = static_cast<uint64_t>(end - out->data);
  *end = '\0';
}

// An empty view may have no data: copy_bytes reads nothing then.
inline char *put_bytes(char *p, const char *bytes, size_t count) { return copy_bytes(p, bytes, count); }

inline void out_bytes(OutputBuffer *out, const char *bytes, size_t count) {
  if (count == 0 || !out_room(out, count)) return;
  out_commit(out, put_bytes(out_end(out), bytes, count));
}

// "<" and the name, the start of a start tag.
inline void out_open_tag(OutputBuffer *out, const QualifiedName &name) {
  if (!out_room(out, name.size() + 1)) return;
  char *w = out_end(out);
  *w++ = '<';
  out_commit(out, put_qualified_name(w, name));
}

// "</", the name and ">".
inline void out_end_tag(OutputBuffer *out, const QualifiedName &name) {
  if (!out_room(out, name.size() + 3)) return;
  char *w = out_end(out);
  *w++ = '<';
  *w++ = '/';
  w = put_qualified_name(w, name);
  *w++ = '>';
  out_commit(out, w);
}

inline void out_text(OutputBuffer *out, std::string_view text) { out_bytes(out, text.data(), text.size()); }

inline void out_cstr(OutputBuffer *out, const char *text) {
  if (text) out_bytes(out, text, std::strlen(text));
}

inline void out_char(OutputBuffer *out, char c) {
  if (!out_room(out, 1)) return;
  char *p = out_end(out);
  *p = c;
  out_commit(out, p + 1);
}

inline bool out_ends_with_newline(const OutputBuffer *out) {
  return out->length > 0 && out->data[out->length - 1] == '\n';
}

// A line feed when indenting (indent_width positive), unless
// collapse_newlines is set and the output already ends in one.
inline void out_newline(OutputBuffer *out) {
  if (out->indent_width <= 0) return;
  if (out->collapse_newlines && out_ends_with_newline(out)) return;
  out_char(out, '\n');
}

// Indentation `extra` levels deeper than the buffer's depth.
inline void out_indent_deeper(OutputBuffer *out, int32_t extra) {
  out->depth += extra;
  buffer_append_indent(out);
  out->depth -= extra;
}

// Text and element records first, by branches rather than the table of
// link offsets: a walk's next record then waits on one load, the link,
// and not on the kind and the table entry before it.
inline QuorvelNode *next_sibling_of(const QuorvelNode *node) {
  if (node->kind == QUORVEL_NODE_TEXT)
    return static_cast<QuorvelNode *>(link_decode(node, &reinterpret_cast<const QuorvelTextRecord *>(node)->next_sibling));
  if (node->kind == QUORVEL_NODE_ELEMENT)
    return static_cast<QuorvelNode *>(link_decode(node, &reinterpret_cast<const QuorvelElement *>(node)->next_sibling));
  const CompactLink *field = node_next_field(const_cast<QuorvelNode *>(node));
  return field ? static_cast<QuorvelNode *>(link_decode(node, field)) : nullptr;
}

// True when the bytes are only spaces, tabs, line feeds and carriage returns.
bool is_blank(std::string_view text);

// True when every byte is ASCII.
inline bool is_ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Escapers. Each writes the escaped form of the bytes at `p`, which must
// have room for the worst case given with it (plus 16 bytes), and returns
// the end of what it wrote.
//
// Text content: '&' "&amp;", '<' "&lt;", '>' "&gt;", CR "&#13;". At most 5
// bytes per byte.
inline constexpr size_t kTextEscapeFactor = 5;
char *escape_text(char *p, const char *bytes, size_t count);
// Attribute values: as text, and '"' "&quot;"; tab "&#9;" and LF "&#10;"
// unless `html`. At most 6 bytes per byte.
inline constexpr size_t kAttributeEscapeFactor = 6;
char *escape_attribute(char *p, const char *bytes, size_t count, bool html);
// HTML link attributes (src, href, name): bytes 0x00-0x20, 0x7F and above
// as "%XX", '"' '&' '<' '>' as entities. At most 6 bytes per byte.
char *escape_link_attribute(char *p, const char *bytes, size_t count);
// A URI attribute of Serialization 3.0's html and xhtml methods: the bytes
// beyond printable ASCII %-escaped, a space kept.
char *escape_uri_attribute(char *p, const char *bytes, size_t count);
// Namespace URIs: as escape_attribute without `html`, so that a tab or line
// end in the URI reads back unchanged. At most 6 bytes per byte.
char *escape_namespace_uri(char *p, const char *bytes, size_t count);
// Stored bytes that still hold their references (attribute values whose
// decoding failed): as escape_attribute, except that an '&' beginning a
// reference ('&', 1 to 10 letters, digits, '-' or '#', ';') stays.
char *escape_keeping_references(char *p, const char *bytes, size_t count, bool html);

// Canonical XML. Text and CDATA content: CR "&#xD;", '&' '<' '>' as
// entities. Attribute values: tab "&#x9;", LF "&#xA;", CR "&#xD;", '"' '&'
// '<' as entities, '>' unchanged. At most 6 bytes per byte.
char *escape_canonical_text(char *p, const char *bytes, size_t count);
char *escape_canonical_attribute(char *p, const char *bytes, size_t count);

// Writes the text with `insert` placed inside every occurrence of `needle`,
// after its first `cut` bytes.
void write_broken_at(OutputBuffer *out, std::string_view text, std::string_view needle, size_t cut,
                     std::string_view insert);

// Writes "<![CDATA[" text "]]>", every "]]>" inside split across two
// sections.
void write_cdata_section(OutputBuffer *out, std::string_view text);
