#include <gtest/gtest.h>

#include <string>

#include "cache_support.h"
#include "quorvel.h"
#include "support/alloc_failure.h"
#include "xpath/compiled.h"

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
      {"a eq b", "Unexpected token after expression: NCNAME at line 1, column 3"},
      {"$m?*", "XPath syntax error"},
      {"f(1", "Expected ')' after function arguments at EOF"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(quorvel_xpath_compile(c.text), nullptr) << c.text;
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
  EXPECT_NE(quorvel_xpath_compiled_text(first), quorvel_xpath_compiled_text(second));
  EXPECT_EQ(first->length, 3u);
  EXPECT_EQ(first->tree, second->tree);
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
  EXPECT_EQ(tree->kind, uint32_t{XPATH_AST_RELATIVE_PATH});
  // Compiling the text again caches a new tree beside the retired one.
  QuorvelXPathCompiled *again = quorvel_xpath_compile(text.c_str());
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->tree, tree);
  quorvel_xpath_compiled_free(compiled);
  EXPECT_EQ(xpath_ast_cache_references(tree), -1);
  quorvel_xpath_compiled_free(again);
}

TEST(XPathCompile, AllocationFailures) {
  const std::string text = text_for_slot(13) + " ! (for $x in 1 to 3 return $x * 2)";
  qvtest::run_with_alloc_failures([&](long failing) {
    QuorvelXPathCompiled *compiled = quorvel_xpath_compile(text.c_str());
    if (failing != 0 && qvtest::alloc_failure_fired()) {
      EXPECT_EQ(compiled, nullptr);
    } else {
      ASSERT_NE(compiled, nullptr);
      EXPECT_EQ(quorvel_xpath_compiled_text(compiled), text);
    }
    quorvel_xpath_compiled_free(compiled);
  });
}

}  // namespace
