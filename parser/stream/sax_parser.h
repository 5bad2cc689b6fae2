// The resumable push tokenizer under the SAX, pull, iterparse and recorder
// interfaces: its record, its states and the steps shared between files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quorvel.h"

namespace qv {
class StreamDecoder;
class WfChecker;
}

enum SxsState : uint32_t {
  SXS_PROLOG = 0,
  SXS_ELEMENT_NAME = 1,
  SXS_IN_TAG = 2,
  SXS_ATTR_NAME = 3,
  SXS_AFTER_ATTR_NAME = 4,
  SXS_BEFORE_ATTR_VALUE = 5,
  SXS_ATTR_VALUE = 6,
  SXS_CONTENT = 7,
  SXS_TEXT = 8,
  SXS_CLOSING_TAG_NAME = 9,
  SXS_COMMENT = 10,
  SXS_CDATA = 11,
  SXS_PI = 12,
  SXS_DONE = 13,
  SXS_ERROR = 14,
  // An end tag whose name matched, waiting for its '>'.
  SXS_CLOSING_TAG_END = 15,
  // The tokenizer stopped on an error before the check had read the rest
  // of the input: later pieces go to the check alone, and the error
  // reported is the check's, or the tokenizer's own (held in error_text,
  // held_line, held_column) once the check passes the whole input.
  SXS_HELD = 16,
};

// The first frames live inside the parser; deeper ones in blocks of as
// many frames, made as the nesting reaches them and kept until the parser
// is freed (a frame never moves: names and attribute arrays point into it).
inline constexpr size_t kSxsInlineFrames = 256;
inline constexpr size_t kSxsFrameBlock = 256;
// Entity references nested deeper are refused by the check before.
inline constexpr size_t kSxsMaxEntityNesting = 16;

// The input an entity's replacement text interrupted: read on from
// `resume` to `end` once the text is read, at the position it had.
struct SxsEntityFrame {
  const char *resume;
  const char *end;
  uint32_t line;
  uint32_t column;
};
inline constexpr size_t kSxsInlineName = 48;
inline constexpr size_t kSxsInlineSlots = 12;
inline constexpr uint32_t kSxsSkipDupCheck = 0x08;
inline constexpr uint32_t kSxsSkipPositions = 0x10;

struct SxsScratchChunk {
  SxsScratchChunk *next;
  size_t capacity;
  size_t used;
  char bytes[];
};

// One open element.
struct SxsFrame {
  char inline_name[kSxsInlineName];
  char *heap_name;              // names longer than 47 bytes, else NULL
  const char *name;             // inline_name, heap_name or a scratch copy
  size_t name_length;
  const char *inline_attrs[kSxsInlineSlots];
  const char **heap_attrs;      // NULL until the inline slots overflow
  const char **attrs;           // inline_attrs or heap_attrs; NULL-terminated
  size_t pair_count;
  size_t slot_capacity;         // slots usable for pairs (the terminator apart)
};

struct QuorvelSaxParser {
  const QuorvelSaxHandlers *handlers;
  void *user_data;
  const char *cursor;
  const char *end;
  uint32_t line;
  uint32_t column;
  uint32_t error_flag;
  char error_text[256];
  uint32_t held_line;
  uint32_t held_column;
  uint32_t skip_flags;
  SxsScratchChunk *scratch_head;
  SxsScratchChunk *scratch_tail;
  char *input;                  // retained input: bytes not yet consumed
  size_t input_length;
  size_t input_capacity;
  uint32_t state;
  SxsFrame frames[kSxsInlineFrames];
  size_t depth;
  SxsFrame **frame_blocks;      // frames from kSxsInlineFrames on, a block each
  size_t frame_block_count;
  size_t frame_block_capacity;
  // Open elements allowed: the thread's nesting limit when the parser was
  // made (quorvel_get_max_depth).
  size_t max_depth;
  // Bytes past the cursor already searched in vain by a step that waited
  // for more input; the step resumes its search there.
  size_t scan_resume;
  uint32_t scan_resume_set;     // the running step set scan_resume
  const char *pending_name;     // attribute name read, value not yet
  uint32_t pending_line;
  uint32_t pending_column;
  char quote;                   // opening quote of the value being read
  uint32_t streaming;
  uint32_t one_shot;
  uint32_t started;
  uint32_t ended;
  uint32_t is_final;            // the piece being dispatched is the last
  // The well-formedness check of the bytes fed (NULL until the first feed
  // makes it): the tokenizer reads no further than its first error.
  qv::WfChecker *wf;
  uint64_t fed_offset;          // where in the input the next feed starts
  uint32_t bom_checked;         // a byte-order mark at the start was looked for
  // Handlers are done with the scratch strings they were handed once they
  // return (push SAX outside one-shot mode): scratch is recycled as it
  // grows, so that it stays as large as the longest construct needs.
  uint32_t recycle_scratch;
  // The conversion of the caller's bytes to UTF-8 (NULL until the first
  // feed through sxs_feed_bytes makes it).
  qv::StreamDecoder *decoder;
  // References to declared entities being read through their replacement
  // text, innermost last, and the replacement bytes read so far.
  SxsEntityFrame entity_frames[kSxsMaxEntityNesting];
  uint32_t entity_depth;
  uint64_t entity_bytes;
  // Event positions (quorvel_sax_parser_event_position), off until asked
  // for: the line and column of the cursor between steps, counted over the
  // input (not over an entity's replacement text), and where the construct
  // being reported starts.
  uint32_t track_events;
  uint32_t track_line;
  uint32_t track_column;
  uint32_t event_line;
  uint32_t event_column;
};

