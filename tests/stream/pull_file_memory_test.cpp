// Pull and iterparse over a regular file of tens of megabytes read it in
// pieces: the memory they hold through the allocation hooks stays far below
// the file's size, in UTF-8 and in UTF-16 (converted as it is read) alike.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "quorvel.h"
#include "support/measuring_hooks.h"

namespace {

constexpr size_t kTarget = size_t{40} << 20;

// Items of about 2 KiB until kTarget bytes; in UTF-16LE with a mark when asked.
std::string write_file(bool utf16) {
  char path[] = "/tmp/quorvel_pullmem_XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  FILE *out = fdopen(fd, "wb");
  auto put = [&](const std::string &s) {
    if (!utf16) {
      std::fwrite(s.data(), 1, s.size(), out);
      return s.size();
    }
    std::string wide;
    for (char c : s) {
      wide += c;
      wide += '\0';
    }
    std::fwrite(wide.data(), 1, wide.size(), out);
    return wide.size();
  };
  size_t written = utf16 ? std::fwrite("\xFF\xFE", 1, 2, out) : 0;
  written += put("<root>\n");
  const std::string text(2000, 't');
  for (size_t i = 0; written < kTarget; ++i)
    written += put("<item id='" + std::to_string(i) + "'><name>n</name><text>" + text + "</text></item>\n");
  put("</root>");
  std::fclose(out);
  return path;
}

TEST(PullFileMemory, FortyMegabytesInAFewHundredKilobytes) {
  for (const bool utf16 : {false, true}) {
    SCOPED_TRACE(utf16 ? "UTF-16" : "UTF-8");
    const std::string path = write_file(utf16);
    size_t starts = 0, items = 0, pull_peak = 0, iterparse_peak = 0;
    {
      qvtest::ScopedMeasuringHooks hooks;
      QuorvelPull *p = quorvel_pull_new_file(path.c_str());
      ASSERT_NE(p, nullptr);
      while (QuorvelPullEvent *event = quorvel_pull_next(p)) {
        EXPECT_NE(event->kind, QUORVEL_PULL_ERROR) << event->value;
        if (event->kind == QUORVEL_PULL_START_ELEMENT) ++starts;
      }
      quorvel_pull_free(p);
      pull_peak = hooks.peak();
    }
    {
      qvtest::ScopedMeasuringHooks hooks;
      QuorvelIterparse *it = quorvel_iterparse_new_file(path.c_str());
      ASSERT_NE(it, nullptr);
      while (quorvel_iterparse_next(it)) ++items;
      EXPECT_EQ(quorvel_iterparse_error(it), nullptr);
      quorvel_iterparse_free(it);
      iterparse_peak = hooks.peak();
    }
    std::remove(path.c_str());
    EXPECT_GT(items, 10000u);
    EXPECT_EQ(starts, 1 + 3 * items);
    EXPECT_LT(pull_peak, size_t{1} << 20);
    EXPECT_LT(iterparse_peak, size_t{1} << 20);
    std::printf("%s: pull peak %zu bytes, iterparse peak %zu bytes over %zu MB\n", utf16 ? "UTF-16" : "UTF-8",
                pull_peak, iterparse_peak, kTarget >> 20);
  }
}

}  // namespace
