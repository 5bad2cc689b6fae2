// The XPath 1.0 mode's pre-scan: finds syntax of XPath 3.x outside string
// literals before anything is evaluated.
#pragma once

// True when the text uses syntax the XPath 1.0 mode rejects: `!` not
// followed by `=`, `?`, `=>`, "let " or "function" followed by `(` or a
// space at a word start, "map" or "array" at a word start followed by
// optional white space and `{`, or an unterminated backquote run.
bool xpath_uses_3x_syntax(const char *text);
