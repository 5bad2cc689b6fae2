// XInclude processing internals: URI resolution, the catalog, pointers and
// the walk that replaces include elements.
#pragma once

#include <cstddef>

#include "quorvel.h"

// Every URI, base and directory is bounded by this buffer size (so at most
// 4095 bytes); longer ones are refused.
constexpr size_t kXIncludeUriSize = 4096;
// Nested documents deeper than this are not processed further.
constexpr int kXIncludeMaxNesting = 32;

// True when the text begins with a URI scheme: a ':' before any '#', '/',
// '?' or the end, and not as the first byte.
bool xinclude_has_scheme(const char *uri);
// True when the URI has a scheme and is an http, https, ftp or ftps URL
// (lower-case scheme followed by "://").
bool xinclude_is_remote(const char *uri);

// Resolves `reference` against `base` (NULL or "" = none) into `out`
// (kXIncludeUriSize bytes). Relative references join the base's directory
// and have "." and ".." segments removed. False, with `out` emptied, when
// the result does not fit.
bool xinclude_merge_uri(const char *base, const char *reference, char *out);
// The directory of `uri` followed by '/' ("" when it has no '/'), in out.
void xinclude_directory_of(const char *uri, char *out);

// Looks `target` up in the catalog file: `out` receives the uri of the
// first <uri name="target" uri="..."/> entry. False, with `out` empty, when
// the file cannot be read or holds no such entry.
bool xinclude_catalog_lookup(const char *catalog_path, const char *target, char *out);
// The same over catalog text already in memory (NUL-terminated).
bool xinclude_catalog_scan(const char *catalog, const char *target, char *out);

// The element of `doc` that the pointer (XPointer element(), xmlns(),
// xpointer() parts or a bare name) selects, or NULL.
QuorvelElement *xinclude_pointer_select(QuorvelDocument *doc, const char *pointer);

// One document on the chain of documents being included: its target URI
// and pointer. A repeat on the chain is an inclusion loop.
struct XIncludeChainLink {
  const char *target;
  const char *pointer;
  const XIncludeChainLink *outer;
};

// Processes every include element of `doc`, resolving against `base`.
// `nesting` counts the documents above this one; past kXIncludeMaxNesting
// nothing is done.
void xinclude_process_document(QuorvelDocument *doc, const char *base, int nesting,
                               const QuorvelXIncludeOptions &options, const XIncludeChainLink *chain);
