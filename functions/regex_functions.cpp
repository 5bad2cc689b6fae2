// matches, replace, tokenize and analyze-string. Every search after the
// first resumes inside the input without the beginning-of-line context, so
// '^' matches only at the true start (or after a line break with the m
// flag); an empty match is stepped over by one whole UTF-8 character. An
// invalid pattern or flag fails the call with "Invalid regular
// expression: <pattern>".
#include <cstdio>
#include <cstring>

#include "core/alloc.h"
#include "functions/handler_support.h"
#include "functions/regex_functions.h"
#include "functions/regex_program.h"
#include "functions/string_sequence.h"
#include "functions/text_algorithms.h"
#include "functions/text_buffer.h"
#include "xpath/node_array.h"
#include "xpath/registry_services.h"

namespace {

// The argument texts of one call, freed together.
struct RegexArgs {
  char *text[4] = {nullptr, nullptr, nullptr, nullptr};
  ~RegexArgs() {
    for (char *t : text) qv::rt_free(t);
  }
};

// Reads arguments [0, count) as texts, and the flags (argument `flags_at`,
// "" when not given). False when an argument failed (message in place).
bool read_args(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t count, size_t flags_at,
               RegexArgs *out) {
  for (size_t i = 0; i < count; ++i)
    if (!fn_eval_string(ctx, args, nargs, i, &out->text[i])) return false;
  if (nargs > flags_at) return fn_eval_string(ctx, args, nargs, flags_at, &out->text[flags_at]);
  out->text[flags_at] = qv::rt_strdup("");
  return out->text[flags_at] != nullptr;
}

// Builds the program, or fails the call with the invalid-pattern message.
bool build(XPathEvalContext *ctx, RegexProgram *program, const char *pattern, const char *flags, size_t length) {
  if (regex_program_build(program, pattern, flags, length) == 0) return true;
  xpath_context_error(ctx, "Invalid regular expression: %s", pattern);
  return false;
}

// Reads input, pattern and flags and builds the program; false when the
// call must fail (message in place).
bool open_call(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, RegexArgs *a, RegexProgram *program,
               size_t *length) {
  if (!read_args(ctx, args, nargs, 2, 2, a)) return false;
  *length = std::strlen(a->text[0]);
  return build(ctx, program, a->text[1], a->text[2], *length);
}

regmatch_t *new_slots(const RegexProgram *program) {
  return static_cast<regmatch_t *>(qv::rt_calloc(program->slots, sizeof(regmatch_t)));
}

// Bytes of the character at text[at] (1 at the end, so a step always moves).
size_t char_step(const char *text, size_t at, size_t length) {
  if (at >= length) return 1;
  size_t bytes = xpath_utf8_char_bytes(text + at);
  return at + bytes > length ? length - at : bytes;
}

// Appends the expansion of the replacement for one match. False with the
// message set when the replacement is malformed.
bool expand(XPathEvalContext *ctx, TextBuffer *out, const char *replacement, const char *input,
            const RegexProgram *program, const regmatch_t *match) {
  for (size_t i = 0; replacement[i] != '\0'; ++i) {
    char c = replacement[i];
    if (c == '\\') {
      if (replacement[i + 1] == '\0') {
        xpath_context_error(ctx, "Trailing '\\' in replacement");
        return false;
      }
      text_buffer_put_char(out, replacement[++i]);
      continue;
    }
    if (c != '$') {
      text_buffer_put_char(out, c);
      continue;
    }
    char next = replacement[i + 1];
    if (next == '$') {
      text_buffer_put_char(out, '$');
      ++i;
      continue;
    }
    if (next == '\0') {
      xpath_context_error(ctx, "Trailing '$' in replacement");
      return false;
    }
    if (next < '0' || next > '9') {
      xpath_context_error(ctx, "Invalid '$' reference in replacement");
      return false;
    }
    size_t group = static_cast<size_t>(next - '0');
    if (group > program->capturing) {
      xpath_context_error(ctx, "No group %c in pattern", next);
      return false;
    }
    ++i;
    // Further digits while the number still names a group.
    while (group != 0 && replacement[i + 1] >= '0' && replacement[i + 1] <= '9') {
      size_t longer = group * 10 + static_cast<size_t>(replacement[i + 1] - '0');
      if (longer > program->capturing) break;
      group = longer;
      ++i;
    }
    size_t slot = group == 0 ? 0 : static_cast<size_t>(program->group_map[group]);
    if (slot < program->slots && match[slot].rm_so >= 0)
      text_buffer_put(out, input + match[slot].rm_so, static_cast<size_t>(match[slot].rm_eo - match[slot].rm_so));
  }
  return true;
}

}  // namespace

XPATH_CORE_HANDLER(fn_matches) {
  (void)user_data, (void)min_args, (void)max_args;
  RegexArgs a;
  RegexProgram program;
  size_t length = 0;
  if (!open_call(ctx, args, nargs, &a, &program, &length)) return nullptr;
  const char *input = a.text[0];
  regmatch_t *slots = new_slots(&program);
  bool found = slots != nullptr && regex_program_search(&program, input, length, 0, slots);
  regex_program_free(&program);
  if (slots == nullptr) return nullptr;
  qv::rt_free(slots);
  return fn_boolean_result(found);
}

