// Test helpers for the expression cache: trees for texts, texts with a
// chosen home slot, and stand-in programs whose releases are counted.
#pragma once

#include <atomic>
#include <string>

#include "xpath/cache/expression_cache.h"
#include "xpath/front/parse_state.h"

namespace xpathtest {

inline XPathAstNode *tree_for(const std::string &text) {
  return xpath_parse_text(text.data(), text.size(), nullptr, 0, nullptr);
}

// Inserts a freshly parsed tree for the text; the cached tree, referenced.
inline XPathAstNode *insert(const std::string &text) {
  return xpath_ast_cache_insert(text.data(), text.size(), tree_for(text));
}

// A name never used before in this process whose hash lands on `slot`.
inline std::string text_for_slot(unsigned slot) {
  static std::atomic<unsigned long> counter{0};
  for (;;) {
    std::string text = "slot_probe_" + std::to_string(counter++);
    if (xpath_cache_hash(text.data(), text.size()) % kXPathCacheSlots == slot) return text;
  }
}

// Fills every slot with a text of its own, all released; returns them by slot.
inline void fill_table(std::string (&texts)[kXPathCacheSlots]) {
  // Sixteen new texts fill any empty slots; then one per home slot evicts
  // whatever sits there.
  for (unsigned i = 0; i < kXPathCacheSlots; ++i) xpath_ast_cache_release(insert(text_for_slot(i)));
  for (unsigned i = 0; i < kXPathCacheSlots; ++i) {
    texts[i] = text_for_slot(i);
    xpath_ast_cache_release(insert(texts[i]));
  }
}

// Stand-in programs: heap records the cache frees through their release
// function; the count of releases is kept.
inline std::atomic<long> g_programs_released{0};
inline XPathProgram *new_program() { return reinterpret_cast<XPathProgram *>(new int(7)); }
inline void release_program(XPathProgram *program) {
  delete reinterpret_cast<int *>(program);
  ++g_programs_released;
}

}  // namespace xpathtest
