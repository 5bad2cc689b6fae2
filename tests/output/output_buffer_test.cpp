// Output buffer: growth by doubling, NUL termination, the append helpers and
// their line-feed tracking, and that a buffer whose growth failed never
// hands out its text.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/memory/alloc.h"
#include "core/memory/pool.h"
#include "output/output_buffer.h"
#include "quorvel.h"
#include "support/alloc_failure.h"

namespace {

class OutputBufferTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(buf_, nullptr); }
  void TearDown() override { output_buffer_destroy(buf_); }

  std::string text() const { return std::string(buf_->data, buf_->length); }
  // The invariants every operation keeps.
  void expect_sound() const {
    EXPECT_LT(buf_->length, buf_->capacity);
    EXPECT_EQ(buf_->data[buf_->length], '\0');
    EXPECT_EQ(std::strlen(buf_->data), buf_->length);
  }

  OutputBuffer *buf_ = output_buffer_create();
};

TEST_F(OutputBufferTest, StartsEmpty) {
  EXPECT_EQ(buf_->capacity, 1024u);
  EXPECT_EQ(buf_->length, 0u);
  EXPECT_STREQ(buf_->data, "");
  EXPECT_EQ(buf_->indent_width, 0);
  EXPECT_EQ(buf_->html, 0);
  EXPECT_EQ(buf_->encoding, nullptr);
  EXPECT_EQ(buf_->error, 0);
}

TEST_F(OutputBufferTest, TextUpTo1023BytesFitsTheFirstBlock) {
  std::string text(1023, 'x');
  buffer_append(buf_, text.c_str());
  EXPECT_EQ(buf_->capacity, 1024u);
  buffer_append(buf_, "y");
  EXPECT_EQ(buf_->capacity, 2048u);
  EXPECT_EQ(this->text(), text + "y");
  expect_sound();
}

TEST_F(OutputBufferTest, AppendCharNeedsTwoFreeBytes) {
  buffer_append_len(buf_, std::string(1022, 'x').data(), 1022);
  buffer_append_char(buf_, 'a');
  EXPECT_EQ(buf_->capacity, 1024u);
  buffer_append_char(buf_, 'b');
  EXPECT_EQ(buf_->capacity, 2048u);
  EXPECT_EQ(buf_->length, 1024u);
  expect_sound();
}

// Chunks of many sizes: the text is exact, NUL-terminated, and the block is
// the smallest 1024 * 2^k that holds it with its NUL (no large block kept
// from an earlier text to grow into).
TEST_F(OutputBufferTest, GrowsByDoublingAcrossSizes) {
  retain_release_process_blocks();
  const size_t sizes[] = {1, 7, 1000, 17, 3000, 64, 9000, 1 << 16, 5, 300000, 1 << 20, 2};
  std::string expected;
  for (size_t size : sizes) {
    std::string chunk(size, static_cast<char>('a' + expected.size() % 26));
    buffer_append_len(buf_, chunk.data(), chunk.size());
    expected += chunk;
    EXPECT_EQ(buf_->length, expected.size());
    uint64_t smallest = 1024;
    while (smallest <= expected.size()) smallest *= 2;
    EXPECT_EQ(buf_->capacity, smallest) << "after " << expected.size() << " bytes";
    expect_sound();
  }
  EXPECT_EQ(text(), expected);
}

