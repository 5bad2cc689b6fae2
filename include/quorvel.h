/*
 * quorvel.h - the public interface of libquorvel.
 *
 * A flat C interface over opaque handles. Every function accepts NULL
 * handles and answers with a fixed failure value; constructors return a
 * handle or NULL, mutators return a QuorvelStatus, getters return NULL, ""
 * or a caller-supplied default. Strings returned as fresh heap strings are
 * released with quorvel_free_string.
 */
#ifndef QUORVEL_H
#define QUORVEL_H

#include <stddef.h>
#include <stdint.h>

#if defined(QUORVEL_BUILDING_LIBRARY)
#define QUORVEL_API __attribute__((visibility("default")))
#else
#define QUORVEL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------
 * Handles and shared records
 * ------------------------------------------------------------------------ */

/* A parsed or built document; owns its nodes, strings and pools (quorvel_document_free). */
typedef struct QuorvelDocument QuorvelDocument;
/* A node of any kind; owned by its document, never freed on its own. */
typedef struct QuorvelNode QuorvelNode;
/* An element node; owned by its document, never freed on its own. */
typedef struct QuorvelElement QuorvelElement;
/* A document's DTD declarations; owned by the document (quorvel_document_get_dtd). */
typedef struct QuorvelDtd QuorvelDtd;
/* A document type node (name, public and system identifiers); owned by its document. */
typedef struct QuorvelDoctypeRecord QuorvelDoctypeRecord;

/* Status codes returned by mutators and reported by constructors. */
typedef int QuorvelStatus;
#define QUORVEL_OK 0
#define QUORVEL_ERROR_MEMORY (-1)
#define QUORVEL_ERROR_PARSE (-2)
#define QUORVEL_ERROR_XPATH (-3)
#define QUORVEL_ERROR_NULL (-4)
#define QUORVEL_ERROR_INVALID (-5)
#define QUORVEL_ERROR_NOT_FOUND (-6)
#define QUORVEL_ERROR_IO (-7)

/* Node kinds. 6, 7 and 8 are pseudo-nodes of the XPath engine and never
 * occur in a tree. */
typedef enum QuorvelNodeKind {
  QUORVEL_NODE_ELEMENT = 0,
  QUORVEL_NODE_TEXT = 1,
  QUORVEL_NODE_COMMENT = 2,
  QUORVEL_NODE_CDATA = 3,
  QUORVEL_NODE_PI = 4,
  QUORVEL_NODE_DOCTYPE = 5,
  QUORVEL_NODE_ATTRIBUTE = 6,
  QUORVEL_NODE_NAMESPACE = 7,
  QUORVEL_NODE_ITEM = 8,
  QUORVEL_NODE_DOCUMENT = 9,
  QUORVEL_NODE_ENTITY_REF = 10
} QuorvelNodeKind;

/* Source position of a node: 1-based line, column, second column. */
typedef struct QuorvelSourcePosition {
  uint32_t line;
  uint32_t column;
  uint32_t column2;
} QuorvelSourcePosition;

/* Allocation hook: returns a block of at least size bytes, or NULL. */
typedef void *(*QuorvelAllocFunction)(size_t size);
/* Deallocation hook: releases a block its paired allocation hook returned. */
typedef void (*QuorvelDeallocFunction)(void *block);

/* ------------------------------------------------------------------------
 * Version, per-thread settings and clean-up
 * ------------------------------------------------------------------------ */

/* The library version as "major.minor.patch"; a static string. */
QUORVEL_API const char *quorvel_version(void);
/* The three version numbers (any pointer may be NULL). */
QUORVEL_API void quorvel_version_components(int *major, int *minor, int *patch);

/* Allocation hooks of the calling thread; NULL restores the runtime
 * allocator for that hook. A hook pair must stay in force for as long as
 * memory obtained under it is alive. */
QUORVEL_API void quorvel_set_memory_management_functions(QuorvelAllocFunction alloc_fn,
                                                         QuorvelDeallocFunction dealloc_fn);
/* The calling thread's allocation hook, or NULL when the runtime allocator is in force. */
QUORVEL_API QuorvelAllocFunction quorvel_get_memory_allocation_function(void);
/* The calling thread's deallocation hook, or NULL when the runtime allocator is in force. */
QUORVEL_API QuorvelDeallocFunction quorvel_get_memory_deallocation_function(void);
/* A block of size bytes from the thread's allocation hook (malloc when none); NULL for 0 or no memory;
 * release it with the paired deallocation hook (free when none). */
QUORVEL_API void *quorvel_alloc_buffer(size_t size);

/* Nesting limit of the calling thread's parses and evaluations (documents, expressions, queries,
 * stylesheets, schemas). Every recursive walk is also measured against the
 * thread's own stack, keeping a margin (half of a small stack, 2 MiB of a
 * large one): on any thread with at least 64 KiB of stack, nesting deeper
 * than the stack holds fails with a message, never with a signal. 0 or less restores the
 * default. */
QUORVEL_API void quorvel_set_max_depth(int depth);
/* The calling thread's nesting limit (the default when none was set). */
QUORVEL_API int quorvel_get_max_depth(void);
/* Strict mode (per thread, 0 by default) governs reference decoding only:
 * with it, a character reference to no legal character or a reference to
 * an undeclared entity met while decoding stored text fails the decoding
 * instead of staying as written. It does not change what the parsers
 * accept: every parse checks well-formedness unless it recovers. New
 * documents made on the thread are marked strict. */
QUORVEL_API void quorvel_set_strict_mode(int flag);
/* The calling thread's strict-mode flag, 0 or 1. */
QUORVEL_API int quorvel_get_strict_mode(void);

/* Releases the calling thread's caches and recycled blocks, and the large blocks kept for reuse by
 * the whole process (under a lock: safe while other threads run); call before a thread ends. */
QUORVEL_API void quorvel_thread_cleanup(void);
/* Releases process-wide compaction tables; only while no other thread uses the library. */
QUORVEL_API void quorvel_explicit_cleanup(void);

/* ------------------------------------------------------------------------
 * Status and error texts, parse diagnostics
 * ------------------------------------------------------------------------ */

/* Fixed English text of a status code ("Unknown error" for other values); never NULL. */
QUORVEL_API const char *quorvel_status_string(int code);
/* The same as quorvel_status_string. */
QUORVEL_API const char *quorvel_error_message(int code);
/* Message of the calling thread's last failing call, or NULL; valid until its next failing call. */
QUORVEL_API const char *quorvel_last_error(void);
/* 1-based line and column of that failure; 0 when it has none (either pointer may be NULL). */
QUORVEL_API void quorvel_last_error_position(int *line, int *column);
/* Message of the last failing call on this document (XPath, edits), or NULL. */
QUORVEL_API const char *quorvel_document_last_error(QuorvelDocument *doc);
/* Number of diagnostics a recovering parse left on the document; 0 for NULL. */
QUORVEL_API long quorvel_document_parse_diag_count(QuorvelDocument *doc);
/* Copies the index-th diagnostic's text (at most size - 1 bytes and a NUL; buffer may be NULL) and its
 * code (code may be NULL); 1, or 0 out of range or for NULL. */
QUORVEL_API int quorvel_document_parse_diag(QuorvelDocument *doc, size_t index, int *code,
                                            char *buffer, size_t size);
/* Line and column (1-based, column in bytes) of a parse diagnostic: 1 when
 * the index names one, else 0 (both set to 0). */
QUORVEL_API int quorvel_document_parse_diag_position(QuorvelDocument *doc, size_t index, int *line, int *column);

/* Releases a string the library returned as a fresh heap string; NULL is ignored. */
QUORVEL_API void quorvel_free_string(char *str);

/* ------------------------------------------------------------------------
 * Documents
 * ------------------------------------------------------------------------ */

/* A new empty document owned by the caller (quorvel_document_free); NULL when memory runs out. */
QUORVEL_API QuorvelDocument *quorvel_document_create(void);
/* A new empty document marked as HTML (it serializes as HTML). */
QUORVEL_API QuorvelDocument *quorvel_document_create_html(void);
/* Releases the document with every node, string and pool it owns; NULL is ignored. */
QUORVEL_API void quorvel_document_free(QuorvelDocument *doc);
/* The root element, or NULL. */
QUORVEL_API QuorvelElement *quorvel_document_root(QuorvelDocument *doc);
/* The first top-level node (comment, PI, document type or the root), or NULL. */
QUORVEL_API QuorvelNode *quorvel_document_first_child(QuorvelDocument *doc);
/* The document node (the root of XPath's tree), usable as a context node; NULL for NULL. */
QUORVEL_API QuorvelNode *quorvel_document_node(QuorvelDocument *doc);
/* Makes the element (one without a parent) the document's root element, in the old root's place among
 * the top-level nodes; as quorvel_document_set_root_ex without *out: 0, -4 NULL, -5 has a parent, -1. */
QUORVEL_API QuorvelStatus quorvel_document_set_root(QuorvelDocument *doc, QuorvelElement *root);
/* The same; an element of another document is copied in (the original leaves its own document's
 * root) and *out receives the installed element (NULL on failure). 0; -4 NULL document or element;
 * -5 the element has a parent; -1 no memory for the copy. */
QUORVEL_API QuorvelStatus quorvel_document_set_root_ex(QuorvelDocument *doc, QuorvelElement *root,
                                                       QuorvelElement **out);
/* Where the document was read from (set by quorvel_parse_file to its path);
 * NULL when unknown or for NULL. Owned by the document. */
QUORVEL_API const char *quorvel_document_base_uri(const QuorvelDocument *doc);
/* Sets (a copy of) that location; NULL clears it. QUORVEL_ERROR_NULL for a
 * NULL document, QUORVEL_ERROR_MEMORY when the copy cannot be made. */
QUORVEL_API QuorvelStatus quorvel_document_set_base_uri(QuorvelDocument *doc, const char *uri);

/* XML declaration fields. */
/* The declared (or set) encoding label, owned by the document; NULL when none or for NULL. */
QUORVEL_API const char *quorvel_document_encoding(QuorvelDocument *doc);
/* The declared (or set) version, owned by the document; NULL when none or for NULL. */
QUORVEL_API const char *quorvel_document_version(QuorvelDocument *doc);
/* The standalone flag: 1 yes, 0 no, -1 not declared or NULL document. */
QUORVEL_API int quorvel_document_standalone(QuorvelDocument *doc);
/* Sets a copy of the version; 0, -4 NULL document, -5 NULL or empty version, -1 no memory. */
QUORVEL_API QuorvelStatus quorvel_document_set_version(QuorvelDocument *doc, const char *version);
/* Sets a copy of the encoding label; 0, -4 NULL document, -5 NULL or empty label, -1 no memory. */
QUORVEL_API QuorvelStatus quorvel_document_set_encoding(QuorvelDocument *doc, const char *encoding);
/* Sets standalone (non-zero: yes) and keeps a declaration; 0, or -4 for NULL. */
QUORVEL_API QuorvelStatus quorvel_document_set_standalone(QuorvelDocument *doc, int standalone);
/* Drops version, encoding and standalone so no declaration is kept; 0, or -4 for NULL. */
QUORVEL_API QuorvelStatus quorvel_document_clear_declaration(QuorvelDocument *doc);
/* Marks the document strict (non-zero) or not for reference decoding; 0, or -4 for NULL. */
QUORVEL_API QuorvelStatus quorvel_document_set_strict(QuorvelDocument *doc, int strict);
/* The document's strict flag, 0 or 1; the thread's strict mode for NULL. */
QUORVEL_API int quorvel_document_get_strict(QuorvelDocument *doc);
/* Records allocation hooks on the document (the library's own allocations keep the thread's); 0, or -4 for NULL. */
QUORVEL_API QuorvelStatus quorvel_document_set_allocators(QuorvelDocument *doc,
                                                          QuorvelAllocFunction alloc_fn,
                                                          QuorvelDeallocFunction dealloc_fn);

/* Top-level processing instructions and comments. */
/* Number of top-level processing instructions; 0 for NULL. */
QUORVEL_API long quorvel_document_pi_count(QuorvelDocument *doc);
/* Number of top-level comments; 0 for NULL. */
QUORVEL_API long quorvel_document_comment_count(QuorvelDocument *doc);
/* Target of the index-th top-level PI (0-based), owned by the document; NULL out of range. */
QUORVEL_API const char *quorvel_document_pi_target(QuorvelDocument *doc, long index);
/* Data of the index-th top-level PI (0-based), owned by the document; NULL out of range. */
QUORVEL_API const char *quorvel_document_pi_data(QuorvelDocument *doc, long index);
/* Text of the index-th top-level comment (0-based), owned by the document; NULL out of range. */
QUORVEL_API const char *quorvel_document_comment_content(QuorvelDocument *doc, long index);
/* A new top-level PI placed before the root element; NULL for a bad target or data, or no memory. */
QUORVEL_API QuorvelNode *quorvel_document_add_pi(QuorvelDocument *doc, const char *target,
                                                 const char *data);
/* A new top-level PI placed after every top-level node; NULL for a bad target/data or no memory. */
QUORVEL_API QuorvelNode *quorvel_document_append_pi(QuorvelDocument *doc, const char *target,
                                                    const char *data);
/* A new top-level comment appended last (NULL text: ""); NULL for NULL, text quorvel_comment_node_create refuses, or no memory. */
QUORVEL_API QuorvelNode *quorvel_document_add_comment(QuorvelDocument *doc, const char *text);
/* Unlinks a top-level PI or comment; 0, -4 NULL, -5 other kind, -6 not a top-level node. */
QUORVEL_API QuorvelStatus quorvel_document_remove_child(QuorvelDocument *doc, QuorvelNode *node);
/* Unlinks and returns the first top-level PI named target (target NULL: the index-th PI);
 * the node stays in the document's pool. NULL when none matches. */
QUORVEL_API QuorvelNode *quorvel_document_remove_pi(QuorvelDocument *doc, const char *target,
                                                    long index);

/* The document's DTD record, made empty on first use; owned by the document; NULL for NULL or no memory. */
QUORVEL_API QuorvelDtd *quorvel_document_get_dtd(QuorvelDocument *doc);
/* owner takes doc over: doc is freed with owner. 0; -4 NULL; -5 the same document, doc already owned,
 * owner itself owned, or doc already on owner's chain. */
QUORVEL_API QuorvelStatus quorvel_document_absorb(QuorvelDocument *owner, QuorvelDocument *doc);
/* As quorvel_document_absorb without the checks' status; invalid pairs are ignored. */
QUORVEL_API void quorvel_document_adopt_child(QuorvelDocument *owner, QuorvelDocument *doc);
/* Marks every element of the tree frozen (a mark for bindings; edits are not refused); 0, or -4. */
QUORVEL_API QuorvelStatus quorvel_document_freeze(QuorvelDocument *doc);
/* 1 when the root element is frozen, else 0. */
QUORVEL_API int quorvel_document_is_frozen(QuorvelDocument *doc);
/* Moves every attribute's strings into the document's pool; 1, or 0 without root element. */
QUORVEL_API int quorvel_document_finalize_strings(QuorvelDocument *doc);
/* The document as XML text without indentation (quorvel_free_string), or NULL. */
QUORVEL_API char *quorvel_serialize_document(QuorvelDocument *doc);
/* 1 when the len bytes of text hold an entity reference ("&name;") other than the five predefined
 * ones, else 0 (character references do not count; 0 for NULL). */
QUORVEL_API int quorvel_str_has_nonstandard_entity(const char *text, size_t len);

/* ------------------------------------------------------------------------
 * Parsing
 * ------------------------------------------------------------------------ */

/* Parse flags. */
#define QUORVEL_PARSE_DROP_BLANK_TEXT 0x01u   /* whitespace between markup makes no text */
#define QUORVEL_PARSE_DTD_DEFAULTS 0x02u      /* add declared attribute defaults */
#define QUORVEL_PARSE_KEEP_ENTITY_REFS 0x04u  /* entity references become nodes */
#define QUORVEL_PARSE_NO_DUP_ATTR_CHECK 0x08u /* duplicate attributes are not detected (nor refused) */
#define QUORVEL_PARSE_NO_POSITIONS 0x10u      /* no element position records */
#define QUORVEL_PARSE_RECOVER 0x20u           /* repair structural errors, report diagnostics */
#define QUORVEL_PARSE_EXTERNAL_ENTITIES 0x40u /* read external entities and the external DTD subset from local files */
#define QUORVEL_PARSE_UNDECLARED_ENTITY_FATAL 0x80u /* a reference to an entity not declared or not read is an error */
/* Without QUORVEL_PARSE_RECOVER a parse refuses every text that is not
 * well-formed XML 1.0 with namespaces (the errors that need no external
 * entity), leaving the message, line and column of the first error in the
 * last error. With it, the text is read leniently into a tree and every
 * error passed over is listed in the document's parse diagnostics with
 * its line and column (code 13; the repairs made keep codes 9 to 12).
 * With QUORVEL_PARSE_EXTERNAL_ENTITIES, an external DTD subset or parameter
 * entity that cannot be read leaves a warning in the diagnostics, placed at
 * the document type declaration (code 14), and the document is read without
 * its declarations.
 * XML 1.0 §4.1 lets a reference to an undeclared entity pass when an
 * external subset or a parameter entity reference was not read (the
 * declaration may be there); by default such a reference is kept as
 * written. With QUORVEL_PARSE_UNDECLARED_ENTITY_FATAL it is refused, as
 * when no declaration could have been out of reach ("Entity 'name' not
 * defined"), and so is a reference to an external parsed entity the parse
 * does not read (every one, without QUORVEL_PARSE_EXTERNAL_ENTITIES). */

/* Options of quorvel_parse_string_ex; 16 bytes, four 32-bit fields. */
typedef struct QuorvelParseOptions {
  uint32_t flags;    /* QUORVEL_PARSE_* bits */
  int32_t strict;    /* >= 0: strict mode for the call; negative: unchanged */
  int32_t max_depth; /* > 0: nesting limit for the call; otherwise unchanged */
  int32_t recover;   /* non-zero: recover, and a failed parse gives an empty document */
} QuorvelParseOptions;

/* Each returns a new document owned by the caller, or NULL with the status
 * in *status and the message, line and column in the last error. */
/* Parses len bytes of XML (encoding from BOM or declaration; the bytes are copied). NULL with status
 * -2 for NULL or empty text, text that is not well-formed or an unsupported encoding; -1 no memory.
 * status may be NULL. */
QUORVEL_API QuorvelDocument *quorvel_parse_string(const char *text, size_t len, int *status);
/* The same as quorvel_parse_string (the encoding is always detected). */
QUORVEL_API QuorvelDocument *quorvel_parse_string_with_encoding(const char *text, size_t len, int *status);
/* As quorvel_parse_string with QUORVEL_PARSE_* flags. */
QUORVEL_API QuorvelDocument *quorvel_parse_string_flags(const char *text, size_t len, unsigned flags, int *status);
/* As quorvel_parse_string with options (NULL: defaults); strict and depth apply to this call only. */
QUORVEL_API QuorvelDocument *quorvel_parse_string_ex(const char *text, size_t len, const QuorvelParseOptions *options,
                                                     int *status);
/* Parses buf in place: buf[len] is overwritten with a NUL, so it needs len + 1 writable bytes, and
 * it must outlive the document (text in another encoding than UTF-8 is parsed from a converted
 * copy instead). Statuses as quorvel_parse_string. */
QUORVEL_API QuorvelDocument *quorvel_parse_string_inplace(char *buf, size_t len, int *status);
/* A new unattached "#document-fragment" element of target holding copies of the nodes of text, read
 * as the content of an element (several top-level elements and text allowed). NULL with status -4
 * for NULL or empty text or a NULL target, -2 for content that is not well-formed, -1 no memory. */
QUORVEL_API QuorvelElement *quorvel_parse_fragment(const char *text, size_t len, QuorvelDocument *target,
                                                   int *status);
/* The file's bytes and a NUL in a heap buffer (quorvel_free_string), *len (may be NULL) its length;
 * NULL and *len 0 for a NULL path or a file that cannot be read, with the reason in the last error. */
QUORVEL_API char *quorvel_load_file(const char *path, size_t *len);
/* Parses the file at path (its base URI becomes path). NULL with status -4 for a NULL path, -6 when
 * the file cannot be read (the last error names it and the reason), -2 not well-formed or empty,
 * -1 no memory. */
QUORVEL_API QuorvelDocument *quorvel_parse_file(const char *path, int *status);
/* As quorvel_parse_file with QUORVEL_PARSE_* flags; external entities resolve against path. */
QUORVEL_API QuorvelDocument *quorvel_parse_file_flags(const char *path, unsigned flags, int *status);
/* The URI the OASIS XML catalogs (XML_CATALOG_FILES, else /etc/xml/catalog)
 * give for a URI reference, or NULL (quorvel_free_string). */
QUORVEL_API char *quorvel_catalog_resolve_uri(const char *uri);
/* The URI the catalogs give for an external identifier (either id may be NULL), or NULL. */
QUORVEL_API char *quorvel_catalog_resolve_external(const char *public_id, const char *system_id);

/* ------------------------------------------------------------------------
 * Serialization
 * ------------------------------------------------------------------------ */

/* Options of every serialization call; 16 bytes. */
typedef struct QuorvelSerializeOptions {
  int32_t indent;       /* spaces per level; 0 or less: no indentation, no line breaks */
  int32_t declaration;  /* documents: non-zero forces the XML declaration; 0 keeps the parsed one */
  const char *encoding; /* label for the declaration and the XHTML meta element, or NULL; a document
                         * is written in ISO-8859-1, windows-1252 or US-ASCII when it names one
                         * (characters it lacks as references), else in UTF-8 declared as such */
} QuorvelSerializeOptions;

