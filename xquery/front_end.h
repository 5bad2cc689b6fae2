// The parts of the query reader: the prolog and its helpers.
#pragma once

#include <cstddef>
#include <string_view>

#include "xquery/cursor.h"
#include "xquery/query.h"
#include "xquery/text_buffer.h"

// Reads the version declaration and the prolog declarations; false when
// the text holds a declaration that cannot be read or memory runs out.
bool read_prolog(XqCursor &cursor, QuorvelXQuery *query);
// Skips to the first of the `stops` bytes at bracket depth 0, quoted
// strings skipped; false at the end of the text.
bool skip_to_depth0(XqCursor &cursor, std::string_view stops);
