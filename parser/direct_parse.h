// The single-pass parser: reads a whole UTF-8 text once and builds the tree
// of a new document inline.
#pragma once

#include <cstddef>

#include "core/memory/block_zone.h"
#include "quorvel.h"

// Copy mode keeps a private copy of the input as the document's source text;
// in-place mode makes the caller's text the source text (it must outlive the
// document). The tree is built over a private working copy in both modes.
enum class DirectParseMode { kInPlace = 0, kCopy = 2 };

// Set in `flags` when the caller has checked the text's well-formedness
// already; otherwise the parse checks it first (and, recovering, lists
// every error it passes over in the document's diagnostics).
inline constexpr unsigned kDpTextChecked = 0x80000000u;

// `flags` carries QUORVEL_PARSE_NO_DUP_ATTR_CHECK, QUORVEL_PARSE_NO_POSITIONS
// and kDpTextChecked.
QuorvelDocument *direct_parse_internal(const char *text, size_t len, unsigned flags, DirectParseMode mode,
                                       bool drop_blank, bool dtd_defaults, bool keep_entity_refs, bool recover);

// The single-pass parser in copy mode with a reader of the external
// parameter entities that the internal subset refers to (used while the
// parse runs, not kept); NULL with the last error set when the text is not
// well-formed.
QuorvelDocument *direct_parse_with_pe_loader(const char *text, size_t len, QuorvelDtdPeLoader loader,
                                             void *loader_data);

// What a parse reads besides its text: the external parameter entities of
// the internal subset (through `pe_loader`, used while the parse runs, not
// kept) and, with `general_entities`, external parsed general entities
// from local files, resolved against `base` (through the XML catalogs when
// they name no local file; never the network).
struct DpExternalReading {
  QuorvelDtdPeLoader pe_loader = nullptr;
  void *pe_loader_data = nullptr;
  bool general_entities = false;
  // A reference to an entity that no declaration read names is an error
  // (with the entity's name and position), never the text "&name;".
  bool refuse_undeclared = false;
  const char *base = nullptr;
  // When set (and no allocation hook is), the document's arena is carved
  // from this zone and lent to it: freeing the document leaves the block
  // to the zone's owner, which releases all its blocks at once.
  qv::BlockZone *arena_zone = nullptr;
};

// The single-pass parser in copy mode reading external entities as
// `external` says; `flags` as direct_parse_internal's, with
// QUORVEL_PARSE_DROP_BLANK_TEXT, QUORVEL_PARSE_DTD_DEFAULTS,
// QUORVEL_PARSE_KEEP_ENTITY_REFS and QUORVEL_PARSE_RECOVER honoured too.
QuorvelDocument *direct_parse_external(const char *text, size_t len, unsigned flags,
                                       const DpExternalReading &external);
