// Where streaming events and failures are: pull events carry the line and
// column of their construct's start over buffers and files (across windows
// and file blocks), and every failing streaming call leaves its own message
// in the thread's last error.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "quorvel.h"
#include "stream/temp_file.h"

namespace {

// One pull event reduced to what these tests compare. The kinds are written as plain numbers in
// the tables: 0 is a start tag, 1 an end tag, 2 character data, 6 the end of the document and 7 an
// error.
struct Place {
  int kind;
  int line;
  int column;
  bool operator==(const Place &o) const { return kind == o.kind && line == o.line && column == o.column; }
};

std::ostream &operator<<(std::ostream &out, const Place &p) {
  return out << "k" << p.kind << "@" << p.line << ":" << p.column;
}

// Drains the reader and frees it, so the caller hands over ownership and must not use `p` again.
// Each position is read twice, from quorvel_pull_position and from the event's own fields, and the
// two must agree.
std::vector<Place> places(QuorvelPull *p) {
  std::vector<Place> out;
  while (QuorvelPullEvent *event = quorvel_pull_next(p)) {
    // Starting at -1 makes a position call that writes nothing fail the comparison below.
    int line = -1, column = -1;
    quorvel_pull_position(p, &line, &column);
    EXPECT_EQ(line, event->line);
    EXPECT_EQ(column, event->column);
    out.push_back({event->kind, event->line, event->column});
  }
  quorvel_pull_free(p);
  return out;
}

struct PlaceCase {
  const char *input;
  std::vector<Place> expected;
};

TEST(PullPositions, EventsStartWhereTheirConstructStarts) {
  // Columns are 1-based and count bytes: in `<a>caf\xc3\xa9</a>` the text starts at 4 and its five
  // bytes put the end tag at 9. A UTF-8 byte order mark takes no column. `<b/>` yields a start and
  // an end event at the same place, and a namespace declaration yields kind 8 before its element's
  // start and kind 9 after its end. The malformed row stops at the error, with no end-of-document
  // event.
  const PlaceCase cases[] = {
      {"<a>x</a>", {{0, 1, 1}, {2, 1, 4}, {1, 1, 5}, {6, 1, 9}}},
      {"<?xml version='1.0'?>\n<a\n  b='1'>\n  <!--c--><?p d?><![CDATA[e]]></a>",
       {{0, 2, 1}, {2, 3, 9}, {3, 4, 3}, {5, 4, 11}, {4, 4, 18}, {1, 4, 31}, {6, 4, 35}}},
      {"\xEF\xBB\xBF<a>\r\n<b/></a>", {{0, 1, 1}, {2, 1, 4}, {0, 2, 1}, {1, 2, 1}, {1, 2, 5}, {6, 2, 9}}},
      {"<a xmlns:p='u'>\r<p:b/>\n</a>",
       {{8, 1, 1}, {0, 1, 1}, {2, 1, 16}, {0, 2, 1}, {1, 2, 1}, {2, 2, 7}, {1, 3, 1}, {9, 3, 1}, {6, 3, 5}}},
      {"<a>caf\xc3\xa9</a>\n<!--z-->", {{0, 1, 1}, {2, 1, 4}, {1, 1, 9}, {3, 2, 1}, {6, 2, 9}}},
      {"<a>\n<b>\n</c>\n</a>", {{0, 1, 1}, {2, 1, 4}, {0, 2, 1}, {2, 2, 4}, {7, 3, 1}}},
  };
  for (const PlaceCase &c : cases) {
    SCOPED_TRACE(c.input);
    const std::string text = c.input;
    EXPECT_EQ(places(quorvel_pull_new(text.data(), text.size())), c.expected);
    TempFile file(text);
    EXPECT_EQ(places(quorvel_pull_new_file(file.path)), c.expected) << "file";
  }
}

// The start-tag events of a list of places.
std::vector<Place> only_starts(const std::vector<Place> &all) {
  std::vector<Place> out;
  for (const Place &p : all)
    if (p.kind == QUORVEL_PULL_START_ELEMENT) out.push_back(p);
  return out;
}

TEST(PullPositions, EveryStartTagOfALargeGeneratedDocument) {
  // Mixed line ends, long lines and multi-byte text over many windows and
  // file blocks: each start element is where the generator put its '<'.
  std::mt19937 rng(7);
  std::string text = "<root>";
  // The root's start tag is seeded by hand because it does not go through `add`. Its six bytes
  // leave the next column at 7.
  std::vector<Place> starts = {{0, 1, 1}};
  int line = 1, column = 7;
  // Text must go in through `add`, which moves line and column along with it; a direct append
  // would shift the expected places after it. It steps byte by byte, so `x\xc3\xa9y` advances the
  // column by 4.
  auto add = [&](const std::string &s) {
    for (char ch : s) {
      if (ch == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    text += s;
  };
  const std::vector<std::string> filler_strings = {"\n", "  ", "x\xc3\xa9y", std::string(3000, 'w'), "\n\n", "t"};
  for (int i = 0; i < 3000; ++i) {
    add(filler_strings[rng() % filler_strings.size()]);
    // Recorded after the filler and before the tag is added, when line and column stand on the
    // coming '<'.
    starts.push_back({0, line, column});
    add("<e i='" + std::to_string(i) + "'>");
    add(filler_strings[rng() % filler_strings.size()]);
    add("</e>");
  }
  add("</root>");
  EXPECT_EQ(only_starts(places(quorvel_pull_new(text.data(), text.size()))), starts);
  TempFile file(text);
  EXPECT_EQ(only_starts(places(quorvel_pull_new_file(file.path))), starts);
  // Without positions the events must still all arrive, with 0:0 in place of line and column.
  EXPECT_EQ(only_starts(places(quorvel_pull_new_flags(text.data(), text.size(), QUORVEL_PARSE_NO_POSITIONS))),
            std::vector<Place>(starts.size(), Place{0, 0, 0}));
}

TEST(PullPositions, MixedLineEndsAcrossWindowsAndFileBlocks) {
  // CR, LF and CRLF in every mix, a CRLF pair also split at window and
  // block ends (runs of every length before it), text and attribute values
  // holding line ends: a line ends at each CR and at each LF that does not
  // follow a CR, and the column counts the bytes after it.
  std::mt19937 rng(82);
  std::string text = "<root>";
  std::vector<Place> starts = {{0, 1, 1}};
  int line = 1, column = 7;
  // Lives outside the lambda, so a CR at the end of one string and an LF at the start of the next
  // would still count as one line end.
  bool after_cr = false;
  auto add = [&](const std::string &s) {
    for (char ch : s) {
      // For "\r\r\n\n" this counts three line ends: each CR, then nothing for the LF paired with
      // the second CR, then the last LF. The paired LF also leaves the column at 1, since the
      // branch below skips it.
      if (ch == '\r' || (ch == '\n' && !after_cr)) {
        ++line;
        column = 1;
      } else if (ch != '\n') {
        ++column;
      }
      // Must come after the test above, which needs to know about the previous byte, not this one.
      after_cr = ch == '\r';
    }
    text += s;
  };
  // The length of the last filler is drawn once, when the vector is built, so each use of it
  // repeats the same run of 'w'.
  const std::vector<std::string> fillers = {"\r", "\n", "\r\n", "\n\r", "\r\r\n\n", " ", "a\xc3\xa9",
                                            std::string(rng() % 5000, 'w') + "\r"};
  for (int i = 0; i < 4000; ++i) {
    add(fillers[rng() % fillers.size()]);
    // About one element in seven gets a run of up to 19999 bytes before it, which moves the
    // following line ends to varying offsets within a window or block.
    if (rng() % 7 == 0) add(std::string(rng() % 20000, 'v'));
    starts.push_back({0, line, column});
    // The CRLF inside the attribute value moves the line on in the middle of the tag: for i = 0
    // the tag ends on the next line with the column at 10. The tag's own place was taken before
    // that.
    add("<e a='x\r\ny' i='" + std::to_string(i) + "'>");
    add(fillers[rng() % fillers.size()]);
    add("</e>");
  }
  add("</root>");
  EXPECT_EQ(only_starts(places(quorvel_pull_new(text.data(), text.size()))), starts);
  // The file below is written from this same buffer after the reader has run over it, so the file
  // check also relies on its line ends still being where they were.
  EXPECT_EQ(only_starts(places(quorvel_pull_new_in_place(text.data(), text.size(), 0))), starts);
  TempFile file(text);
  EXPECT_EQ(only_starts(places(quorvel_pull_new_file(file.path))), starts);
}

// Leaves an unrelated message behind, so that a call that writes none shows.
void stale_error() {
  int status = 0;
  // The start tag never closes, so the parse fails and there is no document to free.
  quorvel_parse_string("<stale", 6, &status);
}

// Returns a copy, so the stale message can still be compared after the next failing call has
// replaced it.
std::string last_error() { return quorvel_last_error() ? quorvel_last_error() : ""; }

// Does nothing on purpose: sax_error judges by the feed result, and the rows show that the
// thread's last error is written even when a handler is installed.
void on_error(void *, const char *, int32_t, int32_t) {}

TEST(StreamingFailures, EveryFailingCallWritesItsOwnMessage) {
  // mkdtemp fills in the X's, so this has to be a writable array. The fresh directory serves as
  // the path that is not a file and as the parent of a file that cannot exist.
  char dir[] = "/tmp/quorvel_dir_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  struct Row {
    const char *what;
    std::function<bool()> call;  // true when the call failed
    // Looked for as a part of the last error, not compared with the whole of it.
    const char *message;
    // Line and column are 0:0 where no input was reached, as for a NULL pointer or a bad path; an
    // empty document is placed at 1:1.
    int line;
    int column;
  };
  // The reader is freed before the row's message is checked, so the last error has to outlive the
  // reader that caused it.
  auto pull_error = [](const std::string &text) {
    QuorvelPull *p = quorvel_pull_new(text.data(), text.size());
    bool failed = false;
    while (QuorvelPullEvent *event = quorvel_pull_next(p)) failed = failed || event->kind == QUORVEL_PULL_ERROR;
    quorvel_pull_free(p);
    return failed;
  };
  auto iterparse_error = [](const std::string &text) {
    QuorvelIterparse *it = quorvel_iterparse_new(text.data(), text.size());
    while (quorvel_iterparse_next(it)) {
    }
    // Asked before the free, because the error belongs to the iterator.
    const bool failed = quorvel_iterparse_error(it) != nullptr;
    quorvel_iterparse_free(it);
    return failed;
  };
  auto sax_error = [](const std::string &text, size_t piece) {
    QuorvelSaxHandlers handlers{};
    handlers.error = on_error;
    QuorvelSaxParser *p = quorvel_sax_parser_create(&handlers, nullptr);
    int result = 0;
    // The last piece is flagged as final. The 43-byte encoding document in pieces of 7 ends with a
    // single byte at offset 42, and the cut at offset 35 splits the encoding name.
    for (size_t at = 0; at < text.size() && result == 0; at += piece)
      result = quorvel_sax_parser_feed(p, text.data() + at, std::min(piece, text.size() - at), at + piece >= text.size());
    quorvel_sax_parser_free(p);
    return result != 0;
  };
  const std::string missing = std::string(dir) + "/missing.xml";
  // The encoding name starts at byte 31, the column the rows below expect.
  const std::string koi = "<?xml version='1.0' encoding='EUC-JP'?><a/>";
  // Creation failures show as a NULL result, hence the negations. Positions point at the offending
  // construct: the second `x` attribute at 2:10, the '&' of the reference at 2:1, the mismatched
  // end tag at 3:1.
  const Row rows[] = {
      {"pull over NULL", [] { return !quorvel_pull_new(nullptr, 0); }, "NULL", 0, 0},
      {"pull over nothing", [] { return !quorvel_pull_new("", 0); }, "empty document", 1, 1},
      {"pull over a missing file", [&] { return !quorvel_pull_new_file(missing.c_str()); }, "no such file", 0, 0},
      {"pull over a directory", [&] { return !quorvel_pull_new_file(dir); }, "is a directory", 0, 0},
      {"pull over a NULL path", [] { return !quorvel_pull_new_file(nullptr); }, "NULL path", 0, 0},
      {"iterparse over nothing", [] { return !quorvel_iterparse_new("", 0); }, "empty document", 1, 1},
      {"iterparse over a missing file", [&] { return !quorvel_iterparse_new_file(missing.c_str()); },
       "no such file", 0, 0},
      {"pull, malformed", [&] { return pull_error("<a>\n<b>\n</c>\n</a>"); }, "end tag does not match", 3, 1},
      {"iterparse, malformed", [&] { return iterparse_error("<a>\n<b x='1' x='2'/></a>"); }, "redefined", 2, 10},
      {"sax whole, malformed", [&] { return sax_error("<a>\n&nope;</a>", 1000); }, "'nope' not defined", 2, 1},
      {"sax pieces, malformed", [&] { return sax_error("<a>\n\n  <1/></a>", 1); }, "", 3, 3},
      {"sax pieces, unknown encoding", [&] { return sax_error(koi, 7); }, "unsupported encoding 'EUC-JP'", 1, 31},
      {"pull, unknown encoding", [&] { return pull_error(koi); }, "unsupported encoding 'EUC-JP'", 1, 31},
      {"iterparse, unknown encoding", [&] { return iterparse_error(koi); }, "unsupported encoding 'EUC-JP'", 1, 31},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    // Done anew for each row, so that a call that writes no message cannot pass on the one left by
    // the row before.
    stale_error();
    const std::string stale = last_error();
    ASSERT_FALSE(stale.empty());
    EXPECT_TRUE(row.call());
    const std::string now = last_error();
    EXPECT_NE(now, stale);
    EXPECT_NE(now.find(row.message), std::string::npos) << now;
    int line = -1, column = -1;
    quorvel_last_error_position(&line, &column);
    EXPECT_EQ(line, row.line);
    EXPECT_EQ(column, row.column);
  }
  // rmdir removes only an empty directory, which holds because no row creates a file in it.
  rmdir(dir);
}

}  // namespace