XPATH_CORE_HANDLER(fn_replace) {
  (void)user_data, (void)min_args, (void)max_args;
  RegexArgs a;
  if (!read_args(ctx, args, nargs, 3, 3, &a)) return nullptr;
  const char *input = a.text[0];
  const char *replacement = a.text[2];
  const bool literal = std::strchr(a.text[3], 'q') != nullptr;
  size_t length = std::strlen(input);
  RegexProgram program;
  if (!build(ctx, &program, a.text[1], a.text[3], length)) return nullptr;
  regmatch_t *match = new_slots(&program);
  TextBuffer out{};
  bool ok = match != nullptr;
  size_t p = 0;
  while (ok && p <= length && regex_program_search(&program, input, length, p, match)) {
    size_t start = static_cast<size_t>(match[0].rm_so), end = static_cast<size_t>(match[0].rm_eo);
    if (start == end) {
      xpath_context_error(ctx, "Pattern matches zero-length string: %s", a.text[1]);
      ok = false;
      break;
    }
    text_buffer_put(&out, input + p, start - p);
    if (literal)
      text_buffer_put(&out, replacement, std::strlen(replacement));
    else
      ok = expand(ctx, &out, replacement, input, &program, match);
    p = end;
  }
  if (ok && p <= length) text_buffer_put(&out, input + p, length - p);
  regex_program_free(&program);
  qv::rt_free(match);
  if (!ok) {
    text_buffer_free(&out);
    return nullptr;
  }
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
  size_t length = std::strlen(input);
  RegexProgram program;
  if (!build(ctx, &program, a.text[1], a.text[2], length)) return nullptr;
  StringSequence items{};
  regmatch_t *match = new_slots(&program);
  if (match == nullptr) items.failed = 1;
  size_t p = 0;
  while (length != 0 && !items.failed && p <= length &&
         regex_program_search(&program, input, length, p, match)) {
    size_t start = static_cast<size_t>(match[0].rm_so), end = static_cast<size_t>(match[0].rm_eo);
    if (p == 0 && start == end) {
      // An empty match before anything was consumed.
      string_sequence_push(&items, "", 0);
      p = char_step(input, 0, length);
      continue;
    }
    string_sequence_push(&items, input + p, start - p);
    p = end;
    if (start == end) p += char_step(input, p, length);
  }
  if (length != 0 && p <= length) string_sequence_push(&items, input + p, length - p);
  regex_program_free(&program);
  qv::rt_free(match);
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

// One fn:match: the text of the match with its capturing groups as nested
// fn:group elements, numbered as the pattern's capturing groups. Groups
// that took no part are left out; a group lies inside every earlier group
// whose range contains it.
void add_match(AnalyzeTree *tree, const char *input, const RegexProgram *program, const regmatch_t *m) {
  QuorvelElement *match = tree->add(tree->root(), "fn:match");
  if (match == nullptr) return;
  struct Open {
    QuorvelElement *element;
    size_t end;
  };
  Open open[kRegexGroupMapSize + 1];
  size_t depth = 0;
  open[depth++] = {match, static_cast<size_t>(m[0].rm_eo)};
  size_t q = static_cast<size_t>(m[0].rm_so);
  for (size_t k = 1; k <= program->capturing; ++k) {
    size_t slot = static_cast<size_t>(program->group_map[k]);
    if (slot >= program->slots || m[slot].rm_so < 0) continue;
    size_t gs = static_cast<size_t>(m[slot].rm_so), ge = static_cast<size_t>(m[slot].rm_eo);
    while (depth > 1 && (gs > open[depth - 1].end || ge > open[depth - 1].end)) {
      Open &top = open[--depth];
      if (q < top.end) tree->text(top.element, input + q, top.end - q);
      if (q < top.end) q = top.end;
    }
    if (gs < q || ge > open[depth - 1].end) continue;
    tree->text(open[depth - 1].element, input + q, gs - q);
    QuorvelElement *group = tree->add(open[depth - 1].element, "fn:group");
    if (group == nullptr) return;
    char number[24];
    std::snprintf(number, sizeof number, "%zu", k);
    if (quorvel_element_set_attribute(group, "nr", number) != QUORVEL_OK) tree->mark_failed();
    open[depth++] = {group, ge};
    q = gs;
  }
  while (depth > 0) {
    Open &top = open[--depth];
    if (q < top.end) tree->text(top.element, input + q, top.end - q);
    if (q < top.end) q = top.end;
  }
}

}  // namespace

XPATH_CORE_HANDLER(fn_analyze_string) {
  (void)user_data, (void)min_args, (void)max_args;
  RegexArgs a;
  RegexProgram program;
  size_t length = 0;
  if (!open_call(ctx, args, nargs, &a, &program, &length)) return nullptr;
  const char *input = a.text[0];
  regmatch_t *m = new_slots(&program);
  AnalyzeTree tree;
  bool ok = m != nullptr && tree.start();
  size_t c = 0;
  while (ok && c < length && !tree.failed()) {
    if (!regex_program_search(&program, input, length, c, m)) {
      tree.text(tree.add(tree.root(), "fn:non-match"), input + c, length - c);
      break;
    }
    size_t start = static_cast<size_t>(m[0].rm_so), end = static_cast<size_t>(m[0].rm_eo);
    if (start > c) tree.text(tree.add(tree.root(), "fn:non-match"), input + c, start - c);
    add_match(&tree, input, &program, m);
    if (start == end) {
      // An empty match: the character after it is a non-match of its own.
      size_t step = char_step(input, start, length);
      if (start < length) tree.text(tree.add(tree.root(), "fn:non-match"), input + start, step);
      c = start + step;
    } else {
      c = end;
    }
  }
  regex_program_free(&program);
  qv::rt_free(m);
  if (!ok || tree.failed()) {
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