// A large text that ends (a destroyed buffer, a string the caller frees)
// leaves its block for the next buffer that grows past 256 KiB: that one
// takes it whole, with its text so far moved over, instead of new pages.
TEST_F(OutputBufferTest, GrowthTakesTheBlockOfAnEndedLargeText) {
  if (qv::hooks_active()) GTEST_SKIP() << "blocks are not kept while a hook is set";
  const struct {
    const char *how;
    bool as_string;
  } ends[] = {{"destroyed", false}, {"freed as a string", true}};
  for (const auto &end : ends) {
    retain_release_process_blocks();
    OutputBuffer *first = output_buffer_create();
    ASSERT_NE(first, nullptr);
    const std::string big(3 << 20, 'q');
    buffer_append_len(first, big.data(), big.size());
    ASSERT_EQ(first->capacity, uint64_t{4} << 20);
    const void *block = first->data;
    if (end.as_string) {
      char *taken = output_buffer_take(first, nullptr);
      ASSERT_NE(taken, nullptr);
      block = taken;
      quorvel_free_string(taken);
    } else {
      output_buffer_destroy(first);
    }
    const std::string start(5000, 's'), more(300000, 'm');
    buffer_append_len(buf_, start.data(), start.size());
    EXPECT_NE(buf_->data, block) << end.how;
    buffer_append_len(buf_, more.data(), more.size());
    EXPECT_EQ(buf_->data, block) << end.how;
    EXPECT_GE(buf_->capacity, start.size() + more.size() + 1) << end.how;
    EXPECT_EQ(text(), start + more) << end.how;
    expect_sound();
    output_buffer_destroy(buf_);
    buf_ = output_buffer_create();
    ASSERT_NE(buf_, nullptr);
  }
  retain_release_process_blocks();
}

TEST_F(OutputBufferTest, EnsureCapacityReservesExactlyTheCount) {
  EXPECT_TRUE(buffer_ensure_capacity(buf_, 1024));
  EXPECT_EQ(buf_->capacity, 1024u);
  EXPECT_TRUE(buffer_ensure_capacity(buf_, 1025));
  EXPECT_EQ(buf_->capacity, 2048u);
  buffer_append(buf_, "abc");
  EXPECT_TRUE(buffer_ensure_capacity(buf_, 2046));
  EXPECT_EQ(buf_->capacity, 4096u);

  // The writer's pattern: reserve, write behind length, terminate.
  ASSERT_TRUE(buffer_ensure_capacity(buf_, 4000 + 1));
  std::memset(buf_->data + buf_->length, 'z', 4000);
  buf_->length += 4000;
  buf_->data[buf_->length] = '\0';
  EXPECT_EQ(text(), "abc" + std::string(4000, 'z'));
  EXPECT_EQ(buf_->error, 0);
}

// Requests past the signed 64-bit range cannot be met: the error sticks and
// the text stays as it was; smaller appends afterwards still work.
TEST_F(OutputBufferTest, ImpossibleGrowthSetsStickyError) {
  buffer_append(buf_, "kept");
  const size_t impossible[] = {SIZE_MAX, SIZE_MAX - 1, static_cast<size_t>(INT64_MAX)};
  for (size_t count : impossible) {
    EXPECT_FALSE(buffer_ensure_capacity(buf_, count));
    buffer_append_len(buf_, "x", count);  // never read: the room check fails first
  }
  EXPECT_EQ(buf_->error, 1);
  EXPECT_EQ(text(), "kept");
  EXPECT_EQ(buf_->capacity, 1024u);
  buffer_append(buf_, "!");
  EXPECT_EQ(text(), "kept!");
  EXPECT_EQ(buf_->error, 1);
  expect_sound();
}

TEST_F(OutputBufferTest, NothingToAppend) {
  buffer_append(buf_, nullptr);
  buffer_append(buf_, "");
  buffer_append_len(buf_, nullptr, 5);
  buffer_append_len(buf_, "abc", 0);
  EXPECT_EQ(buf_->length, 0u);
  // NULL buffers are ignored.
  buffer_append(nullptr, "a");
  buffer_append_len(nullptr, "a", 1);
  buffer_append_char(nullptr, 'a');
  buffer_append_indent(nullptr);
  buffer_append_newline(nullptr);
  EXPECT_FALSE(buffer_ensure_capacity(nullptr, 1));
}

TEST_F(OutputBufferTest, AppendLenKeepsEmbeddedBytes) {
  buffer_append_len(buf_, "a\0b", 3);
  EXPECT_EQ(buf_->length, 3u);
  EXPECT_EQ(text(), std::string("a\0b", 3));
  EXPECT_EQ(buf_->data[3], '\0');
}

