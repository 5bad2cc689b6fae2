// RFC 3986 reference resolution, shared by resolve-uri() and the base URIs
// of nodes.
#pragma once

#include <string_view>

// The target of `reference` against the absolute `base` (a new heap
// string); NULL when memory runs out.
char *uri_resolve_reference(std::string_view base, std::string_view reference);
// True when the text starts with a URI scheme ("http:", "file:").
bool uri_has_scheme(std::string_view text);