// Result of one step of the state machine.
enum class SxsStep { kNext, kWait, kFail };

// Library-internal entry points shared with the pull parser and recorder.
int quorvel_sax_streaming_feed(QuorvelSaxParser *p, const char *data, size_t length, int is_final);
// Feeds bytes that stay valid and in place after the call (a caller's
// buffer read window by window): nothing is retained, and *consumed tells
// where the next feed must start (at data + *consumed, with at least the
// bytes not consumed). Never mixed with quorvel_sax_streaming_feed on one
// parser.
int sxs_feed_in_place(QuorvelSaxParser *p, const char *data, size_t length, int is_final, size_t *consumed);
int sxs_dispatch(QuorvelSaxParser *p, int is_final);
// Feeds bytes in any encoding the library reads: they are made UTF-8 and
// go to quorvel_sax_streaming_feed; an encoding error is reported after
// the events of the text before it.
int sxs_feed_bytes(QuorvelSaxParser *p, const char *data, size_t length, int is_final);
// Reports an error found outside the tokenizer (the input's encoding) with
// its line and column, and stops.
void sxs_report_input_error(QuorvelSaxParser *p, const char *message, int line, int column);
void sxs_decoder_free(QuorvelSaxParser *p);

// Checks the bytes of a piece that starts at `offset` of the input (bytes
// already checked are skipped): true when they hold no error, with *usable
// set to the bytes of the piece the check has passed (all of them in the
// last piece); false with *usable set to the bytes of the piece before the
// first error, which the tokenizer may still read before
// sxs_report_check_error reports it.
bool sxs_check_piece(QuorvelSaxParser *p, uint64_t offset, const char *data, size_t length, int is_final,
                     size_t *usable);
// The offset in the input up to which the tokenizer may read: the check's
// first error, else the end of the bytes it has passed (it holds those
// after it: a construct not yet ended, a sequence cut short).
uint64_t sxs_check_readable(const QuorvelSaxParser *p);
// Reports the check's first error, with its line and column, and stops.
void sxs_report_check_error(QuorvelSaxParser *p);
// What the check says of the input when the tokenizer stops on an error:
// it found an error of its own, it read the whole input without one (or
// there is no check), or it waits for more input to decide.
enum class SxsCheckVerdict { kFailed, kPassed, kPending };
SxsCheckVerdict sxs_check_verdict(const QuorvelSaxParser *p);
// Reports the tokenizer's error held in SXS_HELD, and stops.
void sxs_report_held_error(QuorvelSaxParser *p);
// Frees the check.
void sxs_check_free(QuorvelSaxParser *p);
void sxs_set_error(QuorvelSaxParser *p, const char *message);
// Drops every scratch string once the caller is done with what it was
// handed: a no-op while a start tag is being read (its strings are still
// pending). The names (one-shot mode) and namespace declarations of the
// open elements move to the chunk that is kept.
void sxs_scratch_recycle(QuorvelSaxParser *p);
// sxs_scratch_recycle once the scratch strings fill more than one chunk or
// a sizeable one, when the parser recycles as it goes.
void sxs_scratch_recycle_when_grown(QuorvelSaxParser *p);

// Attribute values that refer to entities the document declares: whether
// the value holds such a reference, and a scratch copy of the value with
// each replaced by its replacement text (references in it replaced in
// turn, its white space characters read as spaces), character references
// and the predefined entities decoded. NULL when memory runs out or the
// expansion passes its limits (the parser then stops with the error).
bool sxs_value_has_declared_reference(QuorvelSaxParser *p, const char *bytes, size_t length);
// The first reference in [start, stop) to an internal entity the document
// declares (the predefined ones apart, which the text decoder replaces):
// its '&', with its replacement text and the byte past its ';'. NULL when
// there is none.
const char *sxs_declared_reference(QuorvelSaxParser *p, const char *start, const char *stop, const char **text,
                                   size_t *text_length, const char **after);
const char *sxs_expanded_value(QuorvelSaxParser *p, const char *bytes, size_t length);

// Scratch strings (NUL-terminated copies that live until the parser is
// freed or recycled); NULL when memory runs out.
char *sxs_scratch_append(QuorvelSaxParser *p, const char *bytes, size_t length);
// XML line-end handling over bytes read from the input: each CR LF pair
// and each CR alone becomes one LF, in place. Returns the new length.
size_t sxs_normalize_line_ends(char *text, size_t length);
// Room for `count` pointers in scratch; NULL when memory runs out.
const char **sxs_scratch_pointers(QuorvelSaxParser *p, size_t count);
void sxs_scratch_free(QuorvelSaxParser *p);

