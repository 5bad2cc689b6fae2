// The public HTML entry points.
#include "html/scanner.h"

extern "C" {

// Exports the C entry points, each a thin forward to a driver that checks the input, converts it
// to UTF-8 and parses it. The leading or trailing 1 or 0 selects HTML5 or HTML4.
QUORVEL_API QuorvelDocument *quorvel_parse_html_string(const char *bytes, uint64_t length, int *status) {
  return html_parse_shared(bytes, length, status, 1);
}

QUORVEL_API QuorvelDocument *quorvel_parse_html4_string(const char *bytes, uint64_t length, int *status) {
  return html_parse_shared(bytes, length, status, 0);
}

QUORVEL_API QuorvelDocument *quorvel_parse_html_string_with_encoding(const char *bytes, uint64_t length,
                                                                     const char *encoding, int *status) {
  return html_parse_labelled(bytes, length, encoding, status, 1);
}

// Any non-zero scripting counts as 1; a null context parses a whole document.
QUORVEL_API QuorvelDocument *quorvel_parse_html_fragment(const char *bytes, uint64_t length, const char *context,
                                                        int scripting, int *status) {
  return html_parse_request(bytes, length, HtmlParseRequest{1, scripting ? 1 : 0, context}, status);
}

}  // extern "C"
