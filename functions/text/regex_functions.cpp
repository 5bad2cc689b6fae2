// matches, replace, tokenize and analyze-string over the shared regular-
// expression engine. Errors carry their codes: FORX0001 for flags,
// FORX0002 for a pattern, FORX0003 for a pattern that matches the empty
// string where a match must move on, FORX0004 for a replacement.
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/memory/growable_array.h"
#include "core/regex/capture_regex.h"
#include "functions/support/argument_texts.h"
#include "functions/support/handler_support.h"
#include "functions/text/regex_functions.h"
#include "functions/text/string_sequence.h"
#include "functions/support/text_algorithms.h"
#include "functions/support/text_buffer.h"
#include "xpath/values/node_array.h"
#include "xpath/eval/registry_services.h"

namespace {

using qv::CaptureRegex;
using qv::RegexSearchStatus;
using qv::RegexSpan;

// The argument texts of one call, freed together.
using RegexArgs = ArgumentTexts<4>;

// Argument `index` as a text; the pattern, the replacement and the flags
// are single strings, so an empty sequence there is XPTY0004 (the input
// may be empty and reads as "").
bool read_text(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, char **out) {
  if (index == 0) return fn_eval_string(ctx, args, nargs, index, out);
  QuorvelXPathResult *r = fn_eval_arg(ctx, args, nargs, index);
  if (r == nullptr) return false;
  if (fn_is_empty_nodeset(r)) {
    xpath_result_free(r);
    xpath_context_error(ctx, "XPTY0004: An empty sequence is not allowed as argument %zu", index + 1);
    return false;
  }
  *out = fn_result_text(ctx, r);
  xpath_result_free(r);
  return *out != nullptr;
}

// Reads arguments [0, count) as texts, and the flags (argument `flags_at`,
// "" when not given). False when an argument failed (message in place).
bool read_args(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t count, size_t flags_at,
               RegexArgs *out) {
  for (size_t i = 0; i < count; ++i)
    if (!read_text(ctx, args, nargs, i, &out->text[i])) return false;
  if (nargs > flags_at) return read_text(ctx, args, nargs, flags_at, &out->text[flags_at]);
  out->text[flags_at] = qv::rt_strdup("");
  return out->text[flags_at] != nullptr;
}

// Compiles, or fails the call with the coded message naming the pattern
// (or the flags).
bool build(XPathEvalContext *ctx, CaptureRegex *regex, const char *pattern, const char *flags) {
  qv::RegexCompileStatus status = regex->compile(pattern, flags);
  if (status == qv::RegexCompileStatus::kOk) return true;
  xpath_context_error(ctx, "%s: %s", qv::regex_compile_message(status),
                      status == qv::RegexCompileStatus::kBadFlags ? flags : pattern);
  return false;
}

// For the functions whose matches must each move on: FORX0003 when the
// pattern matches the empty string.
bool refuse_empty_match(XPathEvalContext *ctx, const CaptureRegex &regex, const char *pattern) {
  if (!regex.matches_empty()) return true;
  xpath_context_error(ctx, "FORX0003: Pattern matches zero-length string: %s", pattern);
  return false;
}

// Reads input, pattern and flags and compiles; false when the call must
// fail (message in place).
bool open_call(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, RegexArgs *a, CaptureRegex *regex) {
  return read_args(ctx, args, nargs, 2, 2, a) && build(ctx, regex, a->text[1], a->text[2]);
}

// Spans for the match and every group.
struct Spans {
  RegexSpan *spans = nullptr;
  explicit Spans(const CaptureRegex &regex)
      : spans(static_cast<RegexSpan *>(qv::rt_calloc(regex.groups() + 1, sizeof(RegexSpan)))) {}
  ~Spans() { qv::rt_free(spans); }
  Spans(const Spans &) = delete;
  Spans &operator=(const Spans &) = delete;
};

// One search; false when there is no match, or when the search failed
// (then *failed is set and the message is in place).
bool search(XPathEvalContext *ctx, const CaptureRegex &regex, const char *input, size_t length, size_t from,
            RegexSpan *spans, bool *failed) {
  RegexSearchStatus status = regex.search(input, length, from, spans);
  if (status == RegexSearchStatus::kTooCostly) {
    xpath_context_error(ctx, "%s", qv::kRegexTooCostlyMessage);
    *failed = true;
  }
  return status == RegexSearchStatus::kFound;
}

bool replacement_error(XPathEvalContext *ctx, const char *what) {
  xpath_context_error(ctx, "FORX0004: %s in replacement", what);
  return false;
}

// Checks the replacement: a backslash only before `\` or `$`, a dollar
// only before a digit.
bool replacement_valid(XPathEvalContext *ctx, const char *replacement) {
  for (size_t i = 0; replacement[i] != '\0'; ++i) {
    const char c = replacement[i];
    const char next = replacement[i + 1];
    if (c == '\\') {
      if (next != '\\' && next != '$') return replacement_error(ctx, "'\\' not followed by '\\' or '$'");
      ++i;
    } else if (c == '$' && (next < '0' || next > '9')) {
      return replacement_error(ctx, "'$' not followed by a digit");
    }
  }
  return true;
}

// Appends the expansion of a (checked) replacement for one match: `$N`
// takes the longest run of digits that still names a group (the first
// digit always counts; a group beyond the pattern's gives nothing).
void expand(TextBuffer *out, const char *replacement, const char *input, const CaptureRegex &regex,
            const RegexSpan *spans) {
  for (size_t i = 0; replacement[i] != '\0'; ++i) {
    const char c = replacement[i];
    if (c == '\\') {
      text_buffer_put_char(out, replacement[++i]);
      continue;
    }
    if (c != '$') {
      text_buffer_put_char(out, c);
      continue;
    }
    size_t group = static_cast<size_t>(replacement[++i] - '0');
    while (group != 0 && replacement[i + 1] >= '0' && replacement[i + 1] <= '9') {
      size_t longer = group * 10 + static_cast<size_t>(replacement[i + 1] - '0');
      if (longer > regex.groups()) break;
      group = longer;
      ++i;
    }
    if (group <= regex.groups() && spans[group].start >= 0)
      text_buffer_put(out, input + spans[group].start, static_cast<size_t>(spans[group].end - spans[group].start));
  }
}

}  // namespace