// Frames.
bool sxs_push_frame(QuorvelSaxParser *p, const char *name, size_t length);
bool sxs_frame_add_pair(SxsFrame *frame, const char *name, const char *value);
// Adds to the open element's attributes the namespace declarations the
// internal subset gives it by default and it does not write itself, as a
// tree parse binds them; false when memory runs out.
bool sxs_add_defaulted_namespaces(QuorvelSaxParser *p);
void sxs_emit_start_element(QuorvelSaxParser *p);
// Reports end_element and the end of the frame's prefix mappings, pops it.
void sxs_close_element(QuorvelSaxParser *p);
void sxs_release_frames(QuorvelSaxParser *p);
// Frees the blocks of deep frames (with the parser).
void sxs_free_frame_blocks(QuorvelSaxParser *p);

// The frame of the open element at `index` (0 = the root).
inline SxsFrame &sxs_frame(QuorvelSaxParser *p, size_t index) {
  if (index < kSxsInlineFrames) return p->frames[index];
  index -= kSxsInlineFrames;
  return p->frame_blocks[index / kSxsFrameBlock][index % kSxsFrameBlock];
}

// Event positions around one step of the dispatcher: where the construct
// the step starts lies (before it), and the count over the bytes it read
// (after it; `before` is where the cursor stood, `entity_depth` the nesting
// of entities then).
void sxs_mark_event(QuorvelSaxParser *p);
void sxs_track_step(QuorvelSaxParser *p, const char *before, uint32_t entity_depth);

// Position counting over consumed bytes (nothing with skip flag 0x10).
void sxs_count_positions(QuorvelSaxParser *p, const char *bytes, size_t length);
inline void sxs_count(QuorvelSaxParser *p, const char *bytes, size_t length) {
  if (!(p->skip_flags & kSxsSkipPositions)) sxs_count_positions(p, bytes, length);
}
// Called when a construct ends: content when elements are open, else prolog.
inline uint32_t sxs_state_after_markup(const QuorvelSaxParser *p) { return p->depth ? SXS_CONTENT : SXS_PROLOG; }

// States (one file per family).
SxsStep sxs_step_prolog(QuorvelSaxParser *p);
SxsStep sxs_step_element_name(QuorvelSaxParser *p);
SxsStep sxs_step_in_tag(QuorvelSaxParser *p);
SxsStep sxs_step_attr_name(QuorvelSaxParser *p);
SxsStep sxs_step_after_attr_name(QuorvelSaxParser *p);
SxsStep sxs_step_before_attr_value(QuorvelSaxParser *p);
SxsStep sxs_step_attr_value(QuorvelSaxParser *p);
SxsStep sxs_step_content(QuorvelSaxParser *p);
SxsStep sxs_step_text(QuorvelSaxParser *p);
SxsStep sxs_step_closing_tag_name(QuorvelSaxParser *p);
SxsStep sxs_step_closing_tag_end(QuorvelSaxParser *p);
SxsStep sxs_step_comment(QuorvelSaxParser *p);
SxsStep sxs_step_cdata(QuorvelSaxParser *p);
SxsStep sxs_step_pi(QuorvelSaxParser *p);

// Markup bodies shared by the prolog and content states. Each reads the
// construct whose body starts at `body` (the cursor is at its opener),
// reports it, and moves the cursor past it; kWait when the terminator is
// not there yet (the search resumes after the next feed).
SxsStep sxs_read_comment(QuorvelSaxParser *p, const char *body);
SxsStep sxs_read_cdata(QuorvelSaxParser *p, const char *body);
SxsStep sxs_read_pi(QuorvelSaxParser *p, const char *body);
// The document type declaration starting at the cursor ("<!DOCTYPE").
SxsStep sxs_skip_doctype(QuorvelSaxParser *p);

// Waits for more input, or fails with `message` at the end of the last piece.
SxsStep sxs_wait_or_fail(QuorvelSaxParser *p, const char *message);
// Fails with `message`.
SxsStep sxs_fail(QuorvelSaxParser *p, const char *message);
// Reads a name at the cursor into *length without consuming it: kNext
// when it is complete, kWait when it may go on in the next piece, kFail
// with `message` when no name starts there.
SxsStep sxs_read_name(QuorvelSaxParser *p, const char *message, size_t *length);

// Grows a hook-family block, keeping the first `used` bytes; NULL (the old
// block kept) when memory runs out.
void *sxs_grow_block(void *block, size_t used, size_t new_size);

// The XML declaration at the cursor, skipped without an event.
bool sxs_at_xml_declaration(const QuorvelSaxParser *p);
SxsStep sxs_skip_xml_declaration(QuorvelSaxParser *p);

// The handler table is filled by callers slot by slot, in this order.
static_assert(sizeof(QuorvelSaxHandlers) == 11 * sizeof(void (*)()), "eleven handler slots");
static_assert(offsetof(QuorvelSaxHandlers, start_document) == 0);
static_assert(offsetof(QuorvelSaxHandlers, characters) == 4 * sizeof(void (*)()));
static_assert(offsetof(QuorvelSaxHandlers, error) == 10 * sizeof(void (*)()));
