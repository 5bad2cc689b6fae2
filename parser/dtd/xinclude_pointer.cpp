// XPointer for XInclude: element(), xmlns() and xpointer() parts and bare
// names, evaluated through the public XPath interface (declared in the
// public header and built by the XPath engine above this floor).
#include <charconv>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "parser/dtd/xinclude.h"

namespace {

constexpr int kMaxParts = 8;

struct PointerPart {
  std::string_view name;
  std::string_view datum;
  bool has_datum = false;
};

// Splits the pointer into at most kMaxParts parts; false when a part has an
// empty name or an unbalanced datum.
bool split_parts(std::string_view pointer, PointerPart *parts, int *count) {
  *count = 0;
  size_t i = 0;
  while (*count < kMaxParts) {
    while (i < pointer.size() && (pointer[i] == ' ' || pointer[i] == '\t')) ++i;
    if (i >= pointer.size()) break;
    size_t start = i;
    while (i < pointer.size() && pointer[i] != ' ' && pointer[i] != '\t' && pointer[i] != '(') ++i;
    PointerPart part;
    part.name = pointer.substr(start, i - start);
    if (part.name.empty()) return false;
    if (i < pointer.size() && pointer[i] == '(') {
      size_t depth = 1;
      size_t datum_start = ++i;
      while (i < pointer.size() && depth > 0) {
        if (pointer[i] == '(') ++depth;
        if (pointer[i] == ')') --depth;
        ++i;
      }
      if (depth != 0) return false;
      part.datum = pointer.substr(datum_start, i - 1 - datum_start);
      part.has_datum = true;
    }
    parts[(*count)++] = part;
  }
  return *count > 0;
}

// A NUL-terminated heap copy of a view, released on scope exit.
class HeapText {
 public:
  explicit HeapText(std::string_view text) : text_(qv::rt_strndup(text.data(), text.size())) {}
  ~HeapText() { qv::rt_free(text_); }
  HeapText(const HeapText &) = delete;
  HeapText &operator=(const HeapText &) = delete;
  const char *get() const { return text_; }

 private:
  char *text_;
};

// The first node of a node-set result when it is an element; the result is
// released.
QuorvelElement *first_element(QuorvelXPathResult *result) {
  QuorvelElement *element = nullptr;
  if (result && quorvel_xpath_result_type(result) == 0 && quorvel_xpath_result_count(result) > 0 &&
      quorvel_xpath_result_node_kind(result, 0) == QUORVEL_NODE_ELEMENT)
    element = quorvel_node_as_element(quorvel_xpath_result_get_node(result, 0));
  quorvel_xpath_result_free(result);
  return element;
}

QuorvelElement *evaluate(QuorvelDocument *doc, std::string_view expression, QuorvelXPathNamespaceSet *ns) {
  HeapText text(expression);
  if (!text.get()) return nullptr;
  return first_element(ns ? quorvel_xpath_eval_ns(doc, nullptr, text.get(), ns)
                          : quorvel_xpath_eval(doc, nullptr, text.get()));
}

QuorvelElement *by_identifier(QuorvelDocument *doc, std::string_view id) {
  if (id.empty() || id.find('\'') != std::string_view::npos) return nullptr;
  char expression[kXIncludeUriSize];
  if (id.size() + 7 >= sizeof expression) return nullptr;
  std::memcpy(expression, "id('", 4);
  std::memcpy(expression + 4, id.data(), id.size());
  std::memcpy(expression + 4 + id.size(), "')", 2);
  return evaluate(doc, std::string_view(expression, id.size() + 6), nullptr);
}

bool is_identifier(std::string_view name) { return name.find_first_of(" \"'()*./:=@[]") == std::string_view::npos; }

QuorvelElement *nth_element_child(QuorvelElement *parent, size_t n) {
  for (QuorvelNode *child = quorvel_node_first_child(quorvel_element_as_node(parent)); child;
       child = quorvel_node_next_sibling(child))
    if (quorvel_node_get_type(child) == QUORVEL_NODE_ELEMENT && --n == 0) return quorvel_node_as_element(child);
  return nullptr;
}

// element(): an identifier, or an optional identifier and steps "/n".
QuorvelElement *element_scheme(QuorvelDocument *doc, std::string_view datum) {
  size_t slash = datum.find('/');
  if (slash == std::string_view::npos) return by_identifier(doc, datum);
  QuorvelElement *current = nullptr;
  std::string_view steps = datum.substr(slash);
  if (slash > 0) {
    current = by_identifier(doc, datum.substr(0, slash));
    if (!current) return nullptr;
  }
  while (!steps.empty()) {
    steps.remove_prefix(1);
    size_t end = steps.find('/');
    std::string_view step = steps.substr(0, end);
    steps = end == std::string_view::npos ? std::string_view() : steps.substr(end);
    size_t n = 0;
    auto [ptr, ec] = std::from_chars(step.data(), step.data() + step.size(), n);
    if (ec != std::errc() || ptr != step.data() + step.size() || step.empty() || n == 0) return nullptr;
    if (!current) {
      if (n != 1) return nullptr;
      current = quorvel_document_root(doc);
    } else {
      current = nth_element_child(current, n);
    }
    if (!current) return nullptr;
  }
  return current;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

void bind_namespace(QuorvelXPathNamespaceSet *ns, std::string_view datum) {
  datum = trim(datum);
  size_t equals = datum.find('=');
  if (equals == std::string_view::npos || equals == 0) return;
  HeapText prefix(datum.substr(0, equals));
  HeapText uri(datum.substr(equals + 1));
  if (prefix.get() && uri.get()) quorvel_xpath_ns_set_add(ns, prefix.get(), uri.get());
}

}  // namespace

QuorvelElement *xinclude_pointer_select(QuorvelDocument *doc, const char *pointer) {
  if (!doc || !pointer) return nullptr;
  PointerPart parts[kMaxParts];
  int count = 0;
  if (!split_parts(pointer, parts, &count)) return nullptr;
  QuorvelXPathNamespaceSet *ns = quorvel_xpath_ns_set_new();
  if (!ns) return nullptr;
  QuorvelElement *chosen = nullptr;
  for (int i = 0; i < count && !chosen; ++i) {
    const PointerPart &part = parts[i];
    if (!part.has_datum) {
      chosen = is_identifier(part.name) ? by_identifier(doc, part.name) : evaluate(doc, part.name, nullptr);
    } else if (part.name == "xmlns") {
      bind_namespace(ns, part.datum);
    } else if (part.name == "xpointer") {
      chosen = evaluate(doc, part.datum, ns);
    } else if (part.name == "element") {
      chosen = element_scheme(doc, part.datum);
    }
  }
  quorvel_xpath_ns_set_free(ns);
  return chosen;
}