XPATH_CORE_HANDLER(fn_matches) {
  (void)user_data, (void)min_args, (void)max_args;
  RegexArgs a;
  CaptureRegex regex;
  if (!open_call(ctx, args, nargs, &a, &regex)) return nullptr;
  bool failed = false;
  bool found = search(ctx, regex, a.text[0], std::strlen(a.text[0]), 0, nullptr, &failed);
  if (failed) return nullptr;
  return fn_boolean_result(found);
}

XPATH_CORE_HANDLER(fn_replace) {
  (void)user_data, (void)min_args, (void)max_args;
  RegexArgs a;
  if (!read_args(ctx, args, nargs, 3, 3, &a)) return nullptr;
  const char *input = a.text[0];
  const char *replacement = a.text[2];
  const bool literal = std::strchr(a.text[3], 'q') != nullptr;
  CaptureRegex regex;
  if (!build(ctx, &regex, a.text[1], a.text[3]) || !refuse_empty_match(ctx, regex, a.text[1])) return nullptr;
  if (!literal && !replacement_valid(ctx, replacement)) return nullptr;
  Spans match(regex);
  if (match.spans == nullptr) return nullptr;
  const size_t length = std::strlen(input);
  TextBuffer out{};
  bool failed = false;
  size_t p = 0;
  while (p < length && search(ctx, regex, input, length, p, match.spans, &failed)) {
    const auto start = static_cast<size_t>(match.spans[0].start), end = static_cast<size_t>(match.spans[0].end);
    text_buffer_put(&out, input + p, start - p);
    if (literal)
      text_buffer_put(&out, replacement, std::strlen(replacement));
    else
      expand(&out, replacement, input, regex, match.spans);
    p = end;
  }
  if (failed) {
    text_buffer_free(&out);
    return nullptr;
  }
  text_buffer_put(&out, input + p, length - p);
  return fn_string_result(text_buffer_take(&out));
}