/* Output methods of QuorvelSerializeOptionsExt.method. Documents: -1 XML,
 * 1 HTML, other values the document's own method. Elements: 0 XML, any
 * other value HTML. */
#define QUORVEL_SERIALIZE_XML (-1)
#define QUORVEL_SERIALIZE_DOCUMENT_DEFAULT 0
#define QUORVEL_SERIALIZE_HTML 1

/* Extension options; the _ext_sized entry points read only the fields the
 * given size covers (fields beyond it read as 0 or NULL). 32 bytes with the
 * tail padding; 28 bytes carry fields. */
typedef struct QuorvelSerializeOptionsExt {
  int32_t collapse_newlines; /* never a line break right after a line break */
  const char *indent_string; /* non-empty: one copy per level instead of spaces */
  int32_t expand_empty;      /* empty elements as start and end tag */
  int32_t method;            /* see QUORVEL_SERIALIZE_* */
  int32_t indent_html;       /* indent under the HTML method too */
} QuorvelSerializeOptionsExt;

/* Texts are fresh strings released with quorvel_free_string. NULL for a
 * NULL handle, a document with neither root element nor top-level nodes, or
 * when memory runs out (never a partial text). */
QUORVEL_API char *quorvel_document_serialize(QuorvelDocument *doc, const QuorvelSerializeOptions *options);
/* As quorvel_document_serialize with extension options (ext may be NULL). */
QUORVEL_API char *quorvel_document_serialize_ext(QuorvelDocument *doc, const QuorvelSerializeOptions *options,
                                                 const QuorvelSerializeOptionsExt *ext);
/* As quorvel_document_serialize_ext reading only the first ext_size bytes of ext. */
QUORVEL_API char *quorvel_document_serialize_ext_sized(QuorvelDocument *doc, const QuorvelSerializeOptions *options,
                                                       const QuorvelSerializeOptionsExt *ext, size_t ext_size);
/* The document under the HTML output method, whatever its own method. */
QUORVEL_API char *quorvel_document_serialize_html(QuorvelDocument *doc, const QuorvelSerializeOptions *options);
/* The element's subtree in UTF-8; never an XML declaration. Only the indent of the
 * options is read. */
QUORVEL_API char *quorvel_element_serialize(QuorvelElement *element, const QuorvelSerializeOptions *options);
/* As quorvel_element_serialize with extension options (ext may be NULL). */
QUORVEL_API char *quorvel_element_serialize_ext(QuorvelElement *element, const QuorvelSerializeOptions *options,
                                                const QuorvelSerializeOptionsExt *ext);
/* As quorvel_element_serialize_ext reading only the first ext_size bytes of ext. */
QUORVEL_API char *quorvel_element_serialize_ext_sized(QuorvelElement *element,
                                                      const QuorvelSerializeOptions *options,
                                                      const QuorvelSerializeOptionsExt *ext, size_t ext_size);
/* Size query and fill: the text length + 1 (0 when no text could be made).
 * The text and its NUL are copied only when dest is non-NULL and size is at
 * least that; *length (when given) receives the text length either way (it
 * is left alone when no text could be made). */
QUORVEL_API size_t quorvel_document_serialize_into(QuorvelDocument *doc, char *dest, size_t size, uint64_t *length,
                                                   const QuorvelSerializeOptions *options);
/* The element's subtree into dest, with the same size query rules. */
QUORVEL_API size_t quorvel_element_serialize_into(QuorvelElement *element, char *dest, size_t size,
                                                  uint64_t *length, const QuorvelSerializeOptions *options);
/* Writes the serialized text to the file (created or truncated) only once
 * the whole text has been made. 0; -4 NULL document or path; -1 no text;
 * -7 the file could not be opened or fully written. */
QUORVEL_API QuorvelStatus quorvel_document_save_file(QuorvelDocument *doc, const char *path,
                                                     const QuorvelSerializeOptions *options);
/* As quorvel_document_save_file under the HTML output method; same status codes. */
QUORVEL_API QuorvelStatus quorvel_document_save_html(QuorvelDocument *doc, const char *path,
                                                     const QuorvelSerializeOptions *options);

/* ------------------------------------------------------------------------
 * Canonical XML
 * ------------------------------------------------------------------------ */

#define QUORVEL_C14N_INCLUSIVE 0
#define QUORVEL_C14N_EXCLUSIVE 1

/* Canonical XML 1.0 of a document or subtree, as a fresh string; comments
 * only while the calling thread's with-comments switch is on (it is off
 * outside the _ex calls). NULL for a
 * NULL handle, a document without root element, or no memory. */
/* The whole document in inclusive canonical form without comments (quorvel_free_string), or NULL. */
QUORVEL_API char *quorvel_c14n_canonicalize(QuorvelDocument *doc);
/* The element's subtree in inclusive canonical form without comments (quorvel_free_string), or NULL. */
QUORVEL_API char *quorvel_c14n_canonicalize_subtree(QuorvelElement *element);
/* mode QUORVEL_C14N_EXCLUSIVE selects Exclusive XML Canonicalization with
 * the NULL-terminated InclusiveNamespaces prefix list; any other mode the
 * inclusive form. The with-comments switch holds with_comments for the
 * call and its previous value afterwards. `reserved` is ignored. */
/* The document in the chosen canonical form (quorvel_free_string), or NULL. */
QUORVEL_API char *quorvel_c14n_canonicalize_ex(QuorvelDocument *doc, void *reserved, int32_t mode,
                                               const char *const *inclusive_prefixes, int32_t with_comments);
/* The element's subtree in the chosen canonical form (quorvel_free_string), or NULL. */
QUORVEL_API char *quorvel_c14n_canonicalize_subtree_ex(QuorvelElement *element, void *reserved, int32_t mode,
                                                       const char *const *inclusive_prefixes,
                                                       int32_t with_comments);
/* A document subset selected by XPath: quorvel_c14n_canonicalize_nodeset
 * and quorvel_c14n_canonicalize_xpath, after the XPath sections. */

/* ------------------------------------------------------------------------
 * Generic nodes
 * ------------------------------------------------------------------------ */

/* Called per node by quorvel_node_traverse; non-zero return stops the walk. */
typedef int (*QuorvelTraverseCallback)(QuorvelNode *node, void *user_data);
/* Called on entering (entering 1) and leaving (0) each node, with its depth below the start. */
typedef void (*QuorvelVisitCallback)(void *user_data, QuorvelNode *node, int entering, int depth);

/* The node's QuorvelNodeKind; 0 (the value of QUORVEL_NODE_ELEMENT) for NULL. */
QUORVEL_API int quorvel_node_get_type(QuorvelNode *node);
/* First child of any kind of an element or of the document node, or NULL (other kinds, NULL). */
QUORVEL_API QuorvelNode *quorvel_node_first_child(QuorvelNode *node);
/* Last child of any kind of an element, or NULL (other kinds, the document node included). */
QUORVEL_API QuorvelNode *quorvel_node_last_child(QuorvelNode *node);
/* Next sibling of any kind, or NULL. */
QUORVEL_API QuorvelNode *quorvel_node_next_sibling(QuorvelNode *node);
/* Previous sibling of any kind, or NULL. */
QUORVEL_API QuorvelNode *quorvel_node_previous_sibling(QuorvelNode *node);
/* Parent node, or NULL for a node without one (a top-level node of a document has none). */
QUORVEL_API QuorvelNode *quorvel_node_parent(QuorvelNode *node);
/* Number of child elements of an element (other kinds of children not counted); 0 for NULL and for
 * nodes that are not elements. */
QUORVEL_API int quorvel_node_child_count(QuorvelNode *node);
/* The node as an element handle when it is one, else NULL. */
QUORVEL_API QuorvelElement *quorvel_node_as_element(QuorvelNode *node);
/* The element as a generic node handle (the same object); NULL for NULL. */
QUORVEL_API QuorvelNode *quorvel_element_as_node(QuorvelElement *element);
/* Text of a text node or of a CDATA section, owned by its document; NULL for other kinds. */
QUORVEL_API const char *quorvel_text_node_get_content(QuorvelNode *node);
/* Text of a comment node; NULL for other kinds. */
QUORVEL_API const char *quorvel_comment_node_get_content(QuorvelNode *node);
/* Text of a CDATA section; NULL for other kinds. */
QUORVEL_API const char *quorvel_cdata_node_get_content(QuorvelNode *node);
/* Target of a processing instruction; NULL for other kinds. */
QUORVEL_API const char *quorvel_pi_node_get_target(QuorvelNode *node);
/* Data of a processing instruction; NULL when empty or for other kinds. */
QUORVEL_API const char *quorvel_pi_node_get_data(QuorvelNode *node);
/* Byte offset of the node in the parsed text; 0 when unknown. */
QUORVEL_API long quorvel_node_byte_offset(QuorvelNode *node);
/* 1-based source line of the node; 0 when unknown (built nodes, NO_POSITIONS parses). */
QUORVEL_API int quorvel_node_line(QuorvelNode *node);
/* Line of the node, and for an element the column and second column (end of the start tag), all
 * from its document's source text; zeros when unknown (out may be NULL). */
QUORVEL_API void quorvel_node_source_position(QuorvelNode *node, QuorvelSourcePosition *out);
/* Detaches the node from its parent element; its document keeps owning it. 0; -4 for NULL; -6 without
 * a parent (a top-level node included). */
QUORVEL_API QuorvelStatus quorvel_node_unlink(QuorvelNode *node);
/* The pointer a language binding attached to the node, or NULL. */
QUORVEL_API void *quorvel_node_get_binding_wrapper(QuorvelNode *node);
/* Attaches a binding's pointer to the node (NULL detaches it); the library never reads it. Nothing
 * is attached when memory runs out. */
QUORVEL_API void quorvel_node_set_binding_wrapper(QuorvelNode *node, void *wrapper);
/* A stable order of node handles by address (-1, 0, 1; 0 for the same node or a NULL); not document order. */
QUORVEL_API int quorvel_node_compare(QuorvelNode *a, QuorvelNode *b);
/* An XPath locating the node, e.g. "/a/b[2]/text()" (quorvel_free_string), or NULL: elements by local
 * name, with a position only where same-named siblings exist, at most 256 element steps; a text,
 * CDATA, comment or PI node as a last step without position. Not meaningful for document type or
 * document nodes. */
QUORVEL_API char *quorvel_node_get_xpath(QuorvelNode *node);
/* Calls back for the node and its descendants, mode 0 before children (pre-order), 1 after (post-order);
 * stops when the callback returns non-zero; the number of calls that returned 0, or -1 for NULL arguments or
 * another mode. */
QUORVEL_API int quorvel_node_traverse(QuorvelNode *node, int mode, QuorvelTraverseCallback callback,
                                      void *user_data);
/* Calls back on entering (entering 1) and leaving (0) each node of the subtree, with its depth. */
QUORVEL_API void quorvel_node_visit(QuorvelNode *node, QuorvelVisitCallback callback,
                                    void *user_data);
/* As quorvel_node_visit, entering calls only. */
QUORVEL_API void quorvel_node_visit_entering(QuorvelNode *node, QuorvelVisitCallback callback,
                                             void *user_data);

/* ------------------------------------------------------------------------
 * Leaf nodes and document types
 * ------------------------------------------------------------------------ */

/* Unattached nodes owned by the document; NULL text reads as "". NULL for a
 * NULL document, text that is not XML characters, a refused name or target,
 * or no memory; a refusal's reason goes to the document's and the thread's
 * last error. */
/* A new unattached text node (NULL when the text holds a byte that starts no XML character), or NULL. */
QUORVEL_API QuorvelNode *quorvel_text_node_create(QuorvelDocument *doc, const char *text);
/* A new unattached comment (NULL if the text holds "--", ends with "-" or is not XML characters), or NULL. */
QUORVEL_API QuorvelNode *quorvel_comment_node_create(QuorvelDocument *doc, const char *text);
/* A new unattached CDATA section (NULL if the text holds "]]>" or is not XML characters), or NULL. */
QUORVEL_API QuorvelNode *quorvel_cdata_node_create(QuorvelDocument *doc, const char *text);
/* A new unattached entity reference to name (NULL for a NULL name or one that is no NCName), or NULL. */
QUORVEL_API QuorvelNode *quorvel_entity_ref_node_create(QuorvelDocument *doc, const char *name);
/* A new unattached processing instruction (NULL for a NULL target, a target that is no NCName or is
 * "xml" in any case, or data holding "?>" or bytes that are not XML characters), or NULL. */
QUORVEL_API QuorvelNode *quorvel_pi_node_create(QuorvelDocument *doc, const char *target,
                                                const char *data);
/* Name of an entity reference node, owned by its document; NULL for NULL or another kind. */
QUORVEL_API const char *quorvel_entity_ref_node_name(QuorvelNode *node);

/* Content setters: copies into the owning document's pool. -4 NULL node,
 * -5 wrong kind, content refused (not XML characters, or as below; the
 * reason in the last error) or no owning document, -1 no memory (old
 * content kept). NULL content sets "". */
/* Replaces a text node's content (-5 when it is not XML characters). */
QUORVEL_API QuorvelStatus quorvel_text_node_set_content(QuorvelNode *node, const char *text);
/* Replaces a CDATA section's content (-5 when it holds "]]>"). */
QUORVEL_API QuorvelStatus quorvel_cdata_node_set_content(QuorvelNode *node, const char *text);
/* Replaces a comment's content (-5 when it holds "--" or ends with "-"). */
QUORVEL_API QuorvelStatus quorvel_comment_node_set_content(QuorvelNode *node, const char *text);
/* Replaces a PI's target (-4 NULL target, -5 not an NCName or "xml" in any case). */
QUORVEL_API QuorvelStatus quorvel_pi_node_set_target(QuorvelNode *node, const char *target);
/* Replaces a PI's data (-5 when it holds "?>"; NULL sets ""). */
QUORVEL_API QuorvelStatus quorvel_pi_node_set_data(QuorvelNode *node, const char *data);

/* Document type: empty identifiers are stored as NULL. */
/* Sets (replacing any) the document type node, owned by the document; NULL for NULL, empty name or no memory. */
QUORVEL_API QuorvelDoctypeRecord *quorvel_document_set_doctype(QuorvelDocument *doc, const char *name,
                                                               const char *public_id,
                                                               const char *system_id);
/* Unlinks the document type node; 0, -4 NULL, -6 none. */
QUORVEL_API QuorvelStatus quorvel_document_remove_doctype(QuorvelDocument *doc);
/* The document type node (with the internal subset text), owned by the document; NULL when none. */
QUORVEL_API QuorvelDoctypeRecord *quorvel_document_internal_subset(QuorvelDocument *doc);
/* Root element name of the document type, owned by the document; NULL for NULL. */
QUORVEL_API const char *quorvel_doctype_get_name(QuorvelDoctypeRecord *doctype);
/* The same as quorvel_doctype_get_name. */
QUORVEL_API const char *quorvel_doctype_get_root_name(QuorvelDoctypeRecord *doctype);
/* Public identifier, owned by the document; NULL when none. */
QUORVEL_API const char *quorvel_doctype_get_public_id(QuorvelDoctypeRecord *doctype);
/* System identifier, owned by the document; NULL when none. */
QUORVEL_API const char *quorvel_doctype_get_system_id(QuorvelDoctypeRecord *doctype);
/* Internal subset text (between the brackets), owned by the document; NULL when none. */
QUORVEL_API const char *quorvel_doctype_get_internal_subset(QuorvelDoctypeRecord *doctype);

/* ------------------------------------------------------------------------
 * Elements
 * ------------------------------------------------------------------------ */

/* Number of child elements (other kinds not counted); 0 for NULL. */
QUORVEL_API int quorvel_element_child_count(QuorvelElement *element);

/* ------------------------------------------------------------------------
 * Document-bound element creation
 * ------------------------------------------------------------------------ */

/* Elements owned by the document, carved from its element slabs. A name
 * "p:x" is split into prefix and local name; names of 255 bytes or more stay
 * whole. NULL for a NULL document or name, a name that is not a QName or has
 * the prefix "xmlns" (the reason in the last error), or no memory. The
 * prefix need not be bound yet. */
QUORVEL_API QuorvelElement *quorvel_element_create(QuorvelDocument *doc, const char *name);
/* An element with `count` attributes set in order; a NULL values array or
 * value sets "". NULL when creation or any set fails, or for a NULL names
 * array (or a NULL name) with count above 0. */
QUORVEL_API QuorvelElement *quorvel_element_new_with_attributes(QuorvelDocument *doc, const char *name,
                                                                const char *const *names,
                                                                const char *const *values, size_t count);
/* A new element appended as the parent's last child; NULL for NULL
 * arguments, a parent without document, a name refused as by
 * quorvel_element_create or whose prefix is not bound in the parent's
 * scope, or no memory. */
QUORVEL_API QuorvelElement *quorvel_element_create_child(QuorvelElement *parent, const char *name);
/* Appends the node as the parent's last child, detaching it from a former
 * parent or from its document's top level (a root element moved so stops
 * being its document's root); a node of another document is replaced by
 * its copy. -4 NULL
 * argument; -5 the node is the parent or one of its ancestors, or of a kind
 * that cannot be a child (document type, document); -1 the copy failed. */
QUORVEL_API QuorvelStatus quorvel_element_append_child(QuorvelElement *parent, QuorvelNode *node);
/* The same as quorvel_element_append_child; same status codes. */
QUORVEL_API QuorvelStatus quorvel_element_add_child_addr(QuorvelElement *parent, QuorvelNode *node);
/* As quorvel_element_append_child; *out (when given) receives the node that
 * was appended: the node itself or its copy (on failure, the node given). */
QUORVEL_API QuorvelStatus quorvel_element_add_child_addr_installed(QuorvelElement *parent, QuorvelNode *node,
                                                                   QuorvelNode **out);
/* As quorvel_element_append_child, for builders that append many children
 * in a row: `last` is the node the caller appended to this parent last
 * (NULL when it appended none). A `last` that is still the parent's last
 * child places the node behind it at once; any other (moved, removed,
 * followed by nodes added since, NULL) is ignored and the last child is
 * found as quorvel_element_append_child finds it. Same status codes. */
QUORVEL_API QuorvelStatus quorvel_element_append_child_after(QuorvelElement *parent, QuorvelNode *node,
                                                             QuorvelNode *last);



/* ------------------------------------------------------------------------
 * Attributes
 * ------------------------------------------------------------------------ */

/* An attribute record of an element; owned by the element's document. */
typedef struct QuorvelAttribute QuorvelAttribute;

/* Lookup by name: a plain name finds an attribute without prefix; "p:a"
 * resolves p among the namespace declarations in scope ("xml" is always
 * bound) and finds the attribute by namespace and local name. "xmlns" and
 * "xmlns:..." are never found. Values are decoded on first read; a present
 * empty value reads "". NULL when absent or for NULL arguments. */
/* Decoded value of the named attribute, owned by the document; NULL when absent. */
QUORVEL_API const char *quorvel_element_attribute(QuorvelElement *element, const char *name);
/* A NULL or empty URI selects attributes without prefix. */
/* Decoded value of the attribute with that namespace URI and local name, owned by the document; NULL when absent. */
QUORVEL_API const char *quorvel_element_attribute_ns(QuorvelElement *element, const char *uri,
                                                     const char *local_name);
/* 1 when quorvel_element_attribute would find the attribute, else 0 (also for NULL). */
QUORVEL_API int quorvel_element_has_attribute(QuorvelElement *element, const char *name);
/* 1 when quorvel_element_attribute_ns would find the attribute, else 0 (also for NULL). */
QUORVEL_API int quorvel_element_has_attribute_ns(QuorvelElement *element, const char *uri,
                                                 const char *local_name);

/* Typed getters: the default when the attribute is absent, empty or
 * malformed. Numbers: base 10 (or a C floating-point form) after leading
 * white space, only white space behind; white space alone reads 0; the
 * integer getters keep the low 32 bits. Booleans: "true", "yes", "on" (any
 * case) or "1" read 1; "false", "no", "off" or "0" read 0. Independent of
 * the locale. */
/* The attribute's decoded value (owned by the document), or default_value when absent. */
QUORVEL_API const char *quorvel_element_attribute_string(QuorvelElement *element, const char *name,
                                                         const char *default_value);
/* The attribute read as a decimal integer (low 32 bits), or default_value. */
QUORVEL_API int quorvel_element_attribute_int(QuorvelElement *element, const char *name, int default_value);
/* The attribute read as an unsigned decimal integer (low 32 bits), or default_value (also for a minus sign). */
QUORVEL_API unsigned quorvel_element_attribute_uint(QuorvelElement *element, const char *name,
                                                   unsigned default_value);
/* The attribute read as a double, or default_value. */
QUORVEL_API double quorvel_element_attribute_double(QuorvelElement *element, const char *name,
                                                    double default_value);
/* The attribute read as a float, or default_value. */
QUORVEL_API float quorvel_element_attribute_float(QuorvelElement *element, const char *name,
                                                  float default_value);
/* The attribute read as a boolean (1 or 0), or default_value for any other text. */
QUORVEL_API int quorvel_element_attribute_bool(QuorvelElement *element, const char *name, int default_value);

/* The record whose full name (prefix included) is exactly the name, without
 * namespace resolution; NULL when none or for an empty name. */
