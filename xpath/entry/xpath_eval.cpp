// One-shot evaluation of an expression text: the tree from the expression
// cache or the parser, then the evaluator, by the rules the caller's
// language version asks for.
#include <cstring>

#include "core/records/document.h"
#include "xpath/entry/eval_pipeline.h"
#include "xpath/cache/expression_cache.h"
#include "xpath/front/parse_state.h"
#include "xpath/entry/version_check.h"

namespace {

// The cached tree for the text, with one cache reference; NULL on a syntax
// error (reported in the document) or when memory runs out.
XPathAstNode *cached_tree(QuorvelDocument *doc, const char *text, size_t length) {
  XPathCacheLookup hit;
  if (xpath_ast_cache_get(text, length, &hit)) return hit.tree;
  XPathParseState *state = xpath_parser_new(text, length);
  if (state == nullptr) return nullptr;
  XPathAstNode *tree = xpath_parse(state);
  if (tree == nullptr || state->error_text[0] != '\0') {
    xpath_document_error(doc, state->error_text[0] != '\0' ? state->error_text : "XPath syntax error");
    ast_node_free(tree);
    xpath_parser_free(state);
    return nullptr;
  }
  xpath_parser_free(state);
  return xpath_ast_cache_insert(text, length, tree);
}

// Evaluates the text by the rules of the language version (1, 3 or 31, as
// xpath_language_of_version reads them).
QuorvelXPathResult *evaluate_text(QuorvelDocument *doc, QuorvelNode *context, const char *expression, int version) {
  if (doc == nullptr || expression == nullptr) return nullptr;
  if (context == nullptr && doc->pool == nullptr) return nullptr;
  XPathAstNode *tree = cached_tree(doc, expression, std::strlen(expression));
  if (tree == nullptr) return nullptr;
  XPathEvalContext ctx{};
  QuorvelXPathResult *result = nullptr;
  XPathLanguage language = kXPathLanguage10;
  bool ready = xpath_language_of_version(version, tree, &language);
  char message[160];
  if (ready && language == kXPathLanguageStrict && !xpath_strict_lexical_ok(expression, message, sizeof message)) {
    xpath_document_error(doc, message);
    ready = false;
  }
  if (ready && xpath_context_build(&ctx, doc, context)) {
    xpath_context_set_language(&ctx, language);
    if (xpath_public_focus_absent(doc, context, language)) ctx.context_node = nullptr;
    if (xpath_check_function_calls(&ctx, tree) && xpath_check_name_tests(&ctx, tree))
      result = xpath_context_run(&ctx, tree);
    else
      xpath_document_error(doc, ctx.message);
  }
  xpath_context_cleanup(&ctx);
  xpath_ast_cache_release(tree);
  return result;
}

}  // namespace

extern "C" QuorvelXPathResult *quorvel_xpath_eval(QuorvelDocument *doc, QuorvelNode *context, const char *expression) {
  return evaluate_text(doc, context, expression, 3);
}

extern "C" QuorvelXPathResult *quorvel_xpath_eval_versioned(QuorvelDocument *doc, QuorvelNode *context,
                                                            const char *expression, int version, int *status) {
  auto report = [status](int value) {
    if (status != nullptr) *status = value;
  };
  report(QUORVEL_OK);
  const int checked = doc == nullptr ? QUORVEL_ERROR_NULL : xpath_version_check(expression, version);
  if (checked != QUORVEL_OK) {
    report(checked);
    return nullptr;
  }
  QuorvelXPathResult *result = evaluate_text(doc, context, expression, version);
  if (result == nullptr) report(QUORVEL_ERROR_XPATH);
  return result;
}
