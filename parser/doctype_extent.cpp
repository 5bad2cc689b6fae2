// The extent of a document type declaration, by the grammar of its parts
// (XML 1.0 §2.8: doctypedecl, intSubset, markupdecl, PI, Comment).
#include "parser/doctype_extent.h"

#include <cstring>

namespace {

constexpr size_t kDoctypeOpener = 9;  // "<!DOCTYPE"

bool opens_literal(char c) { return c == '"' || c == '\''; }

// Just past the marker at or after `from`, or 0 when it is not there.
size_t past_marker(const char *text, size_t length, size_t from, const char *marker, size_t marker_length) {
  if (from >= length || length - from < marker_length) return 0;
  const void *at = memmem(text + from, length - from, marker, marker_length);
  if (!at) return 0;
  return static_cast<size_t>(static_cast<const char *>(at) - text) + marker_length;
}

// Just past the closing quote of the literal whose opening quote is at
// `at`, or 0.
size_t past_literal(const char *text, size_t length, size_t at) {
  const void *close = std::memchr(text + at + 1, text[at], length - at - 1);
  return close ? static_cast<size_t>(static_cast<const char *>(close) - text) + 1 : 0;
}

// Just past the '>' of the markup declaration opened at `at` ("<!"), its
// literals skipped, or 0.
size_t past_declaration(const char *text, size_t length, size_t at) {
  for (size_t i = at + 2; i < length; ++i) {
    if (text[i] == '>') return i + 1;
    if (opens_literal(text[i])) {
      size_t next = past_literal(text, length, i);
      if (!next) return 0;
      i = next - 1;
    }
  }
  return 0;
}

// Just past the construct of the internal subset that starts at `at` with
// '<', or 0 when it does not end in the bytes at hand (or the bytes do not
// yet tell which construct it is).
size_t past_subset_markup(const char *text, size_t length, size_t at) {
  const size_t left = length - at;
  if (left < 2) return 0;
  if (text[at + 1] == '?') return past_marker(text, length, at + 2, "?>", 2);
  if (text[at + 1] != '!') return at + 1;  // not markup the subset allows: the checker says so
  if (left < 4) return 0;
  if (text[at + 2] == '-' && text[at + 3] == '-') return past_marker(text, length, at + 4, "-->", 3);
  // A declaration's keyword is upper-case letters; anything else is junk
  // the checker refuses, and the scan reads on past its "<!".
  if (text[at + 2] < 'A' || text[at + 2] > 'Z') return at + 2;
  return past_declaration(text, length, at);
}

}  // namespace

DoctypeExtent doctype_extent(const char *text, size_t length) {
  DoctypeExtent extent{false, 0, 0, 0};
  size_t i = kDoctypeOpener;
  // The name and the external identifier, up to '[' or '>'.
  while (i < length && text[i] != '>' && text[i] != '[') {
    if (opens_literal(text[i])) {
      i = past_literal(text, length, i);
      if (!i) return extent;
      continue;
    }
    ++i;
  }
  if (i >= length) return extent;
  if (text[i] == '[') {
    const size_t begin = i + 1;
    for (i = begin; i < length && text[i] != ']';) {
      if (text[i] == '<') {
        i = past_subset_markup(text, length, i);
        if (!i) return extent;
      } else {
        ++i;
      }
    }
    if (i >= length) return extent;
    extent.subset_begin = begin;
    extent.subset_end = i;
    const void *gt = std::memchr(text + i + 1, '>', length - i - 1);
    if (!gt) return extent;
    i = static_cast<size_t>(static_cast<const char *>(gt) - text);
  }
  extent.complete = true;
  extent.end = i + 1;
  return extent;
}
