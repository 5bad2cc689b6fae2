// doc, parse-xml, collection, the unparsed-text functions, json-doc, the
// environment functions and path, over small files in the test's temporary
// directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "item_listing.h"

namespace {

using qvtest::EvalDoc;
using qvtest::items;

std::string write_file(const char *name, const std::string &bytes) {
  std::string path = ::testing::TempDir() + name;
  FILE *f = std::fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr) << path;
  if (f) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

std::string call(const char *function, const std::string &path, const char *tail = ")") {
  return std::string(function) + "('" + path + "'" + tail;
}

TEST(DocumentFunctions, DocLoadsAFileAndFailsClearly) {
  EvalDoc d("<r/>");
  std::string good = write_file("qv_doc_good.xml", "<doc><item>a</item><item>b</item></doc>");
  std::string bad = write_file("qv_doc_bad.xml", "<doc>");
  EXPECT_EQ(d.str(("count(" + call("doc", good, ")//item)")).c_str()), "2");
  EXPECT_EQ(d.failure("doc('/nonexistent')"), "doc(): cannot load document");
  EXPECT_EQ(d.failure(call("doc", bad).c_str()), "doc(): cannot load document");
  EXPECT_EQ(d.boolean(call("doc-available", good).c_str()), 1);
  EXPECT_EQ(d.boolean(call("doc-available", bad).c_str()), 0);
  EXPECT_EQ(d.boolean("doc-available('/nonexistent')"), 0);
}

TEST(DocumentFunctions, ErrorCodes) {
  EvalDoc d("<r/>");
  const struct {
    const char *expr;
    const char *code;
  } cases[] = {
      {"try { doc('/nonexistent') } catch * { $err:code }", "FODC0002"},
      {"try { parse-xml('<a>') } catch * { $err:code }", "FODC0006"},
      {"try { collection() } catch * { $err:code }", "FODC0002"},
  };
  for (const auto &c : cases) {
    std::string got = d.str(c.expr);
    EXPECT_NE(got.find(c.code), std::string::npos) << c.expr << " gave " << got;
  }
}

TEST(DocumentFunctions, ParseXmlAndCollections) {
  EvalDoc d("<r/>");
  EXPECT_EQ(d.str("name(parse-xml('<a><b/></a>')/*)"), "a");
  EXPECT_EQ(d.failure("parse-xml('<a>')"), "parse-xml(): invalid XML");
  EXPECT_EQ(d.failure("collection()"), "No default collection has been defined");
  EXPECT_EQ(d.failure("collection('x')"), "No default collection has been defined");
  EXPECT_EQ(items(d, "uri-collection()"), "");
}

// Nodes of a loaded or parsed document stay readable after the evaluation
// that made them has returned, until the context document is freed.
TEST(DocumentFunctions, LoadedNodesOutliveTheEvaluation) {
  std::string good = write_file("qv_doc_keep.xml", "<doc><item>kept</item></doc>");
  EvalDoc d("<r/>");
  QuorvelXPathResult *loaded = quorvel_xpath_eval(d.doc(), nullptr, call("doc", good, ")//item").c_str());
  QuorvelXPathResult *parsed = quorvel_xpath_eval(d.doc(), nullptr, "parse-xml('<p>parsed</p>')/p");
  ASSERT_NE(loaded, nullptr) << d.error();
  ASSERT_NE(parsed, nullptr) << d.error();
  QuorvelXPathResult *other = quorvel_xpath_eval(d.doc(), nullptr, "1 + 1");
  quorvel_xpath_result_free(other);
  for (auto [r, expected] : {std::pair{loaded, "kept"}, std::pair{parsed, "parsed"}}) {
    char *text = quorvel_xpath_result_string(r);
    EXPECT_STREQ(text, expected);
    quorvel_free_string(text);
    quorvel_xpath_result_free(r);
  }
}

TEST(DocumentFunctions, UnparsedText) {
  EvalDoc d("<r/>");
  std::string two = write_file("qv_lines_two.txt", "a\nb\n");
  std::string crlf = write_file("qv_lines_crlf.txt", "a\r\nb");
  std::string empty = write_file("qv_lines_empty.txt", "");
  std::string lf = write_file("qv_lines_lf.txt", "\n");
  std::string marked = write_file("qv_lines_marked.txt", "\x03P0000000000000001\n");
  EXPECT_EQ(d.str(("count(" + call("unparsed-text-lines", two) + ")").c_str()), "2");
  EXPECT_EQ(items(d, call("unparsed-text-lines", two).c_str()), "s:a|s:b");
  EXPECT_EQ(items(d, call("unparsed-text-lines", crlf).c_str()), "s:a\r|s:b");
  EXPECT_EQ(items(d, call("unparsed-text-lines", empty).c_str()), "");
  EXPECT_EQ(items(d, call("unparsed-text-lines", lf).c_str()), "s:");
  // A line that looks like an encoded node reference stays a text.
  EXPECT_EQ(d.str(("string-length(" + call("unparsed-text-lines", marked) + ")").c_str()), "18");
  EXPECT_EQ(d.str(call("unparsed-text", two).c_str()), "a\nb\n");
  EXPECT_EQ(d.str(call("unparsed-text", two, ", 'latin1')").c_str()), "a\nb\n");
  EXPECT_EQ(d.failure("unparsed-text('/nonexistent')"), "unparsed-text(): cannot load text");
  EXPECT_EQ(d.failure("unparsed-text-lines('/nonexistent')"), "unparsed-text-lines(): cannot load text");
  EXPECT_EQ(d.boolean(call("unparsed-text-available", two).c_str()), 1);
  EXPECT_EQ(d.boolean("unparsed-text-available('/nonexistent')"), 0);
}

TEST(DocumentFunctions, JsonDoc) {
  EvalDoc d("<r/>");
  std::string json = write_file("qv_doc.json", "{\"a\": [1, 2], \"b\": \"x\"}");
  std::string junk = write_file("qv_junk.json", "   ");
  EXPECT_EQ(d.str(("map:get(" + call("json-doc", json) + ", 'b')").c_str()), "x");
  EXPECT_EQ(d.failure(call("json-doc", junk).c_str()), "json-doc(): cannot load JSON");
  EXPECT_EQ(d.failure("json-doc('/nonexistent')"), "json-doc(): cannot load JSON");
}

TEST(DocumentFunctions, EnvironmentIsReadOnEveryCall) {
  EvalDoc d("<r/>");
  unsetenv("QV_I19_TEST_VAR");
  EXPECT_EQ(d.str("environment-variable('QV_I19_TEST_VAR')"), "");
  setenv("QV_I19_TEST_VAR", "set", 1);
  EXPECT_EQ(d.str("environment-variable('QV_I19_TEST_VAR')"), "set");
  EXPECT_EQ(d.boolean("available-environment-variables() = 'QV_I19_TEST_VAR'"), 1);
  unsetenv("QV_I19_TEST_VAR");
}

TEST(DocumentFunctions, PathTable) {
  EvalDoc d("<doc><head/><item a='1'/><item><x/></item><item/></doc>");
  const struct {
    const char *expr;
    const char *expected;
  } cases[] = {
      {"path((//item)[2])", "/doc/item[2]"},
      {"path((//item)[3])", "/doc/item[3]"},
      {"path(/doc)", "/doc"},
      {"path(//head)", "/doc/head"},
      {"path(//x)", "/doc/item[2]/x"},
      {"path(//item[1]/@nope)", ""},
      {"path(//@a)", ""},
      {"path(/)", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
}

// A path through nesting far deeper than any fixed cap is written whole.
TEST(DocumentFunctions, PathOfADeepElementIsWhole) {
  constexpr int kDepth = 1000;
  int saved = quorvel_get_max_depth();
  quorvel_set_max_depth(kDepth + 10);
  std::string xml;
  for (int i = 0; i < kDepth; ++i) xml += "<n>";
  for (int i = 0; i < kDepth; ++i) xml += "</n>";
  EvalDoc d(xml.c_str());
  std::string path = d.str("path(//n[not(*)])");
  EXPECT_EQ(path.size(), static_cast<size_t>(2 * kDepth));
  quorvel_set_max_depth(saved);
}

}  // namespace
