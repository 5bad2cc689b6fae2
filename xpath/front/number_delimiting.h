// The XPath 2.0 and later rule that a numeric literal ends at a delimiter:
// `10div 3` and `1e` are syntax errors (XPath 3.1 §A.2.2, XPST0003), while
// XPath 1.0 reads them as `10 div 3` and `1 e`.
#pragma once

#include <cstddef>

struct XPathNumberMeetsName {
  bool found;
  int line;
  int column;
};

// The first numeric literal of the text followed directly by a name or
// keyword (no white space or punctuation between them), outside string
// literals and comments. Nothing found when the text has none or does not
// scan.
XPathNumberMeetsName xpath_number_meets_name(const char *text, size_t length);
