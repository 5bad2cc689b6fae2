// The SAX recorder: a push parser whose handlers store every event of a
// feed as a fixed-size record over one string arena.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quorvel.h"

static_assert(sizeof(QuorvelSaxRecord) == 40, "QuorvelSaxRecord is read by layout");
static_assert(offsetof(QuorvelSaxRecord, kind) == 0);
static_assert(offsetof(QuorvelSaxRecord, name_offset) == 8);
static_assert(offsetof(QuorvelSaxRecord, name_length) == 12);
static_assert(offsetof(QuorvelSaxRecord, value_offset) == 16);
static_assert(offsetof(QuorvelSaxRecord, value_length) == 20);
static_assert(offsetof(QuorvelSaxRecord, attr_offset) == 24);
static_assert(offsetof(QuorvelSaxRecord, attr_count) == 28);
static_assert(offsetof(QuorvelSaxRecord, line) == 32);
static_assert(offsetof(QuorvelSaxRecord, column) == 36);

// Record offsets are 32 bits: a feed may store at most this many bytes of
// strings (NULs included).
inline constexpr uint64_t kRecorderArenaLimit = uint64_t{1} << 32;

struct QuorvelSaxRecorder {
  QuorvelSaxParser *parser;
  QuorvelSaxHandlers handlers;
  uint32_t skip_flags;
  QuorvelSaxRecord *records;
  size_t count;
  size_t capacity;
  char *arena;
  size_t arena_length;
  size_t arena_capacity;
  uint64_t arena_limit;         // kRecorderArenaLimit; lower in tests
  uint32_t overflow;            // this feed's strings passed the limit
};

void recorder_install_handlers(QuorvelSaxRecorder *rec);
