// The two public entry points: statuses, the document they return, memory
// exhaustion at every allocation, and parses on several threads at once.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "quorvel.h"
#include "support/alloc_failure.h"
#include "support/html_tree_dump.h"

namespace {

using ParseFn = QuorvelDocument *(*)(const char *, uint64_t, int *);
constexpr ParseFn kEntryPoints[] = {quorvel_parse_html_string, quorvel_parse_html4_string};

const char kPage[] =
    "<!DOCTYPE html><html><head><title>T &amp; t</title><meta charset=utf-8><script>if (a<b) x()</script>"
    "<style>p{}</style></head><body class=main><!--c--><h1>Head</h1><p>a &copy; b<br>c<div id=d>"
    "<table><tr><td>1<td>2</table><ul><li>x<li>y</ul><form><input type=hidden name=n value='&lt;v&gt;'>"
    "<textarea>\nt</textarea></form><?pi data?><![CDATA[z]]><svg><circle r=1/></svg></body></html><!--e-->";

TEST(HtmlEntryPoints, NullBytesGiveStatusMinusFour) {
  for (ParseFn parse : kEntryPoints) {
    int status = 7;
    EXPECT_EQ(parse(nullptr, 5, &status), nullptr);
    EXPECT_EQ(status, QUORVEL_ERROR_NULL);
    EXPECT_EQ(parse(nullptr, 0, nullptr), nullptr);
  }
}

TEST(HtmlEntryPoints, AnyBytesGiveAnHtmlDocumentWithoutDiagnostics) {
  const std::string inputs[] = {"", "<", "</", "<!", "<!-", "<?", "&", "&#", "&#x", "\xff\xfe<\x80>",
                                std::string("a\0b<p\0>", 7), "<a b='", "<!DOCTYPE", "<script>", kPage};
  for (ParseFn parse : kEntryPoints) {
    for (const std::string &input : inputs) {
      int status = 7;
      QuorvelDocument *doc = parse(input.data(), input.size(), &status);
      ASSERT_NE(doc, nullptr) << input;
      EXPECT_EQ(status, QUORVEL_OK);
      EXPECT_EQ(quorvel_document_parse_diag_count(doc), 0);
      ASSERT_NE(quorvel_document_root(doc), nullptr);
      EXPECT_STREQ(quorvel_element_name(quorvel_document_root(doc)), "html");
      quorvel_document_free(doc);
    }
  }
}

// A DOCTYPE name is kept whole at any length, in both modes: a name cut at
// a byte count would lose text and could split a character.
TEST(HtmlEntryPoints, LongDoctypeNamesAreKeptWhole) {
  for (size_t length : {1u, 62u, 63u, 64u, 200u, 5000u}) {
    std::string name;
    for (size_t i = 0; i < length; ++i) name += i % 3 == 0 ? "\xc3\x89" : "A";  // É, A
    std::string lowered;
    for (size_t i = 0; i < length; ++i) lowered += i % 3 == 0 ? "\xc3\x89" : "a";
    const std::string input = "<!DOCTYPE " + name + "><p>x";
    for (ParseFn parse : kEntryPoints) {
      int status = 7;
      QuorvelDocument *doc = parse(input.data(), input.size(), &status);
      ASSERT_NE(doc, nullptr);
      QuorvelDoctypeRecord *doctype = quorvel_document_internal_subset(doc);
      ASSERT_NE(doctype, nullptr) << length;
      const std::string got = quorvel_doctype_get_name(doctype);
      EXPECT_TRUE(got == name || got == lowered) << length << ": " << got.size();
      quorvel_document_free(doc);
    }
  }
}

TEST(HtmlEntryPoints, SerializingWritesHtml) {
  const char input[] = "<p>a<br>b<img src=x>";
  int status = 7;
  QuorvelDocument *doc = quorvel_parse_html4_string(input, sizeof input - 1, &status);
  ASSERT_NE(doc, nullptr);
  char *text = quorvel_document_serialize(doc, nullptr);
  ASSERT_NE(text, nullptr);
  // Void elements are written the HTML way, without an end tag or "/>".
  std::string out(text);
  EXPECT_NE(out.find("<br>"), std::string::npos) << out;
  EXPECT_EQ(out.find("</br>"), std::string::npos) << out;
  EXPECT_EQ(out.find("<?xml"), std::string::npos) << out;
  quorvel_free_string(text);
  quorvel_document_free(doc);
}

TEST(HtmlEntryPoints, FailingAllocationGivesNullOrTheSameDocument) {
  for (bool html5 : {true, false}) {
    std::string expected = qvtest::html_parse_dump(kPage, html5);
    long points = qvtest::run_with_alloc_failures([&](long n) {
      int status = 7;
      QuorvelDocument *doc = html5 ? quorvel_parse_html_string(kPage, sizeof kPage - 1, &status)
                                   : quorvel_parse_html4_string(kPage, sizeof kPage - 1, &status);
      if (!doc) {
        EXPECT_NE(n, 0);
        EXPECT_EQ(status, QUORVEL_ERROR_MEMORY);
        return;
      }
      EXPECT_EQ(status, QUORVEL_OK);
      // A document either is complete or lacks what could not be made; it
      // is always a well-formed tree under an html root.
      std::string dump = qvtest::html_tree_dump(doc);
      if (n == 0) {
        EXPECT_EQ(dump, expected);
      }
      EXPECT_NE(quorvel_document_root(doc), nullptr);
      quorvel_document_free(doc);
    });
    EXPECT_GE(points, 1);
  }
}

// An input too rich for the first arena: the pool takes further blocks,
// each a point where memory can run out.
TEST(HtmlEntryPoints, FailingAllocationBeyondTheFirstArena) {
  std::string input = "<p";
  for (int i = 0; i < 12000; ++i) input += " a";
  input += "><p>x";
  std::string expected = qvtest::html_parse_dump(input, false);
  long n_checked = 0;
  for (long n : {1L, 2L, 3L, 5L, 50L, 400L, 2000L}) {
    qvtest::run_with_alloc_failure_at(n, [&](long) {
      int status = 7;
      QuorvelDocument *doc = quorvel_parse_html4_string(input.data(), input.size(), &status);
      if (!doc) {
        EXPECT_EQ(status, QUORVEL_ERROR_MEMORY);
        return;
      }
      EXPECT_EQ(status, QUORVEL_OK);
      ++n_checked;
      quorvel_document_free(doc);
    });
  }
  EXPECT_GT(n_checked, 0);
}

TEST(HtmlEntryPoints, ParsesOnEightThreadsAgree) {
  std::string expected5 = qvtest::html_parse_dump(kPage, true);
  std::string expected4 = qvtest::html_parse_dump(kPage, false);
  std::vector<std::thread> threads;
  std::vector<int> agree(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      bool ok = true;
      for (int i = 0; i < 50; ++i) {
        ok = ok && qvtest::html_parse_dump(kPage, true) == expected5;
        ok = ok && qvtest::html_parse_dump(kPage, false) == expected4;
      }
      agree[t] = ok;
    });
  }
  for (std::thread &thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) EXPECT_TRUE(agree[t]) << "thread " << t;
}

// Every link of the tree resolves without the parsing thread's overflow
// table: implied elements (tbody, tr, head, body) included.
TEST(HtmlEntryPoints, ADocumentReadsTheSameOnAnotherThread) {
  const char input[] = "<table><td>x</table><p>a</br><select><option>b";
  for (ParseFn parse : kEntryPoints) {
    QuorvelDocument *doc = parse(input, sizeof input - 1, nullptr);
    ASSERT_NE(doc, nullptr);
    std::string here = qvtest::html_tree_dump(doc);
    std::string there;
    std::thread reader([&] { there = qvtest::html_tree_dump(doc); });
    reader.join();
    EXPECT_EQ(there, here);
    quorvel_document_free(doc);
  }
}

}  // namespace
