// The explicit stack of the element writer: one frame per element whose
// children are being written, so that trees of any depth are written
// without recursion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/records/node_records.h"
#include "output/serialize_names.h"

struct OutputBuffer;

// What an element's start tag left in force for its descendants.
enum DefaultNamespaceState : uint8_t {
  kDefaultUndeclared = 0,  // no open element declares a default namespace
  kDefaultEmpty = 1,       // the nearest declaration is xmlns=""
  kDefaultNonEmpty = 2,    // the nearest declaration names a namespace
};

// Text children of a CDATA-section element, collected to be written as one
// section.
struct CdataText {
  char *bytes;
  size_t length;
  size_t capacity;
};

struct SerializerFrame {
  QuorvelElement *element;
  QualifiedName name;
  CdataText cdata_text;
  uint8_t children_inline;  // children without indentation and line breaks
  uint8_t cdata_pending;    // cdata_text holds text not yet written
  uint8_t block_lines;      // HTML: a line break before the end tag
  uint8_t default_namespace;
  uint8_t cdata_element;    // a CDATA-section element
  uint8_t raw_text;         // HTML raw-text element
  // Sizes of the namespace fixup's scopes before the element entered them.
  size_t scope_model;
  size_t scope_output;
};

class FrameStack {
 public:
  FrameStack() = default;
  FrameStack(const FrameStack &) = delete;
  FrameStack &operator=(const FrameStack &) = delete;
  ~FrameStack();

  // Room for the first 512 frames; false without memory.
  bool init();
  // A zeroed frame on top, doubling the stack when full; NULL when it
  // cannot grow.
  SerializerFrame *push() {
    if (count_ == capacity_ && !grow()) return nullptr;
    SerializerFrame *frame = frames_ + count_++;
    // Field by field: zeroing the whole record at once compiles to a
    // string store, which costs more than the stores of its fields.
    frame->element = nullptr;
    frame->name = QualifiedName{};
    frame->cdata_text = CdataText{nullptr, 0, 0};
    frame->children_inline = frame->cdata_pending = frame->block_lines = 0;
    frame->default_namespace = frame->cdata_element = frame->raw_text = 0;
    frame->scope_model = frame->scope_output = 0;
    return frame;
  }
  // Drops the top frame and its collected text.
  void pop() {
    if (!count_) return;
    if (frames_[count_ - 1].cdata_text.bytes) release_cdata_text(frames_ + count_ - 1);
    --count_;
  }
  SerializerFrame *top() const { return count_ ? frames_ + count_ - 1 : nullptr; }
  size_t size() const { return count_; }

 private:
  bool grow();
  static void release_cdata_text(SerializerFrame *frame);

  SerializerFrame *frames_ = nullptr;
  size_t count_ = 0;
  size_t capacity_ = 0;
};

// Adds text to the frame's collected CDATA text (first room 128 bytes,
// doubled until the text and a NUL fit). False without memory.
bool cdata_text_append(SerializerFrame *frame, std::string_view text);
// Writes the collected text as a CDATA section and empties it.
void cdata_text_write(SerializerFrame *frame, OutputBuffer *out);
// The same when text is pending.
inline void cdata_text_flush(SerializerFrame *frame, OutputBuffer *out) {
  if (frame->cdata_pending) cdata_text_write(frame, out);
}