XPATH_CORE_HANDLER(fn_tokenize) {
  (void)user_data, (void)min_args, (void)max_args;
  RegexArgs a;
  if (nargs == 1) {
    char *raw = nullptr;
    if (!fn_eval_string(ctx, args, nargs, 0, &raw)) return nullptr;
    a.text[0] = xpath_normalize_space(raw);
    qv::rt_free(raw);
    a.text[1] = qv::rt_strdup(" ");
    a.text[2] = qv::rt_strdup("");
    if (!a.text[0] || !a.text[1] || !a.text[2]) return nullptr;
  } else if (!read_args(ctx, args, nargs, 2, 2, &a)) {
    return nullptr;
  }
  const char *input = a.text[0];
  const size_t length = std::strlen(input);
  CaptureRegex regex;
  if (!build(ctx, &regex, a.text[1], a.text[2]) || !refuse_empty_match(ctx, regex, a.text[1])) return nullptr;
  Spans match(regex);
  if (match.spans == nullptr) return nullptr;
  StringSequence items{};
  bool failed = false;
  size_t p = 0;
  while (length != 0 && !items.failed && search(ctx, regex, input, length, p, match.spans, &failed)) {
    const auto start = static_cast<size_t>(match.spans[0].start), end = static_cast<size_t>(match.spans[0].end);
    string_sequence_push(&items, input + p, start - p);
    p = end;
  }
  if (length != 0 && !failed) string_sequence_push(&items, input + p, length - p);
  if (failed) items.failed = 1;
  return string_sequence_finish(&items, true);
}

namespace {

constexpr const char *kFunctionsNs = "http://www.w3.org/2005/xpath-functions";

// Builds the answer of analyze-string in a document of its own.
class AnalyzeTree {
 public:
  bool start() {
    doc_ = quorvel_document_create();
    if (doc_ == nullptr) return false;
    root_ = quorvel_element_create(doc_, "fn:analyze-string");
    if (root_ == nullptr || quorvel_element_add_namespace_definition(root_, "fn", kFunctionsNs) != QUORVEL_OK ||
        quorvel_element_set_namespace(root_, kFunctionsNs) != QUORVEL_OK)
      return fail();
    return true;
  }
  // A child element of parent in the functions namespace; NULL (and the
  // tree marked failed) when it cannot be made.
  QuorvelElement *add(QuorvelElement *parent, const char *name) {
    QuorvelElement *e = quorvel_element_create(doc_, name);
    if (e == nullptr || quorvel_element_append_child(parent, reinterpret_cast<QuorvelNode *>(e)) != QUORVEL_OK ||
        quorvel_element_set_namespace(e, kFunctionsNs) != QUORVEL_OK) {
      failed_ = true;
      return nullptr;
    }
    return e;
  }
  void text(QuorvelElement *parent, const char *bytes, size_t length) {
    if (length == 0 || parent == nullptr) return;
    char *copy = qv::rt_strndup(bytes, length);
    QuorvelNode *node = copy != nullptr ? quorvel_text_node_create(doc_, copy) : nullptr;
    qv::rt_free(copy);
    if (node == nullptr || quorvel_element_append_child(parent, node) != QUORVEL_OK) failed_ = true;
  }
  bool fail() {
    quorvel_document_free(doc_);
    doc_ = nullptr;
    return false;
  }
  void mark_failed() { failed_ = true; }
  bool failed() const { return failed_; }
  QuorvelDocument *doc() const { return doc_; }
  QuorvelElement *root() const { return root_; }