/* The attribute record with exactly this full name, owned by the document; NULL when none. */
QUORVEL_API QuorvelAttribute *quorvel_element_get_attribute_by_name(QuorvelElement *element, const char *name);
/* As quorvel_element_get_attribute_by_name for a name given as length bytes (no NUL needed); NULL when none. */
QUORVEL_API QuorvelAttribute *quorvel_dom_attr_find(QuorvelElement *element, const char *bytes, size_t length);
/* Prefix of a prefixed attribute; its namespace URI as bound in scope of
 * the element it was created on ("xml" gives the XML namespace). NULL when
 * none. */
/* The attribute's prefix, owned by the document; NULL when it has none or for NULL. */
QUORVEL_API const char *quorvel_attribute_prefix(QuorvelAttribute *attribute);
/* The attribute's namespace URI as bound where it was created, owned by the document; NULL when none. */
QUORVEL_API const char *quorvel_attribute_namespace_uri(QuorvelAttribute *attribute);

/* Enumeration in chain order. */
/* Number of attribute records of the element; 0 for NULL. */
QUORVEL_API size_t quorvel_element_attribute_count(QuorvelElement *element);
/* Full name of the index-th attribute (from 0), owned by the document; NULL out of range. */
QUORVEL_API const char *quorvel_element_attribute_name_at(QuorvelElement *element, size_t index);
/* Decoded value of the index-th attribute (from 0), owned by the document; NULL out of range. */
QUORVEL_API const char *quorvel_element_attribute_value_at(QuorvelElement *element, size_t index);
/* The first attribute record, or NULL when none or for NULL. */
QUORVEL_API QuorvelAttribute *quorvel_element_first_attribute(QuorvelElement *element);
/* The same as quorvel_element_first_attribute. */
QUORVEL_API QuorvelAttribute *quorvel_element_get_first_attribute(QuorvelElement *element);
/* The next attribute record of the same element, or NULL at the end or for NULL. */
QUORVEL_API QuorvelAttribute *quorvel_attribute_next(QuorvelAttribute *attribute);
/* "" for NULL. */
/* Full name of the attribute record, owned by the document; "" for NULL. */
QUORVEL_API const char *quorvel_attribute_get_name(QuorvelAttribute *attribute);
/* Decoded value of an attribute record of the element, owned by the document; "" for a NULL record. */
QUORVEL_API const char *quorvel_attribute_get_value(QuorvelElement *element, QuorvelAttribute *attribute);

/* Fills up to `capacity` entries of each given array (name, decoded value,
 * record) and returns how many it wrote; with all three arrays NULL,
 * returns the number of attributes instead. */
QUORVEL_API size_t quorvel_element_attribute_pairs(QuorvelElement *element, const char **names,
                                                   const char **values, QuorvelAttribute **attributes,
                                                   size_t capacity);
/* Copies every name, value, prefix and namespace URI into four caller
 * buffers, NUL-terminated and packed; offsets[i] of each group receives
 * the position of attribute i's string (-1 for no prefix or URI) and
 * offsets[count] the group's total, count being
 * quorvel_element_attribute_count (so each offsets array holds count + 1
 * entries). The prefix and URI groups take part when their buffer and
 * capacity are given. With the names or values buffer or capacity missing,
 * returns the bytes the largest group needs; -1 when an offsets array of a
 * taking part group is missing or a capacity is too small; else 0 (also for NULL or a non-element). */
QUORVEL_API int64_t quorvel_element_attributes_snapshot(QuorvelElement *element, char *names, size_t names_capacity,
                                                        int64_t *names_offsets, char *values, size_t values_capacity,
                                                        int64_t *values_offsets, char *prefixes,
                                                        size_t prefixes_capacity, int64_t *prefixes_offsets,
                                                        char *uris, size_t uris_capacity, int64_t *uris_offsets);



/* ------------------------------------------------------------------------
 * Attribute mutation
 * ------------------------------------------------------------------------ */

/* Replaces the value of the attribute with exactly this full name (no
 * namespace resolution) or appends a new attribute. The value is copied
 * into the document; NULL sets an empty value. -4 NULL element or name; -5
 * not an element, a name that is not a QName, a value that is not XML
 * characters, an illegal namespace declaration ("xmlns", "xmlns:p") or a
 * new one for a prefix the element declares already, or a prefix not bound
 * in scope of an element placed in a tree (the reason in the last error);
 * -1 no document or no memory (nothing changed). */
QUORVEL_API QuorvelStatus quorvel_element_set_attribute(QuorvelElement *element, const char *name,
                                                        const char *value);
/* Number texts as "%d", "%u", "%.17g" and "%g" would write them in the C
 * locale, whatever the process locale; booleans as "true" or "false". */
/* Sets the attribute to the integer's decimal text; codes as quorvel_element_set_attribute. */
QUORVEL_API QuorvelStatus quorvel_element_set_attribute_int(QuorvelElement *element, const char *name, int value);
/* Sets the attribute to the unsigned integer's decimal text; codes as quorvel_element_set_attribute. */
QUORVEL_API QuorvelStatus quorvel_element_set_attribute_uint(QuorvelElement *element, const char *name,
                                                             unsigned value);
/* Sets the attribute to the double's text with 17 significant digits; codes as quorvel_element_set_attribute. */
QUORVEL_API QuorvelStatus quorvel_element_set_attribute_double(QuorvelElement *element, const char *name,
                                                               double value);
/* Sets the attribute to the float's text with 6 significant digits; codes as quorvel_element_set_attribute. */
QUORVEL_API QuorvelStatus quorvel_element_set_attribute_float(QuorvelElement *element, const char *name,
                                                              float value);
/* Sets the attribute to "true" (flag non-zero) or "false"; codes as quorvel_element_set_attribute. */
QUORVEL_API QuorvelStatus quorvel_element_set_attribute_bool(QuorvelElement *element, const char *name, int flag);
/* Removes the attribute with exactly this full name. 0; -4 NULL argument; -6 not an element or no
 * attribute has that name; -1 no memory. */
QUORVEL_API QuorvelStatus quorvel_element_remove_attribute(QuorvelElement *element, const char *name);
/* Removes every attribute of the element. 0 (also for other node kinds, left unchanged); -4 NULL;
 * -1 no memory. */
QUORVEL_API QuorvelStatus quorvel_element_remove_all_attributes(QuorvelElement *element);



/* ------------------------------------------------------------------------
 * Element navigation, text and name accessors
 * ------------------------------------------------------------------------ */

/* Functions documented as taking an element or a document node accept the
 * node of quorvel_document_node passed as an element handle. Navigation
 * answers NULL for NULL, for nodes that are not elements and where there is
 * no such element; nodes of other kinds are stepped over. */

/* Local name; "" (never NULL) for NULL, a non-element or no name. */
QUORVEL_API const char *quorvel_element_name(QuorvelElement *element);
/* Text of an element or document node: the content of a sole text or
 * CDATA child itself, else the concatenated descendant text as a copy in
 * the document's pool, valid as long as the document. Cached: a later call
 * on the same element answers the same copy while its text is unchanged (a
 * new copy only after an edit, or once the element's cache slot went to
 * another element). "" when there is none. */
QUORVEL_API const char *quorvel_element_text(QuorvelElement *element);
/* The same text as a fresh string owned by the caller (quorvel_free_string);
 * the document does not grow. "" for NULL or a node without children, NULL
 * when memory runs out. */
QUORVEL_API char *quorvel_element_text_copy(QuorvelElement *element);
/* Content of the first leaf reached through first children, when it is a
 * text or CDATA node; NULL otherwise. */
QUORVEL_API const char *quorvel_element_child_value(QuorvelElement *element);
/* Typed readings of quorvel_element_text: the default unless the whole text
 * reads as the type. Integers are decimal or "0x" hexadecimal after leading
 * blanks; text_bool is 0 for "", blanks, "0", "no", "off" and "false" (any
 * case), else 1. */
/* The element's text read as an int (an optional '-', the low 32 bits of the magnitude), or default_value. */
QUORVEL_API int quorvel_element_text_int(QuorvelElement *element, int default_value);
/* The element's text read as an unsigned int (no sign; low 32 bits), or default_value. */
QUORVEL_API unsigned quorvel_element_text_uint(QuorvelElement *element, unsigned default_value);
/* The element's text read as a double, or default_value. */
QUORVEL_API double quorvel_element_text_double(QuorvelElement *element, double default_value);
/* The element's text read as a float, or default_value. */
QUORVEL_API float quorvel_element_text_float(QuorvelElement *element, float default_value);
/* The element's text read as a boolean: 0 for the texts above (and NULL), else 1. */
QUORVEL_API int quorvel_element_text_bool(QuorvelElement *element);

/* The index-th child element (from 0). Calls with rising indexes continue
 * from the previous one, so a loop over all children is linear. */
/* The index-th child element, or NULL out of range or for NULL. */
QUORVEL_API QuorvelElement *quorvel_element_child(QuorvelElement *element, unsigned index);
/* The parent element, or NULL at the top or for NULL. */
QUORVEL_API QuorvelElement *quorvel_element_parent(QuorvelElement *element);
/* Topmost ancestor; the element itself when it has no parent. */
/* The topmost ancestor element, or NULL for NULL. */
QUORVEL_API QuorvelElement *quorvel_element_root(QuorvelElement *element);
/* The first child element whatever its name, or NULL. */
QUORVEL_API QuorvelElement *quorvel_element_first_child_any(QuorvelElement *element);
/* The last child element whatever its name, or NULL. */
QUORVEL_API QuorvelElement *quorvel_element_last_child_any(QuorvelElement *element);
/* The next sibling element whatever its name, or NULL. */
QUORVEL_API QuorvelElement *quorvel_element_next_sibling_any(QuorvelElement *element);
/* The previous sibling element whatever its name, or NULL. */
QUORVEL_API QuorvelElement *quorvel_element_previous_sibling_any(QuorvelElement *element);
/* By local name; a NULL name matches any element. */
/* The first child element with that local name, or NULL. */
QUORVEL_API QuorvelElement *quorvel_element_first_child(QuorvelElement *element, const char *name);
/* The last child element with that local name, or NULL. */
QUORVEL_API QuorvelElement *quorvel_element_last_child(QuorvelElement *element, const char *name);
/* The next sibling element with that local name, or NULL. */
QUORVEL_API QuorvelElement *quorvel_element_next_sibling(QuorvelElement *element, const char *name);
/* The previous sibling element with that local name, or NULL. */
QUORVEL_API QuorvelElement *quorvel_element_previous_sibling(QuorvelElement *element, const char *name);
/* First child element with that local name; NULL for a NULL name. */
QUORVEL_API QuorvelElement *quorvel_element_find_child(QuorvelElement *element, const char *name);
/* First child element (with that local name, unless NULL) whose attribute,
 * as quorvel_element_attribute reads it, equals the value byte for byte;
 * NULL for a NULL attribute name or value. */
QUORVEL_API QuorvelElement *quorvel_element_find_child_by_attr(QuorvelElement *element, const char *name,
                                                                const char *attribute_name,
                                                                const char *attribute_value);

/* Child elements into out (at most capacity); the number written, 0 for a
 * NULL array. */
QUORVEL_API size_t quorvel_element_children(QuorvelElement *element, QuorvelElement **out, size_t capacity);
/* Child nodes of every kind of an element or document node. With an array:
 * the number written (at most capacity), with kinds (when given) receiving
 * each written node's kind; without: the number of children. 0 for other
 * kinds. */
/* Child nodes of every kind into out; see above for the count returned. */
QUORVEL_API size_t quorvel_node_children(QuorvelNode *node, QuorvelNode **out, size_t capacity);
/* As quorvel_node_children, also writing each node's kind into kinds (when given). */
QUORVEL_API size_t quorvel_node_children_ex(QuorvelNode *node, QuorvelNode **out, QuorvelNodeKind *kinds,
                                            size_t capacity);

/* Namespace name: URI (resolved through the declarations in scope when not
 * set), prefix, and the three together (local name NULL when missing). */
/* The element's namespace URI, owned by the document; NULL when in no namespace or for NULL. */
QUORVEL_API const char *quorvel_element_namespace(QuorvelElement *element);
/* The element's prefix, owned by the document; NULL when it has none or for NULL. */
QUORVEL_API const char *quorvel_element_prefix(QuorvelElement *element);
/* Writes local name, prefix and namespace URI (each pointer may be NULL; strings owned by the document). */
QUORVEL_API void quorvel_element_expanded_name(QuorvelElement *element, const char **local_name,
                                               const char **prefix, const char **uri);
/* URI bound to the prefix (NULL or "" = the default namespace) by the declaration lists of the
 * element and its ancestors ("xml" only where declared); NULL when unbound or for NULL. */
QUORVEL_API const char *quorvel_element_namespace_for_prefix(QuorvelElement *element, const char *prefix);
/* A namespace as quorvel_element_namespace hands it out is its URI: the URI
 * is the namespace itself, and it carries no prefix (always NULL). */
/* Returns ns itself (the URI). */
QUORVEL_API const char *quorvel_namespace_uri(const char *ns);
/* Always NULL: a namespace handle carries no prefix. */
QUORVEL_API const char *quorvel_namespace_prefix(const char *ns);
/* Identity hash: the element's address. */
QUORVEL_API uintptr_t quorvel_element_hash_value(QuorvelElement *element);


/* ------------------------------------------------------------------------
 * Namespace declarations
 * ------------------------------------------------------------------------ */

/* An element's declarations in declaration order: its declaration list,
 * then its attributes named "xmlns" or "xmlns:<prefix>". A default
 * declaration has the prefix NULL. Out of range: NULL. */
/* Number of namespace declarations on the element; 0 for NULL. */
QUORVEL_API size_t quorvel_element_namespace_count(QuorvelElement *element);
/* Prefix of the index-th declaration (NULL for the default one or out of range), owned by the document. */
QUORVEL_API const char *quorvel_element_namespace_decl_prefix(QuorvelElement *element, size_t index);
/* URI of the index-th declaration, owned by the document; NULL out of range. */
QUORVEL_API const char *quorvel_element_namespace_decl_uri(QuorvelElement *element, size_t index);
/* Appends a declaration to the element's list (prefix NULL or "" = the
 * default namespace). Declaring again what the element already declares
 * changes nothing (0). -4 NULL element or URI; -1 no memory, or an element
 * with neither document nor extension record. */
/* Appends a declaration of prefix for uri; codes above, -5 for an illegal binding (Namespaces in XML
 * 1.0) or a prefix the element already declares for another URI (the reason in the last error). */
QUORVEL_API QuorvelStatus quorvel_element_add_namespace_definition(QuorvelElement *element, const char *prefix,
                                                                   const char *uri);
/* Declares uri as the default namespace on the element; codes as quorvel_element_add_namespace_definition. */
QUORVEL_API QuorvelStatus quorvel_element_set_default_namespace(QuorvelElement *element, const char *uri);
/* Binds the element to the URI through a prefix declared for it in scope
 * (nearest first; a prefix redeclared nearer for another URI does not
 * count); default declarations never bind. NULL or "" puts the element in
 * no namespace, undeclaring a non-empty default namespace in scope.
 * -4 NULL element; -5 no document; -6 no prefix declared for the URI;
 * -1 no memory (the element unchanged). */
QUORVEL_API QuorvelStatus quorvel_element_set_namespace(QuorvelElement *element, const char *uri);
/* Unlinks the first list entry for the prefix (NULL or "" = default); -4
 * NULL element, -6 none. Declaration attributes are not touched. */
QUORVEL_API QuorvelStatus quorvel_element_remove_namespace_definition(QuorvelElement *element,
                                                                      const char *prefix);
/* The attributes as the source text gave them (parsed elements only). With
 * both arrays NULL: their number; else at most capacity entries written and
 * their number returned. */
QUORVEL_API size_t quorvel_element_attributes_raw(QuorvelElement *element, const char **names,
                                                  const char **values, size_t capacity);


/* ------------------------------------------------------------------------
 * Splicing and adoption
 * ------------------------------------------------------------------------ */

/* A node of another document is never linked in: it is replaced by a copy
 * in the target document (the original stays where it was). A node moved
 * within its document leaves its old place. Splices refuse cycles: a node
 * cannot go next to or below itself or one of its ancestors (-5).
 * Parent arguments documented as element or document node accept the node
 * of quorvel_document_node passed as an element handle. */

/* Inserts the node as the parent's first child. -4 NULL argument; -5 parent
 * not an element, a cycle, or a node of a kind that cannot be a child; -1 no
 * copy could be made. */
QUORVEL_API QuorvelStatus quorvel_element_prepend_child(QuorvelElement *parent, QuorvelNode *node);
/* Next to the reference, within its parent's children, or at the top level
 * of a document (comments, instructions and other leaves; elements -5).
 * Codes as prepend_child, and -5 for a reference of a kind that cannot be a
 * child or a reference with neither a parent nor a place at a document's
 * top level (nothing is changed). */
/* Inserts the node before the reference; codes above. */
QUORVEL_API QuorvelStatus quorvel_element_insert_before(QuorvelNode *reference, QuorvelNode *node);
/* Inserts the node after the reference; codes as quorvel_element_insert_before. */
QUORVEL_API QuorvelStatus quorvel_element_insert_after(QuorvelNode *reference, QuorvelNode *node);
/* Parent: element or document node. -4 NULL; -5 another kind of parent or
 * not one of its children; -1 no memory (nothing changed). The removed node
 * stays in its document, detached. Removing the root element from the
 * document node leaves the document without root. */
/* Detaches the child from the parent; codes above. */
QUORVEL_API QuorvelStatus quorvel_element_remove_child(QuorvelElement *parent, QuorvelNode *child);
/* Detaches the element child and its tail, the text and CDATA nodes that
 * directly follow it (up to the next node of another kind), in one step;
 * each leaves detached and on its own, as after quorvel_element_remove_child.
 * Codes as quorvel_element_remove_child, and -5 for a child that is no
 * element; on -1 nothing is changed. Under a document node the element
 * leaves alone (no text stands there). */
QUORVEL_API QuorvelStatus quorvel_element_remove_child_with_tail(QuorvelElement *parent, QuorvelElement *child);
/* Detaches every child of an element, or every top-level node of a document
 * node (leaving the document without root); the nodes stay in their
 * document. 0 (also for other kinds, left unchanged); -4 NULL; -1 no memory
 * (nothing changed). */
QUORVEL_API QuorvelStatus quorvel_element_remove_children(QuorvelElement *node);
/* New name, split at the prefix colon as at creation. -4 NULL element; -5
 * not an element, a NULL name or one that is not a QName or has the prefix
 * "xmlns", a prefix not bound in scope of an element placed in a tree (unless
 * the element carries its own namespace), or an element without document or
 * extension record (the reason in the last error); -1 no memory (the
 * element unchanged). */
QUORVEL_API QuorvelStatus quorvel_element_set_name(QuorvelElement *element, const char *name);
/* Replaces the content by one text node holding a copy of the text (NULL
 * empties the element). 0; -4 NULL element; -5 not an element, or text that
 * is not XML characters (the reason in the last error); -1 no document or no
 * memory (the content unchanged). */
QUORVEL_API QuorvelStatus quorvel_element_set_text(QuorvelElement *element, const char *text);


/* ------------------------------------------------------------------------
 * Copies
 * ------------------------------------------------------------------------ */

/* A copy never shares memory with its source: names, values, namespace
 * strings and contents are copied into the target document, so the copy
 * stays valid after the source document is freed. Copies are named by the
 * source's local name. */

/* Deep copy appended as the parent's last child: attributes, namespace
 * information (prefix, namespace URI, declarations), and every child kind
 * except document types; within each child list, copying stops at the
 * first entity reference. NULL for NULL arguments, a parent without
 * document, a source without document or local name, or no memory. */
QUORVEL_API QuorvelElement *quorvel_element_append_copy(QuorvelElement *parent, QuorvelElement *source);
/* Deep copy of elements, attributes and text only (no namespace
 * information, comments, CDATA sections, instructions or entity
 * references), prepended as the parent's first child. NULL as above. */
QUORVEL_API QuorvelElement *quorvel_element_prepend_copy(QuorvelElement *parent, QuorvelElement *source);
/* The same copy inserted after or before the reference within its parent's
 * children; NULL as above, and for a reference without parent element. */
/* The copy of source inserted after the reference; NULL on failure. */
QUORVEL_API QuorvelElement *quorvel_element_insert_copy_after(QuorvelElement *reference, QuorvelElement *source);
/* The copy of source inserted before the reference; NULL on failure. */
QUORVEL_API QuorvelElement *quorvel_element_insert_copy_before(QuorvelElement *reference, QuorvelElement *source);
/* Detached deep copy of everything but document types, owned by the target
 * document (its quorvel_element_get_document). NULL for NULL arguments, a
 * target without pool, or no memory. */
QUORVEL_API QuorvelElement *quorvel_element_copy(QuorvelElement *source, QuorvelDocument *target);
/* A new independent document: XML declaration fields, strict flag, the
 * root element and the top-level instructions and comments in their order.
 * No document type, DTD, diagnostics, source text or indexes. NULL for
 * NULL, no memory, or a top-level node of another kind. */
QUORVEL_API QuorvelDocument *quorvel_document_copy(QuorvelDocument *document);


/* ------------------------------------------------------------------------
 * Element index
 * ------------------------------------------------------------------------ */

/* A snapshot of the elements below a document's root element, in document
 * order, with the elements of each local name, of each attribute name and
 * of each (attribute name, value) pair. It is not updated: any change of
 * the tree it describes makes it stale (a document drops the index it
 * holds on every such change). */

/* Elements of one key in document order, with their preorder positions. */
typedef struct ElementIndexBucket {
  char *key;                    /* local name, or attribute value */
  uint64_t key_length;
  QuorvelElement **elements;
  uint64_t count;
  uint64_t capacity;
  uint64_t *positions;          /* parallel to elements */
} ElementIndexBucket;

