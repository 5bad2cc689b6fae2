// The EXSLT regular-expression functions of a transform: regexp:test,
// regexp:match and regexp:replace, over POSIX extended expressions as
// written (no translation of XPath expression syntax).
#include <regex.h>

#include <cstring>

#include "core/alloc.h"
#include "core/document.h"
#include "functions/handler_support.h"
#include "xpath/node_array.h"
#include "xslt/xslt_functions.h"

namespace {

constexpr size_t kReplacementGroups = 10;

// The string arguments and the compiled pattern (argument 1) of one call.
struct RegexpCall {
  char *text[3] = {nullptr, nullptr, nullptr};
  regex_t pattern{};
  bool compiled = false;
  ~RegexpCall() {
    if (compiled) regfree(&pattern);
    for (char *t : text) qv::rt_free(t);
  }
  // False when memory ran out; `compiled` says whether the pattern is usable.
  bool read(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t count) {
    for (size_t i = 0; i < count; ++i)
      if ((text[i] = xslt_fn_arg_string(ctx, args, nargs, i)) == nullptr) return false;
    compiled = regcomp(&pattern, text[1], REG_EXTENDED) == 0;
    return true;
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
char *replace_first(const char *text, const regmatch_t *groups, const char *replacement) {
  size_t length = 0, capacity = std::strlen(text) + 64;
  auto *out = static_cast<char *>(qv::rt_alloc(capacity));
  if (out == nullptr) return nullptr;
  out[0] = '\0';
  bool ok = append(&out, &length, &capacity, text, static_cast<size_t>(groups[0].rm_so));
  for (const char *p = replacement; ok && *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] >= '0' && p[1] <= '9') {
      const regmatch_t &group = groups[p[1] - '0'];
      if (group.rm_so >= 0 && group.rm_eo >= group.rm_so)
        ok = append(&out, &length, &capacity, text + group.rm_so, static_cast<size_t>(group.rm_eo - group.rm_so));
      ++p;
    } else {
      ok = append(&out, &length, &capacity, p, 1);
    }
  }
  const char *rest = text + groups[0].rm_eo;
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
  return fn_boolean_result(call.compiled && regexec(&call.pattern, call.text[0], 0, nullptr, 0) == 0);
}

XSLT_FUNCTION_HANDLER(xslt_fn_regexp_match_v1) {
  (void)min_args, (void)max_args;
  auto *state = static_cast<XsltTransformState *>(user_data);
  RegexpCall call;
  if (!call.read(ctx, args, nargs, 2)) return nullptr;
  XPathNodeArray *array = xpath_nodeset_new();
  if (array == nullptr) return nullptr;
  regmatch_t whole{};
  if (state != nullptr && call.compiled && regexec(&call.pattern, call.text[0], 1, &whole, 0) == 0) {
    QuorvelDocument *document = match_document(state);
    char *matched = qv::rt_strndup(call.text[0] + whole.rm_so, static_cast<size_t>(whole.rm_eo - whole.rm_so));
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
  regmatch_t groups[kReplacementGroups];
  for (regmatch_t &g : groups) g.rm_so = g.rm_eo = -1;
  if (regexec(&call.pattern, call.text[0], kReplacementGroups, groups, 0) != 0)
    return fn_string_result_copy(call.text[0]);
  return fn_string_result(replace_first(call.text[0], groups, call.text[2]));
}
