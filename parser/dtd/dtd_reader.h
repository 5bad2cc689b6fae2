// Internals shared by the pieces of the DTD reader.
//
// The reader keeps the texts it is reading on an explicit stack of frames:
// the input, the replacement text of a parameter entity referenced between
// declarations, or a declaration with its parameter-entity references
// substituted. A frame is popped when its text is read to the end, so the
// stack only ever holds nested expansions: at most
// kDtdParameterEntityNestingLimit + 1 frames, without recursion and
// without any limit on how many references follow each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "parser/dtd/dtd.h"

// Longest name a parameter-entity reference may have.
inline constexpr size_t kDtdMaxReferenceName = 127;

struct DtdFrame {
  const char *cursor;
  const char *end;
  char *owned;                          // heap text released when the frame ends, or NULL
  const DtdEntityDeclaration *entity;   // the parameter entity whose text this is, or NULL
  int level;                            // parameter-entity expansions around this text
  int open_sections;                    // INCLUDE sections opened in this text and not yet closed
  const char *base;                     // location of the external text this text comes from, or NULL
};

struct DtdReader {
  QuorvelDtd *dtd;
  DtdFrame frames[kDtdParameterEntityNestingLimit + 1];
  int frame_count;
  uint64_t inserted;                    // parameter-entity bytes inserted so far
  uint64_t limit;                       // most bytes that may be inserted
  bool stopped;                         // the limit was hit: reading ends
  bool out_of_memory;                   // a substitution could not be built
};

// Charges bytes of parameter-entity text against the reader's limit. On
// exceeding it the reader stops, the DTD is marked malformed and the thread's
// last error tells why; false then.
bool dtd_reader_charge(DtdReader &reader, uint64_t bytes);

// Marks the DTD malformed because a reference would nest deeper than the
// limit, with a last-error text saying so.
void dtd_reader_too_deep(DtdReader &reader);

// The declaration from its '<' to its '>' (or to the end of the frame),
// with parameter-entity references replaced: the replacement texts of
// internal entities, and for an external one the text its loader returns
// (followed by the unscanned rest, to be substituted when read). Returns a
// heap block (released with rt_free) of *length bytes, or NULL when no
// reference was replaced (read the declaration in place), when no memory
// is left (out_of_memory and malformed set) or when the reader stopped.
char *dtd_substitute_decl_pes(DtdReader &reader, const char *declaration, size_t length, int level,
                              size_t *out_length);

// The external text behind a parameter entity, from its loader: a heap block
// of *length bytes (released with qv::hook_free), or NULL, noted in the DTD
// as unread when the entity has a system identifier.
char *dtd_load_external_entity(QuorvelDtd *dtd, const DtdEntityDeclaration *entity, size_t *length);

// Readers of one declaration each: p points at its "<!"; the result is
// where reading goes on. A declaration that cannot be read sets the
// malformed flag and is skipped.
const char *dtd_read_entity_decl(QuorvelDtd *dtd, const char *p, const char *end);
const char *dtd_read_element_decl(QuorvelDtd *dtd, const char *p, const char *end);
const char *dtd_read_notation_decl(QuorvelDtd *dtd, const char *p, const char *end);
const char *dtd_read_attlist_decl(QuorvelDtd *dtd, const char *p, const char *end);

// A pool copy of the bytes, or NULL when no memory (the DTD is then marked
// malformed, since something it declares is lost).
char *dtd_pool_copy(QuorvelDtd *dtd, std::string_view text);
