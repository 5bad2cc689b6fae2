/*
 * Runs parses and other operations while one chosen allocation request fails, moving the failing
 * request on by one until a run ends without reaching it. Scoped objects install one of two
 * allocator pairs and reset the hooks to NULL on the way out: one pair counts calls to malloc and
 * free, the other places blocks gigabytes apart. In each run the hooks go in first, then the
 * failure is armed, and whether it fired is read before disarming. The counters and the next far
 * slot are kept per thread.
 */
#include "support/alloc_failure.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/memory/alloc.h"
#include "quorvel.h"

namespace qvtest {
namespace {

// Set back to zero by each ScopedHooks constructor, so a nested scope also restarts the counts of
// the outer one.
thread_local long t_hook_allocs = 0;
thread_local long t_hook_frees = 0;

void *counting_alloc(size_t size) {
  ++t_hook_allocs;
  return std::malloc(size);
}

void counting_free(void *block) {
  ++t_hook_frees;
  std::free(block);
}

// Far blocks: each in its own mapping at the next free one of kFarSlots
// addresses kFarSpacing bytes apart (from 16 TiB up to 80 TiB, clear of the
// program, its heap and the sanitizer's regions), with its mapping size in
// a 16-byte header.
constexpr uintptr_t kFarBase = uintptr_t{0x1000} << 32;
// 4 GiB, so the distance between blocks in different slots does not fit in 32 bits.
constexpr uintptr_t kFarSpacing = uintptr_t{4} << 30;
constexpr unsigned kFarSlots = 16384;
// Mappings start on a page boundary, so a 16-byte header keeps the returned address 16-byte
// aligned.
constexpr size_t kFarHeader = 16;
// Goes on from scope to scope and wraps at kFarSlots, so a freed slot is not reused until the
// others have had their turn.
thread_local unsigned t_far_next = 0;

void *far_alloc(size_t size) {
  // Header included, rounded up to whole 4096-byte pages: a request for 4080 bytes takes one page,
  // 4081 takes two.
  const size_t total = (size + kFarHeader + 4095) & ~size_t{4095};
  for (unsigned attempt = 0; attempt < kFarSlots; ++attempt) {
    void *hint = reinterpret_cast<void *>(kFarBase + (t_far_next++ % kFarSlots) * kFarSpacing);
    void *mapping =
        mmap(hint, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    // MAP_FIXED_NOREPLACE fails on an occupied address instead of replacing what is there, so the
    // search moves to the next slot. NULL is returned once every slot has been tried.
    if (mapping == MAP_FAILED) continue;
    std::memcpy(mapping, &total, sizeof total);
    return static_cast<char *>(mapping) + kFarHeader;
  }
  return nullptr;
}

void far_free(void *block) {
  // Without this check a NULL block would lead to reading a header just below address zero.
  if (!block) return;
  char *mapping = static_cast<char *>(block) - kFarHeader;
  size_t total = 0;
  std::memcpy(&total, mapping, sizeof total);
  // The whole mapping goes, so a later access to the block faults unless its slot has been filled
  // again.
  munmap(mapping, total);
}

// The document's serialization followed by one line per parse diagnostic.
std::string describe_document(QuorvelDocument *doc) {
  char *out = quorvel_document_serialize(doc, nullptr);
  std::string result = out ? out : "<serialize failed>";
  quorvel_free_string(out);
  const long count = quorvel_document_parse_diag_count(doc);
  for (long i = 0; i < count; ++i) {
    int code = 0;
    char message[256] = {0};
    quorvel_document_parse_diag(doc, static_cast<size_t>(i), &code, message, sizeof message);
    result += "\n[diagnostic " + std::to_string(code) + "] " + message;
  }
  return result;
}

}  // namespace

ScopedFarHooks::ScopedFarHooks() { quorvel_set_memory_management_functions(far_alloc, far_free); }
ScopedFarHooks::~ScopedFarHooks() { quorvel_set_memory_management_functions(nullptr, nullptr); }

std::string parse_and_serialize_far(std::string_view text, unsigned flags) {
  // Declared before the document exists and destroyed after it is freed, so its blocks go back
  // through far_free. The returned string does not use these hooks.
  ScopedFarHooks hooks;
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string_flags(text.data(), text.size(), flags, &status);
  if (!doc) return "<parse failed>";
  std::string result = describe_document(doc);
  quorvel_document_free(doc);
  return result;
}

// Returns how many requests were made to fail. If the parse makes 12 requests, runs 1 to 12 fire,
// run 13 does not and ends the loop, and the result is 12. A run may either succeed with the same
// output as the failure-free parse or return NULL with QUORVEL_ERROR_PARSE.
long check_parse_under_alloc_failures(std::string_view text, unsigned flags) {
  const std::string expected = parse_and_serialize_far(text, flags);
  EXPECT_EQ(expected.find("<parse failed>"), std::string::npos) << "the failure-free parse fails";
  long points = 0;
  bool failed = false;  // stops at the first wrong outcome of this call
  for (long n = 1; n < 1000000 && !failed; ++n) {
    ScopedFarHooks hooks;
    int status = 0;
    qv::fault_injection_arm(n);
    QuorvelDocument *doc = quorvel_parse_string_flags(text.data(), text.size(), flags, &status);
    const bool fired = qv::fault_injection_fired();
    // Disarmed before the document is described, so serializing and reading diagnostics cannot hit
    // the injected failure.
    qv::fault_injection_arm(0);
    if (doc) {
      const std::string got = describe_document(doc);
      if (got != expected) {
        size_t at = 0;
        while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
        // Starts the excerpt up to 40 bytes before the first difference, without going below zero.
        const size_t from = at > 40 ? at - 40 : 0;
        failed = true;
        ADD_FAILURE() << "request " << n << " failed, yet the parse succeeded; the output differs at byte " << at
                      << "\n  expected: ..." << expected.substr(from, 100) << "\n  got:      ..."
                      << got.substr(from, 100);
      }
      quorvel_document_free(doc);
    } else if (status != QUORVEL_ERROR_PARSE) {
      failed = true;
      ADD_FAILURE() << "request " << n << " failed and the parse returned NULL with status " << status;
    }
    // Checked last, so the run in which nothing failed is compared as well.
    if (!fired) break;
    ++points;
  }
  return points;
}

ScopedHooks::ScopedHooks() {
  t_hook_allocs = 0;
  t_hook_frees = 0;
  quorvel_set_memory_management_functions(counting_alloc, counting_free);
}

ScopedHooks::~ScopedHooks() { quorvel_set_memory_management_functions(nullptr, nullptr); }

long ScopedHooks::allocations() { return t_hook_allocs; }
long ScopedHooks::frees() { return t_hook_frees; }

bool alloc_failure_fired() { return qv::fault_injection_fired(); }

// Passes `n` on to `op` and returns whether the failure was reached; with 0 nothing is armed.
bool run_with_alloc_failure_at(long n, const std::function<void(long)> &op) {
  ScopedHooks hooks;
  qv::fault_injection_arm(n);
  op(n);
  const bool fired = qv::fault_injection_fired();
  qv::fault_injection_arm(0);
  return fired;
}

long run_with_alloc_failures(const std::function<void(long)> &op) {
  long points = 0;
  for (long n = 1; n < 100000; ++n) {
    if (!run_with_alloc_failure_at(n, op)) break;
    ++points;
    // Stops at the first fatal failure rather than repeating it for each later request.
    if (::testing::Test::HasFatalFailure()) break;
  }
  // One more run with no failure armed, to show that the failed ones left nothing behind that
  // breaks a normal run.
  run_with_alloc_failure_at(0, op);
  return points;
}

}  // namespace qvtest
