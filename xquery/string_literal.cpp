// XPath string literals for arbitrary bytes.
#include <string_view>

#include "xquery/rewrite.h"

void buf_lit(XqBuffer &out, const char *bytes, size_t length) {
  std::string_view text(bytes, length);
  if (text.empty()) {
    buf_str(out, "''");
    return;
  }
  bool apostrophe = text.find('\'') != std::string_view::npos;
  bool quotation = text.find('"') != std::string_view::npos;
  if (!apostrophe || !quotation) {
    char quote = apostrophe ? '"' : '\'';
    buf_byte(out, quote);
    buf_str(out, text);
    buf_byte(out, quote);
    return;
  }
  // XPath literals have no escape for both quotes at once: one literal per byte.
  buf_str(out, "concat(");
  for (size_t i = 0; i < length; ++i) {
    if (i) buf_str(out, ", ");
    char quote = text[i] == '\'' ? '"' : '\'';
    buf_byte(out, quote);
    buf_byte(out, text[i]);
    buf_byte(out, quote);
  }
  buf_byte(out, ')');
}
