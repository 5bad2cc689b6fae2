// Writes a document in the html5lib tree-construction "#document" format,
// reading it only through the public interface:
//
//   | <!DOCTYPE html>
//   | <html>
//   |   <head>
//   |   <body>
//   |     <p>
//   |       class="x"
//   |       "text"
//
// Comments are written <!-- text -->, processing instructions <?target data>,
// SVG and MathML elements with their namespace ("<svg svg>"), attributes
// sorted by name (repeated names keep their order).
#pragma once

#include <string>
#include <string_view>

#include "quorvel.h"

namespace qvtest {

std::string html_tree_dump(QuorvelDocument *doc);

// Parses with quorvel_parse_html_string (html5 true) or
// quorvel_parse_html4_string and dumps; "<no document>" when NULL comes back.
std::string html_parse_dump(std::string_view input, bool html5);

// Parses with quorvel_parse_html_fragment (context NULL for a whole
// document) and dumps the top-level nodes the same way.
std::string html_fragment_dump(std::string_view input, const char *context, bool scripting);

}  // namespace qvtest