// Which operations track whether the last byte was a line feed.
TEST_F(OutputBufferTest, LastWasNewlineTracking) {
  struct Step {
    const char *what;
    void (*op)(OutputBuffer *);
    int start;
    int expected;
  };
  const Step steps[] = {
      {"append keeps 0", [](OutputBuffer *b) { buffer_append(b, "x\n"); }, 0, 0},
      {"append keeps 1", [](OutputBuffer *b) { buffer_append(b, "x"); }, 1, 1},
      {"append_len sets", [](OutputBuffer *b) { buffer_append_len(b, "x\n", 2); }, 0, 1},
      {"append_len clears", [](OutputBuffer *b) { buffer_append_len(b, "\nx", 2); }, 1, 0},
      {"append_len of nothing keeps", [](OutputBuffer *b) { buffer_append_len(b, "\n", 0); }, 1, 1},
      {"char sets", [](OutputBuffer *b) { buffer_append_char(b, '\n'); }, 0, 1},
      {"char clears", [](OutputBuffer *b) { buffer_append_char(b, 'x'); }, 1, 0},
      {"ensure keeps", [](OutputBuffer *b) { buffer_ensure_capacity(b, 5000); }, 1, 1},
  };
  for (const Step &step : steps) {
    buf_->last_was_newline = step.start;
    step.op(buf_);
    EXPECT_EQ(buf_->last_was_newline, step.expected) << step.what;
  }
}

struct IndentCase {
  const char *what;
  int32_t width;
  const char *unit;
  int32_t depth;
  int32_t html;
  int32_t indent_html;
  const char *expected;
};

TEST_F(OutputBufferTest, Indentation) {
  const IndentCase cases[] = {
      {"depth 0", 2, nullptr, 0, 0, 0, ""},
      {"spaces", 2, nullptr, 3, 0, 0, "      "},
      {"tabs, width 1", 1, "\t", 3, 0, 0, "\t\t\t"},
      {"tabs, width 8", 8, "\t", 3, 0, 0, "\t\t\t"},
      {"empty unit means spaces", 1, "", 2, 0, 0, "  "},
      {"longer unit", 4, "..", 2, 0, 0, "...."},
      {"no width", 0, "\t", 3, 0, 0, ""},
      {"negative width", -1, nullptr, 3, 0, 0, ""},
      {"html without indent_html", 2, nullptr, 1, 1, 0, ""},
      {"html with indent_html", 2, nullptr, 1, 1, 1, "  "},
  };
  for (const IndentCase &c : cases) {
    buf_->length = 0;
    buf_->data[0] = '\0';
    buf_->last_was_newline = 1;
    buf_->indent_width = c.width;
    buf_->indent_string = c.unit;
    buf_->depth = c.depth;
    buf_->html = c.html;
    buf_->indent_html = c.indent_html;
    buffer_append_indent(buf_);
    EXPECT_EQ(text(), c.expected) << c.what;
    EXPECT_EQ(buf_->last_was_newline, 1) << c.what;
    expect_sound();
  }
}

TEST_F(OutputBufferTest, DeepIndentationGrowsOnce) {
  buf_->indent_width = 4;
  buf_->depth = 1000;
  buffer_append_indent(buf_);
  EXPECT_EQ(text(), std::string(4000, ' '));
  EXPECT_EQ(buf_->capacity, 4096u);
  expect_sound();
}

TEST_F(OutputBufferTest, Newlines) {
  buffer_append_newline(buf_);
  EXPECT_EQ(text(), "") << "no line breaks without indentation";

  buf_->indent_width = 2;
  buffer_append_newline(buf_);
  buffer_append_newline(buf_);
  EXPECT_EQ(text(), "\n\n");
  EXPECT_EQ(buf_->last_was_newline, 1);

  buf_->collapse_newlines = 1;
  buffer_append_char(buf_, 'x');
  buffer_append_newline(buf_);
  buffer_append_newline(buf_);
  EXPECT_EQ(text(), "\n\nx\n") << "collapsed";

  // The HTML method without indent_html still breaks lines.
  buf_->collapse_newlines = 0;
  buf_->html = 1;
  buf_->depth = 1;
  buffer_append_indent(buf_);
  buffer_append_newline(buf_);
  EXPECT_EQ(text(), "\n\nx\n\n");
}

