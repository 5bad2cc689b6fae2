// The recording handlers: one record per event, strings appended to the
// arena with a NUL after each.
#include <climits>
#include <cstring>

#include "core/memory/alloc.h"
#include "parser/stream/recorder.h"

namespace {

// Starting sizes, allocated on first use and doubled from there. Clearing the recorder between
// feeds keeps the grown buffers.
constexpr size_t kFirstRecords = 64;
constexpr size_t kFirstArena = 512;

// The user pointer is the recorder itself, as make_parser hands it to the parser.
QuorvelSaxRecorder &rec_of(void *user) { return *static_cast<QuorvelSaxRecorder *>(user); }

// A zeroed record of the given kind; NULL (the event is dropped) when the
// table cannot grow or the feed already overflowed its arena.
QuorvelSaxRecord *reserve(QuorvelSaxRecorder &rec, uint8_t kind) {
  // Once a feed has overflowed, its records are all dropped at the end, so recording more would be
  // wasted work.
  if (rec.overflow) return nullptr;
  if (rec.count == rec.capacity) {
    const size_t capacity = rec.capacity ? rec.capacity * 2 : kFirstRecords;
    void *grown = qv::rt_realloc(rec.records, capacity * sizeof(QuorvelSaxRecord));
    if (!grown) return nullptr;
    rec.records = static_cast<QuorvelSaxRecord *>(grown);
    rec.capacity = capacity;
  }
  // The pointer holds until the next reserve, which may move the table. Storing strings moves only
  // the arena, so a handler can fill one record across several store calls.
  QuorvelSaxRecord *record = &rec.records[rec.count++];
  // The slot may hold a record of an earlier feed or fresh memory from realloc; fields a handler
  // does not set have to read as zero.
  std::memset(static_cast<void *>(record), 0, sizeof *record);
  record->kind = kind;
  return record;
}

// Appends bytes and a NUL; their offset and length go to *offset and
// *length. Memory running out leaves both 0; passing the arena limit marks
// the feed as overflowed.
void store(QuorvelSaxRecorder &rec, const char *bytes, size_t length, uint32_t *offset, int32_t *stored_length) {
  if (rec.overflow) return;
  // The length is checked first because it is stored as a signed 32-bit number. The sum counts the
  // NUL, so a string that ends exactly at the limit still fits.
  if (length > INT32_MAX || rec.arena_length + length + 1 > rec.arena_limit) {
    rec.overflow = 1;
    return;
  }
  const size_t needed = rec.arena_length + length + 1;
  if (needed > rec.arena_capacity) {
    // Doubles until the string fits: with 512 bytes and 1300 needed, the capacity goes to 1024 and
    // then 2048.
    size_t capacity = rec.arena_capacity ? rec.arena_capacity : kFirstArena;
    while (capacity < needed) capacity *= 2;
    void *grown = qv::rt_realloc(rec.arena, capacity);
    if (!grown) return;
    rec.arena = static_cast<char *>(grown);
    rec.arena_capacity = capacity;
  }
  if (length) std::memcpy(rec.arena + rec.arena_length, bytes, length);
  rec.arena[rec.arena_length + length] = '\0';
  // The cast loses nothing: the limit check keeps each string's start below arena_limit, which is
  // at most 2^32. An offset is stored instead of a pointer because the arena may move as it grows.
  if (offset) *offset = static_cast<uint32_t>(rec.arena_length);
  if (stored_length) *stored_length = static_cast<int32_t>(length);
  rec.arena_length = needed;
}

// A null text is stored like an empty one, with length 0 and a single NUL byte, so a reader of the
// records cannot tell the two apart.
void store_string(QuorvelSaxRecorder &rec, const char *text, uint32_t *offset, int32_t *length) {
  store(rec, text ? text : "", text ? std::strlen(text) : 0, offset, length);
}

void record_named(void *user, uint8_t kind, const char *name) {
  QuorvelSaxRecorder &rec = rec_of(user);
  if (QuorvelSaxRecord *r = reserve(rec, kind)) store_string(rec, name, &r->name_offset, &r->name_length);
}

void record_value(void *user, uint8_t kind, const char *value) {
  QuorvelSaxRecorder &rec = rec_of(user);
  if (QuorvelSaxRecord *r = reserve(rec, kind)) store_string(rec, value, &r->value_offset, &r->value_length);
}

// Stores the name, then the attributes as one block of NUL-terminated strings, name and value in
// turn. With the block at offset 10, a="1" b="2" puts its strings at 10, 12, 14 and 16, with a
// count of 2.
void record_start_element(void *user, const char *name, const char **attrs) {
  QuorvelSaxRecorder &rec = rec_of(user);
  QuorvelSaxRecord *r = reserve(rec, 2);
  if (!r) return;
  store_string(rec, name, &r->name_offset, &r->name_length);
  if (!attrs || !attrs[0]) return;
  const size_t block = rec.arena_length;
  int32_t pairs = 0;
  // The list ends at a null name. A null value is stored as an empty string, which keeps names and
  // values alternating.
  for (size_t i = 0; attrs[i]; i += 2, ++pairs) {
    store_string(rec, attrs[i], nullptr, nullptr);
    store_string(rec, attrs[i + 1], nullptr, nullptr);
  }
  if (rec.overflow) return;
  r->attr_offset = static_cast<uint32_t>(block);
  r->attr_count = pairs;
}

// The length comes with the event, so the text needs no NUL of its own and is not measured with
// strlen.
void record_characters(void *user, const char *text, uint64_t length) {
  QuorvelSaxRecorder &rec = rec_of(user);
  if (QuorvelSaxRecord *r = reserve(rec, 4))
    store(rec, text, static_cast<size_t>(length), &r->value_offset, &r->value_length);
}

void record_pi(void *user, const char *target, const char *data) {
  QuorvelSaxRecorder &rec = rec_of(user);
  QuorvelSaxRecord *r = reserve(rec, 7);
  if (!r) return;
  store_string(rec, target, &r->name_offset, &r->name_length);
  store_string(rec, data, &r->value_offset, &r->value_length);
}

void record_start_prefix(void *user, const char *prefix, const char *uri) {
  QuorvelSaxRecorder &rec = rec_of(user);
  QuorvelSaxRecord *r = reserve(rec, 8);
  if (!r) return;
  store_string(rec, prefix, &r->name_offset, &r->name_length);
  store_string(rec, uri, &r->value_offset, &r->value_length);
}

// The only handler that fills in line and column; in the other kinds of record both stay 0.
void record_error(void *user, const char *message, int32_t line, int32_t column) {
  QuorvelSaxRecorder &rec = rec_of(user);
  QuorvelSaxRecord *r = reserve(rec, 10);
  if (!r) return;
  store_string(rec, message, &r->value_offset, &r->value_length);
  r->line = line;
  r->column = column;
}

}  // namespace

// The entries are positional, so they must follow the member order of QuorvelSaxHandlers. Each
// handler's record kind equals its position here, from 0 to 10. This has to run before
// make_parser, which passes the table to the parser.
void recorder_install_handlers(QuorvelSaxRecorder *rec) {
  rec->handlers = QuorvelSaxHandlers{
      [](void *user) { reserve(rec_of(user), 0); },
      [](void *user) { reserve(rec_of(user), 1); },
      record_start_element,
      [](void *user, const char *name) { record_named(user, 3, name); },
      record_characters,
      [](void *user, const char *text) { record_value(user, 5, text); },
      [](void *user, const char *text) { record_value(user, 6, text); },
      record_pi,
      record_start_prefix,
      [](void *user, const char *prefix) { record_named(user, 9, prefix); },
      record_error,
  };
}