/* Elements carrying one attribute name; value_buckets hold one bucket per
 * distinct non-empty value. */
typedef struct ElementIndexAttrBucket {
  char *name;
  uint64_t name_length;
  QuorvelElement **elements;
  uint64_t count;
  uint64_t capacity;
  uint64_t *positions;
  ElementIndexBucket *value_buckets;
  uint64_t value_bucket_count;
  uint64_t value_bucket_capacity;
} ElementIndexAttrBucket;

/* The index: all elements in preorder, with the name and attribute buckets. */
typedef struct ElementIndex {
  QuorvelElement **preorder;    /* root first, document order */
  uint64_t element_count;
  uint64_t *subtree_ends;       /* preorder position of each subtree's last element */
  ElementIndexBucket *name_buckets;
  uint64_t name_bucket_count;
  uint64_t name_bucket_capacity;
  ElementIndexAttrBucket *attr_buckets;
  uint64_t attr_bucket_count;
  uint64_t attr_bucket_capacity;
  uint64_t *address_order;      /* positions by rising element address; NULL
                                   when the preorder array already rises */
} ElementIndex;

/* A new index of the document's root element and its descendants (freed
 * with quorvel_element_index_free). NULL for NULL, a document without root
 * element, or no memory. */
QUORVEL_API ElementIndex *quorvel_element_index_build(QuorvelDocument *doc);
/* Releases an index made by quorvel_element_index_build; NULL is ignored. */
QUORVEL_API void quorvel_element_index_free(ElementIndex *index);
/* Bucket of a local name, of a full attribute name, and of an exact
 * attribute value within an attribute bucket; NULL for NULL arguments or
 * when absent. */
/* The bucket of elements with that local name, owned by the index; NULL when none. */
QUORVEL_API ElementIndexBucket *quorvel_element_index_lookup(ElementIndex *index, const char *local_name);
/* The bucket of elements carrying that full attribute name, owned by the index; NULL when none. */
QUORVEL_API ElementIndexAttrBucket *quorvel_element_index_lookup_attr(ElementIndex *index, const char *name);
/* The bucket of that exact value within an attribute bucket, owned by the index; NULL when none. */
QUORVEL_API ElementIndexBucket *quorvel_element_index_attr_lookup_value(ElementIndexAttrBucket *bucket,
                                                                        const char *value);
/* 1 with the element's preorder position and the position of the last
 * element of its subtree; 0 when the index does not hold the element. */
QUORVEL_API int quorvel_element_index_subtree_interval(ElementIndex *index, QuorvelElement *element,
                                                       uint64_t *position, uint64_t *last);


/* ------------------------------------------------------------------------
 * DTDs
 * ------------------------------------------------------------------------ */

/* Loader of external parameter entities: returns the text named by
 * system_id as a heap block of *length bytes (no terminator needed), or
 * NULL. The library releases the block with the thread's deallocation hook,
 * or with the runtime free when none is set. The user data stays the
 * caller's. */
typedef char *(*QuorvelDtdPeLoader)(void *user_data, const char *system_id, size_t *length,
                                    QuorvelDtd *dtd);

/* Reads DTD text into a new stand-alone DTD. NULL for NULL text, length 0,
 * no memory, or a declaration that cannot be read. Release with
 * quorvel_dtd_free. */
QUORVEL_API QuorvelDtd *quorvel_dtd_parse(const char *text, size_t len);
/* Reads more declarations (an external subset) into a DTD; earlier
 * declarations win. 1 when read (a malformed declaration is skipped, not
 * reported); -1 for a NULL DTD or text, or length 0. */
QUORVEL_API int quorvel_dtd_parse_external_subset(QuorvelDtd *dtd, const char *text, size_t len);
/* Sets the loader of external parameter entities and its user data; NULL
 * loader: none. Nothing for a NULL DTD. The library never reads files or
 * the network on its own. */
QUORVEL_API void quorvel_dtd_set_pe_loader(QuorvelDtd *dtd, QuorvelDtdPeLoader loader, void *user_data);
/* Releases a DTD from quorvel_dtd_parse; NULL is ignored. A document's DTD
 * goes with its document. */
QUORVEL_API void quorvel_dtd_free(QuorvelDtd *dtd);

/* ------------------------------------------------------------------------
 * DTD validation
 * ------------------------------------------------------------------------ */

/* Where validation failed. Caller-owned; clear it before the first call and
 * release its strings with quorvel_dtd_error_free. */
typedef struct QuorvelDtdError {
  char *message;  /* heap string, NULL when none */
  char *element;  /* local name of the failing element (for a declaration of
                     the DTD, the element type as declared; for one of no
                     element type, the root); NULL for argument and
                     allocation failures */
  int64_t reserved; /* always 0 */
} QuorvelDtdError;

/* Validates the document against the DTD as XML 1.0's validity constraints
 * ask: the DTD's own declarations (unique element types, mixed content,
 * ID and NOTATION attribute declarations, legal defaults, declared
 * notations), the root's name where the DTD is the document's own, then
 * every element declared, content models, declared, required and fixed
 * attributes, ID, IDREF(S), NMTOKEN(S), enumerations, NOTATION,
 * ENTITY/ENTITIES. Stops at the first violation; the message names the
 * constraint. 1 valid (also for a document without root element); 0
 * invalid, with error filled (when given); -1 for a NULL document or DTD or
 * no memory (error says which). The record is written only on failure,
 * without freeing what it held. */
QUORVEL_API int quorvel_dtd_validate(QuorvelDocument *doc, QuorvelDtd *dtd, QuorvelDtdError *error);
/* Frees the record's strings and clears it; NULL is ignored. */
QUORVEL_API void quorvel_dtd_error_free(QuorvelDtdError *error);

/* ------------------------------------------------------------------------
 * XInclude
 * ------------------------------------------------------------------------ */

/* Supplies the resource at uri (resolved, after catalog mapping): returns 1 with
 * *content a buffer from malloc (the library releases it with free, not
 * with the allocation hooks) holding *length bytes; any other result, or a
 * NULL *content, makes the library read the file itself. */
typedef int (*QuorvelXIncludeLoader)(const char *uri, void *user_data, char **content, size_t *length);

/* Options of quorvel_xinclude_process_opts; 32 bytes. */
typedef struct QuorvelXIncludeOptions {
  QuorvelXIncludeLoader loader; /* NULL: targets are read from files */
  void *user_data;              /* passed to the loader */
  const char *catalog;          /* path of a catalog of <uri name=".." uri=".."/>
                                   entries; NULL or "" for none */
  int32_t local_only;           /* non-zero refuses http://, https://, ftp://
                                   and ftps:// targets */
  int32_t reserved;             /* 0 */
} QuorvelXIncludeOptions;

/* XInclude processing replaces the include elements (namespace
 * http://www.w3.org/2001/XInclude) of the document by what they point at,
 * as XInclude 1.0 says: the children of a parsed document (all but its
 * document type; the included document's own includes processed first),
 * the nodes an XPointer selects in it (a shorthand name, element(),
 * xmlns() and xpointer() parts; parts of other schemes are skipped), or a
 * file's text decoded from its encoding attribute. The parse attribute is
 * "xml", "text" or a media type (XInclude 1.1): XML types and "+xml" types
 * read as XML, other "text/" types as text, any other media type takes the
 * fallback. Unparsed entities and notations the included nodes use, and
 * entities left as references in them, are declared in this document too
 * (a document type is made when it has none); a declaration identical to
 * one already there is kept once, a different one under the same name is
 * a fatal error. An href that is empty
 * or absent with an xpointer points into this document. Included elements
 * carry xml:base (relative to their new parent's base URI) and xml:lang
 * where these differ from their new parent's. Relative targets resolve
 * against xml:base and base_uri (NULL = none).
 * A resource error (a target that cannot be read, a pointer that selects
 * nothing or is not well-formed) takes the include's fallback, whose
 * children replace it. Every other failure is fatal and fails the call:
 * a missing fallback for a resource error, a parse value that is neither
 * a keyword nor a media type, a bad href or accept
 * attribute, an href with a fragment, an include or other XInclude element
 * inside an include, more than one fallback, a fallback outside an
 * include, an inclusion loop, an included document that is not well-formed,
 * text not in its encoding, a pointer to an attribute, an include at the top
 * not replaced by one element, nesting deeper than 32 documents. Then the
 * call returns QUORVEL_ERROR_INVALID (-5) with the document, its line and
 * the cause in quorvel_last_error() (the line also in
 * quorvel_last_error_position); the includes met before stay replaced, the
 * one in fault and those after it stay in the tree. 0 on success, -4 for a
 * NULL document. */
/* Processes the document's includes as described above, with no loader, no catalog and remote
 * targets refused, both fix-ups made: 0, -4 NULL document, -5 a fatal error. */
QUORVEL_API int quorvel_xinclude_process(QuorvelDocument *doc, const char *base_uri);
/* As quorvel_xinclude_process with options for loading (NULL options: no loader, no catalog, local
 * only); same results. */
QUORVEL_API int quorvel_xinclude_process_opts(QuorvelDocument *doc, const char *base_uri,
                                              const QuorvelXIncludeOptions *options);
/* Flags of quorvel_xinclude_process_flags. */
#define QUORVEL_XINCLUDE_NO_BASE_FIXUP 0x01u /* included elements get no xml:base */
#define QUORVEL_XINCLUDE_NO_LANG_FIXUP 0x02u /* included elements get no xml:lang */
/* Only what XInclude 1.0 defines: elements of the 2003 namespace
 * http://www.w3.org/2003/XInclude are left as they are, and a bare child
 * sequence xpointer="/1/2" is a pointer that is not well-formed (without
 * the flag, both are read as stored documents mean them: the 2003
 * namespace as the 2001 one, "/1/2" as element(/1/2)). */
#define QUORVEL_XINCLUDE_STRICT 0x04u
/* As quorvel_xinclude_process_opts with QUORVEL_XINCLUDE_* flags (0: both
 * fix-ups made); same results. */
QUORVEL_API int quorvel_xinclude_process_flags(QuorvelDocument *doc, const char *base_uri,
                                               const QuorvelXIncludeOptions *options, unsigned flags);
/* Recognizers: elements of the XInclude namespace by their local name. */
/* 1 for an XInclude include element, else 0 (also for NULL and other node kinds). */
QUORVEL_API int quorvel_xinclude_is_include_element(QuorvelNode *node);
/* 1 for an XInclude fallback element, else 0 (also for NULL and other node kinds). */
QUORVEL_API int quorvel_xinclude_is_fallback_element(QuorvelNode *node);
/* Attributes of an include element, decoded; NULL when the element is not
 * an include element or the attribute is absent. The parse attribute reads
 * "xml" when absent or empty. */
/* The include's href attribute, owned by the document; NULL when absent or not an include element. */
QUORVEL_API const char *quorvel_xinclude_get_href(QuorvelElement *element);
/* The include's parse attribute ("xml" when absent or empty), owned by the document; NULL when the
 * element is not an include element. */
QUORVEL_API const char *quorvel_xinclude_get_parse(QuorvelElement *element);
/* The include's xpointer attribute, owned by the document; NULL when absent or not an include element. */
QUORVEL_API const char *quorvel_xinclude_get_xpointer(QuorvelElement *element);
/* The include's encoding attribute, owned by the document; NULL when absent or not an include element. */
QUORVEL_API const char *quorvel_xinclude_get_encoding(QuorvelElement *element);

/* ---- end of XInclude ---- */


/* ------------------------------------------------------------------------
 * Structural digest and tree diff
 * ------------------------------------------------------------------------ */

/* Digest flags. */
#define QUORVEL_DIGEST_SKIP_BLANK_TEXT 0x01u /* whitespace-only text children are left out */
#define QUORVEL_DIGEST_KEEP_ATTR_ORDER 0x02u /* attributes in document order, not sorted */

/* A 64-bit FNV-1a digest of the node and its subtree: kind, names,
 * namespace, declarations, attributes (decoded values; sorted by expanded
 * name unless attribute order is kept), text and the children's digests.
 * While the environment variable QUORVEL_DIGEST_ATTR_ORDER is set to a
 * value not starting with '0', attribute order is kept on every call.
 * 0 for NULL, document types, documents and entity references, and when
 * memory for the walk runs out. */
QUORVEL_API uint64_t quorvel_node_digest(QuorvelNode *node, unsigned flags);

/* The list of edit operations between two trees (quorvel_diff_free). */
typedef struct QuorvelDiff QuorvelDiff;

/* Operation types. */
#define QUORVEL_DIFF_INSERT 1    /* node inserted */
#define QUORVEL_DIFF_DELETE 2    /* node deleted */
#define QUORVEL_DIFF_TEXT 3      /* text changed */
#define QUORVEL_DIFF_ATTRIBUTE 4 /* attribute or namespace declaration changed */

/* The operations that turn the old document's root element into the new
 * one's (flags: QUORVEL_DIGEST_SKIP_BLANK_TEXT; other bits are ignored).
 * NULL with -4 for a NULL document, -1 when the diff or any of its
 * operations cannot be allocated (never a partial list); release with
 * quorvel_diff_free. */
QUORVEL_API QuorvelDiff *quorvel_diff(QuorvelDocument *old_doc, QuorvelDocument *new_doc, unsigned flags,
                                      int *status);
/* Releases a diff and its strings; NULL is ignored. */
QUORVEL_API void quorvel_diff_free(QuorvelDiff *diff);
/* Number of operations in the diff; 0 for NULL. */
QUORVEL_API size_t quorvel_diff_op_count(QuorvelDiff *diff);
/* 0 for NULL or an index out of range; the strings belong to the diff
 * (NULL for NULL or an index out of range). */
/* QUORVEL_DIFF_* type of the index-th operation. */
QUORVEL_API int quorvel_diff_op_type(QuorvelDiff *diff, size_t index);
/* Path of the element the index-th operation applies at. */
QUORVEL_API const char *quorvel_diff_op_path(QuorvelDiff *diff, size_t index);
/* Name of the node or attribute ("xmlns" or "xmlns:p" for declarations) of the index-th operation. */
QUORVEL_API const char *quorvel_diff_op_name(QuorvelDiff *diff, size_t index);
/* Old text or attribute value of the index-th operation ("" when none). */
QUORVEL_API const char *quorvel_diff_op_before(QuorvelDiff *diff, size_t index);
/* New text or attribute value of the index-th operation ("" when none). */
QUORVEL_API const char *quorvel_diff_op_after(QuorvelDiff *diff, size_t index);
/* One line per operation: "+ path <name>", "x path <name>",
 * "~ path \"before\" -> \"after\"", "- path @name \"before\" -> \"after\"".
 * Inside the quotes a backslash, quotation mark, line feed, carriage return
 * and tab are written \\, \", \n, \r and \t. "" for NULL or no operations;
 * NULL when memory runs out. Release with quorvel_free_string. */
QUORVEL_API char *quorvel_diff_serialize(QuorvelDiff *diff);


/* ------------------------------------------------------------------------
 * Binding plans
 * ------------------------------------------------------------------------ */

/* Rows describing how a document maps onto typed records (row interface
 * version 1). The caller keeps the rows until quorvel_plan_build returns,
 * except the attribute rows' output prefixes, which the plan borrows for
 * its whole life. Strings are NUL-terminated UTF-8. */
typedef struct QuorvelPlanPredicateRow {
  const char *name;  /* attribute name */
  const char *value; /* required value, compared exactly */
} QuorvelPlanPredicateRow;

/* An attribute to capture into a record. */
typedef struct QuorvelPlanAttrRow {
  const char *name;                          /* local name; NULL captures nothing */
  uint8_t reserved0[2];
  uint16_t predicate_count;
  uint8_t reserved1[4];
  const QuorvelPlanPredicateRow *predicates; /* copied, not used */
  uint8_t namespace_mode;                    /* 0 by name, 1 in namespace_uri, other: any namespace */
  uint8_t reserved2[7];
  const char *namespace_uri;                 /* required for mode 1 */
  const char *output_prefix;                 /* borrowed; the capture is keyed prefix:name */
} QuorvelPlanAttrRow;

/* Child row kinds. */
#define QUORVEL_PLAN_CHILD_GROUP 2      /* group of text values */
#define QUORVEL_PLAN_CHILD_RECORD 3     /* nested record */
#define QUORVEL_PLAN_CHILD_XML 4        /* serialized child element */
#define QUORVEL_PLAN_CHILD_OWN_TEXT 5   /* the element's own text */
#define QUORVEL_PLAN_CHILD_CONVERTER 6  /* child text for the caller's converter */
#define QUORVEL_PLAN_CHILD_REMAINING 7  /* the child elements no other row took */

/* Type tags. */
#define QUORVEL_PLAN_TYPE_NONE 0
#define QUORVEL_PLAN_TYPE_INT 1
#define QUORVEL_PLAN_TYPE_FLOAT 2
#define QUORVEL_PLAN_TYPE_BOOL 3

/* A child element (or text) to capture into a record, by kind. */
typedef struct QuorvelPlanChildRow {
  const char *name;           /* "p:x" needs prefix p; "x" matches x under any prefix */
  uint8_t kind;               /* QUORVEL_PLAN_CHILD_*; other values: one text value per child */
  uint8_t type_tag;           /* QUORVEL_PLAN_TYPE_* */
  uint8_t reserved0[2];
  int32_t element_row;        /* kind 3: the row of the nested record; kind 7: a row or -1 */
  uint8_t namespace_mode;     /* 0 no namespace and no prefix, 1 namespace_uri, 3 no prefix, other: any */
  uint8_t namespace_test;     /* kind 7: non-zero applies the namespace test */
  uint8_t reserved1[6];
  const char *namespace_uri;
  uint16_t predicate_count;
  uint8_t reserved2[6];
  const QuorvelPlanPredicateRow *predicates;
  const char *output_prefix;
} QuorvelPlanChildRow;

/* Element row flags. */
#define QUORVEL_PLAN_OWN_TEXT 1          /* kind-5 rows collect the element's text */
#define QUORVEL_PLAN_OWN_CDATA 4         /* ... and its CDATA sections */
#define QUORVEL_PLAN_LENIENT_NAMESPACE 8 /* skip mode-0 and mode-1 tests as a nested record */
#define QUORVEL_PLAN_ALL_TEXT 16         /* every text child as a value after all rows */

/* A record: the element it matches, its attribute rows and its child rows. */
typedef struct QuorvelPlanElementRow {
  const char *name;
  uint8_t namespace_mode;
  uint8_t reserved0[7];
  const char *namespace_uri;
  uint32_t attr_row_count;
  uint32_t child_row_count;
  const QuorvelPlanAttrRow *attr_rows;
  const QuorvelPlanChildRow *child_rows;
  int16_t flags;              /* QUORVEL_PLAN_OWN_TEXT ... */
  uint8_t reserved1[6];
  const char *prefix;         /* with mode 1: records declare this prefix for namespace_uri */
} QuorvelPlanElementRow;

/* The whole row set handed to quorvel_plan_build. */
typedef struct QuorvelPlanSpec {
  uint32_t abi_version;       /* 1 */
  uint32_t element_row_count;
  const QuorvelPlanElementRow *element_rows; /* row 0: the element a walk starts at */
} QuorvelPlanSpec;

/* Items of quorvel_plan_result_build. */
#define QUORVEL_PLAN_ITEM_TEXT 0
#define QUORVEL_PLAN_ITEM_OPEN 1
#define QUORVEL_PLAN_ITEM_ATTRIBUTE 2
#define QUORVEL_PLAN_ITEM_CLOSE 3

/* One entry of a flat item list for quorvel_plan_result_build. */
typedef struct QuorvelPlanItem {
  uint32_t type;              /* QUORVEL_PLAN_ITEM_*; other values are ignored */
  uint32_t element_row;
  uint32_t child_row;         /* 0xFFFFFFFF: none */
  uint32_t reserved;
  const char *name;           /* attribute name */
  const char *bytes;          /* text or attribute value; NULL reads as empty */
  uint64_t length;
} QuorvelPlanItem;

/* Indentation of quorvel_plan_serialize_ext (16 bytes). */
typedef struct QuorvelPlanSerializeOptions {
  int32_t indent_width;
  uint32_t reserved;
  const char *indent_string;  /* one copy per level instead of spaces, when non-NULL */
} QuorvelPlanSerializeOptions;

/* A built plan, independent of the rows it was made from (quorvel_plan_free). */
typedef struct QuorvelPlan QuorvelPlan;
/* A node of a plan result tree; the tree is released through its root (quorvel_plan_result_free). */
typedef struct QuorvelPlanValue QuorvelPlanValue;

/* Value kinds. */
#define QUORVEL_PLAN_VALUE_RECORD 0
#define QUORVEL_PLAN_VALUE_TEXT 1
#define QUORVEL_PLAN_VALUE_GROUP 2
#define QUORVEL_PLAN_VALUE_XML 3
#define QUORVEL_PLAN_VALUE_CONVERTER 4

/* Version of the plan row layout (1). */
QUORVEL_API uint32_t quorvel_plan_abi_version(void);
/* sizeof(QuorvelPlanSpec), for bindings that build it themselves. */
QUORVEL_API size_t quorvel_plan_spec_struct_size(void);
/* sizeof(QuorvelPlanElementRow). */
QUORVEL_API size_t quorvel_plan_element_row_size(void);
/* sizeof(QuorvelPlanChildRow). */
QUORVEL_API size_t quorvel_plan_child_row_size(void);
/* sizeof(QuorvelPlanAttrRow). */
QUORVEL_API size_t quorvel_plan_attr_row_size(void);
/* sizeof(QuorvelPlanPredicateRow). */
QUORVEL_API size_t quorvel_plan_predicate_row_size(void);

