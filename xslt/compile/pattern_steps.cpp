// The step form of a match alternative: a short list of name and kind
// tests, checked from the node up through its ancestors without any
// evaluation. Texts outside the small grammar below keep no step form and
// are matched through their expression.
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "xpath/eval/binding_sets.h"
#include "xslt/compile/xslt_compile.h"

namespace {

bool is_step_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// A name starts with a letter or "_" (a "." starts the context item
// pattern, a digit a number: neither is a name test).
bool is_name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; }

struct KindTest {
  const char *opening;
  XsltStepKind kind;
};
constexpr KindTest kKindTests[] = {
    {"node(", kXsltStepNode},
    {"text(", kXsltStepText},
    {"comment(", kXsltStepComment},
    {"processing-instruction(", kXsltStepPi},
};

// Reads the test of one step at *p into `step`; false when the text is
// outside the step grammar. `child_axis`: the step names the child axis.
bool read_test(const char *&p, XsltPatternStep &step, bool child_axis) {
  if (*p == '*') {
    ++p;
    return true;
  }
  // attribute(), attribute(*) and attribute(name): an attribute step, which
  // also matches an attribute without a parent.
  constexpr std::string_view kAttributeTest = "attribute(";
  if (std::strncmp(p, kAttributeTest.data(), kAttributeTest.size()) == 0) {
    if (child_axis) return false;  // selects nothing: left to the expression
    const char *q = p + kAttributeTest.size();
    while (is_step_space(*q)) ++q;
    const char *start = q;
    if (*q == '*') ++q;
    else while (is_name_char(*q)) ++q;
    const char *end = q;
    while (is_step_space(*q)) ++q;
    if (*q != ')' || (start != end && *start != '*' && !is_name_start(*start))) return false;
    step.is_attribute = 1;
    if (end > start && *start != '*') {
      step.name = qv::rt_strndup(start, static_cast<size_t>(end - start));
      if (!step.name) return false;
    }
    p = q + 1;
    return true;
  }
  for (const KindTest &test : kKindTests) {
    size_t n = std::strlen(test.opening);
    if (std::strncmp(p, test.opening, n) != 0) continue;
    p += n;
    while (is_step_space(*p)) ++p;
    step.kind = test.kind;
    // processing-instruction('target') or processing-instruction(target):
    // the target, a plain name.
    if (test.kind == kXsltStepPi && *p != ')') {
      const char quote = *p == '\'' || *p == '"' ? *p++ : '\0';
      const char *start = p;
      while (is_name_char(*p)) ++p;
      if (p == start || (quote && *p != quote)) return false;
      step.name = qv::rt_strndup(start, static_cast<size_t>(p - start));
      if (!step.name) return false;
      if (quote) ++p;
      while (is_step_space(*p)) ++p;
    }
    if (*p != ')') return false;
    ++p;
    return true;
  }
  if (!is_name_start(*p)) return false;
  const char *start = p;
  while (is_name_char(*p)) ++p;
  if (*p == ':') {
    // A name test with a prefix: its namespace is looked up when a node
    // is matched.
    if (p[1] == ':') return false;
    step.prefix = qv::rt_strndup(start, static_cast<size_t>(p - start));
    if (!step.prefix) return false;
    ++p;
    if (*p == '*') {
      ++p;
      return true;
    }
    if (!is_name_start(*p)) return false;
    start = p;
    while (is_name_char(*p)) ++p;
    if (*p == ':') return false;
  }
  step.name = qv::rt_strndup(start, static_cast<size_t>(p - start));
  return step.name != nullptr;
}

// The end of the bracketed predicate that opens at `open` (its "]"), or
// NULL when it is unbalanced. Brackets inside string literals do not count.
const char *predicate_end(const char *open) {
  int depth = 0;
  char quote = 0;
  for (const char *p = open; *p; ++p) {
    if (quote) {
      if (*p == quote) quote = 0;
    } else if (*p == '\'' || *p == '"') {
      quote = *p;
    } else if (*p == '[') {
      ++depth;
    } else if (*p == ']' && --depth == 0) {
      return p;
    }
  }
  return nullptr;
}

