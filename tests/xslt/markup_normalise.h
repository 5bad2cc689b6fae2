// Puts two serialized results into a form where only what a reader of the
// markup sees is compared: parsed (as HTML or as XML), attributes sorted,
// white space collapsed, and the identifiers a processor generates
// renamed in order of appearance.
#pragma once

#include <string>
#include <vector>

namespace xslttest {

// One line per element start, element end, text, comment and processing
// instruction of the parsed text; empty when it does not parse (with the
// parser's complaint in *error when given).
std::vector<std::string> normalised_markup(const std::string &text, bool html, std::string *error = nullptr);

// The lines that differ between two normalised texts, as a short
// description of at most `limit` differences ("" when they are equal).
std::string markup_differences(const std::vector<std::string> &expected, const std::vector<std::string> &actual,
                               size_t limit = 12);

}  // namespace xslttest
