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

// What a pointer selects: the nodes in document order (owned by
// `result`, NULL when there is none), or why there is none.
enum class XIncludePointerStatus { kSelected, kNothing, kSyntax };
struct XIncludeSelection {
  XIncludePointerStatus status = XIncludePointerStatus::kNothing;
  QuorvelXPathResult *result = nullptr;  // released with quorvel_xpath_result_free
};
// Evaluates the pointer (a shorthand name, or parts of the element(),
// xmlns() and xpointer() schemes; parts of other schemes are skipped) on
// `doc`: the first part that selects something decides. A part that is not
// well-formed fails the whole pointer with kSyntax. Unless `strict`, a bare
// child sequence ("/1/2") is read as element(/1/2).
XIncludeSelection xinclude_pointer_select(QuorvelDocument *doc, const char *pointer, bool strict);

// The XInclude namespace, and the 2003 one that stored documents still
// use, which is read as the same unless the run is strict.
constexpr char kXIncludeNamespace[] = "http://www.w3.org/2001/XInclude";
constexpr char kXIncludeNamespace2003[] = "http://www.w3.org/2003/XInclude";
// Whether the node is an element of the XInclude namespace (the 2003 one
// too unless `strict`) with that local name; any local name for NULL.
bool xinclude_element_is(QuorvelNode *node, const char *local_name, bool strict);

// The relative reference that leads from `base` to `target` (both resolved
// URIs), into `out` (kXIncludeUriSize bytes): `target` itself when they
// differ in scheme or authority.
void xinclude_relative_uri(const char *base, const char *target, char *out);

// Base URI and language of an element within its own document: the
// xml:base attributes of it and its ancestors resolved over `document_base`
// into `out` (kXIncludeUriSize bytes); false when the result does not fit.
bool xinclude_element_base(QuorvelElement *element, const char *document_base, char *out);
// The nearest xml:lang of the element or its ancestors; NULL when none.
const char *xinclude_element_language(QuorvelElement *element);

// Text of a resource read for parse="text": `content` decoded from the
// encoding named by `encoding` (NULL: a byte-order mark, else UTF-8) into a
// new UTF-8 buffer (rt_free) of *out_length bytes. NULL with `why` set when
// the encoding is unknown, the bytes are not in it, or a character is not
// allowed in XML.
char *xinclude_decode_text(const char *content, size_t length, const char *encoding, size_t *out_length,
                           const char **why);

// Declares in `host` what the nodes of `top`'s subtree (taken from `from`)
// rely on: the unparsed entities named by their ENTITY and ENTITIES
// attributes, with their notations, and the entities of unexpanded
// references. System identifiers are resolved over `from_base` and written
// relative to `host_base`. A host declaration of the same name that
// differs is a conflict, described in `why`; nothing is declared for a
// node after it.
enum class XIncludeMergeStatus { kDone, kConflict, kMemory };
XIncludeMergeStatus xinclude_merge_declarations(QuorvelDocument *host, const char *host_base, QuorvelDocument *from,
                                                const char *from_base, QuorvelNode *top, char *why,
                                                size_t why_size);

// One inclusion on the chain of those being processed: a location and the
// pointer into it ("" for the whole resource). Meeting a pair that is
// already on the chain is an inclusion loop, whatever form the pointer
// takes and whether the location is this document or another.
struct XIncludeChainLink {
  const char *target;
  const char *pointer;
  const XIncludeChainLink *outer;
};

// Flags of a processing run (the QUORVEL_XINCLUDE_* bits) and the first
// fatal error met, with the line of the include element it concerns.
struct XIncludeRun {
  const QuorvelXIncludeOptions &options;
  unsigned flags;
  size_t inclusions = 0;
  bool failed = false;
  int line = 0;
  char message[400] = {};
};

// Processes every include element of `doc` (of the subtree of `subtree`, an
// element of `doc` that is no include element, when given), resolving
// against `base`.
// `nesting` counts the documents above this one; nesting deeper than
// kXIncludeMaxNesting is a fatal error. False after a fatal error (recorded
// in `run`): the include element concerned stays where it was.
bool xinclude_process_document(QuorvelDocument *doc, const char *base, int nesting, XIncludeRun &run,
                               const XIncludeChainLink *chain, QuorvelNode *subtree = nullptr);
