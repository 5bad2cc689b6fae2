// Shared fixture of the pool tests: every test starts and ends with the
// thread's recycle lists and both parts of the retained blocks empty.
#pragma once

#include <gtest/gtest.h>

#include "core/memory/pool.h"
#include "core/memory/pool_internal.h"

class PoolCachesTest : public ::testing::Test {
 protected:
  static void ReleaseCaches() {
    pool_release_thread_recycle_lists();
    retain_release_thread_blocks();
    retain_release_process_blocks();
  }
  void SetUp() override { ReleaseCaches(); }
  void TearDown() override { ReleaseCaches(); }
};
