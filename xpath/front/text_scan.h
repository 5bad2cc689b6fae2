// Reading XPath text without parsing it: where a comment ends and what a
// braced URI holds once its white space is gone.
#pragma once

#include <cstddef>
#include <string_view>

// The index just past the ":)" that closes the comment opening with "(:"
// at `start`, the comments nested in it included; npos when it is not
// closed.
size_t xpath_comment_end(std::string_view text, size_t start);

// The text without the XML white space (space, tab, CR, LF) around it, as
// the URI of an EQName `Q{uri}local` is read (an xs:anyURI, XPath 3.1 §2.5.5).
std::string_view xpath_trim_space(std::string_view text);