 private:
  QuorvelDocument *doc_ = nullptr;
  QuorvelElement *root_ = nullptr;
  bool failed_ = false;
};

// Whether group `ancestor` encloses group k in the pattern (0 encloses
// every group).
bool encloses(const CaptureRegex &regex, uint32_t ancestor, uint32_t k) {
  if (ancestor == 0) return true;
  for (uint32_t p = regex.group_parent(k); p != 0; p = regex.group_parent(p))
    if (p == ancestor) return true;
  return false;
}

// One fn:match: the text of the match with its capturing groups as nested
// fn:group elements, nested as the groups are in the pattern. Groups that
// took no part are left out, and so is a group whose text (kept from an
// earlier iteration of a loop) lies outside the group around it.
void add_match(AnalyzeTree *tree, const char *input, const CaptureRegex &regex, const RegexSpan *m) {
  QuorvelElement *match = tree->add(tree->root(), "fn:match");
  if (match == nullptr) return;
  struct Open {
    QuorvelElement *element;
    uint32_t group;
    size_t end;
  };
  qv::GrowableArray<Open, 16> open;
  if (!open.push(Open{match, 0, static_cast<size_t>(m[0].end)})) return tree->mark_failed();
  auto q = static_cast<size_t>(m[0].start);
  auto close_top = [&]() {
    const Open top = open.back();
    open.pop();
    if (q < top.end) {
      tree->text(top.element, input + q, top.end - q);
      q = top.end;
    }
  };
  for (uint32_t k = 1; k <= regex.groups(); ++k) {
    if (m[k].start < 0) continue;
    const auto gs = static_cast<size_t>(m[k].start), ge = static_cast<size_t>(m[k].end);
    while (open.size() > 1 && !encloses(regex, open.back().group, k)) close_top();
    if (gs < q || ge > open.back().end) continue;
    tree->text(open.back().element, input + q, gs - q);
    QuorvelElement *group = tree->add(open.back().element, "fn:group");
    if (group == nullptr) return;
    char number[24];
    std::snprintf(number, sizeof number, "%u", k);
    if (quorvel_element_set_attribute(group, "nr", number) != QUORVEL_OK) tree->mark_failed();
    if (!open.push(Open{group, k, ge})) return tree->mark_failed();
    q = gs;
  }
  while (!open.empty()) close_top();
}

}  // namespace

XPATH_CORE_HANDLER(fn_analyze_string) {
  (void)user_data, (void)min_args, (void)max_args;
  RegexArgs a;
  CaptureRegex regex;
  if (!open_call(ctx, args, nargs, &a, &regex) || !refuse_empty_match(ctx, regex, a.text[1])) return nullptr;
  const char *input = a.text[0];
  const size_t length = std::strlen(input);
  Spans m(regex);
  AnalyzeTree tree;
  bool ok = m.spans != nullptr && tree.start();
  bool failed = false;
  size_t c = 0;
  while (ok && c < length && !tree.failed()) {
    if (!search(ctx, regex, input, length, c, m.spans, &failed)) {
      if (!failed) tree.text(tree.add(tree.root(), "fn:non-match"), input + c, length - c);
      break;
    }
    const auto start = static_cast<size_t>(m.spans[0].start), end = static_cast<size_t>(m.spans[0].end);
    if (start > c) tree.text(tree.add(tree.root(), "fn:non-match"), input + c, start - c);
    add_match(&tree, input, regex, m.spans);
    c = end;
  }
  if (!ok || failed || tree.failed()) {
    tree.fail();
    return nullptr;
  }
  XPathNodeArray *array = xpath_nodeset_new();
  if (array == nullptr || xpath_nodeset_add(array, reinterpret_cast<QuorvelNode *>(tree.root())) != QUORVEL_OK) {
    xpath_nodeset_free(array);
    tree.fail();
    return nullptr;
  }
  if (xq_anchor_on_source(ctx, tree.doc()) != 0) {
    xpath_nodeset_free(array);
    xpath_context_error(ctx, "analyze-string: no document to attach the result to");
    return nullptr;
  }
  return fn_nodeset_result(array);
}
