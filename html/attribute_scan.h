// Reading the attributes of a start tag.
#pragma once

#include <cstddef>

struct HtmlAttributeToken {
  const char *name;
  size_t name_length;
  const char *value;     // raw bytes; NULL when the name has no '='
  size_t value_length;
};

enum class HtmlAttrStep { kAttribute, kTagEnd, kSelfClosingEnd, kInputEnd };

// Reads from *p (not past end): skips space bytes and stray '/' and '='
// bytes; returns kAttribute with the token filled, or how the tag ends: '>'
// (kTagEnd), "/>" (kSelfClosingEnd, only when `self_closing` is allowed) or
// the end of the input (kInputEnd). *p moves behind what was read.
HtmlAttrStep h_next_attribute(const char **p, const char *end, bool self_closing, HtmlAttributeToken *token);
