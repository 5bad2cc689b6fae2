// Pull parser over buffers and files: event kinds and fields, errors,
// batches and attribute accessors.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "quorvel.h"
#include "support/alloc_failure.h"

namespace {

// Runs short XML texts through the pull parser, from memory and from temporary files, and compares
// the events, flattened to strings, with literal lists. describe makes one line of an event, led
// by its numeric kind; drain gathers these lines until the parser returns null; pull_buffer and
// pull_file put creation and release around it. Since describe copies what it reads, the lists
// outlive the parser. Longer file inputs pass through merged before they are compared with the
// buffer's result. The later tests call the interface directly for errors, attributes, batches,
// refused arguments and failing allocations.
std::string describe(const QuorvelPullEvent &e) {
  std::string line = std::to_string(e.kind);
  // A null name adds nothing, while an empty one still adds its space: the default namespace's
  // mapping reads "8  ''" with two spaces, and its end "9 " with one trailing.
  if (e.name) line += std::string(" ") + e.name;
  if (e.value) line += std::string(" '") + std::string(e.value, e.value_len) + "'";
  // The attributes lie in one flat array of pairs, so attribute i has its name at 2 * i and its
  // value right after; attr_count counts pairs.
  for (size_t i = 0; i < e.attr_count; ++i) line += std::string(" ") + e.attrs[2 * i] + "=" + e.attrs[2 * i + 1];
  return line;
}

std::vector<std::string> drain(QuorvelPull *p) {
  std::vector<std::string> events;
  while (const QuorvelPullEvent *e = quorvel_pull_next(p)) events.push_back(describe(*e));
  // The end must be lasting: asking again after the first null gives null once more.
  EXPECT_EQ(quorvel_pull_next(p), nullptr);
  return events;
}

// Adjacent characters events joined (a file's pieces may split a text).
std::vector<std::string> merged(const std::vector<std::string> &events) {
  std::vector<std::string> out;
  for (const std::string &e : events) {
    // "2 '" opens the line of a characters event, which has no name. Joining drops the closing
    // quote of the earlier line and these three characters of the later one, so "2 'ab'" and "2
    // 'c'" become "2 'abc'". CDATA lines begin with 4 and stay apart.
    if (e.rfind("2 '", 0) == 0 && !out.empty() && out.back().rfind("2 '", 0) == 0)
      out.back() = out.back().substr(0, out.back().size() - 1) + e.substr(3);
    else
      out.push_back(e);
  }
  return out;
}

std::vector<std::string> pull_buffer(const std::string &text, unsigned flags = 0) {
  QuorvelPull *p = quorvel_pull_new_flags(text.data(), text.size(), flags);
  // A refused parser becomes a list that matches no expected events, so the comparison fails with
  // a readable message.
  if (!p) return {"<no pull>"};
  std::vector<std::string> events = drain(p);
  quorvel_pull_free(p);
  return events;
}

// The caller owns the file and has to remove it.
std::string temp_file(const std::string &text) {
  // mkstemp writes the final name over the X's, so this has to be a writable array.
  char path[] = "/tmp/quorvel_pull_XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  FILE *f = fdopen(fd, "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  // Closing flushes the buffered text, so the parser that opens the path next finds all of it; it
  // also closes fd.
  std::fclose(f);
  return path;
}

std::vector<std::string> pull_file(const std::string &text) {
  const std::string path = temp_file(text);
  QuorvelPull *p = quorvel_pull_new_file(path.c_str());
  std::vector<std::string> events = p ? drain(p) : std::vector<std::string>{"<no pull>"};
  // Runs for a null parser too, which the free function accepts.
  quorvel_pull_free(p);
  std::remove(path.c_str());
  return events;
}

TEST(Pull, EventsOfASmallDocument) {
  // The self-closing b gives both a start (0) and an end (1), and a complete document finishes
  // with 6.
  const std::vector<std::string> expected = {"0 a x=1", "0 b", "1 b", "2 't'", "1 a", "6"};
  EXPECT_EQ(pull_buffer("<a x=\"1\"><b/>t</a>"), expected);
  EXPECT_EQ(pull_file("<a x=\"1\"><b/>t</a>"), expected);
}

TEST(Pull, EveryKind) {
  const std::string text =
      "<?xml version='1.0'?><!--top--><?go now?><r xmlns:p='urn:p' xmlns=''><![CDATA[c<d]]>a&amp;b<?e?></r>";
  // The XML declaration gives no event. Mappings come before the start of their element and end
  // after its end tag, here both times in the order declared, and the declarations are still
  // listed among the attributes. The reference &amp; does not split its text.
  const std::vector<std::string> expected = {"3 'top'",     "5 go 'now'", "8 p 'urn:p'", "8  ''",
                                             "0 r xmlns:p=urn:p xmlns=", "4 'c<d'", "2 'a&b'", "5 e ''",
                                             "1 r", "9 p", "9 ", "6"};
  EXPECT_EQ(pull_buffer(text), expected);
  EXPECT_EQ(pull_file(text), expected);
}

// The named kinds of the header stand for the events each construct gives,
// in batches as in single events (the values are part of the interface).
TEST(Pull, KindConstantsNameTheEvents) {
  struct Case {
    const char *xml;
    std::vector<int> kinds;
  } cases[] = {
      {"<a>t</a>", {QUORVEL_PULL_START_ELEMENT, QUORVEL_PULL_CHARACTERS, QUORVEL_PULL_END_ELEMENT,
                    QUORVEL_PULL_END_DOCUMENT}},
      {"<!--c--><?p d?><a/>", {QUORVEL_PULL_COMMENT, QUORVEL_PULL_PROCESSING_INSTRUCTION, QUORVEL_PULL_START_ELEMENT,
                               QUORVEL_PULL_END_ELEMENT, QUORVEL_PULL_END_DOCUMENT}},
      {"<a xmlns:p='urn:p'><![CDATA[x]]></a>",
       {QUORVEL_PULL_START_PREFIX_MAPPING, QUORVEL_PULL_START_ELEMENT, QUORVEL_PULL_CDATA, QUORVEL_PULL_END_ELEMENT,
        QUORVEL_PULL_END_PREFIX_MAPPING, QUORVEL_PULL_END_DOCUMENT}},
      {"<a><b></a>", {QUORVEL_PULL_START_ELEMENT, QUORVEL_PULL_START_ELEMENT, QUORVEL_PULL_ERROR}},
  };
  for (const Case &c : cases) {
    const size_t length = std::strlen(c.xml);
    QuorvelPull *p = quorvel_pull_new(c.xml, length);
    std::vector<int> kinds;
    while (const QuorvelPullEvent *e = quorvel_pull_next(p)) kinds.push_back(e->kind);
    quorvel_pull_free(p);
    EXPECT_EQ(kinds, c.kinds) << c.xml;
    p = quorvel_pull_new(c.xml, length);
    // The longest case has six events, so a single call with room for 16 takes the whole document.
    QuorvelPullBatchItem items[16];
    const size_t n = quorvel_pull_next_batch(p, items, 16);
    quorvel_pull_free(p);
    std::vector<int> batched;
    for (size_t i = 0; i < n; ++i) batched.push_back(items[i].kind);
    EXPECT_EQ(batched, c.kinds) << c.xml;
  }
}

TEST(Pull, ErrorEndsTheEvents) {
  // The error stands where the end of document would: no 6 follows, and no end tags are made up
  // for the open elements.
  const std::vector<std::string> expected = {"0 a", "0 b", "2 't'", "7 'input ends inside element b'"};
  EXPECT_EQ(pull_buffer("<a><b>t"), expected);
  EXPECT_EQ(pull_file("<a><b>t"), expected);
  const std::vector<std::string> mismatch = {"0 a", "7 'end tag does not match: expected </a>, got </b>'"};
  EXPECT_EQ(pull_buffer("<a></b><c/>"), mismatch);
}

// A repeated attribute is a fatal error (at its line and column), unless
// the caller leaves the check out.
TEST(Pull, RedefinedAttributeEndsTheEventsUnlessUnchecked) {
  // The start of e is not reported at all; the error comes in its place.
  const std::vector<std::string> expected = {"0 r", "7 'Attribute a redefined'"};
  EXPECT_EQ(pull_buffer("<r><e a='1' a='2'/></r>"), expected);
  EXPECT_EQ(pull_file("<r><e a='1' a='2'/></r>"), expected);
  // The length is written out: 3 for the root tag, 1 for the newline, 16 for e and 4 for the end
  // tag make 24.
  QuorvelPull *p = quorvel_pull_new("<r>\n<e a='1' a='2'/></r>", 24);
  while (QuorvelPullEvent *event = quorvel_pull_next(p))
    if (event->kind == QUORVEL_PULL_ERROR) break;
  int line = 0, column = 0;
  quorvel_pull_error_position(p, &line, &column);
  EXPECT_EQ(line, 2);
  // Columns count from 1, and the tenth character of the second line is the name of the repeated
  // attribute.
  EXPECT_EQ(column, 10);
  quorvel_pull_free(p);
  EXPECT_EQ(pull_buffer("<e a='1' a='2'/>", QUORVEL_PARSE_NO_DUP_ATTR_CHECK),
            (std::vector<std::string>{"0 e a=1 a=2", "1 e", "6"}));
}

TEST(Pull, FileInputIsReadInPiecesAndBorrowsItsStrings) {
  // The root's declaration outlives many pieces: its end is still reported.
  std::string text = "<root xmlns:p='urn:p'>";
  for (int i = 0; i < 200; ++i) text += "<item n='" + std::to_string(i) + "'>v" + std::to_string(i) + "</item>";
  text += "</root>";
  const std::vector<std::string> from_file = merged(pull_file(text));
  EXPECT_EQ(from_file, pull_buffer(text));
  // Without this check, a list of fewer than two events would make the index below wrap around.
  ASSERT_GE(from_file.size(), 2u);
  EXPECT_EQ(from_file[from_file.size() - 2], "9 p");

  // Pieces that each raise more events than the queue holds, while earlier
  // events are still queued: the ring grows wrapped around.
  std::string many = "<r>" + std::string(600, 'x');
  // Every seventh element, from the first on, raises three events and the others two, so the count
  // per piece is uneven.
  for (int i = 0; i < 600; ++i) many += i % 7 ? "<b/>" : "<c>x</c>";
  many += "</r>";
  EXPECT_EQ(merged(pull_file(many)), pull_buffer(many));

  const std::string path = temp_file(text);
  QuorvelPull *p = quorvel_pull_new_file(path.c_str());
  const QuorvelPullEvent *e = quorvel_pull_next(p);
  ASSERT_NE(e, nullptr);
  // Files are read into a block that stays in place while a window's
  // events are taken, so their events borrow the tokenizer's strings as a
  // buffer's do (they were heap copies owned by each event before).
  EXPECT_EQ(e->borrowed, 1);
  quorvel_pull_free(p);
  std::remove(path.c_str());

  QuorvelPull *b = quorvel_pull_new(text.data(), text.size());
  e = quorvel_pull_next(b);
  EXPECT_EQ(e->borrowed, 1);
  quorvel_pull_free(b);
}

TEST(Pull, AttributeAccessors) {
  const std::string text = "<a x='1' y='2'><b/></a>";
  QuorvelPull *p = quorvel_pull_new(text.data(), text.size());
  ASSERT_NE(quorvel_pull_next(p), nullptr);
  EXPECT_EQ(quorvel_pull_attr_count(p), 2u);
  EXPECT_STREQ(quorvel_pull_attr_name(p, 1), "y");
  EXPECT_STREQ(quorvel_pull_attr_value(p, 0), "1");
  EXPECT_EQ(quorvel_pull_attr_name(p, 2), nullptr);
  const char *out[4] = {};
  // The capacity counts pairs: room for one fills out[0] and out[1] and leaves the rest alone, yet
  // the result is the full count of 2.
  EXPECT_EQ(quorvel_pull_attrs(p, out, 1), 2u);
  EXPECT_STREQ(out[0], "x");
  EXPECT_EQ(out[2], nullptr);
  EXPECT_EQ(quorvel_pull_attrs(p, nullptr, 0), 2u);
  quorvel_pull_next(p);  // <b/>
  quorvel_pull_next(p);  // </b>
  // Read one event at a time, the attributes of a are gone once the parser has moved on to b.
  EXPECT_EQ(quorvel_pull_attr_name(p, 0), nullptr);
  EXPECT_EQ(quorvel_pull_attr_count(p), 0u);
  EXPECT_EQ(quorvel_pull_attrs(p, nullptr, 0), 0u);
  quorvel_pull_free(p);
}

TEST(Pull, BatchesLeaveTheAccessorsOnTheLastStartWithAttributes) {
  const std::string text = "<a k='1'><b k='2'/><c/></a>";
  QuorvelPull *p = quorvel_pull_new(text.data(), text.size());
  QuorvelPullBatchItem items[3];
  ASSERT_EQ(quorvel_pull_next_batch(p, items, 3), 3u);
  EXPECT_STREQ(items[0].name, "a");
  EXPECT_STREQ(items[1].name, "b");
  EXPECT_EQ(items[2].kind, QUORVEL_PULL_END_ELEMENT);
  // The batch ended on the end tag of b, yet the accessors still answer for b.
  EXPECT_STREQ(quorvel_pull_attr_value(p, 0), "2");
  QuorvelPullBatchItem rest[8];
  // What is left is the start and end of c, the end of a and the end of the document.
  ASSERT_EQ(quorvel_pull_next_batch(p, rest, 8), 4u);
  EXPECT_STREQ(rest[0].name, "c");
  EXPECT_EQ(rest[3].kind, QUORVEL_PULL_END_DOCUMENT);
  EXPECT_EQ(quorvel_pull_next_batch(p, rest, 8), 0u);
  EXPECT_EQ(quorvel_pull_next_batch(p, nullptr, 8), 0u);
  quorvel_pull_free(p);
}

TEST(Pull, NullAndEmptyArguments) {
  EXPECT_EQ(quorvel_pull_new(nullptr, 3), nullptr);
  EXPECT_EQ(quorvel_pull_new("<a/>", 0), nullptr);
  EXPECT_EQ(quorvel_pull_new_file(nullptr), nullptr);
  EXPECT_EQ(quorvel_pull_new_file(""), nullptr);
  EXPECT_EQ(quorvel_pull_new_file("/nonexistent/file.xml"), nullptr);
  EXPECT_EQ(quorvel_pull_next(nullptr), nullptr);
  EXPECT_EQ(quorvel_pull_attr_count(nullptr), 0u);
  EXPECT_EQ(quorvel_pull_attr_value(nullptr, 0), nullptr);
  quorvel_pull_free(nullptr);
}

TEST(Pull, AllocationFailures) {
  const std::string text = "<r xmlns:p='u'><p:a x='1'>t&amp;</p:a><!--c--><b/></r>";
  // Taken before any allocation is made to fail, as the measure for the runs below.
  const std::vector<std::string> expected = pull_buffer(text);
  qvtest::run_with_alloc_failures([&](long) {
    QuorvelPull *p = quorvel_pull_new(text.data(), text.size());
    // Creation itself may be what fails, and then there is nothing to free.
    if (!p) return;
    // Events may be dropped or lose strings, but nothing leaks or crashes.
    size_t count = 0;
    while (quorvel_pull_next(p)) ++count;
    EXPECT_LE(count, expected.size());
    quorvel_pull_free(p);
  });
  // Written once, outside the failing runs, so that each of them reads the same complete file.
  const std::string path = temp_file(text);
  qvtest::run_with_alloc_failures([&](long) {
    QuorvelPull *p = quorvel_pull_new_file(path.c_str());
    if (!p) return;
    while (quorvel_pull_next(p)) {
    }
    quorvel_pull_free(p);
  });
  std::remove(path.c_str());
}

}  // namespace
