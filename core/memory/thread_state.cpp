#include "core/memory/thread_state.h"

#include <cstddef>

namespace {

constexpr size_t kReleasesMax = 8;

// The releases arranged by the thread; its destructor runs them at thread
// exit. Touched only when a release is arranged, so the guard of an object
// with a destructor is read on that path alone.
struct ThreadExitList {
  qv::ThreadExitRelease releases[kReleasesMax];
  size_t count;
  ~ThreadExitList() {
    while (count > 0) releases[--count]();
  }
};
QV_THREAD_LOCAL ThreadExitList t_exit_list{};

}  // namespace

namespace qv {

bool run_at_thread_exit(ThreadExitRelease release) {
  ThreadExitList &list = t_exit_list;
  for (size_t i = 0; i < list.count; ++i)
    if (list.releases[i] == release) return true;
  if (list.count == kReleasesMax) return false;
  list.releases[list.count++] = release;
  return true;
}

}  // namespace qv
