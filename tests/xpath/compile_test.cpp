/*
 * Exercises the handles that compiling XPath text gives: the message left when the text is wrong,
 * the syntax tree that equal texts share, and what becomes of that tree when its cache entry is
 * evicted or memory runs out. A handle has a text buffer of its own but only a counted reference
 * to the tree, so the tests follow the count as handles come and go. To bring about an eviction
 * they compile one text, call fill_table, and check that the tree is retired before relying on it.
 */
#include <gtest/gtest.h>

#include <string>

#include "cache_support.h"
#include "quorvel.h"
#include "support/alloc_failure.h"
#include "xpath/entry/compiled.h"

namespace {

using namespace xpathtest;

TEST(XPathCompile, SyntaxErrorsGoToTheThreadsLastError) {
  const struct {
    const char *text;
    const char *message;
  } cases[] = {
      {"1 +", "Unexpected EOF in primary expression"},
      {"a & b", "Invalid character '&' at line 1, column 3"},
      {"'abc", "Unterminated string literal at line 1"},
      {"a b", "Unexpected token after expression: NCNAME at line 1, column 3"},
      {"$m?'a'", "Expected a name, an integer, '*' or '(' after '?' at line 1, column 4"},
      {"f(1", "Expected ')' after function arguments at EOF"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(quorvel_xpath_compile(c.text), nullptr) << c.text;
    // The message is read straight after the compile that set it, because the next row's failure
    // replaces it.
    EXPECT_STREQ(quorvel_last_error(), c.message) << c.text;
  }
  EXPECT_EQ(quorvel_xpath_compile(""), nullptr);
  EXPECT_EQ(quorvel_xpath_compile(nullptr), nullptr);
}

TEST(XPathCompile, HandleKeepsTextAndSharesTheCachedTree) {
  QuorvelXPathCompiled *first = quorvel_xpath_compile("//a");
  QuorvelXPathCompiled *second = quorvel_xpath_compile("//a");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(quorvel_xpath_compiled_text(first), "//a");
  // This compares addresses, not contents: each handle owns its text, so freeing one leaves the
  // other's readable.
  EXPECT_NE(quorvel_xpath_compiled_text(first), quorvel_xpath_compiled_text(second));
  EXPECT_EQ(first->length, 3u);
  EXPECT_EQ(first->tree, second->tree);
  // One reference per handle: two after both compiles, one after the second is freed. The exact
  // count holds only while no other handle for this text is alive.
  EXPECT_EQ(xpath_ast_cache_references(first->tree), 2);
  quorvel_xpath_compiled_free(second);
  EXPECT_EQ(xpath_ast_cache_references(first->tree), 1);
  quorvel_xpath_compiled_free(first);
  quorvel_xpath_compiled_free(nullptr);
  EXPECT_EQ(quorvel_xpath_compiled_text(nullptr), nullptr);
}

// However many texts are compiled after it, a handle keeps its tree: an
// eviction retires the entry, and freeing the handle frees the tree.
TEST(XPathCompile, HandleStaysValidAcrossEvictions) {
  const std::string text = text_for_slot(11) + "[@k = 'v']/b";
  QuorvelXPathCompiled *compiled = quorvel_xpath_compile(text.c_str());
  ASSERT_NE(compiled, nullptr);
  XPathAstNode *tree = compiled->tree;
  std::string texts[kXPathCacheSlots];
  fill_table(texts);
  EXPECT_TRUE(xpath_ast_cache_is_retired(tree));
  EXPECT_EQ(quorvel_xpath_compiled_text(compiled), text);
  // Reading the root node after the eviction relies on the handle's reference, which is all that
  // keeps the retired tree allocated.
  EXPECT_EQ(tree->kind, uint32_t{XPATH_AST_RELATIVE_PATH});
  // Compiling the text again caches a new tree beside the retired one.
  QuorvelXPathCompiled *again = quorvel_xpath_compile(text.c_str());
  ASSERT_NE(again, nullptr);
  // The old tree is still held here, so the new one cannot have been given the same address;
  // freeing the old handle first would make this comparison meaningless.
  EXPECT_NE(again->tree, tree);
  quorvel_xpath_compiled_free(compiled);
  // The handle held the last reference to a retired tree, so the tree went with it and the count
  // reads -1. From here the pointer must not be dereferenced.
  EXPECT_EQ(xpath_ast_cache_references(tree), -1);
  quorvel_xpath_compiled_free(again);
}

TEST(XPathCompile, AllocationFailures) {
  const std::string text = text_for_slot(13) + " ! (for $x in 1 to 3 return $x * 2)";
  qvtest::run_with_alloc_failures([&](long failing) {
    QuorvelXPathCompiled *compiled = quorvel_xpath_compile(text.c_str());
    // Null is expected only if an allocation was really refused. With failing 0, or when the
    // chosen allocation is never reached, the compile has to succeed.
    if (failing != 0 && qvtest::alloc_failure_fired()) {
      EXPECT_EQ(compiled, nullptr);
    } else {
      ASSERT_NE(compiled, nullptr);
      EXPECT_EQ(quorvel_xpath_compiled_text(compiled), text);
    }
    quorvel_xpath_compiled_free(compiled);
  });
}

// A shared handle is what compiling the same text again would give, without
// a parse: the same tree with a reference of its own, which keeps a retired
// tree alive after the first handle is gone.
TEST(XPathCompile, SharedHandlesHoldTheTreeOnTheirOwn) {
  const std::string name = text_for_slot(5);
  const std::string text = "self::" + name + "[@k = 'v']";
  QuorvelXPathCompiled *first = quorvel_xpath_compile(text.c_str());
  ASSERT_NE(first, nullptr);
  XPathAstNode *tree = first->tree;
  uint64_t parses = xpath_parse_counter();
  QuorvelXPathCompiled *shared = xpath_compiled_share(first);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(xpath_parse_counter(), parses);
  EXPECT_EQ(shared->tree, tree);
  EXPECT_EQ(quorvel_xpath_compiled_text(shared), text);
  EXPECT_NE(quorvel_xpath_compiled_text(shared), quorvel_xpath_compiled_text(first));
  EXPECT_EQ(xpath_ast_cache_references(tree), 2);
  std::string texts[kXPathCacheSlots];
  fill_table(texts);
  // An assertion that stops the test, since the counts below mean something else if the cache
  // still holds the tree.
  ASSERT_TRUE(xpath_ast_cache_is_retired(tree));
  quorvel_xpath_compiled_free(first);
  EXPECT_EQ(xpath_ast_cache_references(tree), 1);
  const std::string xml = "<" + name + " k='v'/>";
  QuorvelDocument *doc = quorvel_parse_string(xml.data(), xml.size(), nullptr);
  ASSERT_NE(doc, nullptr);
  QuorvelNode *root = quorvel_element_as_node(quorvel_document_root(doc));
  // The first handle is gone, so this evaluation runs on a tree that only the shared handle keeps.
  // With the root as context node, self:: matches its name and k='v' passes the predicate, which
  // gives one node.
  QuorvelXPathResult *result = quorvel_xpath_compiled_eval(shared, doc, root);
  EXPECT_EQ(quorvel_xpath_result_count(result), 1u);
  quorvel_xpath_result_free(result);
  quorvel_document_free(doc);
  quorvel_xpath_compiled_free(shared);
  EXPECT_EQ(xpath_ast_cache_references(tree), -1);
  EXPECT_EQ(xpath_compiled_share(nullptr), nullptr);
}

TEST(XPathCompile, SharingWhenMemoryRunsOut) {
  QuorvelXPathCompiled *first = quorvel_xpath_compile("a/b[@c]");
  ASSERT_NE(first, nullptr);
  qvtest::run_with_alloc_failures([&](long failing) {
    QuorvelXPathCompiled *shared = xpath_compiled_share(first);
    if (failing != 0 && qvtest::alloc_failure_fired()) {
      EXPECT_EQ(shared, nullptr);
    } else {
      ASSERT_NE(shared, nullptr);
      EXPECT_EQ(shared->tree, first->tree);
    }
    quorvel_xpath_compiled_free(shared);
    // A successful share goes from 1 to 2 and back to 1 when freed; a failed one must leave 1, so
    // a reference taken before the failure has to be given back.
    EXPECT_EQ(xpath_ast_cache_references(first->tree), 1);
  });
  quorvel_xpath_compiled_free(first);
}

}  // namespace
