// The pull parser reads its input window by window: a buffer (or a file)
// much larger than a window gives exactly the events of one final feed of
// the push tokenizer, whatever construct a window boundary falls in, and
// the queue and the tokenizer's scratch memory stay bounded by a window.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "parser/stream/pull.h"
#include "quorvel.h"
#include "stream/sax_event_log.h"
#include "support/alloc_failure.h"
#include "support/measuring_hooks.h"

namespace {

// A pull event as the line the SAX log writes for it (errors carry no
// position in pull events).
std::string as_log_line(const QuorvelPullEvent &e) {
  const std::string value = e.value ? std::string(e.value, e.value_len) : std::string();
  switch (e.kind) {
    case QUORVEL_PULL_START_ELEMENT: {
      std::string line = std::string("start ") + e.name + " [";
      for (size_t i = 0; i < e.attr_count; ++i) {
        if (i) line += ' ';
        line += std::string(e.attrs[2 * i]) + "=" + e.attrs[2 * i + 1];
      }
      return line + "]";
    }
    case QUORVEL_PULL_END_ELEMENT: return std::string("end ") + e.name;
    case QUORVEL_PULL_CHARACTERS: return "text " + value;
    case QUORVEL_PULL_COMMENT: return "comment " + value;
    case QUORVEL_PULL_CDATA: return "cdata " + value;
    case QUORVEL_PULL_PROCESSING_INSTRUCTION: return std::string("pi ") + e.name + "|" + value;
    case QUORVEL_PULL_END_DOCUMENT: return "end-document";
    case QUORVEL_PULL_ERROR: return "error " + value;
    case QUORVEL_PULL_START_PREFIX_MAPPING: return std::string("map ") + e.name + "=" + value;
    case QUORVEL_PULL_END_PREFIX_MAPPING: return std::string("unmap ") + e.name;
    default: return "kind " + std::to_string(e.kind);
  }
}

std::vector<std::string> drain(QuorvelPull *p) {
  std::vector<std::string> lines;
  while (const QuorvelPullEvent *e = quorvel_pull_next(p)) lines.push_back(as_log_line(*e));
  return lines;
}

// The events of one final feed of the push tokenizer, in the pull
// parser's terms: no start of document, errors without their position.
std::vector<std::string> one_feed(const std::string &text) {
  std::vector<std::string> lines;
  for (const std::string &line : qvtest::sax_feed_pieces(text, {}).events) {
    if (line == "start-document") continue;
    lines.push_back(line.rfind("error ", 0) == 0 ? line.substr(0, line.rfind(" @")) : line);
  }
  return lines;
}

std::vector<std::string> pull_buffer(const std::string &text) {
  QuorvelPull *p = quorvel_pull_new(text.data(), text.size());
  if (!p) return {"<no pull>"};
  std::vector<std::string> lines = drain(p);
  quorvel_pull_free(p);
  return lines;
}

std::vector<std::string> pull_file(const std::string &text) {
  char path[] = "/tmp/quorvel_windows_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return {"<no file>"};
  close(fd);
  QuorvelPull *p = quorvel_pull_new_file(path);
  std::vector<std::string> lines = p ? drain(p) : std::vector<std::string>{"<no pull>"};
  quorvel_pull_free(p);
  std::remove(path);
  return lines;
}

// Many windows' worth of every construct, several of them longer than a
// window, with '<' inside comments, CDATA sections and processing
// instructions (where a window may end), references near every boundary
// and namespace declarations on the root that outlive every window.
std::string long_document() {
  // A prolog of several windows: a document type declaration whose
  // internal subset holds many declarations, then comments and
  // processing instructions.
  std::string text = "<?xml version='1.0'?>\n<!DOCTYPE root [\n";
  for (int i = 0; i < 800; ++i) text += "<!ELEMENT e" + std::to_string(i) + " (#PCDATA)> <!-- < -->\n";
  text += "]>\n";
  for (int i = 0; i < 600; ++i) text += "<!-- before the root < " + std::to_string(i) + " --><?p " + std::to_string(i) + "?>\n";
  text += "<root xmlns='urn:d' xmlns:p='urn:p'>";
  for (int i = 0; i < 3000; ++i) {
    const std::string n = std::to_string(i);
    text += "<p:item n='" + n + "' q=\"a&amp;b&#x3c;" + n + "\">t" + n + " &lt; x&amp;y";
    if (i % 97 == 0) text += "<!--" + std::string(size_t{kPullWindow} + 5 * i % 300, 'c') + "<c>-->";
    if (i % 101 == 0) text += "<![CDATA[" + std::string(kPullWindow / 2 + i, 'd') + "<d>]]>tail";
    if (i % 89 == 0) text += std::string(kPullWindow + 3 * i, 'e');
    if (i % 7 == 0) text += "<?pi data < " + n + "?>";
    text += "<sub xmlns:s='urn:s" + n + "'><s:leaf/>" + n + "</sub></p:item>\n";
  }
  text += "</root>\n";
  for (int i = 0; i < 600; ++i) text += "<!-- after < " + std::to_string(i) + " --> <?q " + std::to_string(i) + "?>\n";
  return text;
}

TEST(PullWindows, ALongBufferGivesTheEventsOfOneFeed) {
  const std::string text = long_document();
  ASSERT_GT(text.size(), 40 * kPullWindow);
  const std::vector<std::string> expected = one_feed(text);
  ASSERT_GT(expected.size(), 30000u);
  EXPECT_EQ(expected.back(), "end-document");
  EXPECT_EQ(pull_buffer(text), expected);
  EXPECT_EQ(pull_file(text), expected);
}

TEST(PullWindows, ErrorsFarIntoTheInput) {
  const std::string text = long_document();
  // Cut inside the last item, inside a comment after the root, and a
  // mismatched end tag in the middle.
  const std::string truncated = text.substr(0, text.rfind("</root>") - 40);
  const std::string in_comment = text.substr(0, text.size() - 20);
  std::string mismatched = text;
  const size_t middle = mismatched.find("</sub>", mismatched.size() / 2);
  ASSERT_NE(middle, std::string::npos);
  mismatched.replace(middle, 6, "</bus>");
  for (const std::string &input : {truncated, in_comment, mismatched}) {
    const std::vector<std::string> expected = one_feed(input);
    ASSERT_EQ(expected.back().rfind("error ", 0), 0u) << expected.back();
    EXPECT_EQ(pull_buffer(input), expected);
    EXPECT_EQ(pull_file(input), expected);
  }
}

TEST(PullWindows, AllocationFailuresOverSeveralWindows) {
  // Two windows and a file block that must grow for a comment longer
  // than it: every recycling, block and attribute array allocation fails
  // in turn.
  std::string text = "<r xmlns:p='u'>";
  for (int i = 0; i < 700; ++i) text += "<p:a x='" + std::to_string(i) + "'>t&amp;</p:a>";
  text += "<!--" + std::string(kPullFileBlock + 100, 'c') + "--></r>";
  const std::vector<std::string> expected = one_feed(text);
  for (const bool from_file : {false, true}) {
    qvtest::run_with_alloc_failures([&](long failing) {
      // Events may be dropped or lose strings, but the stream ends and
      // nothing leaks or crashes.
      const std::vector<std::string> lines = from_file ? pull_file(text) : pull_buffer(text);
      if (failing == 0) {
        EXPECT_EQ(lines, expected);
      }
      EXPECT_LE(lines.size(), expected.size());
    });
  }
}

TEST(PullWindows, QueueAndScratchStayBoundedOverALargeBuffer) {
  std::string text = "<root xmlns:p='urn:p'>";
  size_t items = 0;
  while (text.size() < (size_t{8} << 20))
    text += "<item id='" + std::to_string(items++) + "' kind='plain'><p:name>name</p:name>text</item>";
  text += "</root>";

  qvtest::ScopedMeasuringHooks hooks;
  QuorvelPull *p = quorvel_pull_new(text.data(), text.size());
  ASSERT_NE(p, nullptr);
  // The first event does not queue the whole document.
  const QuorvelPullEvent *first = quorvel_pull_next(p);
  ASSERT_NE(first, nullptr);
  const size_t queued_first = (p->tail - p->head) & (p->capacity - 1);
  size_t starts = first->kind == QUORVEL_PULL_START_ELEMENT ? 1 : 0;
  size_t largest_ring = p->capacity;
  while (const QuorvelPullEvent *e = quorvel_pull_next(p)) {
    if (e->kind == QUORVEL_PULL_START_ELEMENT) ++starts;
    if (p->capacity > largest_ring) largest_ring = p->capacity;
  }
  const size_t peak = hooks.peak();
  quorvel_pull_free(p);

  EXPECT_EQ(starts, 1 + 2 * items);
  EXPECT_LT(queued_first, size_t{4096});
  EXPECT_LE(largest_ring, size_t{4096});
  // Beside its copy of the input, the tokenizer's memory (through the
  // hooks) is a few windows' worth, not a share of the 8 MiB.
  EXPECT_LT(peak, text.size() + 16 * kPullWindow);
  EXPECT_EQ(hooks.live(), 0u);
}

// The caller's buffer may go as soon as the pull object exists: the events
// read later come from the object's own copy (a use after free under ASan
// otherwise).
TEST(PullWindows, TheBufferMayBeReleasedAfterCreation) {
  auto *text = new std::string("<root>");
  for (int i = 0; i < 20000; ++i) *text += "<item n='" + std::to_string(i) + "'>t</item>";
  *text += "</root>";
  QuorvelPull *p = quorvel_pull_new(text->data(), text->size());
  ASSERT_NE(p, nullptr);
  const QuorvelPullEvent *first = quorvel_pull_next(p);
  ASSERT_NE(first, nullptr);
  std::fill(text->begin(), text->end(), 'x');
  delete text;
  size_t items = 0;
  std::string last_value;
  while (const QuorvelPullEvent *e = quorvel_pull_next(p)) {
    if (e->kind == QUORVEL_PULL_START_ELEMENT && std::string_view(e->name) == "item") {
      ++items;
      ASSERT_EQ(quorvel_pull_attr_count(p), 1u);
      last_value = quorvel_pull_attr_value(p, 0);
    }
  }
  quorvel_pull_free(p);
  EXPECT_EQ(items, 20000u);
  EXPECT_EQ(last_value, "19999");
}

}  // namespace