// Whether the text is an attribute name test "@name" or "@prefix:name"
// and nothing else.
bool is_attribute_test(std::string_view text) {
  if (text.size() < 2 || text[0] != '@') return false;
  size_t colons = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    char c = text[i];
    bool start = i == 1 || text[i - 1] == ':';
    if (c == ':') {
      if (start || ++colons > 1 || i + 1 == text.size()) return false;
    } else if (!(start ? is_name_start(c) : is_name_char(c))) {
      return false;
    }
  }
  return true;
}

// The shape of a predicate the matcher answers itself; false (the form
// left general) when it has none or memory runs out.
bool read_predicate_form(std::string_view text, XsltPredicateForm &form) {
  constexpr std::string_view kNot = "not(";
  if (text == "node()") {
    form.shape = kXsltPredicateHasChild;
    return true;
  }
  uint32_t shape = kXsltPredicateHasAttribute;
  if (text.size() > kNot.size() + 1 && text.substr(0, kNot.size()) == kNot && text.back() == ')') {
    text = text.substr(kNot.size(), text.size() - kNot.size() - 1);
    shape = kXsltPredicateLacksAttribute;
  }
  if (!is_attribute_test(text)) return false;
  form.attribute = qv::rt_strndup(text.data() + 1, text.size() - 1);
  if (!form.attribute) return false;
  form.shape = shape;
  return true;
}

// Reads the bracketed predicates at *p (on "[") into `step`; false when one
// is unbalanced or does not compile, or when one after the first mentions
// the position or the size (which would count the nodes that pass the
// predicates before it).
bool read_predicates(const char *&p, XsltPatternStep &step) {
  int count = 0;
  for (const char *at = p; *at == '['; ++count) {
    at = predicate_end(at);
    if (!at) return false;
    ++at;
    while (is_step_space(*at)) ++at;
  }
  step.predicates =
      static_cast<QuorvelXPathCompiled **>(qv::rt_calloc(static_cast<size_t>(count), sizeof(QuorvelXPathCompiled *)));
  step.predicate_forms =
      static_cast<XsltPredicateForm *>(qv::rt_calloc(static_cast<size_t>(count), sizeof(XsltPredicateForm)));
  if (!step.predicates || !step.predicate_forms) return false;
  for (int i = 0; i < count; ++i) {
    const char *close = predicate_end(p);
    const char *a = p + 1;
    const char *b = close;
    p = close + 1;
    while (is_step_space(*p)) ++p;
    while (a < b && is_step_space(*a)) ++a;
    while (b > a && is_step_space(b[-1])) --b;
    char *inner = qv::rt_strndup(a, static_cast<size_t>(b - a));
    if (!inner) return false;
    bool positional = std::strstr(inner, "position(") || std::strstr(inner, "last(");
    bool ok = i == 0 || !positional;
    if (i == 0) step.positional = positional ? 1 : 0;
    if (ok) {
      step.predicates[i] = quorvel_xpath_compile(inner);
      ok = step.predicates[i] != nullptr;
    }
    if (ok && !positional) read_predicate_form(inner, step.predicate_forms[i]);
    qv::rt_free(inner);
    if (!ok) return false;
    step.predicate_count = i + 1;
  }
  return true;
}

}  // namespace

void pat_step_free(XsltPatternStep *step) {
  if (!step) return;
  qv::rt_free(step->name);
  qv::rt_free(step->prefix);
  qv::rt_free(step->uri);
  for (int32_t i = 0; step->predicates && i < step->predicate_count; ++i)
    quorvel_xpath_compiled_free(step->predicates[i]);
  for (int32_t i = 0; step->predicate_forms && i < step->predicate_count; ++i)
    qv::rt_free(step->predicate_forms[i].attribute);
  qv::rt_free(step->predicates);
  qv::rt_free(step->predicate_forms);
  step->name = nullptr;
  step->prefix = nullptr;
  step->uri = nullptr;
  step->uri_scope = nullptr;
  step->predicates = nullptr;
  step->predicate_forms = nullptr;
  step->predicate_count = 0;
}

void xslt_pattern_steps_free(XsltMatchPattern *pattern) {
  if (!pattern) return;
  for (int32_t i = 0; pattern->steps && i < pattern->step_count; ++i) pat_step_free(&pattern->steps[i]);
  qv::rt_free(pattern->steps);
  pattern->steps = nullptr;
  pattern->step_count = 0;
  pattern->steps_usable = 0;
}

