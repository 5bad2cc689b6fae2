// The lexical form of xs:language, which the lang attributes of xsl:sort
// and xsl:number take: letters, then hyphen-separated letters and digits,
// each part 1 to 8 characters long.
#pragma once

#include <string_view>

bool xslt_is_language_tag(std::string_view text);
