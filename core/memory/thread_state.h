// Per-thread state of the library. Small state lives in thread-local
// variables of the initial-exec model (one load from the thread pointer,
// no call into the dynamic linker), which needs the library's whole
// thread-local block to stay small; larger per-thread records live on the
// heap, reached through one such pointer and released when the thread exits.
#pragma once

// The model of every thread-local variable of the library.
#define QV_THREAD_LOCAL __attribute__((tls_model("initial-exec"))) thread_local

namespace qv {

using ThreadExitRelease = void (*)();

// Arranges for `release` to run once when the calling thread exits (a
// function already arranged is not added again). False when the thread's
// list is full; the caller then keeps nothing it would have to release.
bool run_at_thread_exit(ThreadExitRelease release);

}  // namespace qv
