// The two-phase tape parser: a structural scan that records every element,
// text run and attribute of a plain document as offsets in flat arrays (the
// tape), and a build pass that turns the tape into a tree.
//
// The scan accepts only documents without declarations, comments,
// processing instructions, CDATA sections, references and namespace
// declarations; it declines everything else, and the single-pass parser then
// reads the text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "parser/text_search.h"
#include "quorvel.h"

inline constexpr uint32_t kIlNone = 0xFFFFFFFFu;
inline constexpr uint8_t kIlElement = 0;
inline constexpr uint8_t kIlText = 1;

// One element or text run of the scan. The record-tape interface exports
// these fields, so their meaning is fixed.
struct IlRecord {
  uint32_t name_offset;      // element: its name in the copy; text: first byte
  uint32_t name_length;      // element: whole qualified name; text: bytes
  uint32_t parent;           // parent element record, kIlNone for the root
  int32_t next;              // next record with the same parent, -1 for the last
  uint32_t source_offset1;   // offset of the '<' (of a text run's first byte) plus one
  uint32_t start_end;        // element: just past the start tag's '>'; text: 0
  uint32_t end;              // element: just past the end tag (start_end when empty); text: 0
  uint32_t first_attribute;  // kIlNone when there is none (always for text)
  uint32_t attribute_count;
  uint8_t kind;              // kIlElement or kIlText
  uint8_t empty;             // written as an empty-element tag
  uint8_t flag;              // element: name of three bytes or more holding ':';
                             // text: the run holds a carriage return
  uint8_t has_parent;
};
static_assert(sizeof(IlRecord) == 40);
static_assert(offsetof(IlRecord, first_attribute) == 28);
static_assert(offsetof(IlRecord, kind) == 36);
static_assert(offsetof(IlRecord, flag) == 38);

struct IlAttrRecord {
  uint32_t name_offset;
  uint32_t name_length;
  uint32_t value_offset;  // first byte after the opening quote
  uint32_t value_length;
  uint32_t normalise;     // 1 when the value holds a tab, line feed or carriage return
};
static_assert(sizeof(IlAttrRecord) == 20);

inline constexpr int kIlInlineDepth = 256;

struct IlTape {
  IlRecord *records = nullptr;
  size_t count = 0;
  size_t capacity = 0;
  IlAttrRecord *attributes = nullptr;
  size_t attribute_count = 0;
  size_t attribute_capacity = 0;
  // Open elements (one per depth) and the last record appended at each
  // depth; inline up to the default nesting limit, else one heap block.
  uint32_t inline_open[kIlInlineDepth + 1];
  uint32_t inline_last[kIlInlineDepth + 1];
  uint32_t *open = nullptr;
  uint32_t *last = nullptr;
  void *heap_stacks = nullptr;
  uint32_t depth = 0;
  uint32_t max_depth = 0;  // deepest nesting of open elements seen
  // Set when a scan or a run failed for want of memory rather than
  // declining the text; kept until the next scan.
  bool out_of_memory = false;
};

// Presizes the arrays for the records the census of the text allows (an
// element per '<' that opens no end tag, a text run per '<', an attribute
// per '=' before a quote), so that a scan of a usual text never grows them;
// false when memory runs out.
bool il_tape_reserve(IlTape *tape, const TextCensus &census);
// Frees the arrays (the tape may be reused after il_tape_reserve).
void il_tape_release(IlTape *tape);

// Scans the len bytes of `copy`, which must be followed by 65 zero bytes.
// 1 when the whole input was accepted (root record index, offset just past
// the root and the number of whitespace bytes after it stored), else 0.
int quorvel_il_scan(const char *copy, size_t len, int drop_blank, IlTape *tape, uint32_t *root, size_t *end_offset,
                    size_t *trailing_whitespace);

// Copies the text into a padded heap block and scans it. 1 with the tape
// filled and *copy_out the block (the caller frees both, the block with
// qv::rt_free), or 0 with nothing left allocated. Requires
// 1 <= len <= 0x7FFFFFFE.
int quorvel_il_run(const char *text, size_t len, int drop_blank, IlTape *tape, char **copy_out, uint32_t *root);

// The tape parser as the parse entry points try it: a new document, or NULL
// when the path is disabled, the input too short, the flags exclude it, the
// scan declines or memory runs out. With `no_positions` no element position
// records are made, as in the single-pass parser. Unless the caller has
// `checked` the text already, a text the scan accepts is checked for
// well-formedness: NULL with the error in the thread's last error when it
// is not; with `no_dup_check` repeated attributes pass that check, as
// QUORVEL_PARSE_NO_DUP_ATTR_CHECK asks.
QuorvelDocument *dp_il_try(const char *text, size_t len, bool drop_blank, bool keep_entity_refs, bool dtd_defaults,
                           bool no_positions = false, bool checked = false, bool no_dup_check = false);

// The process's settings of the path, read from the environment once.
struct IlSettings {
  bool enabled;       // QUORVEL_INTERLEAVED set and not empty
  size_t min_length;  // QUORVEL_IL_MIN, else 65536
};
const IlSettings &il_settings();
// Reads a QUORVEL_IL_MIN value: decimal, signed; below 1 (or unreadable) is 0.
size_t il_parse_min_length(const char *value);
