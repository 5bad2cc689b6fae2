// The EXSLT regular-expression functions of a transform: regexp:test,
// regexp:match and regexp:replace, over the XPath functions' regular
// expressions (read without flags).
#include <cstring>

#include "core/memory/alloc.h"
#include "core/regex/capture_regex.h"
#include "core/records/document.h"
#include "functions/support/handler_support.h"
#include "xpath/values/node_array.h"
#include "xslt/model/engine.h"
#include "xslt/model/xslt_functions.h"

namespace {

// The string arguments and the compiled pattern (argument 1) of one call.
struct RegexpCall {
  char *text[3] = {nullptr, nullptr, nullptr};
  qv::CaptureRegex pattern;
  bool compiled = false;
  ~RegexpCall() {
    for (char *t : text) qv::rt_free(t);
  }
  // False when memory ran out; `compiled` says whether the pattern is usable.
  bool read(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t count) {
    for (size_t i = 0; i < count; ++i)
      if ((text[i] = xslt_fn_arg_string(ctx, args, nargs, i)) == nullptr) return false;
    compiled = pattern.compile(text[1], "") == qv::RegexCompileStatus::kOk;
    return true;
  }
  // The first match in the first argument, with its groups; false when
  // there is none (or the pattern is unusable). `spans` holds groups() + 1.
  bool first_match(qv::RegexSpan *spans) const {
    return compiled && pattern.search(text[0], std::strlen(text[0]), 0, spans) == qv::RegexSearchStatus::kFound;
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

// Appends [begin, end) to a heap buffer that doubles as needed.
bool append(char **buffer, size_t *length, size_t *capacity, const char *begin, size_t count) {
  if (*length + count + 1 > *capacity) {
    size_t grown = *capacity;
    while (*length + count + 1 > grown) grown *= 2;
    auto *bigger = static_cast<char *>(qv::rt_realloc(*buffer, grown));
    if (bigger == nullptr) return false;
    *buffer = bigger;
    *capacity = grown;
  }
  std::memcpy(*buffer + *length, begin, count);
  *length += count;
  (*buffer)[*length] = '\0';
  return true;
}

// The text before the first match, the expanded replacement ("$d" gives
// group d, every other character is copied), then the rest. A new text;
// NULL when memory runs out.
char *replace_first(const char *text, const qv::RegexSpan *groups, size_t group_count, const char *replacement) {
  size_t length = 0, capacity = std::strlen(text) + 64;
  auto *out = static_cast<char *>(qv::rt_alloc(capacity));
  if (out == nullptr) return nullptr;
  out[0] = '\0';
  bool ok = append(&out, &length, &capacity, text, static_cast<size_t>(groups[0].start));
  for (const char *p = replacement; ok && *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] >= '0' && p[1] <= '9') {
      const auto number = static_cast<size_t>(p[1] - '0');
      const qv::RegexSpan group = number <= group_count ? groups[number] : qv::RegexSpan{-1, -1};
      if (group.start >= 0 && group.end >= group.start)
        ok = append(&out, &length, &capacity, text + group.start, static_cast<size_t>(group.end - group.start));
      ++p;
    } else {
      ok = append(&out, &length, &capacity, p, 1);
    }
  }
  const char *rest = text + groups[0].end;
  if (ok) ok = append(&out, &length, &capacity, rest, std::strlen(rest));
  if (!ok) {
    qv::rt_free(out);
    return nullptr;
  }
  return out;
}

}  // namespace

XSLT_FUNCTION_HANDLER(xslt_fn_regexp_test) {
  (void)user_data, (void)min_args, (void)max_args;
  RegexpCall call;
  if (!call.read(ctx, args, nargs, 2)) return nullptr;
  return fn_boolean_result(call.first_match(nullptr));
}

XSLT_FUNCTION_HANDLER(xslt_fn_regexp_match_v1) {
  (void)min_args, (void)max_args;
  auto *state = static_cast<XsltTransformState *>(user_data);
  RegexpCall call;
  if (!call.read(ctx, args, nargs, 2)) return nullptr;
  XPathNodeArray *array = xpath_nodeset_new();
  if (array == nullptr) return nullptr;
  qv::RegexSpan *spans =
      static_cast<qv::RegexSpan *>(qv::rt_calloc(call.pattern.groups() + 1, sizeof(qv::RegexSpan)));
  const bool found = spans != nullptr && call.first_match(spans);
  const qv::RegexSpan whole = spans != nullptr ? spans[0] : qv::RegexSpan{0, 0};
  qv::rt_free(spans);
  if (state != nullptr && found) {
    QuorvelDocument *document = match_document(state);
    char *matched = qv::rt_strndup(call.text[0] + whole.start, static_cast<size_t>(whole.end - whole.start));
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
  (void)user_data, (void)min_args, (void)max_args;
  RegexpCall call;
  if (!call.read(ctx, args, nargs, 3)) return nullptr;
  if (!call.compiled) return fn_string_result_copy("");
  auto *groups = static_cast<qv::RegexSpan *>(qv::rt_calloc(call.pattern.groups() + 1, sizeof(qv::RegexSpan)));
  if (groups == nullptr) return nullptr;
  QuorvelXPathResult *result = call.first_match(groups)
                                   ? fn_string_result(replace_first(call.text[0], groups, call.pattern.groups(), call.text[2]))
                                   : fn_string_result_copy(call.text[0]);
  qv::rt_free(groups);
  return result;
}
