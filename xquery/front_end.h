// The parts of the query reader: prolog, FLWOR clauses, wrapper pre-scan.
#pragma once

#include <cstddef>
#include <string_view>

#include "xquery/cursor.h"
#include "xquery/query.h"
#include "xquery/text_buffer.h"

// Reads the version declaration and the prolog declarations; false when
// the text holds a declaration that cannot be read or memory runs out.
bool read_prolog(XqCursor &cursor, QuorvelXQuery *query);
// Reads the FLWOR clauses up to and including `return` and its expression.
bool read_clauses(XqCursor &cursor, QuorvelXQuery *query);
// When the text is a wrapper element around one ordering or grouping FLWOR
// expression (`<r>{ for ... order by ... return ... }</r>`), writes the
// query without the wrapper into `unwrapped`, sets `name` to the element
// name and gives true.
bool wrapper_prescan(const char *text, size_t length, XqBuffer &unwrapped, std::string_view &name);
// Skips to the first of the `stops` bytes at bracket depth 0, quoted
// strings skipped; false at the end of the text.
bool skip_to_depth0(XqCursor &cursor, std::string_view stops);