/* A private copy of the rows. NULL with -4 (NULL plan_spec or rows, no rows),
 * -5 (version not 1, a count with a NULL array, an element-row index out of
 * range, a mode-1 attribute row without URI) or -1 (no memory, or a
 * predicate count with a NULL array). */
QUORVEL_API QuorvelPlan *quorvel_plan_build(const QuorvelPlanSpec *plan_spec, int *status);
/* Releases a plan and its private rows; NULL is ignored. */
QUORVEL_API void quorvel_plan_free(QuorvelPlan *plan);
/* The record of `element` by element row 0; NULL with -4 (NULL document,
 * element or plan) or -1. The result holds copies of every string: it
 * outlives the document and the plan. Released with
 * quorvel_plan_result_free. */
QUORVEL_API QuorvelPlanValue *quorvel_plan_walk(QuorvelDocument *doc, QuorvelElement *element,
                                                const QuorvelPlan *plan, int *status);
/* Parses the text and walks its root element; NULL with -4, the parse
 * status, -5 (no root element) or -1. */
QUORVEL_API QuorvelPlanValue *quorvel_plan_materialize(const char *text, size_t len, const QuorvelPlan *plan,
                                                       int *status);
/* Releases a whole result when given its root; other values: nothing. */
QUORVEL_API void quorvel_plan_result_free(QuorvelPlanValue *value);

/* QUORVEL_PLAN_VALUE_* kind of a value; 0 for NULL. */
QUORVEL_API int quorvel_plan_value_kind(const QuorvelPlanValue *value);
/* Name of the value's row, or NULL. */
QUORVEL_API const char *quorvel_plan_value_name(const QuorvelPlanValue *value);
/* Type tag of the value's row; 0 for NULL. */
QUORVEL_API int quorvel_plan_value_type_tag(const QuorvelPlanValue *value);
/* Text of the value (owned by the result), or NULL. */
QUORVEL_API const char *quorvel_plan_value_string(const QuorvelPlanValue *value);
/* Length in bytes of that text; 0 for NULL. */
QUORVEL_API size_t quorvel_plan_value_length(const QuorvelPlanValue *value);
/* Byte offset in the source text of the node the value came from (its document order); 0 when unknown or NULL. */
QUORVEL_API uint64_t quorvel_plan_value_position(const QuorvelPlanValue *value);
/* QuorvelNodeKind of the node the value came from; 0 for NULL. */
QUORVEL_API int quorvel_plan_value_node_kind(const QuorvelPlanValue *value);
/* Order in which the value was made among its record's values; 0 for NULL. */
QUORVEL_API int32_t quorvel_plan_value_order_index(const QuorvelPlanValue *value);
/* Number of child values; 0 for NULL. */
QUORVEL_API size_t quorvel_plan_value_count(const QuorvelPlanValue *value);
/* The index-th child value, owned by the result; NULL out of range. */
QUORVEL_API const QuorvelPlanValue *quorvel_plan_value_at(const QuorvelPlanValue *value, size_t index);
/* Value of the record's attribute with that key (prefix:name when the row gave an output prefix), owned
 * by the result; NULL when none or for NULL arguments. */
QUORVEL_API const char *quorvel_plan_value_attribute(const QuorvelPlanValue *value, const char *key);
/* Number of the record's attributes; 0 for NULL. */
QUORVEL_API size_t quorvel_plan_value_attribute_count(const QuorvelPlanValue *value);
/* 0 with the typed value; 1 when the value is not typed so (or for a NULL value or out). */
/* The value read as a 64-bit integer into *out; 0, or 1 when not an integer. */
QUORVEL_API int quorvel_plan_value_int(const QuorvelPlanValue *value, int64_t *out);
/* The value read as a double into *out; 0, or 1 when not a float. */
QUORVEL_API int quorvel_plan_value_float(const QuorvelPlanValue *value, double *out);
/* The value read as a boolean (0 or 1) into *out; 0, or 1 when not a boolean. */
QUORVEL_API int quorvel_plan_value_bool(const QuorvelPlanValue *value, int32_t *out);
/* Names (each with its NUL, packed; offset -1 for a child without name),
 * count + 1 offsets, one type-tag byte and one pointer per child. 0 when
 * filled; the name bytes needed when any of the four arrays is NULL or
 * names_size too small; 0 for NULL. */
QUORVEL_API int64_t quorvel_plan_value_children_snapshot(const QuorvelPlanValue *value, char *names,
                                                         size_t names_size, int64_t *name_offsets,
                                                         uint8_t *type_tags, const QuorvelPlanValue **children);
/* Keys and values packed with their NULs and count + 1 offsets each. 0 when
 * filled; the larger byte count needed when a buffer is NULL or a size 0;
 * -1 for a NULL offsets array or a buffer too small; 0 for NULL. */
QUORVEL_API int64_t quorvel_plan_value_attributes_snapshot(const QuorvelPlanValue *value, char *names,
                                                           size_t names_size, int64_t *name_offsets,
                                                           char *values, size_t values_size,
                                                           int64_t *value_offsets);

/* A result from a flat item list (open, attribute, text, close). NULL with
 * -5 (NULL plan or items, count 0, malformed list) or -1. */
QUORVEL_API QuorvelPlanValue *quorvel_plan_result_build(const QuorvelPlan *plan, const QuorvelPlanItem *items,
                                                        size_t count, int *status);
/* XML text of a value tree without indentation ("" when nothing is written;
 * quorvel_free_string). NULL with -5 (NULL plan or value) or -1. */
QUORVEL_API char *quorvel_plan_serialize(const QuorvelPlan *plan, const QuorvelPlanValue *value, int *status);
/* As quorvel_plan_serialize with indentation options (NULL: none; options_size: the caller's struct
 * size, -5 when options are given with a size below 16 bytes). */
QUORVEL_API char *quorvel_plan_serialize_ext(const QuorvelPlan *plan, const QuorvelPlanValue *value,
                                             const QuorvelPlanSerializeOptions *options, size_t options_size,
                                             int *status);
/* A new document whose root element is made from the record. NULL with -5
 * (NULL plan or value, not a record) or -1. */
QUORVEL_API QuorvelDocument *quorvel_document_from_plan_result(const QuorvelPlan *plan,
                                                               const QuorvelPlanValue *value, int *status);

/* ------------------ end of digest, diff and binding plans ------------------ */


/* ------------------------------------------------------------------------
 * Streaming: push SAX, pull parser, iterparse, SAX recorder
 *
 * The parsers build no tree; the pull tree builder and iterparse build
 * one from pull events (iterparse mode 0 one child of the root at a time).
 * Each reads the encodings the tree parser reads (byte-order mark, XML
 * declaration), converting piece by piece; strings handed out are UTF-8.
 * They read only two parse flags, as skip flags:
 * QUORVEL_PARSE_NO_DUP_ATTR_CHECK (no "Attribute %s redefined" report) and
 * QUORVEL_PARSE_NO_POSITIONS (no line and column counting).
 * ------------------------------------------------------------------------ */

/* Handler table of the push parser; a NULL slot is skipped. Element names
 * are reported as written, prefixes included; namespace declarations are
 * reported through the prefix-mapping handlers and stay in the attribute
 * array (NULL-terminated: name0, value0, name1, value1, ..., NULL). */
typedef struct QuorvelSaxHandlers {
  void (*start_document)(void *user_data);
  void (*end_document)(void *user_data);
  void (*start_element)(void *user_data, const char *name, const char **attributes);
  void (*end_element)(void *user_data, const char *name);
  /* text is not NUL-terminated in general and valid during the call only */
  void (*characters)(void *user_data, const char *text, uint64_t length);
  void (*comment)(void *user_data, const char *text);
  void (*cdata)(void *user_data, const char *text);
  void (*processing_instruction)(void *user_data, const char *target, const char *data);
  void (*start_prefix_mapping)(void *user_data, const char *prefix, const char *uri);
  void (*end_prefix_mapping)(void *user_data, const char *prefix);
  void (*error)(void *user_data, const char *message, int32_t line, int32_t column);
} QuorvelSaxHandlers;

/* A resumable push parser (quorvel_sax_parser_free); one thread at a time. */
typedef struct QuorvelSaxParser QuorvelSaxParser;

/* Parses a whole document: 0 when it was read without a fatal error, -1
 * for NULL text or handlers, length 0 (no handler is called), no memory or
 * a fatal error (reported once through the error handler, after the events
 * before it). */
QUORVEL_API int quorvel_sax_parse(const char *text, size_t len, const QuorvelSaxHandlers *handlers,
                                  void *user_data);
/* A resumable parser, streaming; the handler table and user_data are
 * borrowed and must outlive it. NULL for NULL handlers or no memory. */
QUORVEL_API QuorvelSaxParser *quorvel_sax_parser_create(const QuorvelSaxHandlers *handlers, void *user_data);
/* Feeds the next piece (pieces may split the input anywhere; a text may
 * then come in several characters events); the last piece has is_final
 * set, and feeds after it report nothing and return 0. 0, or -1 for NULL arguments
 * and at a fatal error (its own feed and every later one). */
QUORVEL_API int quorvel_sax_parser_feed(QuorvelSaxParser *p, const char *data, size_t len, int is_final);
/* Releases the parser; NULL is ignored. */
QUORVEL_API void quorvel_sax_parser_free(QuorvelSaxParser *p);
/* Kept for callers of earlier versions: every parser streams, holding only
 * the unfinished construct and the strings of the events being reported,
 * so its memory does not grow with the input; the setting changes nothing.
 * 0, or -1 for NULL. */
QUORVEL_API int quorvel_sax_parser_set_streaming(QuorvelSaxParser *p, int on);
/* One-shot mode (on != 0): only for a parser given the whole document in
 * one final feed; element names then live until the parser is freed. NULL
 * is ignored. */
QUORVEL_API void quorvel_sax_parser_set_one_shot(QuorvelSaxParser *p, int on);
/* Replaces the skip flags (QUORVEL_PARSE_NO_DUP_ATTR_CHECK,
 * QUORVEL_PARSE_NO_POSITIONS; other bits are ignored) for later feeds;
 * NULL is ignored. QUORVEL_PARSE_UNDECLARED_ENTITY_FATAL is read too when
 * set before the first feed: a reference to an entity the document does
 * not declare is then a fatal error even under an external subset. */
QUORVEL_API void quorvel_sax_parser_set_skip_flags(QuorvelSaxParser *p, unsigned flags);
/* Turns on (on != 0) or off the places of events for
 * quorvel_sax_parser_event_position; only before the first feed (later
 * calls, and NULL, are ignored). Off, the parser counts no more than before. */
QUORVEL_API void quorvel_sax_parser_set_event_positions(QuorvelSaxParser *p, int on);
/* Called from a handler: the line and column (1-based, the column in
 * bytes of the UTF-8 text) where the construct being reported starts: the
 * '<' of a start tag (start_element and the prefix mappings before it), of
 * an end tag, comment, CDATA section or processing instruction, the first
 * character of a run of text. Events read from an entity's replacement
 * text are placed at the '&' of the reference. 0, or -1
 * with 0 and 0 when p is NULL or event positions are off; line and column
 * may be NULL. */
QUORVEL_API int quorvel_sax_parser_event_position(const QuorvelSaxParser *p, int32_t *line, int32_t *column);

/* Kinds of pull events (QuorvelPullEvent.kind, QuorvelPullBatchItem.kind).
 * name and value per kind: */
#define QUORVEL_PULL_START_ELEMENT 0   /* name as written; attrs, attr_count */
#define QUORVEL_PULL_END_ELEMENT 1     /* name as written */
#define QUORVEL_PULL_CHARACTERS 2      /* value: value_len bytes of text */
#define QUORVEL_PULL_COMMENT 3         /* value: the comment's text ("" for <!---->) */
#define QUORVEL_PULL_CDATA 4           /* value: the section's text */
#define QUORVEL_PULL_PROCESSING_INSTRUCTION 5 /* name: target; value: data ("" for none) */
#define QUORVEL_PULL_END_DOCUMENT 6    /* no strings */
#define QUORVEL_PULL_ERROR 7           /* value: the message; line, column: its place */
#define QUORVEL_PULL_START_PREFIX_MAPPING 8 /* name: prefix ("" for the default); value: URI */
#define QUORVEL_PULL_END_PREFIX_MAPPING 9   /* name: prefix */

/* A pull event; kind is one of QUORVEL_PULL_*. 56 bytes.
 * line and column (1-based, the column in bytes of the UTF-8 text) are
 * where the event's construct starts ('<' of a tag, the first character
 * of a text), or the error's place. Under QUORVEL_PARSE_NO_POSITIONS, and
 * once a pull tree builder reads the parser (quorvel_pull_tree_new), they
 * are 0 for every event but an error, which keeps its place. */
typedef struct QuorvelPullEvent {
  int32_t kind;          /* QUORVEL_PULL_* */
  int32_t line;
  const char *name;      /* NULL for kinds without a name */
  const char *value;     /* NULL for kinds without a value */
  size_t value_len;      /* bytes of value */
  const char **attrs;    /* start element: name0, value0, ..., NULL */
  size_t attr_count;     /* start element: attribute pairs */
  int32_t borrowed;      /* 1: the strings are in the parser's scratch; the parser owns them either way */
  int32_t column;
} QuorvelPullEvent;

/* One event of a batch (kind is one of QUORVEL_PULL_*; no attributes and no
 * position: see quorvel_pull_next_batch); 32 bytes. */
typedef struct QuorvelPullBatchItem {
  int32_t kind;
  const char *name;
  const char *value;
  size_t value_len;
} QuorvelPullBatchItem;

/* A pull parser over a buffer or a file (quorvel_pull_free); one thread at
 * a time. */
typedef struct QuorvelPull QuorvelPull;

/* Pull over a copy of the caller's buffer, made UTF-8 here and read window
 * by window as events are taken: the buffer may be released once this
 * returns. NULL for NULL text, length 0 or no memory (the reason in
 * quorvel_last_error()). An encoding error is reported as an error event
 * where the text stops being readable. */
QUORVEL_API QuorvelPull *quorvel_pull_new(const char *text, size_t len);
/* As quorvel_pull_new with skip flags (QUORVEL_PARSE_NO_DUP_ATTR_CHECK,
 * QUORVEL_PARSE_NO_POSITIONS). */
QUORVEL_API QuorvelPull *quorvel_pull_new_flags(const char *text, size_t len, unsigned skip_flags);
/* Pull over the caller's buffer without a copy: read in place when UTF-8,
 * else converted piece by piece; keep it unchanged until the pull is
 * freed. NULL as for quorvel_pull_new. */
QUORVEL_API QuorvelPull *quorvel_pull_new_in_place(const char *text, size_t len, unsigned skip_flags);
/* Pull over a file read piece by piece (and kept open until
 * quorvel_pull_free). NULL for a NULL or empty path, a file that cannot be
 * opened, or no memory, the reason in quorvel_last_error(). */
QUORVEL_API QuorvelPull *quorvel_pull_new_file(const char *path);
/* As quorvel_pull_new_file with skip flags (as quorvel_pull_new_flags). */
QUORVEL_API QuorvelPull *quorvel_pull_new_file_flags(const char *path, unsigned skip_flags);
/* The next event, owned by the parser and valid, with its strings and
 * attribute array, until the next call on p; NULL for NULL and when none
 * is left: after QUORVEL_PULL_END_DOCUMENT or after an error event, which
 * ends the events (memory running out is one, with the message "out of
 * memory"). */
QUORVEL_API QuorvelPullEvent *quorvel_pull_next(QuorvelPull *p);
/* Takes up to max next events into items and returns how many (0 for NULL
 * arguments, max 0, or when none is left). Their strings are copies that
 * stay valid until the next batch or quorvel_pull_free. The attribute
 * accessors then read the last start element of the batch that has
 * attributes; quorvel_pull_position gives 0 and 0. When memory runs out
 * for a copy the batch ends early, and the event that did not fit is lost. */
QUORVEL_API size_t quorvel_pull_next_batch(QuorvelPull *p, QuorvelPullBatchItem *items, size_t max);
/* Number of attributes of the current start-element event; 0 for other
 * events and NULL. */
QUORVEL_API size_t quorvel_pull_attr_count(QuorvelPull *p);
/* Name of the i-th attribute of the current start element (as written,
 * a prefix included), owned by the parser until the next event; NULL out
 * of range, off a start element or for NULL. */
QUORVEL_API const char *quorvel_pull_attr_name(QuorvelPull *p, size_t i);
/* Value of the i-th attribute of the current start element, owned by the
 * parser until the next event; NULL out of range, off a start element or
 * for NULL. */
QUORVEL_API const char *quorvel_pull_attr_value(QuorvelPull *p, size_t i);
/* Writes up to max name/value pairs (2 * max entries, NULL out writes
 * none) into out; returns the attribute count (which may exceed max), 0
 * off a start element and for NULL. */
QUORVEL_API size_t quorvel_pull_attrs(QuorvelPull *p, const char **out, size_t max);
/* Line and column (1-based, the column in bytes) of the last error event
 * (QUORVEL_PULL_ERROR) reported; 0 and 0 before any and for NULL. Either
 * pointer may be NULL. */
QUORVEL_API void quorvel_pull_error_position(QuorvelPull *p, int *line, int *column);
/* Line and column where the current event (the last quorvel_pull_next
 * gave) starts, as in the event (so 0 and 0 where the event has none);
 * 0 and 0 when there is no current event, after a batch and for NULL.
 * Either pointer may be NULL. */
QUORVEL_API void quorvel_pull_position(QuorvelPull *p, int *line, int *column);
/* Releases the pull parser with its events and batch strings (closing its
 * file); NULL is ignored. */
QUORVEL_API void quorvel_pull_free(QuorvelPull *p);

/* A document built from a pull parser's events as they are read (what an
 * iterparse loop needs): elements with their attributes and namespace
 * declarations, text, comments and processing instructions inside the
 * root go straight into the document (those outside it are dropped), each
 * behind the child appended to its parent last, and the builder stops only
 * at the steps the caller asked for. One thread at a time. */
typedef struct QuorvelPullTree QuorvelPullTree;

/* Step kinds of quorvel_pull_tree_next. */
#define QUORVEL_PULL_TREE_START 0
#define QUORVEL_PULL_TREE_END 1
#define QUORVEL_PULL_TREE_START_NS 2
#define QUORVEL_PULL_TREE_END_DOCUMENT 6
#define QUORVEL_PULL_TREE_ERROR 7
/* Step mask bits of quorvel_pull_tree_filter. */
#define QUORVEL_PULL_TREE_WANT_START 1u
#define QUORVEL_PULL_TREE_WANT_END 2u
#define QUORVEL_PULL_TREE_WANT_START_NS 4u
#define QUORVEL_PULL_TREE_WANT_END_NS 8u

/* Where quorvel_pull_tree_next stopped. Strings stay valid until the next
 * call on the builder. */
typedef struct QuorvelPullTreeStep {
  int32_t kind;             /* QUORVEL_PULL_TREE_* */
  int32_t matches;          /* start, end: 1 when the element passes the name filter */
  int32_t line;             /* error: its place (1-based, column in bytes), else 0 */
  int32_t column;
  QuorvelElement *element;  /* start, end: the element */
  size_t declarations;      /* end: namespace declarations on its start tag */
  const char *prefix;       /* start-ns: the prefix, "" for the default namespace */
  const char *uri;          /* start-ns: the namespace name */
  const char *message;      /* error: what is wrong */
} QuorvelPullTreeStep;

/* A builder of `doc` (which has no root yet) from the events of `pull`;
 * neither is owned, and both must outlive it. It stops at the ends of all
 * elements until quorvel_pull_tree_filter says otherwise. From now on the
 * builder alone takes events from `pull`, and they carry no place: the
 * events' line and column and quorvel_pull_position read 0 (an error
 * step still carries its place). NULL for NULL arguments or no memory. */
QUORVEL_API QuorvelPullTree *quorvel_pull_tree_new(QuorvelPull *pull, QuorvelDocument *doc);
/* Which steps quorvel_pull_tree_next stops at (QUORVEL_PULL_TREE_WANT_*):
 * start and end of elements when the mask asks and the element passes the
 * name filter, or an end when end-ns steps are asked and the start tag
 * declared namespaces. Name filter: every element for a NULL local name;
 * else that local name in namespace `uri` (NULL or "" for none), or in any
 * namespace when any_namespace is nonzero. Copies the strings. QUORVEL_OK;
 * QUORVEL_ERROR_NULL for a NULL tree; QUORVEL_ERROR_MEMORY, the filter then
 * unchanged. */
QUORVEL_API QuorvelStatus quorvel_pull_tree_filter(QuorvelPullTree *tree, unsigned mask, const char *local,
                                                   const char *uri, int any_namespace);
/* Reads events into the document up to the next step asked for, the end of
 * the document or a well-formedness error (each reported once, then
 * QUORVEL_PULL_TREE_END_DOCUMENT again); fills *step. QUORVEL_OK;
 * QUORVEL_ERROR_NULL for NULL arguments; QUORVEL_ERROR_MEMORY when memory
 * ran out: the tree holds what was built before, and the call may be
 * repeated. */
QUORVEL_API QuorvelStatus quorvel_pull_tree_next(QuorvelPullTree *tree, QuorvelPullTreeStep *step);
/* Number of elements open now; 0 for NULL. */
QUORVEL_API size_t quorvel_pull_tree_depth(const QuorvelPullTree *tree);
/* The i-th of the open elements (0 is the root); NULL out of range and
 * for NULL. */
