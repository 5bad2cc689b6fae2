// How much of the thread's stack is left: recursive walks (expression
// parsing and evaluation, template and query nesting, schema checks,
// serialization) ask before each level instead of counting levels, so a
// limit fits whatever stack the calling thread has.
#pragma once

#include <cstdint>

namespace qv {

// Smallest thread stack every depth limit still reports with a message.
inline constexpr uint64_t kMinimumThreadStack = 64u << 10;

// Lowest address a recursive walk may reach on the calling thread: the
// bottom of its stack plus a margin kept for what runs under the last
// checked level (leaf work, messages, the sanitizers). 0 when the thread's
// stack cannot be told, or when the caller does not run on it.
uintptr_t stack_floor();

inline uintptr_t current_frame() { return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)); }

// Whether one more level fits above the floor (no floor: always).
inline bool stack_room(uintptr_t floor) { return floor == 0 || current_frame() >= floor; }

// stack_room with the calling thread's floor.
bool stack_left();

}  // namespace qv
