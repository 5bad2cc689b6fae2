// XML white space (XML 1.0 production S): the characters that separate the
// tokens of an attribute's list and that trimming drops.
#pragma once

inline bool xslt_is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
