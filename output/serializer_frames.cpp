// Growth of the element writer's frame stack and of the CDATA text its
// frames collect.
#include "output/serializer_frames.h"

#include <cstring>

#include "core/memory/alloc.h"
#include "output/serialize_write.h"

namespace {

constexpr size_t kInitialFrames = 512;
constexpr size_t kInitialCdataText = 128;

}  // namespace

// The frames live in raw memory and have no destructors of their own, so each is popped to free
// its collected text before the array goes.
FrameStack::~FrameStack() {
  while (count_) pop();
  qv::rt_free(frames_);
}

bool FrameStack::init() {
  frames_ = static_cast<SerializerFrame *>(qv::rt_alloc(kInitialFrames * sizeof(SerializerFrame)));
  capacity_ = frames_ ? kInitialFrames : 0;
  return frames_ != nullptr;
}

bool FrameStack::grow() {
  size_t bytes = 0;
  // The byte count is checked so that a wrapped product cannot yield a block smaller than
  // capacity_ claims.
  if (__builtin_mul_overflow(capacity_ * 2, sizeof(SerializerFrame), &bytes)) return false;
  void *grown = qv::rt_realloc(frames_, bytes);
  if (!grown) return false;
  // The block may have moved: frame pointers from earlier push() or top() calls are stale after a
  // push that grows.
  frames_ = static_cast<SerializerFrame *>(grown);
  capacity_ *= 2;
  return true;
}

void FrameStack::release_cdata_text(SerializerFrame *frame) {
  qv::rt_free(frame->cdata_text.bytes);
  frame->cdata_text = CdataText{};
}

bool cdata_text_append(SerializerFrame *frame, std::string_view text) {
  CdataText &cdata = frame->cdata_text;
  // One byte is kept for the NUL: 127 bytes fit the first 128, and 128 bytes double it to 256.
  if (cdata.length + text.size() + 1 > cdata.capacity) {
    size_t capacity = cdata.capacity ? cdata.capacity : kInitialCdataText;
    while (capacity < cdata.length + text.size() + 1) {
      if (capacity > SIZE_MAX / 2) return false;
      capacity *= 2;
    }
    void *grown = qv::rt_realloc(cdata.bytes, capacity);
    if (!grown) return false;
    cdata.bytes = static_cast<char *>(grown);
    cdata.capacity = capacity;
  }
  if (!text.empty()) std::memcpy(cdata.bytes + cdata.length, text.data(), text.size());
  cdata.length += text.size();
  cdata.bytes[cdata.length] = '\0';
  // Set for an empty text too, so a later flush still calls write_cdata_section.
  frame->cdata_pending = 1;
  return true;
}

void cdata_text_write(SerializerFrame *frame, OutputBuffer *out) {
  write_cdata_section(out, std::string_view(frame->cdata_text.bytes, frame->cdata_text.length));
  // The block stays with the frame for the next text; pop() frees it.
  frame->cdata_text.length = 0;
  frame->cdata_pending = 0;
}
