// Lists of items written as "a, b, c".
#pragma once

#include <cstddef>

#include "xquery/text_buffer.h"

// Writes the separator before every item but the first and counts the item.
inline void begin_item(XqBuffer &out, size_t &count) {
  if (count++) buf_str(out, ", ");
}
