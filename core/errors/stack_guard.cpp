// The calling thread's stack bounds, read once per thread.
#include "core/errors/stack_guard.h"
#include "core/memory/thread_state.h"

#include <pthread.h>

#include <cstddef>

namespace {

// Margin of a large stack: room for the deepest leaf work under the last
// checked level, sanitizer frames included.
constexpr size_t kLargeMargin = 2u << 20;

struct StackBounds {
  uintptr_t low = 0;
  uintptr_t high = 0;
  uintptr_t floor = 0;
  bool read = false;
};

QV_THREAD_LOCAL StackBounds t_bounds;

StackBounds read_bounds() {
  StackBounds bounds;
  bounds.read = true;
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return bounds;
  void *low = nullptr;
  size_t size = 0;
  int status = pthread_attr_getstack(&attributes, &low, &size);
  pthread_attr_destroy(&attributes);
  if (status != 0 || low == nullptr || size == 0) return bounds;
  bounds.low = reinterpret_cast<uintptr_t>(low);
  bounds.high = bounds.low + size;
  // A small stack keeps half of itself: frames of sanitized builds are
  // several times larger than optimized ones.
  size_t margin = size / 2 < kLargeMargin ? size / 2 : kLargeMargin;
  bounds.floor = bounds.low + margin;
  return bounds;
}

}  // namespace

namespace qv {

uintptr_t stack_floor() {
  if (!t_bounds.read) t_bounds = read_bounds();
  uintptr_t frame = current_frame();
  // A caller on another stack (a coroutine's) is not measured.
  if (frame < t_bounds.low || frame >= t_bounds.high) return 0;
  return t_bounds.floor;
}

bool stack_left() { return stack_room(stack_floor()); }

}  // namespace qv
