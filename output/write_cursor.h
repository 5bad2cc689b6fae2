// A write position inside an output buffer's block for writers that
// reserve room once per node and fill it directly: the buffer's length is
// committed only where other code appends through the buffer, and at the
// end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "output/serialize_write.h"

class WriteCursor {
  // Runs and markup up to this size (2^59 bytes) make no overflowing sum
  // at the escapers' factors (at most 6 bytes per byte).
  static constexpr size_t kRunBound = size_t{1} << 59;

 public:
  explicit WriteCursor(OutputBuffer *out) : out_(out) { load(); }

  // Room for `count` bytes and the NUL behind them; false (the buffer's
  // error set) when the block cannot grow.
  bool room(size_t count) {
    if (static_cast<size_t>(limit_ - w) > count) return true;
    return grow(count);
  }
  // Room for an escaped run of `count` bytes growing to `factor` bytes
  // each (at most 6), `extra` bytes of markup and the escapers' margin.
  bool room_escaped(size_t count, size_t factor, size_t extra) {
    if (count > kRunBound || extra > kRunBound) {
      out_->error = 1;
      return false;
    }
    return room(count * factor + extra + 16);
  }
  // Hands the buffer to code that appends through it, and takes it back.
  OutputBuffer *commit() {
    out_commit(out_, w);
    return out_;
  }
  // Where the write position is in the text, and a return to such a place.
  size_t offset() const { return static_cast<size_t>(w - out_->data); }
  void rewind(size_t offset) { w = out_->data + offset; }
  void load() {
    w = out_->data + out_->length;
    limit_ = out_->data + out_->capacity;
  }

  char *w;

 private:
  bool grow(size_t count) {
    out_->length = static_cast<uint64_t>(w - out_->data);
    const bool grown = out_room(out_, count);
    load();
    return grown;
  }

  OutputBuffer *out_;
  char *limit_;
};