QUORVEL_API QuorvelElement *quorvel_pull_tree_open_element(const QuorvelPullTree *tree, size_t i);
/* Elements built into the document since the builder was made or
 * rebased; 0 for NULL. */
QUORVEL_API size_t quorvel_pull_tree_built(const QuorvelPullTree *tree);
/* Goes on building into `doc`, whose elements open[0 .. depth - 1] take the
 * places of the open elements (a copy of the reachable part of the former
 * document, say); new children go after each one's last child. QUORVEL_OK;
 * QUORVEL_ERROR_NULL for a NULL tree or doc, or a NULL open while elements
 * are open; QUORVEL_ERROR_INVALID for a NULL entry; QUORVEL_ERROR_MEMORY
 * when the pending text cannot be added (nothing is moved). */
QUORVEL_API QuorvelStatus quorvel_pull_tree_rebase(QuorvelPullTree *tree, QuorvelDocument *doc,
                                                   QuorvelElement *const *open);
/* Releases the builder (not its pull or document, nor the elements built);
 * NULL is ignored. */
QUORVEL_API void quorvel_pull_tree_free(QuorvelPullTree *tree);

/* Iterparse: mode 0 returns each child of the root as the root of a
 * short-lived document (valid until the next call); mode 1 builds the
 * whole document and returns every element as it closes, the root last
 * (valid until the iterator is freed). Any mode other than 1 is mode 0.
 * Text, CDATA sections and namespace declarations are kept; comments and
 * processing instructions are not. One thread at a time. */
typedef struct QuorvelIterparse QuorvelIterparse;

/* Iterparse over a copy of the text (read as quorvel_pull_new reads it),
 * mode 0; NULL for NULL text, length 0 or no memory, the reason in
 * quorvel_last_error(). */
QUORVEL_API QuorvelIterparse *quorvel_iterparse_new(const char *text, size_t len);
/* As quorvel_iterparse_new with the mode (0 or 1). */
QUORVEL_API QuorvelIterparse *quorvel_iterparse_new_ex(const char *text, size_t len, int mode);
/* As quorvel_iterparse_new_ex with skip flags: under
 * QUORVEL_PARSE_NO_DUP_ATTR_CHECK a repeated attribute keeps its first
 * value. */
QUORVEL_API QuorvelIterparse *quorvel_iterparse_new_ex_flags(const char *text, size_t len, int mode,
                                                             unsigned skip_flags);
/* Iterparse over the caller's buffer without a copy, read as
 * quorvel_pull_new_in_place reads it (kept unchanged until the iterator is
 * freed); NULL as for quorvel_iterparse_new. */
QUORVEL_API QuorvelIterparse *quorvel_iterparse_new_in_place(const char *text, size_t len, int mode, unsigned skip_flags);
/* Iterparse over a file read piece by piece, mode 0; NULL for a NULL
 * path, a file that cannot be opened or no memory, the reason in
 * quorvel_last_error(). */
QUORVEL_API QuorvelIterparse *quorvel_iterparse_new_file(const char *path);
/* As quorvel_iterparse_new_file with the mode. */
QUORVEL_API QuorvelIterparse *quorvel_iterparse_new_file_ex(const char *path, int mode);
/* As quorvel_iterparse_new_file with the mode and skip flags (as for
 * quorvel_iterparse_new_ex_flags). */
QUORVEL_API QuorvelIterparse *quorvel_iterparse_new_file_ex_flags(const char *path, int mode, unsigned skip_flags);
/* The next element (see the modes above), owned by the iterator; NULL for
 * NULL, at the end, and from an error on (quorvel_iterparse_error). */
QUORVEL_API QuorvelElement *quorvel_iterparse_next(QuorvelIterparse *it);
/* URI bound to the prefix (NULL or "" for the default namespace) in the
 * scope of the element that closed last (its own declarations and those of
 * its ancestors), owned by the iterator until the next call; NULL when the
 * prefix is not bound there, before any element closed and for NULL. */
QUORVEL_API const char *quorvel_iterparse_ns_uri(QuorvelIterparse *it, const char *prefix);
/* Number of namespace bindings in that scope (one per prefix); 0 for
 * NULL. */
QUORVEL_API size_t quorvel_iterparse_ns_count(QuorvelIterparse *it);
/* The message of the error that ended the iteration (also left in
 * quorvel_last_error()), or NULL; owned by the iterator. */
QUORVEL_API const char *quorvel_iterparse_error(QuorvelIterparse *it);
/* Line and column of the error quorvel_iterparse_error gives (also under
 * QUORVEL_PARSE_NO_POSITIONS); 0 and 0 when there is none, it has no place
 * (memory ran out) and for NULL. Either pointer may be NULL. */
QUORVEL_API void quorvel_iterparse_error_position(QuorvelIterparse *it, int *line, int *column);
/* Releases the iterator and every element it returned; NULL is ignored. */
QUORVEL_API void quorvel_iterparse_free(QuorvelIterparse *it);

/* SAX recorder: a push parser that stores the events of each feed as
 * records over one string arena (every string followed by a NUL). Kinds
 * are the slots of QuorvelSaxHandlers in order: 0 start document, 1 end
 * document, 2 start element (name, attributes), 3 end element (name),
 * 4 characters (value), 5 comment (value), 6 CDATA section (value),
 * 7 processing instruction (name: target, value: data), 8 start prefix
 * mapping (name: prefix, value: URI), 9 end prefix mapping (name),
 * 10 error (value: message, line, column). 40 bytes. */
typedef struct QuorvelSaxRecord {
  uint8_t kind;
  uint8_t reserved[7];
  uint32_t name_offset;   /* into the arena */
  int32_t name_length;    /* bytes, the NUL not counted */
  uint32_t value_offset;
  int32_t value_length;
  uint32_t attr_offset; /* block of name NUL value NUL pairs */
  int32_t attr_count;
  int32_t line;         /* error records only; 0 on the others */
  int32_t column;
} QuorvelSaxRecord;

/* A push parser that records events into a table
 * (quorvel_sax_recorder_free); one thread at a time. */
typedef struct QuorvelSaxRecorder QuorvelSaxRecorder;

/* A new recorder (quorvel_sax_recorder_free); NULL when memory runs out. */
QUORVEL_API QuorvelSaxRecorder *quorvel_sax_recorder_new(void);
/* As quorvel_sax_recorder_new with skip flags (QUORVEL_PARSE_NO_DUP_ATTR_CHECK,
 * QUORVEL_PARSE_NO_POSITIONS), kept across quorvel_sax_recorder_reset. */
QUORVEL_API QuorvelSaxRecorder *quorvel_sax_recorder_new_flags(unsigned skip_flags);
/* Clears the table and the arena, then feeds (pieces as for
 * quorvel_sax_parser_feed); the events of this feed become the table, an
 * error record last when it fails. 0, or -1 for NULL arguments, a fatal
 * error (this feed's and every later one until a reset), and when the
 * strings of one feed pass 4 GiB (the table is then empty). When memory
 * runs out for a record or a string, that record or string (offset and
 * length 0) is left out without an error. */
QUORVEL_API int quorvel_sax_recorder_feed(QuorvelSaxRecorder *rec, const char *data, size_t len, int is_final);
/* Drops the table and the parse state for a new document (the memory of
 * the table and arena is kept for reuse); 0, or -1 for NULL or no memory
 * (the recorder then fails every feed until a reset succeeds). */
QUORVEL_API int quorvel_sax_recorder_reset(QuorvelSaxRecorder *rec);
/* The record table of the last feed (owned by the recorder, valid until
 * the next feed, reset or free) and its length in *count (count may be
 * NULL); NULL for NULL and before any record was made. */
QUORVEL_API const QuorvelSaxRecord *quorvel_sax_recorder_records(QuorvelSaxRecorder *rec, size_t *count);
/* The string arena the records point into (owned by the recorder, valid
 * as the table is) and its length in *len (len may be NULL); NULL for
 * NULL and before any string was stored. */
QUORVEL_API const char *quorvel_sax_recorder_arena(QuorvelSaxRecorder *rec, size_t *len);
/* Releases the recorder with its table and arena; NULL is ignored. */
QUORVEL_API void quorvel_sax_recorder_free(QuorvelSaxRecorder *rec);

/* ------------------------------------------------------------------------
 * Record tapes: the structural scan of a whole plain document exported as
 * fixed-size element and attribute records over a NUL-punctuated copy of
 * the text. Offsets count from the start of the input.
 * ------------------------------------------------------------------------ */

/* One element or text node, in document order. 44 bytes. */
typedef struct QuorvelSaxRecordsEntry {
  uint32_t kind;            /* 0 element, 1 text */
  uint32_t parent;          /* parent entry; 0xFFFFFFFF for the root */
  int32_t next;             /* next entry with the same parent; -1 for the last */
  uint32_t name_offset;     /* element: qualified name; text: first byte */
  uint32_t name_length;     /* element: name length; text: bytes */
  uint32_t source_offset1;  /* offset of the '<' (a text's first byte) plus one */
  uint32_t start_tag_end;   /* just after the start tag; 0 for text */
  uint32_t element_end;     /* just after the end tag, or start_tag_end for an
                               empty-element tag; 0 for text */
  uint32_t first_attr;      /* first attribute record; 0xFFFFFFFF for none */
  uint32_t attr_count;
  uint8_t empty_element;    /* 1 when written as an empty-element tag */
  uint8_t padding[3];
} QuorvelSaxRecordsEntry;

/* One attribute; an element's attributes are consecutive. 20 bytes. */
typedef struct QuorvelSaxRecordsAttr {
  uint32_t name_offset;
  uint32_t name_length;
  uint32_t value_offset;    /* first byte after the opening quote */
  uint32_t value_length;    /* raw, before any decoding */
  uint8_t needs_normalising;/* 1 when the value holds a tab, line feed or carriage return */
  uint8_t padding[3];
} QuorvelSaxRecordsAttr;

/* A record tape of one document (quorvel_sax_records_free); read-only once
 * made. */
typedef struct QuorvelSaxRecords QuorvelSaxRecords;

/* Scans the whole text into a new tape (*out, owned by the caller).
 * flags may hold only QUORVEL_PARSE_NO_DUP_ATTR_CHECK and
 * QUORVEL_PARSE_NO_POSITIONS, which change nothing. 0 ok; -4 NULL out or
 * text (*out is set to NULL first whenever out is given); -5 other flag
 * bits; -9 the scan declines (declarations, comments, processing
 * instructions, CDATA sections, references, namespace declarations; a
 * text that is not well-formed, its error then in quorvel_last_error());
 * -1 no memory. */
QUORVEL_API int quorvel_sax_records_parse(const char *text, size_t len, unsigned flags, QuorvelSaxRecords **out);
/* Releases the tape with its entries, attributes and text copy; NULL is ignored. */
QUORVEL_API void quorvel_sax_records_free(QuorvelSaxRecords *records);
/* Number of entries on the tape; 0 for NULL. */
QUORVEL_API size_t quorvel_sax_records_count(QuorvelSaxRecords *records);
/* The entry array (owned by the tape), quorvel_sax_records_count long; NULL for NULL. */
QUORVEL_API const QuorvelSaxRecordsEntry *quorvel_sax_records_data(QuorvelSaxRecords *records);
/* The attribute array (owned by the tape) and its length in *count; NULL for NULL. */
QUORVEL_API const QuorvelSaxRecordsAttr *quorvel_sax_records_attrs(QuorvelSaxRecords *records, size_t *count);
/* The text copy (owned by the tape), with a NUL after every name, text,
 * attribute name and value; its length is the input length. NULL for
 * NULL. */
QUORVEL_API const char *quorvel_sax_records_buffer(QuorvelSaxRecords *records);

/* ------------------------------------------------------------------------
 * XPath: compiled expressions
 * ------------------------------------------------------------------------ */

/* A compiled XPath expression: a copy of its text and the syntax tree it
 * shares with the process-wide expression cache. Owned by the caller and
 * released with quorvel_xpath_compiled_free; it stays valid however many
 * other expressions are compiled meanwhile, and may be used from several
 * threads at once. */
typedef struct QuorvelXPathCompiled QuorvelXPathCompiled;

/* Parses an expression (XPath 1.0 to 3.1 syntax). NULL for a NULL or empty
 * text, when memory runs out, or on a syntax error, whose message (with
 * line and column where known, or "XPath syntax error") is left in the
 * thread's last-error text. Its evaluations follow the rules of
 * quorvel_xpath_eval: XPath 1.0 for an expression of the XPath 1.0
 * grammar, XPath 3.1 in XPath 1.0 compatibility mode for one that needs
 * the later grammar. */
QUORVEL_API QuorvelXPathCompiled *quorvel_xpath_compile(const char *expression);
/* As quorvel_xpath_compile, with the language version every evaluation of
 * the handle follows (the quorvel_xpath_compiled_eval_* calls, with or
 * without namespace and variable sets): 3 is quorvel_xpath_compile, 1 is
 * XPath 1.0 and first rejects XPath 3.x syntax, 31 is strict XPath 3.1
 * (no compatibility mode: a string() of several nodes or a comparison of a
 * boolean with a number is a type error, an untyped value compared with a
 * boolean or passed as a number is cast, FORG0001 when it cannot be; an
 * evaluation at a NULL context on a document without any node has no
 * context item, as for quorvel_xpath_eval_versioned). The
 * status (when not NULL) is 0, -4 for a NULL text, -5 for another version
 * or a rejected text, -3 for a syntax error or no memory (message in
 * quorvel_last_error()). */
QUORVEL_API QuorvelXPathCompiled *quorvel_xpath_compile_versioned(const char *expression, int version,
                                                                  int *status);
/* The expression's text, borrowed from the handle; NULL for NULL. */
QUORVEL_API const char *quorvel_xpath_compiled_text(const QuorvelXPathCompiled *compiled);
/* Releases a compiled expression; NULL is ignored. */
QUORVEL_API void quorvel_xpath_compiled_free(QuorvelXPathCompiled *compiled);

/* ---- end of XPath: compiled expressions ---- */


/* ------------------------------------------------------------------------
 * XPath results and their accessors
 * ------------------------------------------------------------------------ */

/* The value of an XPath evaluation; owned by the caller and released with
 * quorvel_xpath_result_free. */
typedef struct QuorvelXPathResult QuorvelXPathResult;

/* Result kinds. quorvel_xpath_result_type also reports a node set holding
 * exactly one function item as QUORVEL_XPATH_FUNCTION. */
typedef enum QuorvelXPathResultKind {
  QUORVEL_XPATH_NODESET = 0,
  QUORVEL_XPATH_BOOLEAN = 1,
  QUORVEL_XPATH_NUMBER = 2,
  QUORVEL_XPATH_STRING = 3,
  QUORVEL_XPATH_FUNCTION = 4
} QuorvelXPathResultKind;

/* Public kinds of the items of a node set. */
#define QUORVEL_XPATH_ITEM_ELEMENT 0
#define QUORVEL_XPATH_ITEM_ATTRIBUTE 1
#define QUORVEL_XPATH_ITEM_TEXT 2  /* text and CDATA nodes, and items that are not nodes (atomic values, maps, ...) */
#define QUORVEL_XPATH_ITEM_OTHER 3 /* comments, instructions, namespace and document nodes */

/* The QuorvelXPathResultKind: 0 node set (any sequence of items), 1
 * boolean, 2 number, 3 string, 4 a single function item; 3 for NULL. */
QUORVEL_API int quorvel_xpath_result_type(const QuorvelXPathResult *result);
/* Items of a node-set result; 0 for other kinds and NULL. */
QUORVEL_API size_t quorvel_xpath_result_count(const QuorvelXPathResult *result);
/* The item at the index when it is an element, else NULL (also out of
 * range, for another kind of result and for NULL). */
QUORVEL_API QuorvelElement *quorvel_xpath_result_get(const QuorvelXPathResult *result, size_t index);
/* The item at the index whatever its kind (an atomic value, map or
 * function item is a library-owned stand-in node that only the result
 * accessors read); NULL out of range, for another kind of result and for
 * NULL. */
QUORVEL_API QuorvelNode *quorvel_xpath_result_get_node(const QuorvelXPathResult *result, size_t index);
/* Copies the elements of a node set (other items are passed over), in
 * order, up to the capacity; returns how many were copied (0 for NULL
 * arguments and another kind of result). */
QUORVEL_API size_t quorvel_xpath_result_get_nodes(const QuorvelXPathResult *result, QuorvelElement **elements,
                                                  size_t capacity);
/* Items (either array may be NULL) and their public kinds, up to the
 * capacity; returns the number of entries. With both arrays NULL and
 * capacity (size_t)-1 it counts the items. */
QUORVEL_API size_t quorvel_xpath_result_get_nodes_ex(const QuorvelXPathResult *result, QuorvelNode **items,
                                                     int *kinds, size_t capacity);
/* Public kind (QUORVEL_XPATH_ITEM_*) of the item at the index;
 * QUORVEL_XPATH_ITEM_OTHER when there is none. */
QUORVEL_API int quorvel_xpath_result_node_kind(const QuorvelXPathResult *result, size_t index);
/* Borrowed name of the item at the index: an element's local name, an
 * attribute's name as written (prefix included), a namespace node's
 * prefix; NULL for other items, an empty name (the default namespace) and
 * out of range. */
QUORVEL_API const char *quorvel_xpath_result_node_name(const QuorvelXPathResult *result, size_t index);
/* Borrowed value text of the item at the index: a text's or comment's
 * content, an instruction's data, an attribute's value, a namespace's URI,
 * an atomic value's text; NULL for elements, document nodes and out of
 * range. */
QUORVEL_API const char *quorvel_xpath_result_node_value(const QuorvelXPathResult *result, size_t index);
/* The result's effective boolean value (XPath boolean()); 0 for NULL. */
QUORVEL_API int quorvel_xpath_result_boolean(const QuorvelXPathResult *result);
/* The result as a number; NaN for NULL or a text that is not a number (nothing may follow it, not even blanks). */
QUORVEL_API double quorvel_xpath_result_number(const QuorvelXPathResult *result);
/* The result as a string: a node set's first item's string value ("" for
 * an empty one), "true" or "false", a number's text, a string's copy. A
 * new string, released with quorvel_free_string; "" rather than NULL for
 * every input; NULL only when memory runs out. */
QUORVEL_API char *quorvel_xpath_result_string(const QuorvelXPathResult *result);
/* Releases a result; NULL is ignored. Nodes it held stay in their documents. */
QUORVEL_API void quorvel_xpath_result_free(QuorvelXPathResult *result);

/* Typed items. A result is a sequence of items: the items of a node set,
 * or the one value of a boolean, number or string result. Maps, arrays,
 * function items and atomic values keep their type; the calls below read
 * them without any internal encoding. */
#define QUORVEL_ITEM_NONE 0     /* no item at that index */
#define QUORVEL_ITEM_NODE 1
#define QUORVEL_ITEM_ATOMIC 2
#define QUORVEL_ITEM_MAP 3
#define QUORVEL_ITEM_ARRAY 4
#define QUORVEL_ITEM_FUNCTION 5

/* Number of items: a node set's items, 1 for a boolean, number or string
 * result, 0 for NULL. */
QUORVEL_API size_t quorvel_xpath_result_item_count(const QuorvelXPathResult *result);
/* QUORVEL_ITEM_* class of the item at the index; QUORVEL_ITEM_NONE out of
 * range or for NULL. */
QUORVEL_API int quorvel_xpath_result_item_class(const QuorvelXPathResult *result, size_t index);
/* Type of the item at the index, a static text: "element", "attribute",
 * "text", "comment", "processing-instruction", "document-node" or
 * "namespace-node" for a node; the atomic type's name ("xs:integer",
 * "xs:decimal", "xs:double", "xs:float", "xs:boolean", "xs:string",
 * "xs:date", "xs:dateTime", "xs:duration", "xs:QName", "xs:untypedAtomic",
 * ...) for an atomic value; "map", "array" or "function". NULL out of range
 * or for NULL. Inside a sequence, a value of a type derived from a
 * primitive type other than xs:integer may read as its primitive type. */
QUORVEL_API const char *quorvel_xpath_result_item_type(const QuorvelXPathResult *result, size_t index);
/* The node of a node item at the index (for an item that refers to a
 * node, the node referred to); NULL for other items and out of range. */
QUORVEL_API QuorvelNode *quorvel_xpath_result_item_node(const QuorvelXPathResult *result, size_t index);
/* An xs:integer (or a type derived from it) into *out. 0; -5 for another
 * item, an index out of range, a NULL argument or a value beyond 64 bits
 * (read it with quorvel_xpath_result_item_text). */
QUORVEL_API QuorvelStatus quorvel_xpath_result_item_int64(const QuorvelXPathResult *result, size_t index,
                                                          int64_t *out);
/* A numeric item (xs:integer, xs:decimal, xs:float, xs:double and their
 * derived types) as the nearest double into *out. 0; -5 for another item,
 * an index out of range or a NULL argument. */
QUORVEL_API QuorvelStatus quorvel_xpath_result_item_double(const QuorvelXPathResult *result, size_t index,
                                                           double *out);
/* An xs:boolean into *out (0 or 1). 0; -5 for another item, an index out of
 * range or a NULL argument. */
QUORVEL_API QuorvelStatus quorvel_xpath_result_item_boolean(const QuorvelXPathResult *result, size_t index,
                                                            int *out);
/* Text of the item at the index, a new string (quorvel_free_string): an
 * atomic value as cast to xs:string ("1.0E10", "2024-02-29", "p:local"),
 * a node's string value, a map, array or function item as the adaptive
 * output method writes it (map{"a":1}, [1,(2,3)], fn:true#0). Nodes inside
 * maps and arrays are found in `doc` (NULL: they are written as "(:node:)").
 * NULL out of range, for NULL or when memory runs out. */
