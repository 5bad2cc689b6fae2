// The EXSLT regular-expression functions of a transform: regexp:test,
// regexp:match and regexp:replace. Called as transforms have always
// called them (without flags) they keep their answers: test is false and
// match empty for a pattern that does not compile, and match gives the
// whole first match only. With flags they are the library's EXSLT
// functions, match giving its strings as text nodes.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/regex/capture_regex.h"
#include "core/records/document.h"
#include "functions/exslt/exslt_functions.h"
#include "functions/exslt/exslt_regexp.h"
#include "functions/support/argument_texts.h"
#include "functions/support/handler_support.h"
#include "xpath/values/node_array.h"
#include "xslt/model/engine.h"
#include "xslt/model/xslt_functions.h"

namespace {

// The string arguments and the compiled pattern (argument 1) of one call.
// An argument that fails to evaluate reads as "" here.
struct RegexpCall {
  ArgumentTexts<2> texts;
  qv::CaptureRegex pattern;
  bool compiled = false;
  // False when memory ran out; `compiled` says whether the pattern is usable.
  bool read(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs) {
    for (size_t i = 0; i < 2; ++i)
      if ((texts.text[i] = xslt_fn_arg_string(ctx, args, nargs, i)) == nullptr) return false;
    compiled = pattern.compile(texts.text[1], "") == qv::RegexCompileStatus::kOk;
    return true;
  }
  const char *input() const { return texts.text[0]; }
  // The first match in the first argument, with its groups; false when
  // there is none (or the pattern is unusable). `spans` holds groups() + 1.
  bool first_match(qv::RegexSpan *spans) const {
    return compiled && pattern.search(input(), std::strlen(input()), 0, spans) == qv::RegexSearchStatus::kFound;
  }
};

// The scratch document that keeps match texts for the rest of the run.
QuorvelDocument *match_document(XsltTransformState *state) {
  if (state->match_text_document != nullptr) return state->match_text_document;
  auto *cell = static_cast<XsltDocumentCell *>(qv::rt_calloc(1, sizeof(XsltDocumentCell)));
  QuorvelDocument *document = cell != nullptr ? quorvel_document_create_with_arena_size(0x10000) : nullptr;
  if (document == nullptr) {
    qv::rt_free(cell);
    return nullptr;
  }
  *cell = XsltDocumentCell{document, state->scratch_documents};
  state->scratch_documents = cell;
  state->match_text_document = document;
  xslt_fragments_escape(state);  // kept for the calls of the rest of the run
  return document;
}

// The text nodes regexp:match gives in a transform, made in the run's
// scratch document.
struct MatchNodes {
  QuorvelDocument *document;
  XPathNodeArray *array;
};

bool add_match_node(void *user, const char *text, size_t length) {
  auto *nodes = static_cast<MatchNodes *>(user);
  char *copy = qv::rt_strndup(text, length);
  QuorvelNode *node = copy != nullptr ? quorvel_text_node_create(nodes->document, copy) : nullptr;
  qv::rt_free(copy);
  return node != nullptr && xpath_nodeset_add(nodes->array, node) == QUORVEL_OK;
}

}  // namespace

XSLT_FUNCTION_HANDLER(xslt_fn_regexp_test) {
  if (nargs > 2) return exslt_regexp_test(ctx, args, nargs, user_data, min_args, max_args);
  (void)user_data, (void)min_args, (void)max_args;
  RegexpCall call;
  if (!call.read(ctx, args, nargs)) return nullptr;
  return fn_boolean_result(call.first_match(nullptr));
}

XSLT_FUNCTION_HANDLER(xslt_fn_regexp_match_v1) {
  (void)min_args, (void)max_args;
  auto *state = static_cast<XsltTransformState *>(user_data);
  if (nargs > 2) {
    ArgumentTexts<3> texts;
    if (!texts.read(ctx, args, nargs, nargs)) return nullptr;
    MatchNodes nodes{state != nullptr ? match_document(state) : nullptr, xpath_nodeset_new()};
    if (nodes.array == nullptr) return nullptr;
    if (nodes.document == nullptr ||
        !exslt_regexp_pieces(ctx, texts.text[0], texts.text[1], texts.text[2], add_match_node, &nodes)) {
      xpath_nodeset_free(nodes.array);
      return nullptr;
    }
    return fn_nodeset_result(nodes.array);
  }
  RegexpCall call;
  if (!call.read(ctx, args, nargs)) return nullptr;
  XPathNodeArray *array = xpath_nodeset_new();
  if (array == nullptr) return nullptr;
  qv::RegexSpan *spans =
      static_cast<qv::RegexSpan *>(qv::rt_calloc(call.pattern.groups() + 1, sizeof(qv::RegexSpan)));
  const bool found = spans != nullptr && call.first_match(spans);
  const qv::RegexSpan whole = spans != nullptr ? spans[0] : qv::RegexSpan{0, 0};
  qv::rt_free(spans);
  if (state != nullptr && found) {
    QuorvelDocument *document = match_document(state);
    char *matched = qv::rt_strndup(call.input() + whole.start, static_cast<size_t>(whole.end - whole.start));
    QuorvelNode *node = document != nullptr && matched != nullptr ? quorvel_text_node_create(document, matched)
                                                                   : nullptr;
    qv::rt_free(matched);
    if (node == nullptr || xpath_nodeset_add(array, node) != QUORVEL_OK) {
      xpath_nodeset_free(array);
      return nullptr;
    }
  }
  return fn_nodeset_result(array);
}

XSLT_FUNCTION_HANDLER(xslt_fn_regexp_replace_v1) {
  return exslt_regexp_replace(ctx, args, nargs, user_data, min_args, max_args);
}