TEST_F(OutputBufferTest, TakeHandsOverExactText) {
  buffer_append(buf_, "<a>");
  buffer_append_len(buf_, "text", 4);
  buffer_append_char(buf_, '!');
  buffer_append(buf_, "</a>");
  size_t length = 99;
  char *out = output_buffer_take(buf_, &length);
  buf_ = nullptr;  // taken
  ASSERT_NE(out, nullptr);
  EXPECT_STREQ(out, "<a>text!</a>");
  EXPECT_EQ(length, 12u);
  quorvel_free_string(out);
}

TEST_F(OutputBufferTest, TakeRefusesTextAfterFailedGrowth) {
  buffer_append(buf_, "partial");
  EXPECT_FALSE(buffer_ensure_capacity(buf_, SIZE_MAX));
  buffer_append(buf_, " and more");  // fits: still written, but the text is not whole
  size_t length = 99;
  EXPECT_EQ(output_buffer_take(buf_, &length), nullptr);
  buf_ = nullptr;
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(output_buffer_take(nullptr, &length), nullptr);
  output_buffer_destroy(nullptr);
}

// Writes a document-sized text through every helper; growth happens
// several times along the way.
std::string write_sample(OutputBuffer *buf) {
  std::string expected;
  buf->indent_width = 2;
  for (int i = 0; i < 400; ++i) {
    buf->depth = i % 5;
    buffer_append_indent(buf);
    expected.append(static_cast<size_t>(2 * (i % 5)), ' ');
    buffer_append(buf, "<item>");
    buffer_append_len(buf, "value & text", 12);
    buffer_append_char(buf, ';');
    buffer_append(buf, "</item>");
    buffer_append_newline(buf);
    expected += "<item>value & text;</item>\n";
  }
  return expected;
}

// Any failed allocation while making or growing the buffer ends in NULL:
// never a shortened text. A refused trim of the handed-over block still
// hands over the whole text.
TEST(OutputBufferAllocFailureTest, FailedGrowthNeverYieldsPartialText) {
  long points = qvtest::run_with_alloc_failures([](long) {
    OutputBuffer *buf = output_buffer_create();
    if (!buf) {
      EXPECT_TRUE(qvtest::alloc_failure_fired());
      return;
    }
    std::string expected = write_sample(buf);
    const bool writing_failed = qvtest::alloc_failure_fired();
    size_t length = 0;
    char *out = output_buffer_take(buf, &length);
    if (writing_failed) {
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(length, 0u);
      return;
    }
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(out, length), expected);
    quorvel_free_string(out);
  });
  // Record, first block, the growths to 16 KiB, and the trim.
  EXPECT_EQ(points, 2 + 4 + 1);
}

}  // namespace

namespace {

// Blocks past the size where huge pages are asked for, reached by doubling
// and by a size hint, each from a buffer already holding text: the text
// before the growth and every byte written after it come back unchanged.
TEST(OutputBufferLargeGrowth, TextSurvivesGrowthPastTheHugePageSize) {
  const size_t sizes[] = {kOutputBufferHugeSize - 1, kOutputBufferHugeSize, kOutputBufferHugeSize + 4097,
                          3 * kOutputBufferHugeSize + 13};
  for (const bool hinted : {false, true}) {
    for (const size_t size : sizes) {
      OutputBuffer *buffer = output_buffer_create();
      ASSERT_NE(buffer, nullptr);
      buffer_append(buffer, "<head/>");
      if (hinted) buffer_reserve_hint(buffer, size + 64);
      std::string expected = "<head/>";
      std::string chunk;
      for (size_t i = 0; i < 4093; ++i) chunk += static_cast<char>('a' + i % 26);
      while (expected.size() < size) {
        buffer_append_len(buffer, chunk.data(), chunk.size());
        expected += chunk;
      }
      EXPECT_EQ(buffer->error, 0);
      EXPECT_GE(buffer->capacity, expected.size() + 1);
      size_t length = 0;
      char *text = output_buffer_take(buffer, &length);
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(length, expected.size()) << "size " << size << (hinted ? " hinted" : "");
      EXPECT_TRUE(std::string(text, length) == expected) << "size " << size << (hinted ? " hinted" : "");
      EXPECT_EQ(text[length], '\0');
      quorvel_free_string(text);
    }
  }
}

}  // namespace
