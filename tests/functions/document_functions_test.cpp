// doc, parse-xml, parse-xml-fragment, collection, the unparsed-text functions, json-doc, the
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
      {"try { parse-xml-fragment('<a>') } catch * { $err:code }", "FODC0006"},
      {"try { parse-xml-fragment('a & b') } catch * { $err:code }", "FODC0006"},
      // A text declaration names its encoding and nothing but its version.
      {"try { parse-xml-fragment(\"<?xml version='1.0'?><a/>\") } catch * { $err:code }", "FODC0006"},
      {"try { parse-xml-fragment(\"<?xml encoding='utf-8' standalone='yes'?>\") } catch * { $err:code }",
       "FODC0006"},
      {"try { parse-xml-fragment(\"<?xml encoding='utf-8' version='1.0'?>\") } catch * { $err:code }", "FODC0006"},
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
  // No collection is defined: the default one and any by URI are FODC0002.
  EXPECT_EQ(d.failure("uri-collection()"), "FODC0002: uri-collection(): no default collection has been defined");
  EXPECT_EQ(d.failure("uri-collection('x')"), "FODC0002: uri-collection(): no collection has that URI");
}

// A fragment may hold any mix of top-level nodes, or none; they become the
// children of the result's document node, with no wrapper around them.
TEST(DocumentFunctions, ParseXmlFragmentTable) {
  EvalDoc d("<r/>");
  const qvtest::ItemCase cases[] = {
      {"parse-xml-fragment('<a>1</a>text<b>2</b>')/node()", "n:1|n:text|n:2"},
      {"name(parse-xml-fragment('<a/>text<b/>')/*[1])", "untyped:a"},
      {"count(parse-xml-fragment('<a/><b/><c/>')/*)", "untyped:3"},
      {"parse-xml-fragment('text')", "n:text"},
      {"parse-xml-fragment(\"<?xml version='1.0' encoding='utf-8'?>abc\")", "n:abc"},
      {"count(parse-xml-fragment(\"<?xml encoding='utf-8' ?><a/>\")/a)", "untyped:1"},
      {"count(parse-xml-fragment(\"<?xml version='1.0' encoding='utf-8'?>\")/node())", "untyped:0"},
      {"count(parse-xml-fragment('text')/*)", "untyped:0"},
      {"count(parse-xml-fragment('')/node())", "untyped:0"},
      // The literal's references are decoded first: the fragment text is
      // "a &amp; B" (a lone '&' is refused: see the error table).
      {"parse-xml-fragment('a &amp;amp; &#x42;')", "n:a &amp; B"},
      {"parse-xml-fragment('<!--c--><?p d?>x')/node()", "n:c|n:d|n:x"},
      // The wrapper is nobody's parent or ancestor, and its namespace
      // declaration is not in scope of the fragment.
      {"count(parse-xml-fragment('<a><b/></a>')//b/ancestor::*)", "untyped:1"},
      // The parent of the fragment's nodes is its document node (this once
      // gave 0).
      {"count(parse-xml-fragment('<a/>t')/node()/..)", "untyped:1"},
      {"parse-xml-fragment('<a/>')/a/namespace::*", "n:http://www.w3.org/XML/1998/namespace"},
      {"parse-xml-fragment('<p:a xmlns:p=\"urn:p\"/>')/*/namespace-uri()", "s:urn:p"},
      {"path(parse-xml-fragment('<a/><a/>')/a[2])", "untyped:/a[2]"},
      {"parse-xml-fragment('<a/>x<b/>')/a/following-sibling::node()", "n:x|n:"},
  };
  for (const auto &c : cases) EXPECT_EQ(items(d, c.expr), c.expected) << c.expr;
}

TEST(DocumentFunctions, ParseXmlFragmentRefusesWhatIsNotAFragment) {
  EvalDoc d("<r/>");
  const char *const bad[] = {
      "parse-xml-fragment('<a>')",
      "parse-xml-fragment('</a>')",
      "parse-xml-fragment('<a></b>')",
      // Text that closes the wrapper early cannot make a document either.
      "parse-xml-fragment('</quorvel:frag><x/><quorvel:frag xmlns:quorvel=\"urn:quorvel:frag\">')",
  };
  for (const char *expr : bad) EXPECT_EQ(d.failure(expr), "parse-xml-fragment(): invalid XML") << expr;
  EXPECT_EQ(d.failure("parse-xml-fragment($missing)").find("parse-xml-fragment"), std::string::npos);
}

TEST(DocumentFunctions, ParseXmlFragmentUnderAllocationFailures) {
  EvalDoc d("<r/>");
  const char *const exprs[] = {
      "parse-xml-fragment('<a>1</a>text<b>2</b>')/node()",
      "parse-xml-fragment('')",
  };
  qvtest::check_items_under_alloc_failures(d, exprs);
}

// Nodes of a loaded or parsed document stay readable after the evaluation
// that made them has returned, until the context document is freed.
TEST(DocumentFunctions, LoadedNodesOutliveTheEvaluation) {
  std::string good = write_file("qv_doc_keep.xml", "<doc><item>kept</item></doc>");
  EvalDoc d("<r/>");
  QuorvelXPathResult *loaded = quorvel_xpath_eval(d.doc(), nullptr, call("doc", good, ")//item").c_str());
  QuorvelXPathResult *parsed = quorvel_xpath_eval(d.doc(), nullptr, "parse-xml('<p>parsed</p>')/p");
  QuorvelXPathResult *fragment = quorvel_xpath_eval(d.doc(), nullptr, "parse-xml-fragment('x<f>fragment</f>')/f");
  ASSERT_NE(loaded, nullptr) << d.error();
  ASSERT_NE(parsed, nullptr) << d.error();
  ASSERT_NE(fragment, nullptr) << d.error();
  QuorvelXPathResult *other = quorvel_xpath_eval(d.doc(), nullptr, "1 + 1");
  quorvel_xpath_result_free(other);
  for (auto [r, expected] :
       {std::pair{loaded, "kept"}, std::pair{parsed, "parsed"}, std::pair{fragment, "fragment"}}) {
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
  // A resource that holds no JSON value is a JSON syntax error.
  EXPECT_NE(d.failure(call("json-doc", junk).c_str()).find("FOJS0001"), std::string::npos);
  EXPECT_EQ(d.failure("json-doc('/nonexistent')"), "json-doc(): cannot load JSON");
  std::string deep = write_file("qv_deep.json", std::string(5000, '['));
  std::string message = d.failure(call("json-doc", deep).c_str());
  EXPECT_NE(message.find("nested deeper than"), std::string::npos) << message;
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