namespace {

// An explicit "child::" or "attribute::" before a step's test; true for
// the child axis.
bool read_axis(const char *&p, XsltPatternStep &step) {
  constexpr std::string_view kChild = "child::";
  constexpr std::string_view kAttribute = "attribute::";
  if (std::strncmp(p, kChild.data(), kChild.size()) == 0) {
    p += kChild.size();
    return true;
  }
  if (std::strncmp(p, kAttribute.data(), kAttribute.size()) == 0) {
    p += kAttribute.size();
    step.is_attribute = 1;
  }
  return false;
}

}  // namespace

// Whether the text, its leading space skipped, is "/" with nothing but
// space after it.
static bool is_slash_only_text(const char *text) {
  if (*text != '/') return false;
  for (++text; *text; ++text)
    if (!is_step_space(*text)) return false;
  return true;
}

void xslt_pattern_compile_steps(XsltMatchPattern *pattern, const char *text) {
  if (!pattern || !text) return;
  const char *p = text;
  while (is_step_space(*p)) ++p;
  pattern->shape_read = 1;
  pattern->slash_only = is_slash_only_text(p) ? 1 : 0;
  if (!*p) return;
  bool gap = false;
  if (*p == '/') {
    pattern->rooted = 1;
    ++p;
    if (*p == '/') {
      gap = true;
      ++p;
    }
  }
  XsltPatternStep steps[kXsltMaxPatternSteps] = {};
  int count = 0;
  bool usable = true;
  while (*p) {
    if (count == kXsltMaxPatternSteps) {
      usable = false;
      break;
    }
    XsltPatternStep &step = steps[count++];
    step.after_gap = gap ? 1 : 0;
    while (is_step_space(*p)) ++p;
    if (!*p) {
      usable = false;
      break;
    }
    bool child_axis = false;
    if (*p == '@') {
      step.is_attribute = 1;
      ++p;
    } else {
      child_axis = read_axis(p, step);
    }
    bool test_read = read_test(p, step, child_axis);
    while (test_read && is_step_space(*p)) ++p;
    if (!test_read || (*p == '[' && !read_predicates(p, step))) {
      usable = false;
      break;
    }
    while (is_step_space(*p)) ++p;
    if (!*p) break;
    if (*p != '/' || !p[1]) {
      usable = false;
      break;
    }
    ++p;
    gap = *p == '/';
    if (gap) ++p;
  }
  if (usable && count > 0) {
    pattern->steps = static_cast<XsltPatternStep *>(qv::rt_calloc(static_cast<size_t>(count), sizeof(XsltPatternStep)));
    usable = pattern->steps != nullptr;
  }
  if (!usable || count == 0) {
    for (int i = 0; i < count; ++i) pat_step_free(&steps[i]);
    return;
  }
  std::memcpy(pattern->steps, steps, static_cast<size_t>(count) * sizeof(XsltPatternStep));
  pattern->step_count = count;
  pattern->steps_usable = 1;
}

void xslt_patterns_bind_prefixes(XsltMatchPattern *list, const QuorvelXPathNamespaceSet *ns) {
  if (!ns) return;
  for (XsltMatchPattern *pattern = list; pattern; pattern = pattern->next) {
    if (ns->default_element) {
      // Unprefixed names stand for elements in the default namespace,
      // which the name shortcuts do not see: the expression decides.
      pattern->steps_usable = 0;
      pattern->has_simple_name = 0;
      continue;
    }
    for (int32_t i = 0; pattern->steps && i < pattern->step_count; ++i) {
      XsltPatternStep &step = pattern->steps[i];
      if (!step.prefix || step.uri) continue;
      const char *uri = quorvel_xpath_ns_lookup(ns, step.prefix, std::strlen(step.prefix));
      // Without a binding, or without memory, each match looks it up.
      if (uri && (step.uri = qv::rt_strdup(uri)) != nullptr) step.uri_scope = ns;
    }
  }
}

void xslt_pattern_clear(XsltMatchPattern *pattern) {
  if (!pattern) return;
  quorvel_xpath_compiled_free(pattern->expression);
  pattern->expression = nullptr;
  xslt_pattern_steps_free(pattern);
}

void xslt_pattern_list_free(XsltMatchPattern *list) {
  while (list) {
    XsltMatchPattern *next = list->next;
    xslt_pattern_clear(list);
    qv::rt_free(list);
    list = next;
  }
}
