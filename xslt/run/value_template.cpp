// Attribute value templates: literal text with {expression} parts, "{{"
// and "}}" standing for single braces. Each distinct expression text is
// compiled once per run and kept in the run's cache.
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "xpath/front/text_scan.h"
#include "xslt/model/engine.h"

namespace {

// A growing heap string; `failed` once memory ran out.
struct AvtOutput {
  char *data = nullptr;
  size_t length = 0;
  size_t capacity = 0;
  bool failed = false;

  void append(const char *bytes, size_t count) {
    if (failed) return;
    if (length + count + 1 > capacity) {
      size_t wanted = capacity ? capacity : 32;
      while (length + count + 1 > wanted) wanted *= 2;
      auto *grown = static_cast<char *>(qv::rt_realloc(data, wanted));
      if (!grown) {
        failed = true;
        return;
      }
      data = grown;
      capacity = wanted;
    }
    std::memcpy(data + length, bytes, count);
    length += count;
    data[length] = '\0';
  }
};

// The compiled expression of that text from the run's cache, compiled on
// first use; NULL when it does not compile.
const QuorvelXPathCompiled *cached_expression(XsltTransformState *state, std::string_view text) {
  for (XsltAvtCell *cell = state->avt_cache; cell; cell = cell->next)
    if (text == cell->text) return cell->compiled;
  char *copy = qv::rt_strndup(text.data(), text.size());
  if (!copy) return nullptr;
  QuorvelXPathCompiled *compiled = quorvel_xpath_compile(copy);
  auto *cell = compiled ? static_cast<XsltAvtCell *>(qv::rt_calloc(1, sizeof(XsltAvtCell))) : nullptr;
  if (!cell) {
    quorvel_xpath_compiled_free(compiled);
    qv::rt_free(copy);
    return nullptr;
  }
  *cell = {state->avt_cache, compiled, copy};
  state->avt_cache = cell;
  return compiled;
}

void append_value(XsltTransformState *state, std::string_view expression, QuorvelNode *context, AvtOutput &out) {
  const QuorvelXPathCompiled *compiled = cached_expression(state, expression);
  if (!compiled) return;
  QuorvelXPathResult *result = xslt_eval(state, compiled, context);
  if (!result) return;
  // Joined as xsl:value-of joins it: every item from version 2 on.
  char *text = value_of_string(state, result);
  xslt_release_value(result);
  if (!text) {
    out.failed = true;
    return;
  }
  out.append(text, std::strlen(text));
  quorvel_free_string(text);
}

}  // namespace

// Past a quoted run, an XPath comment, an EQName's braced URI and the braces the expression
// opens itself (a map constructor, an inline function's body).
size_t xslt_avt_expression_end(std::string_view text, size_t start) {
  char quote = 0;
  size_t open = 0;  // braces the expression opened itself (maps, inline function bodies)
  for (size_t i = start; i < text.size(); ++i) {
    char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == 'Q' && i + 1 < text.size() && text[i + 1] == '{') {
      // The braced URI of an EQName holds no expression.
      size_t close = text.find('}', i + 2);
      if (close == std::string_view::npos) return close;
      i = close;
    } else if (c == '(' && i + 1 < text.size() && text[i + 1] == ':') {
      // A comment, nested ones inside it, holds no brace or quote.
      i = xpath_comment_end(text, i);
      if (i == std::string_view::npos) return i;
      --i;  // on the comment's last byte
    } else if (c == '{') {
      ++open;
    } else if (c == '}') {
      if (open == 0) return i;
      --open;
    }
  }
  return std::string_view::npos;
}

char *eval_avt(XsltTransformState *state, const char *text, QuorvelNode *context) {
  if (!text) return qv::rt_strdup("");
  if (!std::strchr(text, '{') && !std::strchr(text, '}')) return qv::rt_strdup(text);
  std::string_view view(text);
  AvtOutput out;
  out.append("", 0);
  size_t i = 0;
  while (i < view.size() && !out.failed) {
    char c = view[i];
    bool doubled = i + 1 < view.size() && view[i + 1] == c;
    if ((c == '{' || c == '}') && doubled) {
      out.append(&c, 1);
      i += 2;
      continue;
    }
    if (c != '{' || i + 1 == view.size()) {
      out.append(&c, 1);
      ++i;
      continue;
    }
    size_t end = xslt_avt_expression_end(view, i + 1);
    if (end == std::string_view::npos) {
      out.append(&c, 1);
      ++i;
      continue;
    }
    if (state) append_value(state, view.substr(i + 1, end - i - 1), context, out);
    i = end + 1;
  }
  if (out.failed) {
    qv::rt_free(out.data);
    return nullptr;
  }
  return out.data;
}
