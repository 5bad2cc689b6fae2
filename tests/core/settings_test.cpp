/*
 * Checks the library's fixed texts and its small per-thread state: version, status strings, depth
 * limit, strict mode, last error and memory hooks. Tests that change the depth, the strict mode or
 * the hooks put them back before they end, because the next test on the same thread would
 * otherwise inherit them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "core/memory/alloc.h"
#include "core/errors/last_error.h"
#include "quorvel.h"

namespace {

TEST(Version, TextAndComponents) {
  EXPECT_STREQ(quorvel_version(), "1.9.364");
  int major = 0, minor = 0, patch = 0;
  quorvel_version_components(&major, &minor, &patch);
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 9);
  EXPECT_EQ(patch, 364);
  quorvel_version_components(nullptr, nullptr, nullptr);  // tolerated
}

TEST(Status, TextsForEveryCode) {
  const struct {
    int code;
    const char *text;
  } cases[] = {
      {0, "OK"},
      {-1, "Memory allocation failed"},
      {-2, "XML parse error"},
      {-3, "XPath evaluation error"},
      {-4, "NULL argument"},
      {-5, "Invalid argument"},
      {-6, "Not found"},
      {-7, "I/O error"},
      {1, "Unknown error"},
      {-8, "Unknown error"},
      {1 << 30, "Unknown error"},
      {-(1 << 30), "Unknown error"},
  };
  // Both functions must give the same text. The codes 1 and -8 lie just outside the known range of
  // -7 to 0, and the two huge ones far outside it; all four must fall back to the unknown text.
  for (const auto &c : cases) {
    EXPECT_STREQ(quorvel_status_string(c.code), c.text) << c.code;
    EXPECT_STREQ(quorvel_error_message(c.code), c.text) << c.code;
  }
}

TEST(Settings, DepthAndStrictReadBack) {
  // Zero and negative values select the default of 256, while 1 is kept as given. Strict mode is
  // stored as a flag, so 7 reads back as 1.
  quorvel_set_max_depth(0);
  EXPECT_EQ(quorvel_get_max_depth(), 256);
  quorvel_set_max_depth(-5);
  EXPECT_EQ(quorvel_get_max_depth(), 256);
  quorvel_set_max_depth(1);
  EXPECT_EQ(quorvel_get_max_depth(), 1);
  quorvel_set_strict_mode(7);
  EXPECT_EQ(quorvel_get_strict_mode(), 1);
  quorvel_set_strict_mode(0);
  EXPECT_EQ(quorvel_get_strict_mode(), 0);
  quorvel_set_max_depth(0);
}

void *test_alloc(size_t n) { return malloc(n); }
void test_free(void *p) { free(p); }

TEST(Settings, EveryThreadStartsFresh) {
  quorvel_set_max_depth(12);
  quorvel_set_strict_mode(1);
  quorvel_set_memory_management_functions(test_alloc, test_free);
  qv::set_last_error(3, 4, "boom %d", 1);

  // Each variable starts with a value that a fresh thread must not report, so one that was never
  // written cannot pass the checks.
  int depth = -1, strict = -1, line = -1, column = -1;
  const char *last = "unset";
  QuorvelAllocFunction hook = test_alloc;
  // The thread writes to locals captured by reference; the join comes before they are read.
  std::thread([&] {
    depth = quorvel_get_max_depth();
    strict = quorvel_get_strict_mode();
    last = quorvel_last_error();
    quorvel_last_error_position(&line, &column);
    hook = quorvel_get_memory_allocation_function();
  }).join();
  EXPECT_EQ(depth, 256);
  EXPECT_EQ(strict, 0);
  EXPECT_EQ(last, nullptr);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(column, 0);
  EXPECT_EQ(hook, nullptr);

  // The settings of this thread are untouched.
  EXPECT_EQ(quorvel_get_max_depth(), 12);
  EXPECT_EQ(quorvel_get_memory_allocation_function(), &test_alloc);
  EXPECT_EQ(quorvel_get_memory_deallocation_function(), &test_free);
  EXPECT_STREQ(quorvel_last_error(), "boom 1");
  quorvel_last_error_position(&line, &column);
  EXPECT_EQ(line, 3);
  EXPECT_EQ(column, 4);

  quorvel_set_memory_management_functions(nullptr, nullptr);
  quorvel_set_strict_mode(0);
  quorvel_set_max_depth(0);
}

TEST(LastError, TruncatedTo511Characters) {
  std::string long_text(2000, 'x');
  // The long text arrives through %s, so the limit applies to the formatted message.
  qv::set_last_error(1, 2, "%s", long_text.c_str());
  ASSERT_NE(quorvel_last_error(), nullptr);
  EXPECT_EQ(std::strlen(quorvel_last_error()), 511u);
}

long g_hook_calls = 0;
void *counting(size_t n) {
  ++g_hook_calls;
  return malloc(n);
}

TEST(AllocBuffer, ZeroNeverCallsTheHook) {
  g_hook_calls = 0;
  quorvel_set_memory_management_functions(counting, test_free);
  EXPECT_EQ(quorvel_alloc_buffer(0), nullptr);
  EXPECT_EQ(g_hook_calls, 0);
  // The zero request returned null without reaching the hook; a real one must reach it exactly
  // once.
  void *block = quorvel_alloc_buffer(16);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(g_hook_calls, 1);
  test_free(block);
  quorvel_set_memory_management_functions(nullptr, nullptr);
  block = quorvel_alloc_buffer(16);
  ASSERT_NE(block, nullptr);
  // Without hooks the buffer must be one that plain free accepts.
  free(block);
}

}  // namespace
