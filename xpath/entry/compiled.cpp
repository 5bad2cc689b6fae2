// quorvel_xpath_compile and the compiled handle's accessors.
#include "xpath/entry/compiled.h"

#include <cstring>

#include "core/memory/alloc.h"
#include "core/errors/last_error.h"
#include "xpath/cache/expression_cache.h"
#include "xpath/entry/eval_pipeline.h"
#include "xpath/front/parse_state.h"
#include "xpath/entry/version_check.h"

extern "C" {

// Creates, shares and frees compiled expression handles. Each handle owns a copy of its text and
// one reference to a syntax tree in the expression cache, which freeing gives back. Compiling
// parses the text, passes the tree to the cache and keeps the tree the cache returns, then picks
// the language rules from it. The versioned path adds checks before and after that same compile
// and may replace the chosen rules.
QuorvelXPathCompiled *quorvel_xpath_compile(const char *expression) {
  if (!expression || !expression[0]) return nullptr;
  size_t length = std::strlen(expression);
  // Zeroed memory leaves the program pointer null, meaning that no evaluation has found a program
  // yet.
  auto *compiled = static_cast<QuorvelXPathCompiled *>(qv::rt_calloc(1, sizeof(QuorvelXPathCompiled)));
  if (!compiled) return nullptr;
  compiled->text = qv::rt_strndup(expression, length);
  compiled->length = length;
  if (!compiled->text) {
    qv::rt_free(compiled);
    return nullptr;
  }
  // Compiling always parses; the cache then shares the tree of an equal text.
  char message[kXPathParseErrorSize];
  bool out_of_memory = false;
  XPathAstNode *tree = xpath_parse_text(expression, length, message, sizeof message, &out_of_memory);
  // The returned tree may be another one than was passed in, so only the returned pointer may be
  // used from here on.
  if (tree) tree = xpath_ast_cache_insert(compiled->text, length, tree);
  else if (!out_of_memory) qv::set_last_error_message("%s", message);
  if (!tree) {
    qv::rt_free(compiled->text);
    qv::rt_free(compiled);
    return nullptr;
  }
  compiled->tree = tree;
  compiled->language = xpath_default_language(tree);
  return compiled;
}

QuorvelXPathCompiled *quorvel_xpath_compile_versioned(const char *expression, int version, int *status) {
  return xpath_compile_for_version(expression, version, status);
}

const char *quorvel_xpath_compiled_text(const QuorvelXPathCompiled *compiled) {
  return compiled ? compiled->text : nullptr;
}

void quorvel_xpath_compiled_free(QuorvelXPathCompiled *compiled) {
  if (!compiled) return;
  // The program is not freed here, because it belongs to the cache entry this reference kept
  // alive.
  xpath_ast_cache_release(compiled->tree);
  qv::rt_free(compiled->text);
  qv::rt_free(compiled);
}

}  // extern "C"

QuorvelXPathCompiled *xpath_compiled_share(const QuorvelXPathCompiled *compiled) {
  if (!compiled || !compiled->tree) return nullptr;
  auto *copy = static_cast<QuorvelXPathCompiled *>(qv::rt_calloc(1, sizeof(QuorvelXPathCompiled)));
  if (!copy) return nullptr;
  copy->text = qv::rt_strndup(compiled->text, static_cast<size_t>(compiled->length));
  copy->length = compiled->length;
  // The reference is taken last, so the failure path has only memory to give back. The copy's
  // program pointer stays null until an evaluation fills it.
  if (!copy->text || !xpath_ast_cache_retain(compiled->tree)) {
    qv::rt_free(copy->text);
    qv::rt_free(copy);
    return nullptr;
  }
  copy->tree = compiled->tree;
  copy->language = compiled->language;
  return copy;
}

QuorvelXPathCompiled *xpath_compile_for_version(const char *expression, int version, int *status) {
  auto report = [status](int value) {
    if (status != nullptr) *status = value;
  };
  report(QUORVEL_OK);
  const int checked = xpath_version_check(expression, version);
  XPathLanguage language = kXPathLanguage10;
  if (checked != QUORVEL_OK || !xpath_language_of_version(version, nullptr, &language)) {
    report(checked);
    return nullptr;
  }
  QuorvelXPathCompiled *compiled = quorvel_xpath_compile(expression);
  if (compiled == nullptr) {
    report(QUORVEL_ERROR_XPATH);
    return nullptr;
  }
  char message[160];
  // This check reads the source text rather than the tree and applies to version 31 alone. A
  // refusal must free the finished handle, which also drops its cache reference.
  if (language == kXPathLanguageStrict && !xpath_strict_lexical_ok(expression, message, sizeof message)) {
    qv::set_last_error_message("%s", message);
    quorvel_xpath_compiled_free(compiled);
    report(QUORVEL_ERROR_XPATH);
    return nullptr;
  }
  // For version 3 the language was looked up above with a null tree, so that answer is dropped and
  // the one compiling drew from the parsed tree stands. Versions 1 and 31 override it.
  if (version != 3) compiled->language = language;
  return compiled;
}