QUORVEL_API char *quorvel_xpath_result_item_text(QuorvelDocument *doc, const QuorvelXPathResult *result,
                                                 size_t index);
/* Entries of a map, members of an array at the index; 0 for other items. */
QUORVEL_API size_t quorvel_xpath_result_item_size(const QuorvelXPathResult *result, size_t index);
/* The key of the entry-th entry of the map at the index, as a new result
 * of one atomic item (quorvel_xpath_result_free). Entries keep the order
 * the map holds them in. NULL for another item, an entry out of range, or
 * when memory runs out. */
QUORVEL_API QuorvelXPathResult *quorvel_xpath_result_item_key(const QuorvelXPathResult *result, size_t index,
                                                              size_t entry);
/* The value of the entry-th entry of the map, or the entry-th member (from
 * 0) of the array, at the index: a new result holding that sequence
 * (quorvel_xpath_result_free), read with the same calls. Nodes are found
 * in `doc`, which should be the document the result was evaluated on.
 * NULL for another item, an entry out of range or when memory runs out. */
QUORVEL_API QuorvelXPathResult *quorvel_xpath_result_item_member(QuorvelDocument *doc,
                                                                 const QuorvelXPathResult *result, size_t index,
                                                                 size_t entry);

/* ---------------------- end of XPath results ---------------------------- */


/* ------------------------------------------------------------------------
 * XPath evaluation
 * ------------------------------------------------------------------------ */

/* Evaluates an expression (XPath 1.0 to 3.1 syntax) at a context node, or at
 * the document node when the context is NULL. Returns a new result owned by
 * the caller (quorvel_xpath_result_free), or NULL: for a NULL document or
 * text, when memory runs out, or on a syntax or evaluation error, whose
 * message is left in quorvel_document_last_error(doc). Repeated texts are
 * parsed once per process.
 * Rules: an expression of the XPath 1.0 grammar gets XPath 1.0's answer
 * (string(//a) is the first a's text, "12abc" >= 10 is false, 3 > 2 > 1 is
 * false), exactly as version 1 of quorvel_xpath_eval_versioned; one that
 * needs the later grammar is evaluated as XPath 3.1 in XPath 1.0
 * compatibility mode (XPath 3.1 section 2.1.1). The same holds for the
 * _ns, _vars and compiled forms, quorvel_xpath_eval_nodeset and the
 * selection of quorvel_c14n_canonicalize_xpath. Strict XPath 3.1 is version
 * 31 of quorvel_xpath_eval_versioned, quorvel_xpath_eval_ns_versioned and
 * quorvel_xpath_compile_versioned. */
QUORVEL_API QuorvelXPathResult *quorvel_xpath_eval(QuorvelDocument *doc, QuorvelNode *context,
                                                   const char *expression);
/* As quorvel_xpath_eval with a language version: 3 is quorvel_xpath_eval;
 * 1 is XPath 1.0 and first rejects XPath 3.x syntax (status -5, "XPath 3.x
 * syntax rejected in QUORVEL_XPATH_10 mode" in quorvel_last_error()); 31 is
 * strict XPath 3.1, as XSLT 2.0 and later and XQuery evaluate (no XPath 1.0
 * compatibility mode; a numeric literal ends at a delimiter, so `10div 3`
 * is XPST0003). Under version 31 a NULL context on a document that holds
 * no node at all (one just created) is no context item: `.`, `/`,
 * relative paths and the functions that read the focus (name(), string(),
 * position(), ...) fail with XPDY0002; a context node passed explicitly,
 * even the empty document's own node, is the focus, and versions 1 and 3
 * take the document node. The status (when not NULL) is 0, -4 for a NULL
 * document or text, -5 for another version or a rejected text, -3 when the
 * evaluation fails. */
QUORVEL_API QuorvelXPathResult *quorvel_xpath_eval_versioned(QuorvelDocument *doc, QuorvelNode *context,
                                                             const char *expression, int version, int *status);
/* Evaluates at each non-NULL node of the array and returns the union of the
 * node-set results in document order (other results contribute nothing,
 * failed evaluations are skipped). NULL for NULL arguments, a count of 0 or
 * a syntax error (in quorvel_last_error()). */
QUORVEL_API QuorvelXPathResult *quorvel_xpath_eval_nodeset(QuorvelDocument *doc, QuorvelNode **nodes, size_t count,
                                                           const char *expression);
/* Evaluates a compiled expression at a context node (the document node when
 * NULL), with position and size 1. Failures as for quorvel_xpath_eval,
 * except that a call of a function that does not exist fails only when
 * the evaluation reaches it (quorvel_xpath_eval and the _ns and _vars
 * calls refuse it beforehand). */
QUORVEL_API QuorvelXPathResult *quorvel_xpath_compiled_eval(const QuorvelXPathCompiled *compiled,
                                                            QuorvelDocument *doc, QuorvelNode *context);
/* quorvel_xpath_eval_nodeset for a compiled expression. */
QUORVEL_API QuorvelXPathResult *quorvel_xpath_compiled_eval_nodeset(QuorvelDocument *doc, QuorvelNode **nodes,
                                                                    size_t count,
                                                                    const QuorvelXPathCompiled *compiled);

/* ---- end of XPath evaluation ---- */

/* ------------------------------------------------------------------------
 * XPath: variable sets, namespace sets and caller-registered functions
 * ------------------------------------------------------------------------ */

/* Variables an evaluation reads as $name: booleans, numbers and strings,
 * bound by exact name (a prefix included). Owned by the caller; an
 * evaluation only borrows the set and leaves it as it found it. */
typedef struct QuorvelXPathVariableSet QuorvelXPathVariableSet;
/* Prefix to namespace-URI bindings for names in expressions. Owned by the
 * caller. */
typedef struct QuorvelXPathNamespaceSet QuorvelXPathNamespaceSet;

/* A new empty variable set (quorvel_xpath_variable_set_free); NULL when
 * memory runs out. */
QUORVEL_API QuorvelXPathVariableSet *quorvel_xpath_variable_set_new(void);
/* Releases the set and its values; NULL is ignored. */
QUORVEL_API void quorvel_xpath_variable_set_free(QuorvelXPathVariableSet *set);
/* The setters create the variable or update it when it exists with the same
 * kind. 0; -4 for a NULL set or name; -1 for an empty name, a variable of
 * that name of another kind (which is left as it was) or no memory. */
/* Binds a boolean variable (value non-zero: true). */
QUORVEL_API QuorvelStatus quorvel_xpath_variable_set_boolean(QuorvelXPathVariableSet *set, const char *name, int value);
/* Binds a number variable (a double). */
QUORVEL_API QuorvelStatus quorvel_xpath_variable_set_number(QuorvelXPathVariableSet *set, const char *name, double value);
/* Binds an xs:integer variable: `$name instance of xs:integer` holds and no
 * digit is lost to a double. A variable of that name bound otherwise than
 * as an integer or node set gives -1 and is left as it was. */
QUORVEL_API QuorvelStatus quorvel_xpath_variable_set_integer(QuorvelXPathVariableSet *set, const char *name,
                                                             int64_t value);
/* Stores a copy of the text; NULL stores "". The text must be UTF-8 made of
 * XML characters (an xs:string holds nothing else): otherwise
 * QUORVEL_ERROR_INVALID, quorvel_last_error() names the variable and the
 * byte, and the set is left as it was. */
QUORVEL_API QuorvelStatus quorvel_xpath_variable_set_string(QuorvelXPathVariableSet *set, const char *name,
                                                  const char *value);

/* A new empty namespace set (quorvel_xpath_ns_set_free); NULL when memory
 * runs out. */
QUORVEL_API QuorvelXPathNamespaceSet *quorvel_xpath_ns_set_new(void);
/* Releases the set and its copies of the prefixes and URIs; NULL is
 * ignored. */
QUORVEL_API void quorvel_xpath_ns_set_free(QuorvelXPathNamespaceSet *set);
/* Binds the prefix (a second binding replaces the URI). 0; -4 for a NULL
 * set, a NULL or empty prefix or URI; -1 when memory runs out (the set is
 * unchanged). */
QUORVEL_API QuorvelStatus quorvel_xpath_ns_set_add(QuorvelXPathNamespaceSet *set, const char *prefix, const char *uri);
/* A set of the n pairs {prefix, URI, prefix, URI, ...}; NULL when n is 0,
 * the array is NULL, a string is NULL or empty, or memory runs out. */
QUORVEL_API QuorvelXPathNamespaceSet *quorvel_xpath_ns_set_new_from_pairs(const char *const *pairs, size_t n);

/* A caller's XPath function: receives the string values of its evaluated
 * arguments and returns a new string allocated with malloc, which the
 * library takes over; NULL makes the call fail. */
typedef char *(*QuorvelXPathUserFunction)(char **args, unsigned int count, void *user_data);
/* Makes the function callable as name(...) in every evaluation on the
 * document, with 0 to 32 arguments; it takes precedence over a built-in
 * function of the same name on that document only. When one name is
 * registered twice, the first registration stays in effect. 0; -4 for a
 * NULL document, name or callback; -1 when memory runs out. */
QUORVEL_API QuorvelStatus quorvel_xpath_register_function(QuorvelDocument *doc, const char *name,
                                                QuorvelXPathUserFunction callback, void *user_data);
/* Makes the EXSLT functions available to evaluations on the document.
 * 0, or -4 for NULL. */
QUORVEL_API QuorvelStatus quorvel_exslt_enable(QuorvelDocument *doc);

/* Evaluation with bindings, by the rules of quorvel_xpath_eval (for
 * another language version with variables, compile the text with
 * quorvel_xpath_compile_versioned). A syntax error leaves its message in the
 * thread's last-error text (quorvel_last_error()), an evaluation error
 * (a call of a function that does not exist, even in a branch never
 * taken, among them) in the document's error text; either gives NULL, as
 * do a NULL document or text. A NULL set means none. The text is parsed
 * at every call (the quorvel_xpath_compiled_eval_* calls spare that). */
/* At the context node (the document node when NULL), prefixes from ns. */
QUORVEL_API QuorvelXPathResult *quorvel_xpath_eval_ns(QuorvelDocument *doc, QuorvelNode *context,
                                                      const char *expression, QuorvelXPathNamespaceSet *ns);
/* quorvel_xpath_eval_versioned with prefixes from ns (NULL: none), as
 * quorvel_xpath_eval_ns is quorvel_xpath_eval: version 1, 3 or 31, the
 * same statuses; a syntax error's message is in quorvel_last_error(), an
 * evaluation error's in quorvel_document_last_error(doc). Version 31 at a
 * NULL context on a document without any node has no context item, as
 * quorvel_xpath_eval_versioned says. */
QUORVEL_API QuorvelXPathResult *quorvel_xpath_eval_ns_versioned(QuorvelDocument *doc, QuorvelNode *context,
                                                                const char *expression,
                                                                QuorvelXPathNamespaceSet *ns, int version,
                                                                int *status);
/* At the document node. */
QUORVEL_API QuorvelXPathResult *quorvel_xpath_eval_with_vars(QuorvelDocument *doc, const char *expression,
                                                             QuorvelXPathVariableSet *vars);
/* At the context node (the document node when NULL). */
QUORVEL_API QuorvelXPathResult *quorvel_xpath_eval_with_vars_context(QuorvelDocument *doc, QuorvelNode *context,
                                                                     const char *expression,
                                                                     QuorvelXPathVariableSet *vars);
/* A compiled expression at the context node (document node when NULL), prefixes from ns. */
QUORVEL_API QuorvelXPathResult *quorvel_xpath_compiled_eval_ns(const QuorvelXPathCompiled *compiled,
                                                               QuorvelDocument *doc, QuorvelNode *context,
                                                               QuorvelXPathNamespaceSet *ns);
/* A compiled expression at the context node (document node when NULL), variables from vars. */
QUORVEL_API QuorvelXPathResult *quorvel_xpath_compiled_eval_vars(const QuorvelXPathCompiled *compiled,
                                                                 QuorvelDocument *doc, QuorvelNode *context,
                                                                 QuorvelXPathVariableSet *vars);
/* A compiled expression with both prefixes from ns and variables from vars. */
QUORVEL_API QuorvelXPathResult *quorvel_xpath_compiled_eval_ns_vars(const QuorvelXPathCompiled *compiled,
                                                                    QuorvelDocument *doc, QuorvelNode *context,
                                                                    QuorvelXPathNamespaceSet *ns,
                                                                    QuorvelXPathVariableSet *vars);

/* ---- end of XPath: variable sets, namespace sets and caller-registered functions ---- */

/* ------------------------------------------------------------------------
 * Canonical XML of a document subset
 * ------------------------------------------------------------------------ */

/* The canonical form (Canonical XML 1.0 or Exclusive XML Canonicalization,
 * mode and prefix list as for quorvel_c14n_canonicalize_ex) of the document
 * subset a node set holds: its elements are written with those of their
 * attributes and namespace nodes the set holds, its text, comments (when
 * with_comments is not 0) and instructions as they are; nothing else. In the
 * inclusive form an element whose parent is left out also carries the
 * nearest xml:* attributes of its ancestors. The nodes must belong to doc.
 * A fresh string (quorvel_free_string), or NULL: NULL arguments, a result
 * that is not a node set (message in quorvel_last_error()), no root element,
 * or no memory. */
QUORVEL_API char *quorvel_c14n_canonicalize_nodeset(QuorvelDocument *doc, const QuorvelXPathResult *nodes,
                                                    int32_t mode, const char *const *inclusive_prefixes,
                                                    int32_t with_comments);
/* As quorvel_c14n_canonicalize_nodeset for the node set the expression
 * selects at the document node, its prefixes bound by ns (NULL for none),
 * e.g. "(//. | //@* | //namespace::*)[ancestor-or-self::p:part]". NULL
 * also when the expression fails (message as for quorvel_xpath_eval_ns). */
QUORVEL_API char *quorvel_c14n_canonicalize_xpath(QuorvelDocument *doc, const char *expression,
                                                  QuorvelXPathNamespaceSet *ns, int32_t mode,
                                                  const char *const *inclusive_prefixes, int32_t with_comments);

/* ------------------------------------------------------------------------
 * XSLT: compiled stylesheets
 * ------------------------------------------------------------------------ */

/* A compiled stylesheet together with the document it was read from.
 * Owned by the caller and released with quorvel_xslt_free. */
typedef struct QuorvelXslt QuorvelXslt;

/* Parses the text and compiles its root element as an xsl:stylesheet or
 * xsl:transform; failing that, a stylesheet embedded in the document and
 * named by an <?xml-stylesheet type="text/xsl" href="#id"?> instruction
 * before the root (the first element in document order, at any depth,
 * whose id attribute has that value). Modules named by xsl:import and
 * xsl:include are read as file paths relative to the working directory
 * (text has no base of its own). NULL for a NULL
 * text, a length of 0, text that does not parse, or when no stylesheet is
 * found or it does not compile (an expression's syntax message is left in
 * quorvel_last_error()). */
QUORVEL_API QuorvelXslt *quorvel_xslt_parse(const char *text, size_t len);
/* The same for the contents of a file, which is the base of what its
 * modules name: imports, includes, external parameter entities and
 * relative document() URIs resolve against the module that names them.
 * A URI the XML catalogs map (http://docbook.sourceforge.net/..., say) is
 * read from the file they map it to. NULL for a NULL or empty path, a file
 * that cannot be read (the reason in quorvel_last_error()), or as for
 * quorvel_xslt_parse. */
QUORVEL_API QuorvelXslt *quorvel_xslt_parse_file(const char *path);
/* Turns the evaluation of xsl:assert on (on != 0) or off for later runs of
 * the stylesheet; off after compiling, when xsl:assert does nothing. When
 * on, an assertion whose test is false fails the run with its error-code
 * (XTMM9001 by default) and its message. Not to be called while the
 * stylesheet runs on another thread. NULL is ignored. */
QUORVEL_API void quorvel_xslt_enable_assertions(QuorvelXslt *xslt, int on);
/* Releases the compiled stylesheet and its document; NULL is ignored. */
QUORVEL_API void quorvel_xslt_free(QuorvelXslt *xslt);

/* Transforms the source document. The result document is owned by the
 * caller (quorvel_document_free); the text is owned by the caller
 * (quorvel_free_string) and holds the serialized result with the
 * xsl:output settings. params is a flat array of count pairs (parameter
 * name, XPath expression); each expression is evaluated at the source's
 * document node and bound as a global, hiding a stylesheet global of that
 * name. NULL for a NULL handle or source, a failing parameter, a failed
 * transform, or when memory runs out. The source document is changed
 * (DTD attribute defaults, xsl:strip-space). */
/* The result tree as a new document, or NULL. */
QUORVEL_API QuorvelDocument *quorvel_xslt_apply(const QuorvelXslt *xslt, QuorvelDocument *source);
/* The result tree with parameters bound (XPath-valued), or NULL. */
QUORVEL_API QuorvelDocument *quorvel_xslt_apply_params(const QuorvelXslt *xslt, QuorvelDocument *source,
                                                       const char *const *params, size_t count);
/* The serialized result as a new string (quorvel_free_string), or NULL. */
QUORVEL_API char *quorvel_xslt_apply_string(const QuorvelXslt *xslt, QuorvelDocument *source);
/* The serialized result with parameters bound (quorvel_free_string), or NULL. */
QUORVEL_API char *quorvel_xslt_apply_string_params(const QuorvelXslt *xslt, QuorvelDocument *source,
                                                   const char *const *params, size_t count);
/* As the _params calls, with each value taken as a plain string (xsltproc's
 * --stringparam): pairs (name, string), so "fr" binds the string fr. A value
 * that is not UTF-8 made of XML characters gives NULL, and
 * quorvel_last_error() names the parameter and the byte. */
QUORVEL_API QuorvelDocument *quorvel_xslt_apply_stringparams(const QuorvelXslt *xslt, QuorvelDocument *source,
                                                             const char *const *params, size_t count);
/* The serialized result of quorvel_xslt_apply_stringparams (quorvel_free_string). */
QUORVEL_API char *quorvel_xslt_apply_string_stringparams(const QuorvelXslt *xslt, QuorvelDocument *source,
                                                         const char *const *params, size_t count);

/* Receives one secondary result of a transform (xsl:result-document,
 * exsl:document): its href resolved against the output base, and its
 * serialized bytes, valid during the call. 0 when the result was kept;
 * another value reports it as not written. */
typedef int (*QuorvelXsltResultWriter)(const char *href, const char *data, size_t length, void *user_data);

/* Where the secondary results of a transform go. A relative href resolves
 * against `base`: the directory it names (a path ending in "/" or an
 * existing directory), else the directory of the file it names (the
 * principal output file); NULL resolves against the working directory.
 * With a writer, every result goes to it and no file is written. */
typedef struct QuorvelXsltOutput {
  const char *base;
  QuorvelXsltResultWriter writer;
  void *user_data;
} QuorvelXsltOutput;

/* Transforms the source, sending secondary results where `output` says
 * (NULL: the files their hrefs name, as quorvel_xslt_apply_string does).
 * *text receives the principal result (quorvel_free_string). 0; -4 for a
 * NULL handle, source or text pointer; -5 when the transform fails (*text
 * NULL, the reason in quorvel_last_error()); -7 when a secondary result
 * could not be written: the run went on, *text holds the principal
 * result, and quorvel_last_error() names each such file with its reason. */
QUORVEL_API QuorvelStatus quorvel_xslt_apply_output(const QuorvelXslt *xslt, QuorvelDocument *source,
                                                    const char *const *params, size_t count,
                                                    const QuorvelXsltOutput *output, char **text);
/* Transforms the document read from source_path and writes the principal
 * result to output_path; secondary results resolve against output_path's
 * directory; a principal result holding no node writes no file (as
 * xsltproc), so a secondary result of that name stays. The source is read
 * as stylesheet modules are (external entities, XML catalogs). Codes as
 * quorvel_xslt_apply_output (-4 for a NULL handle or path), and -2 when
 * the source cannot be read or does not parse, -7 also when the output
 * file cannot be written. */
QUORVEL_API QuorvelStatus quorvel_xslt_transform_file(const QuorvelXslt *xslt, const char *source_path,
                                                      const char *output_path, const char *const *params,
                                                      size_t count);

/* How a parameter value given to quorvel_xslt_invoke is read. */
typedef enum QuorvelXsltParamKind {
  QUORVEL_XSLT_PARAM_XPATH = 0,  /* an XPath expression evaluated at the source's document node (typed) */
  QUORVEL_XSLT_PARAM_STRING = 1  /* a plain string bound as it stands (xsltproc's --stringparam) */
} QuorvelXsltParamKind;

/* One stylesheet parameter for quorvel_xslt_invoke, named as the
 * stylesheet's xsl:param names it. */
typedef struct QuorvelXsltParam {
  const char *name;
  const char *value;
  QuorvelXsltParamKind kind;
} QuorvelXsltParam;

/* Receives the text of one xsl:message (valid during the call) and whether
 * it terminates the transform. */
typedef void (*QuorvelXsltMessageHandler)(const char *text, size_t length, int terminate, void *user_data);

/* How quorvel_xslt_invoke starts a transform; zero-initialise, then set
 * what is needed. */
