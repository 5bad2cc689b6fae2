// Several threads compile, evaluate-style hold, store programs in and free
// expressions of one shared cache at once, with more texts than slots so
// entries are evicted while other threads hold them. Built also with
// ThreadSanitizer (make test-tsan), which reports any data race.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "cache_support.h"
#include "quorvel.h"
#include "xpath/entry/compiled.h"

namespace {

using namespace xpathtest;

// Walks a tree without recursion, counting its nodes: a reader of the
// tree's every field while other threads evict and free entries.
size_t count_nodes(const XPathAstNode *root) {
  std::vector<const XPathAstNode *> pending{root};
  size_t count = 0;
  while (!pending.empty()) {
    const XPathAstNode *node = pending.back();
    pending.pop_back();
    ++count;
    for (uint64_t i = 0; i < node->child_count; ++i) pending.push_back(node->children[i]);
  }
  return count;
}

TEST(ExpressionCacheThreads, ConcurrentCompileFreeAndEviction) {
  constexpr int kTexts = 40;  // well over the 16 slots
  constexpr int kThreads = 4;
  constexpr int kRounds = 400;
  std::vector<std::string> texts;
  std::vector<size_t> sizes;
  for (int i = 0; i < kTexts; ++i) {
    texts.push_back("threads_" + std::to_string(i) + "/a[@b = " + std::to_string(i) + "] | c");
    XPathAstNode *tree = tree_for(texts.back());
    ASSERT_NE(tree, nullptr);
    sizes.push_back(count_nodes(tree));
    ast_node_free(tree);
  }

  std::vector<int> failures(kThreads, 0);
  auto worker = [&](int id) {
    // Each thread keeps a few handles alive across rounds, so evicted
    // entries are still held while others compile.
    QuorvelXPathCompiled *held[3] = {nullptr, nullptr, nullptr};
    for (int round = 0; round < kRounds; ++round) {
      int which = (round * 7 + id * 13) % kTexts;
      QuorvelXPathCompiled *compiled = quorvel_xpath_compile(texts[which].c_str());
      if (!compiled || texts[which] != quorvel_xpath_compiled_text(compiled) ||
          count_nodes(compiled->tree) != sizes[which]) {
        ++failures[id];
        quorvel_xpath_compiled_free(compiled);
        continue;
      }
      // A run: use the program stored with the tree, or store one.
      XPathProgram *program = xpath_ast_cache_acquire_bc(compiled->tree);
      if (program) {
        if (*reinterpret_cast<int *>(program) != 7) ++failures[id];
        xpath_ast_cache_release(compiled->tree);
      } else {
        xpath_ast_cache_store_bc(compiled->tree, new_program(), release_program);
      }
      // One-shot style: a lookup's reference, held while the tree is read.
      XPathCacheLookup found{};
      if (xpath_ast_cache_get(texts[which].data(), texts[which].size(), &found)) {
        if (count_nodes(found.tree) != sizes[which]) ++failures[id];
        xpath_ast_cache_release(found.tree);
      }
      QuorvelXPathCompiled *&slot = held[round % 3];
      quorvel_xpath_compiled_free(slot);
      slot = compiled;
    }
    for (QuorvelXPathCompiled *compiled : held) quorvel_xpath_compiled_free(compiled);
  };
  std::vector<std::thread> threads;
  for (int id = 0; id < kThreads; ++id) threads.emplace_back(worker, id);
  for (std::thread &thread : threads) thread.join();
  for (int id = 0; id < kThreads; ++id) EXPECT_EQ(failures[id], 0) << "thread " << id;
}

// Several threads evaluate, each on its own document, more distinct texts
// than the cache has slots, one-shot and through compiled handles held
// across rounds: programs are compiled, stored beside their trees, run
// while other threads evict their entries, and freed with the last
// reference. Every answer must be the machine's right one.
TEST(ExpressionCacheThreads, ProgramsRunWhileEntriesAreEvicted) {
  constexpr int kTexts = 40;
  constexpr int kThreads = 4;
  constexpr int kRounds = 300;
  constexpr char kXml[] = "<r><a b='0'/><a b='1'/><a b='1'/><c><a b='2'/></c></r>";
  std::vector<std::string> texts;
  std::vector<double> answers;
  for (int i = 0; i < kTexts; ++i) {
    int b = i % 3;
    texts.push_back("count(//a[@b='" + std::to_string(b) + "']) + " + std::to_string(i));
    answers.push_back((b == 1 ? 2 : 1) + i);
  }
  std::vector<int> failures(kThreads, 0);
  auto worker = [&](int id) {
    int status = 0;
    QuorvelDocument *doc = quorvel_parse_string(kXml, sizeof kXml - 1, &status);
    if (doc == nullptr) {
      ++failures[id];
      return;
    }
    QuorvelXPathCompiled *held[2] = {nullptr, nullptr};
    for (int round = 0; round < kRounds; ++round) {
      int which = (round * 11 + id * 7) % kTexts;
      QuorvelXPathResult *result = quorvel_xpath_eval(doc, nullptr, texts[which].c_str());
      if (result == nullptr || quorvel_xpath_result_number(result) != answers[which]) ++failures[id];
      quorvel_xpath_result_free(result);
      for (int h = 0; h < 2; ++h) {
        if (held[h] == nullptr) continue;
        int at = 0;
        while (texts[at] != quorvel_xpath_compiled_text(held[h])) ++at;
        result = quorvel_xpath_compiled_eval(held[h], doc, nullptr);
        if (result == nullptr || quorvel_xpath_result_number(result) != answers[at]) ++failures[id];
        quorvel_xpath_result_free(result);
      }
      QuorvelXPathCompiled *&slot = held[round % 2];
      quorvel_xpath_compiled_free(slot);
      slot = quorvel_xpath_compile(texts[(which + 5) % kTexts].c_str());
    }
    for (QuorvelXPathCompiled *compiled : held) quorvel_xpath_compiled_free(compiled);
    quorvel_document_free(doc);
  };
  std::vector<std::thread> threads;
  for (int id = 0; id < kThreads; ++id) threads.emplace_back(worker, id);
  for (std::thread &thread : threads) thread.join();
  for (int id = 0; id < kThreads; ++id) EXPECT_EQ(failures[id], 0) << "thread " << id;
}

// A compiled handle keeps the program it found in the cache and later runs
// take it from there: the program must stay right, and alive, while its
// entry is evicted and the same text cached anew under another tree, and
// while every thread runs the one handle at once.
TEST(ExpressionCacheThreads, OneHandleRunByAllThreadsThroughEviction) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 300;
  constexpr char kXml[] = "<r><a b='0'/><a b='1'/><a b='1'/><c><a b='2'/></c></r>";
  const std::string shared_text = "count(//a[@b='1']) * 10 + count(//c/a)";
  QuorvelXPathCompiled *shared = quorvel_xpath_compile(shared_text.c_str());
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(xpath_ast_cache_references(shared->tree), 1);
  std::vector<int> failures(kThreads, 0);
  auto worker = [&](int id) {
    int status = 0;
    QuorvelDocument *doc = quorvel_parse_string(kXml, sizeof kXml - 1, &status);
    if (doc == nullptr) {
      ++failures[id];
      return;
    }
    for (int round = 0; round < kRounds; ++round) {
      QuorvelXPathResult *result = quorvel_xpath_compiled_eval(shared, doc, nullptr);
      if (result == nullptr || quorvel_xpath_result_number(result) != 21) ++failures[id];
      quorvel_xpath_result_free(result);
      // Churn: other texts evict the handle's entry, and its own text comes
      // back under a tree of its own.
      std::string other = "count(//a) + " + std::to_string(id * kRounds + round);
      result = quorvel_xpath_eval(doc, nullptr, (round % 7 == 0 ? shared_text : other).c_str());
      if (result == nullptr) ++failures[id];
      quorvel_xpath_result_free(result);
    }
    quorvel_document_free(doc);
  };
  std::vector<std::thread> threads;
  for (int id = 0; id < kThreads; ++id) threads.emplace_back(worker, id);
  for (std::thread &thread : threads) thread.join();
  for (int id = 0; id < kThreads; ++id) EXPECT_EQ(failures[id], 0) << "thread " << id;
  EXPECT_NE(shared->program.load(), nullptr);
  // Runs from the kept program leave no reference behind, whether the
  // handle's entry is live or retired by now.
  EXPECT_EQ(xpath_ast_cache_references(shared->tree), 1);
  quorvel_xpath_compiled_free(shared);
}

}  // namespace
