// A start tag nested past the limit is reported where it stands, with the
// same message, by every reader: the tree parser (under the thread's limit),
// SAX over a whole text and over pieces of any size, the pull reader, and
// the XPath and XQuery parsers for an expression nested too deeply.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "quorvel.h"
#include "support/alloc_failure.h"

namespace {

// "<?xml ...?>\n<r>\n  <e><e>...": the k-th <e> (from 1) of line 3 starts
// at column 3 + 3 (k - 1).
std::string nested(int elements) {
  std::string text = "<?xml version='1.0'?>\n<r>\n  ";
  for (int i = 0; i < elements; ++i) text += "<e>";
  text += "\n";
  for (int i = 0; i < elements; ++i) text += "</e>";
  return text + "\n</r>\n";
}

int column_of_e(int k) { return 3 + 3 * (k - 1); }

struct Reported {
  std::string message;
  int line = 0;
  int column = 0;
};

void on_error(void *user, const char *message, int32_t line, int32_t column) {
  auto *r = static_cast<Reported *>(user);
  if (r->message.empty()) *r = Reported{message, line, column};
}

// Under the default limit of 256, <r> and 255 <e> may be open; the 256th
// <e> is refused.
constexpr int kSaxLimit = 256;

TEST(NestingLimitPositions, SaxWholeAndInPieces) {
  const std::string text = nested(400);
  const int expected_column = column_of_e(kSaxLimit);
  QuorvelSaxHandlers handlers{};
  handlers.error = on_error;
  {
    Reported r;
    EXPECT_NE(quorvel_sax_parse(text.data(), text.size(), &handlers, &r), 0);
    EXPECT_EQ(r.message, "Element nesting too deep");
    EXPECT_EQ(r.line, 3);
    EXPECT_EQ(r.column, expected_column);
  }
  for (size_t piece : {size_t{1}, size_t{7}, size_t{64}, size_t{1000}, text.size()}) {
    Reported r;
    QuorvelSaxParser *p = quorvel_sax_parser_create(&handlers, &r);
    ASSERT_NE(p, nullptr);
    int rc = 0;
    for (size_t at = 0; at < text.size() && rc == 0; at += piece) {
      const size_t n = std::min(piece, text.size() - at);
      rc = quorvel_sax_parser_feed(p, text.data() + at, n, at + n >= text.size());
    }
    quorvel_sax_parser_free(p);
    EXPECT_NE(rc, 0) << "pieces of " << piece;
    EXPECT_EQ(r.message, "Element nesting too deep") << "pieces of " << piece;
    EXPECT_EQ(r.line, 3) << "pieces of " << piece;
    EXPECT_EQ(r.column, expected_column) << "pieces of " << piece;
    int line = 0, column = 0;
    quorvel_last_error_position(&line, &column);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(column, expected_column);
  }
  // At the limit exactly, the document is read whole.
  const std::string fits = nested(kSaxLimit - 1);
  Reported none;
  EXPECT_EQ(quorvel_sax_parse(fits.data(), fits.size(), &handlers, &none), 0);
  EXPECT_EQ(none.message, "");
}

TEST(NestingLimitPositions, Pull) {
  const std::string text = nested(400);
  QuorvelPull *p = quorvel_pull_new(text.data(), text.size());
  ASSERT_NE(p, nullptr);
  while (quorvel_pull_next(p) != nullptr) {
  }
  int line = 0, column = 0;
  quorvel_pull_error_position(p, &line, &column);
  quorvel_pull_free(p);
  EXPECT_EQ(line, 3);
  EXPECT_EQ(column, column_of_e(kSaxLimit));
}

// The tree parser takes the thread's limit: with a limit of L, <r> and
// L - 1 <e> may be open, the L-th <e> is refused.
TEST(NestingLimitPositions, TreeParserUnderTheThreadsLimit) {
  const int before = quorvel_get_max_depth();
  for (int limit : {20, 100, 300}) {
    quorvel_set_max_depth(limit);
    const std::string text = nested(limit + 50);
    int status = 0;
    QuorvelDocument *doc = quorvel_parse_string(text.data(), text.size(), &status);
    EXPECT_EQ(doc, nullptr) << limit;
    quorvel_document_free(doc);
    int line = 0, column = 0;
    quorvel_last_error_position(&line, &column);
    EXPECT_NE(std::string(quorvel_last_error()).find("Element nesting too deep"), std::string::npos)
        << quorvel_last_error();
    EXPECT_EQ(line, 3) << limit;
    EXPECT_EQ(column, column_of_e(limit)) << limit;
    const std::string fits = nested(limit - 1);
    doc = quorvel_parse_string(fits.data(), fits.size(), &status);
    EXPECT_NE(doc, nullptr) << limit;
    quorvel_document_free(doc);
  }
  quorvel_set_max_depth(before);
}

// Where a streaming reader stopped: its message (empty when it read the
// whole document) and position.
struct Stop {
  std::string message;
  int line = 0;
  int column = 0;
};

Stop sax_in_pieces(const std::string &text, size_t piece) {
  QuorvelSaxHandlers handlers{};
  handlers.error = on_error;
  Reported r;
  QuorvelSaxParser *p = quorvel_sax_parser_create(&handlers, &r);
  if (p == nullptr) return Stop{"no parser"};
  int rc = 0;
  for (size_t at = 0; at < text.size() && rc == 0; at += piece) {
    const size_t n = std::min(piece, text.size() - at);
    rc = quorvel_sax_parser_feed(p, text.data() + at, n, at + n >= text.size());
  }
  quorvel_sax_parser_free(p);
  if (rc == 0 && r.message.empty()) return Stop{};
  return Stop{r.message, r.line, r.column};
}

Stop pull_reader(const std::string &text) {
  QuorvelPull *p = quorvel_pull_new(text.data(), text.size());
  if (p == nullptr) return Stop{"no parser"};
  while (quorvel_pull_next(p) != nullptr) {
  }
  Stop stop;
  quorvel_pull_error_position(p, &stop.line, &stop.column);
  if (stop.line != 0) stop.message = "Element nesting too deep";
  quorvel_pull_free(p);
  return stop;
}

Stop iterparse_reader(const std::string &text, int mode) {
  QuorvelIterparse *it = quorvel_iterparse_new_ex(text.data(), text.size(), mode);
  if (it == nullptr) return Stop{"no parser"};
  while (quorvel_iterparse_next(it) != nullptr) {
  }
  Stop stop;
  if (const char *error = quorvel_iterparse_error(it)) {
    stop.message = error;
    quorvel_iterparse_error_position(it, &stop.line, &stop.column);
  }
  quorvel_iterparse_free(it);
  return stop;
}

Stop pull_tree_reader(const std::string &text) {
  QuorvelPull *pull = quorvel_pull_new(text.data(), text.size());
  QuorvelDocument *doc = quorvel_document_create();
  QuorvelPullTree *tree = quorvel_pull_tree_new(pull, doc);
  Stop stop{"no builder"};
  if (tree != nullptr) {
    stop = Stop{};
    QuorvelPullTreeStep step{};
    while (quorvel_pull_tree_next(tree, &step) == QUORVEL_OK && step.kind != QUORVEL_PULL_TREE_END_DOCUMENT) {
      if (step.kind == QUORVEL_PULL_TREE_ERROR) {
        stop = Stop{step.message ? step.message : "?", step.line, step.column};
        break;
      }
    }
  }
  quorvel_pull_tree_free(tree);
  quorvel_document_free(doc);
  quorvel_pull_free(pull);
  return stop;
}

// Every streaming reader takes the thread's nesting limit as the tree
// parser does, below the default and far above it: with a limit of L,
// <r> and L - 1 <e> may be open and the L-th <e> is refused where it
// stands; a document at the limit is read whole.
TEST(NestingLimitPositions, StreamingReadersUnderTheThreadsLimit) {
  const int before = quorvel_get_max_depth();
  for (int limit : {20, 300, 600, 5000}) {
    quorvel_set_max_depth(limit);
    const std::string deep = nested(limit + 30);
    const std::string fits = nested(limit - 1);
    struct Reader {
      const char *name;
      Stop (*read)(const std::string &);
    };
    const Reader readers[] = {
        {"SAX whole", [](const std::string &t) { return sax_in_pieces(t, t.size()); }},
        {"SAX in pieces of 7", [](const std::string &t) { return sax_in_pieces(t, 7); }},
        {"SAX in pieces of 4096", [](const std::string &t) { return sax_in_pieces(t, 4096); }},
        {"pull", pull_reader},
        {"iterparse, whole document", [](const std::string &t) { return iterparse_reader(t, 1); }},
        {"iterparse, children of the root", [](const std::string &t) { return iterparse_reader(t, 0); }},
        {"pull tree builder", pull_tree_reader},
    };
    for (const Reader &reader : readers) {
      const Stop refused = reader.read(deep);
      EXPECT_NE(refused.message.find("Element nesting too deep"), std::string::npos)
          << reader.name << ", limit " << limit << ": " << refused.message;
      EXPECT_EQ(refused.line, 3) << reader.name << ", limit " << limit;
      EXPECT_EQ(refused.column, column_of_e(limit)) << reader.name << ", limit " << limit;
      const Stop read = reader.read(fits);
      EXPECT_EQ(read.message, "") << reader.name << ", limit " << limit;
    }
  }
  quorvel_set_max_depth(before);
}

// Frames and open-element slots past the first few hundred are made as the
// nesting reaches them: when one cannot be made, the reader fails with
// "out of memory" and frees what it made (the sanitizer build checks).
TEST(NestingLimitPositions, DeepNestingUnderAllocationFailures) {
  const int before = quorvel_get_max_depth();
  quorvel_set_max_depth(1000);
  const std::string text = nested(700);
  qvtest::run_with_alloc_failures([&](long failing) {
    const Stop sax = sax_in_pieces(text, 4096);
    if (failing == 0) {
      EXPECT_EQ(sax.message, "");
    } else if (!sax.message.empty() && sax.message != "no parser") {
      EXPECT_NE(sax.message.find("out of memory"), std::string::npos) << sax.message;
    }
  });
  qvtest::run_with_alloc_failures([&](long failing) {
    const Stop built = iterparse_reader(text, 1);
    if (failing == 0) {
      EXPECT_EQ(built.message, "");
    } else if (!built.message.empty() && built.message != "no parser") {
      EXPECT_NE(built.message.find("out of memory"), std::string::npos) << built.message << " at failure " << failing;
    }
  });
  quorvel_set_max_depth(before);
}

// Expressions: the position is the token where the nesting went too deep,
// on its own line.
TEST(NestingLimitPositions, ExpressionParsers) {
  const int before = quorvel_get_max_depth();
  quorvel_set_max_depth(40);
  std::string expression = "1 +\n  ";
  for (int i = 0; i < 100; ++i) expression += "(";
  expression += "1";
  for (int i = 0; i < 100; ++i) expression += ")";
  const char *xml = "<r/>";
  QuorvelDocument *doc = quorvel_parse_string(xml, std::strlen(xml), nullptr);
  ASSERT_NE(doc, nullptr);
  QuorvelXPathResult *r = quorvel_xpath_eval(doc, nullptr, expression.c_str());
  EXPECT_EQ(r, nullptr);
  quorvel_xpath_result_free(r);
  int line = 0, column = 0;
  quorvel_last_error_position(&line, &column);
  EXPECT_EQ(line, 2);
  EXPECT_GT(column, 3);
  EXPECT_LT(column, 3 + 100);
  QuorvelXQuery *q = quorvel_xquery_parse(expression.data(), expression.size());
  EXPECT_EQ(q, nullptr);
  quorvel_xquery_free(q);
  quorvel_last_error_position(&line, &column);
  EXPECT_EQ(line, 2);
  EXPECT_GT(column, 3);
  quorvel_document_free(doc);
  quorvel_set_max_depth(before);
}

}  // namespace
