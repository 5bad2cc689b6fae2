// Iterparse in mode 0 over a 100 MB document keeps its memory flat: the
// document is generated on the fly into a FIFO and the parser's own memory
// is measured through the allocation hooks.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "quorvel.h"
#include "support/measuring_hooks.h"

namespace {

constexpr size_t kTarget = size_t{100} << 20;

// Writes <root> and items of about 4 KiB until kTarget bytes are out.
size_t write_document(const std::string &path) {
  FILE *out = std::fopen(path.c_str(), "wb");
  if (!out) return 0;
  const std::string text(4000, 't');
  size_t written = 0, items = 0;
  const std::string root = "<root xmlns:p=\"urn:p\">";
  written += std::fwrite(root.data(), 1, root.size(), out);
  while (written < kTarget) {
    const std::string n = std::to_string(items++);
    std::string item = "<item id=\"" + n + "\" first=\"value-of-the-first-" + n + "\" second=\"value-of-the-second-" +
                       n + "\" third=\"value-of-the-third-" + n + "\"><p:name>n" + n + "</p:name><text>" + text +
                       "</text></item>\n";
    written += std::fwrite(item.data(), 1, item.size(), out);
  }
  std::fwrite("</root>", 1, 7, out);
  std::fclose(out);
  return items;
}

TEST(IterparseMemory, ModeZeroStaysFlatOverAHundredMegabytes) {
  char dir[] = "/tmp/quorvel_fifo_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/doc.xml";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  size_t items_written = 0;
  std::thread writer([&] { items_written = write_document(path); });

  size_t items = 0;
  size_t peak_after_first = 0;
  size_t peak = 0;
  size_t live = 0;
  bool all_items = true;
  {
    qvtest::ScopedMeasuringHooks hooks;
    QuorvelIterparse *it = quorvel_iterparse_new_file(path.c_str());
    EXPECT_NE(it, nullptr);
    while (QuorvelElement *e = quorvel_iterparse_next(it)) {
      all_items = all_items && std::string(quorvel_element_name(e)) == "item";
      if (++items == 100) peak_after_first = hooks.peak();
    }
    EXPECT_STREQ(quorvel_iterparse_error(it), nullptr);
    quorvel_iterparse_free(it);
    peak = hooks.peak();
    live = hooks.live();
  }
  writer.join();
  unlink(path.c_str());
  rmdir(dir);

  EXPECT_TRUE(all_items);
  EXPECT_EQ(items, items_written);
  EXPECT_GT(items, 20000u);
  // What the first hundred items needed is all the rest needs.
  EXPECT_EQ(peak, peak_after_first);
  EXPECT_LT(peak, size_t{1} << 20);
  EXPECT_EQ(live, 0u);
}

}  // namespace
