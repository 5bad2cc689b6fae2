// Context building and the evaluator run shared by every entry point.
#include "xpath/entry/eval_pipeline.h"

#include <cstdio>
#include <cstring>

#include "core/records/document.h"
#include "xpath/eval/custom_registry.h"
#include "xpath/eval/function_registry.h"
#include "xpath/front/xpath1_grammar.h"
#include "xpath/values/result.h"

// Prepares evaluation contexts, maps version numbers to language rules and runs a tree in a
// prepared context. A caller builds the context, sets the language and its bindings, then runs it.
// The run tries the bytecode machine first and falls back to the tree-walker. Failures travel
// through the context's message into the document's error text, which holds the latest one.
void xpath_document_error(QuorvelDocument *doc, const char *message) {
  if (doc == nullptr) return;
  // The message goes through "%s" because it may contain percent signs, and text longer than the
  // buffer is cut.
  std::snprintf(doc->error_text, sizeof doc->error_text, "%s", message);
}

bool xpath_context_build(XPathEvalContext *ctx, QuorvelDocument *doc, QuorvelNode *node) {
  std::memset(ctx, 0, sizeof *ctx);
  ctx->document = doc;
  // Without a pool there is no document node to fall back on, so a null node then makes the build
  // fail.
  if (node == nullptr && doc->pool != nullptr) node = quorvel_document_get_node(doc);
  if (node == nullptr) return false;
  ctx->context_node = node;
  ctx->position = 1;
  ctx->size = 1;
  // Strict rules are only the starting value; callers set the language they need after the build.
  xpath_context_set_language(ctx, kXPathLanguageStrict);
  if (XPathRegistry *own = quorvel_xpath_build_custom_registry(doc)) {
    ctx->registry = own;
    ctx->registry_borrowed = 1;
  } else {
    ctx->registry = xpath_function_registry_get_standard();
  }
  return ctx->registry != nullptr;
}

void xpath_context_set_language(XPathEvalContext *ctx, XPathLanguage language) {
  ctx->language = language;
  // The compatible and the strict rules both write numbers in the XSD form; only XPath 1.0 does
  // not.
  ctx->xsd_number_text = language != kXPathLanguage10;
}

bool xpath_public_focus_absent(QuorvelDocument *doc, const QuorvelNode *context, XPathLanguage language) {
  return language == kXPathLanguageStrict && context == nullptr && doc != nullptr &&
         quorvel_document_first_child(doc) == nullptr;
}

XPathLanguage xpath_default_language(const XPathAstNode *tree) {
  return xpath_tree_in_xpath1_grammar(tree) ? kXPathLanguage10 : kXPathLanguageCompatible;
}

// The tree is consulted for version 3 alone, so the other versions may pass null. An unknown
// version leaves *language unchanged.
bool xpath_language_of_version(int version, const XPathAstNode *tree, XPathLanguage *language) {
  switch (version) {
    case 1:
      *language = kXPathLanguage10;
      return true;
    case 3:
      *language = xpath_default_language(tree);
      return true;
    case 31:
      *language = kXPathLanguageStrict;
      return true;
    default:
      return false;
  }
}

QuorvelXPathResult *xpath_context_run(XPathEvalContext *ctx, const XPathAstNode *tree,
                                      std::atomic<XPathProgram *> *held) {
  if (tree == nullptr) {
    xpath_document_error(ctx->document, "NULL AST node");
    return nullptr;
  }
  QuorvelXPathResult *result = xpath_machine_run(ctx, tree, held);
  if (result == nullptr) {
    // The machine did not finish: the tree-walker evaluates the whole tree
    // again and leaves its own message.
    ctx->message[0] = '\0';
    ctx->error_code[0] = '\0';
    result = evaluate_expr(ctx, tree);
  }
  if (result != nullptr) {
    // The text form is stamped on the result because the context does not outlive the evaluation.
    // Results flagged as integers are left alone, and the XSD form wins when both flags are set.
    if (result->kind == QUORVEL_XPATH_NUMBER && !result->integer_flag) {
      if (ctx->xsd_number_text) result->typed_flag = kNumberTextXsd;
      else if (ctx->decimal_number_text) result->typed_flag = kNumberTextDecimal;
    }
    return result;
  }
  // Every failure leaves a message of its own, never the previous one.
  xpath_document_error(ctx->document, ctx->message[0] != '\0' ? ctx->message : "XPath evaluation error");
  return nullptr;
}
