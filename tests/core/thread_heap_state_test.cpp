// Per-thread state kept on the heap: the last-error message of each thread
// is its own, made on the thread's first failure, kept through
// quorvel_thread_cleanup and released when the thread exits; a message
// that cannot be stored for want of memory reads as such; releases
// arranged for thread exit run once per thread. The XPath function lookups
// (whose memo is per-thread heap state too) answer alike on many threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/memory/alloc.h"
#include "core/errors/last_error.h"
#include "core/memory/thread_state.h"
#include "quorvel.h"

namespace {

TEST(ThreadHeapState, EachThreadKeepsItsOwnLastError) {
  constexpr int kThreads = 8;
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &wrong] {
      for (int round = 0; round < 300; ++round) {
        qv::set_last_error(round, t, "thread %d round %d", t, round);
        std::string want = "thread " + std::to_string(t) + " round " + std::to_string(round);
        const char *got = quorvel_last_error();
        int line = -1, column = -1;
        quorvel_last_error_position(&line, &column);
        if (!got || want != got || line != round || column != t) ++wrong[static_cast<size_t>(t)];
      }
    });
  for (std::thread &thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[static_cast<size_t>(t)], 0) << "thread " << t;
}

TEST(ThreadHeapState, MessageOutlivesThreadCleanup) {
  std::string kept;
  std::thread([&] {
    qv::set_last_error_message("kept %s", "message");
    quorvel_thread_cleanup();
    const char *message = quorvel_last_error();
    kept = message ? message : "<none>";
  }).join();
  EXPECT_EQ(kept, "kept message");
}

TEST(ThreadHeapState, MessageThatCannotBeStoredReadsAsOutOfMemory) {
  std::string lost, later, restored;
  int line = -1, column = -1;
  bool fired_on_empty_restore = true;
  std::thread([&] {
    // An empty message restored on a thread without a record makes none.
    qv::LastErrorSnapshot empty{};
    qv::fault_injection_arm(1);
    qv::restore_last_error(empty);
    fired_on_empty_restore = qv::fault_injection_fired();
    qv::fault_injection_arm(0);

    qv::fault_injection_arm(1);
    qv::set_last_error(5, 6, "never %s", "kept");
    qv::fault_injection_arm(0);
    const char *message = quorvel_last_error();
    lost = message ? message : "<none>";
    quorvel_last_error_position(&line, &column);

    qv::LastErrorSnapshot snapshot{};
    qv::save_last_error(&snapshot);
    qv::set_last_error(7, 8, "stored");
    later = quorvel_last_error() ? quorvel_last_error() : "<none>";
    qv::restore_last_error(snapshot);
    restored = quorvel_last_error() ? quorvel_last_error() : "<none>";
  }).join();
  EXPECT_FALSE(fired_on_empty_restore);
  EXPECT_NE(lost.find("out of memory"), std::string::npos) << lost;
  EXPECT_EQ(line, 5);
  EXPECT_EQ(column, 6);
  EXPECT_EQ(later, "stored");
  EXPECT_EQ(restored, lost);
}

std::atomic<int> g_exit_runs{0};
void count_exit() { ++g_exit_runs; }

TEST(ThreadHeapState, ExitReleaseRunsOncePerThread) {
  g_exit_runs = 0;
  std::vector<std::thread> threads;
  std::atomic<int> arranged{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 3; ++i) arranged += qv::run_at_thread_exit(count_exit) ? 1 : 0;
    });
  for (std::thread &thread : threads) thread.join();
  EXPECT_EQ(arranged.load(), 12);
  EXPECT_EQ(g_exit_runs.load(), 4);
}

// Function calls resolve on threads that start, look up and end side by
// side: each finds the functions the standard and its own names register.
// Each thread reads a document of its own, as the interface asks of
// evaluations running at once (a document's lazy indexes are built by the
// first reader that needs them).
TEST(ThreadHeapState, FunctionLookupsAnswerOnEveryThread) {
  static const char xml[] = "<r><a>1</a><a>2</a><b>x</b></r>";
  struct Row {
    const char *expression;
    const char *value;
  };
  static const Row kRows[] = {
      {"count(//a)", "2"},           {"concat(name(/*), '-', string(//b))", "r-x"},
      {"sum(//a)", "3"},             {"string-length(normalize-space(' a b '))", "3"},
      {"translate('abc', 'b', 'B')", "aBc"}, {"substring-after('k=v', '=')", "v"},
  };
  constexpr int kThreads = 6;
  std::vector<int> wrong(kThreads, 0);
  for (int wave = 0; wave < 3; ++wave) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        QuorvelDocument *doc = quorvel_parse_string(xml, sizeof xml - 1, nullptr);
        if (doc == nullptr) ++wrong[static_cast<size_t>(t)];
        for (int round = 0; doc != nullptr && round < 20; ++round)
          for (const Row &row : kRows) {
            QuorvelXPathResult *result = quorvel_xpath_eval(doc, nullptr, row.expression);
            char *value = result ? quorvel_xpath_result_string(result) : nullptr;
            if (!value || std::strcmp(value, row.value) != 0) ++wrong[static_cast<size_t>(t)];
            quorvel_free_string(value);
            quorvel_xpath_result_free(result);
          }
        quorvel_document_free(doc);
        quorvel_thread_cleanup();
      });
    for (std::thread &thread : threads) thread.join();
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[static_cast<size_t>(t)], 0) << "thread " << t;
}

}  // namespace
