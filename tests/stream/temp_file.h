// Test helper: a file in /tmp holding the given bytes, removed again.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

struct TempFile {
  char path[32] = "/tmp/quorvel_stream_XXXXXX";
  explicit TempFile(const std::string &bytes) {
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    if (fd >= 0) {
      EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      close(fd);
    }
  }
  TempFile(const TempFile &) = delete;
  TempFile &operator=(const TempFile &) = delete;
  ~TempFile() { std::remove(path); }
};
