// The pull parser: the push tokenizer turned inside out, with a queue of
// events filled by its handlers and drained by quorvel_pull_next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "quorvel.h"

namespace qv {
class StreamDecoder;
}

struct PullBatchChunk {
  PullBatchChunk *next;
  size_t capacity;
  size_t used;
  char bytes[];
};

// Input is fed to the tokenizer in windows of about this many bytes, each
// ending before a '<', so that the queue and the scratch strings stay
// bounded by a window's events however large the input.
inline constexpr size_t kPullWindow = 16384;
// A file is read into a block of this size, grown only for a construct
// (comment, CDATA section, tag) longer than the block.
inline constexpr size_t kPullFileBlock = 65536;
// A file is read this many bytes at a time, then made UTF-8 into the block.
inline constexpr size_t kPullFileRead = 16384;

struct QuorvelPull {
  QuorvelSaxParser *parser;
  QuorvelSaxHandlers handlers;
  const char *text;             // the caller's buffer, or the file block
  size_t length;                // bytes in text
  size_t consumed;              // where the tokenizer stopped
  size_t window_end;            // end of the last window fed
  FILE *file;                   // file input, else NULL
  const char *source;           // a caller's buffer read piece by piece (see
                                // quorvel_pull_new_in_place), else NULL
  size_t source_length;
  size_t source_read;           // bytes of source made UTF-8 so far
  char *block;                  // file input: bytes read and not yet consumed
  size_t block_capacity;
  uint32_t file_ended;          // the last read came short
  qv::StreamDecoder *decoder;   // file and source input: its bytes made UTF-8 as they are read
  char *raw;                    // file input: the bytes of one read
  uint32_t input_failed;        // the input's encoding failed where the text ends
  uint32_t exhausted;
  uint32_t error;               // a fatal tokenizer error stopped the feeding
  uint32_t out_of_memory;       // an event or a part of it could not be kept
  uint32_t out_of_memory_reported;  // ... and an error event says so
  int32_t error_line;           // line and column of the last error reported
  int32_t error_column;
  // Position of the last event: the byte offset in text where it ended and
  // the line and column counted up to there (the column in bytes).
  size_t counted;
  size_t event_end;
  int32_t line;
  int32_t column;
  uint32_t after_cr;            // the last byte counted was a carriage return
  uint32_t at_start;            // nothing counted yet
  uint32_t no_positions;        // the caller asked for none
  uint32_t positions_on_demand; // events go unstamped; pull_position_here counts
  QuorvelPullEvent *ring;
  size_t head;
  size_t tail;
  size_t capacity;
  QuorvelPullEvent current;
  PullBatchChunk *batch_chunks;
  uint32_t current_from_batch;
  const char **batch_attrs;
  size_t batch_pair_count;
  size_t batch_attr_capacity;
};

// Fills the embedded handler table with the queueing handlers.
void pull_install_handlers(QuorvelPull *p);
// Gives a new event the line and column where its construct starts (the
// tokenizer stands at its end while it reports it).
void pull_stamp_position(QuorvelPull *p, QuorvelPullEvent *event);
// Line and column where the tokenizer stands now, counted on demand (for
// readers that want places only for errors of their own).
void pull_position_here(QuorvelPull *p, int *line, int *column);
// Counts the first `dropped` bytes of text before they leave the file block.
void pull_positions_drop(QuorvelPull *p, size_t dropped);
// Frees the strings and attribute array an event owns.
void pull_event_release(QuorvelPullEvent *event);
// True when the queue holds no event.
inline bool pull_queue_empty(const QuorvelPull *p) { return p->head == p->tail; }
// A QUORVEL_PULL_ERROR event just taken is fatal when the feeding stopped
// on it, or when it says memory ran out: it is the last event there will
// be. Every error the tokenizer reports today stops the feeding (a
// redefined attribute too); the test keeps an error queued before other
// events from ending a reader early.
inline bool pull_error_is_fatal(const QuorvelPull *p) {
  return (p->error || p->out_of_memory_reported) && pull_queue_empty(p);
}

static_assert(sizeof(QuorvelPullEvent) == 56, "QuorvelPullEvent is read by layout");
static_assert(offsetof(QuorvelPullEvent, kind) == 0);
static_assert(offsetof(QuorvelPullEvent, line) == 4);
static_assert(offsetof(QuorvelPullEvent, name) == 8);
static_assert(offsetof(QuorvelPullEvent, value) == 16);
static_assert(offsetof(QuorvelPullEvent, value_len) == 24);
static_assert(offsetof(QuorvelPullEvent, attrs) == 32);
static_assert(offsetof(QuorvelPullEvent, attr_count) == 40);
static_assert(offsetof(QuorvelPullEvent, borrowed) == 48);
static_assert(offsetof(QuorvelPullEvent, column) == 52);
static_assert(sizeof(QuorvelPullBatchItem) == 32, "QuorvelPullBatchItem is read by layout");
static_assert(offsetof(QuorvelPullBatchItem, name) == 8);
static_assert(offsetof(QuorvelPullBatchItem, value) == 16);
static_assert(offsetof(QuorvelPullBatchItem, value_len) == 24);
