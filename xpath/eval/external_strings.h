// Strings handed in from outside as values (string variables, string
// parameters): an xs:string is a sequence of XML characters, so text that
// is not UTF-8 or holds a character XML does not allow is refused where it
// enters, with the same message for every entry point.
#pragma once

#include <cstddef>

// True when `text` (NUL-terminated; NULL reads as "") holds only XML
// characters. Otherwise records the last error, naming the value as
// `kind` `name` ("string variable", "p") and the offset of the first
// byte that is not part of an XML character, and returns false.
bool xpath_external_string_ok(const char *text, const char *kind, const char *name);
