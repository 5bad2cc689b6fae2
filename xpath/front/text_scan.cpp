/*
 * Finds the end of a nested comment by counting its open levels, and trims XML white space from
 * both ends of a text.
 */
#include "xpath/front/text_scan.h"

#include "core/text/xml_chars.h"

size_t xpath_comment_end(std::string_view text, size_t start) {
  size_t depth = 0;
  for (size_t i = start; i + 1 < text.size(); ++i) {
    if (text[i] == '(' && text[i + 1] == ':') {
      ++depth;
      // Steps over the colon too, so that "(:)" does not open and close at once.
      ++i;
    } else if (text[i] == ':' && text[i + 1] == ')') {
      ++i;
      if (--depth == 0) return i + 1;
    }
  }
  return std::string_view::npos;
}

std::string_view xpath_trim_space(std::string_view text) {
  while (!text.empty() && qv::is_xml_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && qv::is_xml_space(text.back())) text.remove_suffix(1);
  return text;
}