typedef struct QuorvelXsltInvocation {
  const char *initial_template;     /* NULL: template rules from the document node; else the named template */
  const char *initial_mode;         /* NULL: the default mode; else the mode the first templates are chosen in */
  const QuorvelXsltParam *params;   /* param_count parameters, each hiding a stylesheet global of that name */
  size_t param_count;
  QuorvelXsltMessageHandler on_message; /* NULL: each xsl:message is one line on standard error */
  void *message_user_data;
  const QuorvelXsltOutput *output;  /* NULL: secondary results go to the files their hrefs name */
} QuorvelXsltInvocation;

/* Transforms the source as `how` says (NULL: as quorvel_xslt_apply_string):
 * from an initial named template or in an initial mode, with parameters
 * given as XPath expressions or plain strings, with xsl:message texts sent
 * to a handler. The source may be NULL when an initial template is named
 * (the context item is then an empty document). *text receives the
 * principal result (quorvel_free_string). Codes as
 * quorvel_xslt_apply_output (-4 also for a NULL source without an initial
 * template); -5 also for an initial template the stylesheet lacks and for
 * a parameter without a name or value; -1 when the empty document cannot
 * be made. */
QUORVEL_API QuorvelStatus quorvel_xslt_invoke(const QuorvelXslt *xslt, QuorvelDocument *source,
                                              const QuorvelXsltInvocation *how, char **text);

/* The xsl:message texts of a run, kept in order in a list the caller owns:
 * set how->on_message = quorvel_xslt_messages_keep and how->message_user_data
 * to the list. One list per run (or cleared between runs) keeps a
 * stylesheet shared by threads free of per-run state; a terminating
 * message is kept too, and its text is also the run's last error. */
typedef struct QuorvelXsltMessages QuorvelXsltMessages;

/* A new empty message list (quorvel_xslt_messages_free); NULL when memory runs out. */
QUORVEL_API QuorvelXsltMessages *quorvel_xslt_messages_new(void);
/* Releases a list and the texts it holds; NULL is ignored. */
QUORVEL_API void quorvel_xslt_messages_free(QuorvelXsltMessages *messages);
/* Empties a list (texts freed, dropped count reset) for another run; NULL is ignored. */
QUORVEL_API void quorvel_xslt_messages_clear(QuorvelXsltMessages *messages);
/* A QuorvelXsltMessageHandler appending a NUL-terminated copy of each text
 * to the list given as user_data (NULL user_data: the text is dropped
 * unnoticed; no memory: counted by quorvel_xslt_messages_dropped). */
QUORVEL_API void quorvel_xslt_messages_keep(const char *text, size_t length, int terminate, void *user_data);
/* Number of messages kept; 0 for NULL. */
QUORVEL_API size_t quorvel_xslt_messages_count(const QuorvelXsltMessages *messages);
/* The index-th text (from 0, NUL-terminated), owned by the list until it
 * is cleared or freed, with its byte length in *length (may be NULL; 0 is
 * stored out of range); NULL out of range and for NULL. */
QUORVEL_API const char *quorvel_xslt_messages_text(const QuorvelXsltMessages *messages, size_t index,
                                                   size_t *length);
/* 1 when the index-th message came from xsl:message terminate="yes"; 0 otherwise or out of range. */
QUORVEL_API int quorvel_xslt_messages_terminated(const QuorvelXsltMessages *messages, size_t index);
/* Number of messages that could not be kept because memory ran out (0
 * when the list is complete, and for NULL). */
QUORVEL_API size_t quorvel_xslt_messages_dropped(const QuorvelXsltMessages *messages);

/* ---- end of XSLT: compiled stylesheets ---- */



/* ------------------------------------------------------------------------
 * XQuery: compiled queries
 * ------------------------------------------------------------------------ */

/* A compiled XQuery query: a prolog (namespace, variable and function
 * declarations) and one FLWOR expression or one plain expression. Owned by
 * the caller and released with quorvel_xquery_free; read-only once made. */
typedef struct QuorvelXQuery QuorvelXQuery;

/* Compiles the `length` bytes at `text`. NULL for a NULL text, a length of
 * 0, a character XML does not allow, a construct the query reader does not
 * accept, an expression the XPath parser rejects, a nesting deeper than the
 * thread's nesting limit, or when memory runs out; each leaves its message
 * in the thread's last-error text (quorvel_last_error()). A query that
 * compiles leaves that text as it was. */
QUORVEL_API QuorvelXQuery *quorvel_xquery_parse(const char *text, size_t length);
/* Releases a query; NULL is ignored. */
QUORVEL_API void quorvel_xquery_free(QuorvelXQuery *query);

/* ---- end of XQuery: compiled queries ---- */

/* ------------------------------------------------------------------------
 * XQuery: evaluation
 * ------------------------------------------------------------------------ */

/* Evaluates a compiled query against the document, with the context node
 * (the document's root element when NULL). The result is owned by the
 * caller (quorvel_xpath_result_free). NULL for a NULL query or document, a
 * document without a root element and no context node, an external
 * variable without a value or default, a call of a function that does not
 * exist (even in a branch never taken), and any evaluation failure; the
 * message is left in quorvel_last_error() and, for a failed evaluation, in
 * quorvel_document_last_error(document). A query may be evaluated on
 * several threads at once over different documents. */
QUORVEL_API QuorvelXPathResult *quorvel_xquery_eval(QuorvelXQuery *query, QuorvelDocument *document,
                                                   QuorvelNode *context);
/* The same with values for external variables: names[i] (without '$')
 * takes the value of the XQuery expression text values[i], which may use
 * the variables and namespaces declared before its variable; NULL names
 * are skipped. NULL when count is not 0 and either array is NULL (no
 * message then), when a value text does not compile, or as for
 * quorvel_xquery_eval. */
QUORVEL_API QuorvelXPathResult *quorvel_xquery_eval_params(QuorvelXQuery *query, QuorvelDocument *document,
                                                          QuorvelNode *context, const char *const *names,
                                                          const char *const *values, size_t count);

/* ---- end of XQuery: evaluation ---- */



/* ------------------------------------------------------------------------
 * XPath function library
 * ------------------------------------------------------------------------ */

/* 1 when the name (without prefix) is one listed by
 * quorvel_xpath_supported_functions, else 0 (also for NULL). Evaluations
 * accept many more functions than that list holds. */
QUORVEL_API int quorvel_xpath_function_supported(const char *name);
/* A fixed list of 30 function names, ended by NULL: the 27 XPath 1.0 core
 * functions and upper-case, lower-case and string-join, "last" first and
 * "name" last. Owned by the library; never changes. */
QUORVEL_API const char *const *quorvel_xpath_supported_functions(void);


/* ------------------------------------------------------------------------
 * RELAX NG
 * ------------------------------------------------------------------------ */

/* A RELAX NG grammar read from its XML syntax. Owned by the caller, released
 * with quorvel_rng_free; one thread at a time (each validation writes its
 * results into the handle). */
typedef struct QuorvelRng QuorvelRng;

/* One row of quorvel_rng_error_report. The texts belong to the handle and
 * live until the next validation or free. */
typedef struct RngErrorRow {
  const char *kind;    /* "not-allowed-anywhere", "incomplete", ..., "invalid" */
  const char *message;
  const char *element; /* local name of the element concerned, or NULL */
  int32_t line;
  int32_t column;
} RngErrorRow;

/* Reads a grammar from text. Status 0; -4 NULL text; the parser's status
 * for text that is not well-formed; -1 when no handle can be made; -2 for
 * a grammar error (its message in quorvel_last_error()). include and
 * externalRef need quorvel_rng_parse_file. */
QUORVEL_API QuorvelRng *quorvel_rng_parse(const char *text, size_t length, int *status);
/* Reads a grammar file; include and externalRef are read relative to its
 * directory. Status 0, -4 NULL path, -2 for every other failure (memory
 * running out too), the reason in quorvel_last_error(). */
QUORVEL_API QuorvelRng *quorvel_rng_parse_file(const char *path, int *status);
/* Releases a grammar and its diagnostics; NULL is ignored. */
QUORVEL_API void quorvel_rng_free(QuorvelRng *rng);
/* 1 valid; 0 invalid (also for a document without a root element or when
 * memory runs out, each with its message) or a NULL argument (the previous
 * results then stay). Otherwise replaces the previous results. */
QUORVEL_API int quorvel_rng_validate(QuorvelRng *rng, QuorvelDocument *doc);
/* "L:C: error: message" of the last failed validation (its first
 * diagnostic, or a summary when it has none), owned by the grammar until
 * the next validation; NULL after a valid one, before any and for NULL. */
QUORVEL_API const char *quorvel_rng_error(QuorvelRng *rng);
/* Number of diagnostics of the last validation; 0 for NULL. */
QUORVEL_API uint64_t quorvel_rng_error_count(QuorvelRng *rng);
/* Message of the index-th diagnostic, owned by the grammar until the next validation; NULL out of range. */
QUORVEL_API const char *quorvel_rng_error_message(QuorvelRng *rng, uint64_t index);
/* Line of the index-th diagnostic; 0 out of range or when it has none. */
QUORVEL_API int quorvel_rng_error_line(QuorvelRng *rng, uint64_t index);
/* Column of the index-th diagnostic; 0 out of range or when it has none. */
QUORVEL_API int quorvel_rng_error_column(QuorvelRng *rng, uint64_t index);
/* Builds one row per diagnostic of the last validation (replacing earlier
 * rows), stores the array's address through rows and returns the number
 * of rows. The rows belong to the grammar until the next report,
 * validation or free. 0 for NULL arguments (*rows untouched), and 0 with
 * *rows NULL when there is no diagnostic or memory runs out. */
QUORVEL_API uint64_t quorvel_rng_error_report(QuorvelRng *rng, const RngErrorRow **rows);

/* ---- end of RELAX NG ---- */
/* ------------------------------------------------------------------------
 * HTML parsing
 * ------------------------------------------------------------------------ */

/* Parse HTML bytes into a new document: quorvel_parse_html_string by the
 * HTML5 tree-construction rules, quorvel_parse_html4_string in the simpler
 * HTML4 mode. The encoding is found as browsers find it without transport
 * information: a byte-order mark (UTF-8, UTF-16LE/BE), else a <meta charset>
 * or <meta http-equiv=Content-Type content="...charset=..."> in the first
 * 1024 bytes (UTF-8, UTF-16 and windows-1252 labels of the WHATWG Encoding
 * standard, iso-8859-1 and us-ascii among the latter; a UTF-16 label there
 * means UTF-8), else UTF-8 when the bytes are UTF-8 and windows-1252 if
 * not. Malformed sequences become U+FFFD, so the tree holds UTF-8 only;
 * malformed markup is repaired, ignored or kept as text, never reported. The status,
 * when given, is 0, -4 for NULL bytes or -1 when memory runs out (NULL is
 * returned then). The document is marked as HTML, so serializing it writes
 * HTML; free it with quorvel_document_free. */
QUORVEL_API QuorvelDocument *quorvel_parse_html_string(const char *bytes, uint64_t length, int *status);
/* As quorvel_parse_html_string (encoding, status and ownership alike)
 * without the HTML5 tree-building rules (foster parenting, reopening of
 * formatting elements). */
QUORVEL_API QuorvelDocument *quorvel_parse_html4_string(const char *bytes, uint64_t length, int *status);
/* As quorvel_parse_html_string (HTML5 rules) in the encoding a WHATWG
 * label names (an HTTP charset, say; only a byte-order mark overrides it;
 * NULL sniffs as above); an unknown label gives NULL, status -2 and a
 * message in quorvel_last_error(). */
QUORVEL_API QuorvelDocument *quorvel_parse_html_string_with_encoding(const char *bytes, uint64_t length,
                                                                     const char *encoding, int *status);
/* HTML5 parsing with a context element and the scripting flag. With
 * context NULL the bytes are a whole document, as quorvel_parse_html_string
 * reads them. Otherwise they are UTF-8 and are parsed by the HTML fragment
 * parsing algorithm (the innerHTML setter's) with that context element: an
 * HTML element name ("div", "td", "template", "select", "title", ...) or a
 * foreign one written with its namespace first ("svg path", "math mi",
 * "svg foreignObject"); the returned document holds the fragment's nodes
 * (elements, text and comments, possibly several of each) at its top level,
 * and its root is the first top-level element, or NULL when there is none.
 * A nonzero scripting flag parses noscript content as text, as a browser
 * running scripts does. Status and ownership as quorvel_parse_html_string. */
QUORVEL_API QuorvelDocument *quorvel_parse_html_fragment(const char *bytes, uint64_t length, const char *context,
                                                        int scripting, int *status);

/* ------------------------------------------------------------------------
 * XML Schema
 * ------------------------------------------------------------------------ */

/* A compiled XML Schema (1.0 with a part of 1.1). Compiling checks each
 * schema document against the schema for schemas, runs the constraint
 * checks (structure, derivation, references, unique particle attribution,
 * facets, identity-constraint paths, group cycles, value constraints,
 * included target namespaces) and captures every top-level component.
 * Status: 0 success; -2 with NULL for NULL or empty text or a file that
 * cannot be read; -1 with NULL when memory runs out; -2 with the handle
 * returned when the schema is rejected: quorvel_xsd_error tells why and the
 * caller still frees the handle. A handle is used by one thread at a time;
 * distinct handles on distinct threads at once. */
typedef struct QuorvelXsd QuorvelXsd;

/* A schema compiled from text (quorvel_xsd_free even when rejected);
 * status as above. No schemaLocation is followed (there is no base
 * directory). */
QUORVEL_API QuorvelXsd *quorvel_xsd_compile(const char *text, size_t length, int *status);
/* A schema compiled from a file (quorvel_xsd_free even when rejected);
 * status as above. Locations of include, import and redefine are resolved
 * against the file's directory; an absolute location is taken as it
 * stands. Each document is read once, and includes are followed 16 levels
 * deep. */
QUORVEL_API QuorvelXsd *quorvel_xsd_compile_file(const char *path, int *status);
/* As quorvel_xsd_compile, read as the XML Schema version asked for: 11 reads every document as
 * XML Schema 1.1 whatever its version attribute; 10 reads as the attribute says and refuses, at its
 * line and column, an element only 1.1 has (xs:assert, xs:assertion, xs:override, xs:openContent,
 * xs:defaultOpenContent, xs:alternative) that vc:minVersion does not take out; 0 (what
 * quorvel_xsd_compile does) reads a document as 1.1 when its version attribute says "1.1" or it
 * holds such an element, else as 1.0. Other values: NULL, QUORVEL_ERROR_INVALID. */
QUORVEL_API QuorvelXsd *quorvel_xsd_compile_version(const char *text, size_t length, int version, int *status);
/* As quorvel_xsd_compile_file, with the version as for
 * quorvel_xsd_compile_version (another value: NULL, QUORVEL_ERROR_INVALID). */
QUORVEL_API QuorvelXsd *quorvel_xsd_compile_file_version(const char *path, int version, int *status);
/* Releases a compiled schema; NULL is ignored. */
QUORVEL_API void quorvel_xsd_free(QuorvelXsd *xsd);
/* Top-level components counted while compiling (includes and imports among
 * them, also those not followed); 0 for NULL. */
QUORVEL_API uint64_t quorvel_xsd_declaration_count(const QuorvelXsd *xsd);
/* The compile error owned by the schema; NULL after success and for NULL. */
QUORVEL_API const char *quorvel_xsd_error(const QuorvelXsd *xsd);
/* Line in the schema document of the component the compile error is about
 * (of the fault for a document that is not well-formed); 0 when unknown,
 * after success and for NULL. */
QUORVEL_API int quorvel_xsd_compile_error_line(const QuorvelXsd *xsd);
/* Column of that position; 0 when unknown, after success and for NULL. */
QUORVEL_API int quorvel_xsd_compile_error_column(const QuorvelXsd *xsd);

/* A value against a built-in datatype named with the "xs:" prefix: 1 valid,
 * 0 invalid (also for NULL), -1 for an unknown name. Values are checked as
 * given (whiteSpace is never applied, so " 1" is not an xs:int); integers
 * may have any number of digits, and the bounded types keep their full
 * ranges (xs:unsignedLong up to 18446744073709551615). */
QUORVEL_API int quorvel_xsd_builtin_valid(const char *type_name, const char *value);
/* A value against the first simple type of that name (any namespace), with
 * its derivation, list, union and facets: 1 or 0 (0 for a NULL argument),
 * -1 when no simple type has that name. */
QUORVEL_API int quorvel_xsd_simple_valid(const QuorvelXsd *xsd, const char *type_name, const char *value);
/* Child local names (and namespace URIs, the array or an entry may be NULL)
 * against the content model of the first global element of that name: 1
 * fits, 0 does not, -1 for NULL arguments or an undeclared element. An
 * element declared without a type takes any children; one of a simple
 * type or of empty content takes none. */
QUORVEL_API int quorvel_xsd_content_valid(const QuorvelXsd *xsd, const char *element_name,
                                          const char *const *child_names, const char *const *child_namespaces,
                                          size_t count);

/* Validates a document against the schema and keeps the messages in the
 * handle, replacing those of the previous validation: 1 valid, 0 invalid,
 * -1 for a NULL argument (the old messages stay), a document without a
 * root element (the old messages are dropped all the same) or when memory
 * ran out during the run (the messages found so far are kept). The root
 * element needs a global declaration. xsi:type replaces the declared type
 * with one validly derived from it (unless the declaration blocks that)
 * and xsi:nil="true" makes a nillable element valid without content; both
 * are reported where they do not apply. xsi:schemaLocation and
 * xsi:noNamespaceSchemaLocation are not followed. A child a wildcard takes
 * is checked as its processContents says: skip checks nothing below it,
 * lax checks it by its global declaration when there is one (else as
 * xs:anyType), strict requires that declaration. Every element meets its
 * content model (also one without child elements), and character data
 * other than white space is refused where the content is element-only.
 * Identity constraints are evaluated with XPath, assertions and type
 * alternatives (XML Schema 1.1) with XQuery. No default or fixed value is
 * added to the document. */
QUORVEL_API int quorvel_xsd_validate(QuorvelXsd *xsd, QuorvelDocument *doc);
/* Number of messages of the last validation; 0 before any and for NULL. */
QUORVEL_API uint64_t quorvel_xsd_error_count(const QuorvelXsd *xsd);
/* The index-th message (from 0), owned by the schema until the next
 * validation or free; NULL out of range, before any validation, for NULL. */
QUORVEL_API const char *quorvel_xsd_error_at(const QuorvelXsd *xsd, uint64_t index);
/* Source line of the element the index-th message is about; 0 when unknown or out of range. */
QUORVEL_API int quorvel_xsd_error_line(const QuorvelXsd *xsd, uint64_t index);
/* Source column of that element; 0 when unknown or out of range. */
QUORVEL_API int quorvel_xsd_error_column(const QuorvelXsd *xsd, uint64_t index);

/* ---- end of XML Schema ---- */

/* ------------------------------------------------------------------------
 * Schematron
 * ------------------------------------------------------------------------ */

/* An ISO Schematron schema with its phases, variables, parameters, abstract
 * patterns and abstract rules settled while reading. Read-only once made:
 * one schema may serve runs on several threads, each on its own document.
 * Released with quorvel_schematron_free. Elements and attributes are
 * recognised by local name; expressions are XPath texts evaluated with the
 * prefixes the schema's ns elements bind. */
typedef struct QuorvelSchematron QuorvelSchematron;

/* Reads a schema from text, with the phase given (NULL or "" for the
 * schema's defaultPhase, or none). Status 0; -4 NULL text; -2 for text that
 * is not well-formed XML, a schema error or memory running out, whose
 * message is in quorvel_last_error(). Expressions are not checked here: a
 * malformed test shows only when a run evaluates it. */
QUORVEL_API QuorvelSchematron *quorvel_schematron_parse_phase(const char *text, size_t length, const char *phase,
                                                              int *status);
/* As quorvel_schematron_parse_phase with the schema's default phase. */
QUORVEL_API QuorvelSchematron *quorvel_schematron_parse(const char *text, size_t length, int *status);
/* As quorvel_schematron_parse on the file's bytes. Status -4 NULL path, -7
 * when the file cannot be read, -1 when it cannot be held in memory, else
 * as quorvel_schematron_parse. */
QUORVEL_API QuorvelSchematron *quorvel_schematron_parse_file(const char *path, int *status);
/* Releases a Schematron schema; NULL is ignored. */
QUORVEL_API void quorvel_schematron_free(QuorvelSchematron *schema);
/* Always NULL: a schema that fails to read gives no handle (its message is
 * in quorvel_last_error()); kept for callers of earlier versions. */
QUORVEL_API const char *quorvel_schematron_error(QuorvelSchematron *schema);

/* Checks the document against the schema and returns the report, an SVRL
 * document (freed with quorvel_document_free): a root
 * "svrl:schematron-output" with one "svrl:failed-assert" or
 * "svrl:successful-report" per firing, in firing order, each with "test"
 * (as the schema writes it) and "location" attributes, an "svrl:text" child
 * holding the message, and an "svrl:diagnostic-reference" per diagnostic
 * the assert or report names. The phase "#ALL" runs every pattern.
 * NULL for a NULL argument or when the report cannot be made. The run uses
 * the document: one run at a time per document; while it runs, the XPath
 * function key() answers the schema's key declarations. The document is
 * left as it was, apart from a document node made on the way. */
QUORVEL_API QuorvelDocument *quorvel_schematron_validate(QuorvelSchematron *schema, QuorvelDocument *doc);
/* 1 when no assert failed (successful reports do not count); 0 when one
 * did, for a NULL argument, or when the report or one of its firings could
 * not be made. */
QUORVEL_API int quorvel_schematron_valid(QuorvelSchematron *schema, QuorvelDocument *doc);

/* ---- end of Schematron ---- */

#ifdef __cplusplus
}
#endif

#endif /* QUORVEL_H */
