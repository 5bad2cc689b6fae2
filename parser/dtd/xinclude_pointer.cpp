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
        if (pointer[i] == '^' && i + 1 < pointer.size()) {
          i += 2;  // an escaped character, checked when the datum is read
          continue;
        }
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

// A shorthand pointer, a scheme's name and an xmlns() prefix are NCNames.
bool is_ncname(std::string_view name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9') || name[0] == '-' || name[0] == '.') return false;
  for (char c : name)
    if (std::strchr(" \t\r\n\"'()*/=@[]<>&%#,;!?$+{}|^`~\\:", c)) return false;
  return true;
}

// Evaluates an XPath expression; a node set that is not empty is kept.
XIncludeSelection evaluate(QuorvelDocument *doc, std::string_view expression, QuorvelXPathNamespaceSet *ns) {
  XIncludeSelection selection;
  HeapText text(expression);
  if (!text.get()) return selection;
  QuorvelXPathResult *result = ns ? quorvel_xpath_eval_ns(doc, nullptr, text.get(), ns)
                                  : quorvel_xpath_eval(doc, nullptr, text.get());
  if (!result) {
    selection.status = XIncludePointerStatus::kSyntax;
    return selection;
  }
  if (quorvel_xpath_result_type(result) == QUORVEL_XPATH_NODESET && quorvel_xpath_result_count(result) > 0) {
    selection.status = XIncludePointerStatus::kSelected;
    selection.result = result;
  } else {
    quorvel_xpath_result_free(result);
  }
  return selection;
}

// element(): an NCName, or an optional NCName followed by steps "/n" with
// n a positive integer, made into the XPath that selects the same element.
// False when the datum is not of that form.
bool element_scheme_path(std::string_view datum, char *out, size_t size) {
  size_t slash = datum.find('/');
  std::string_view name = datum.substr(0, slash);
  size_t used = 0;
  auto append = [&](std::string_view piece) {
    if (used + piece.size() >= size) return false;
    std::memcpy(out + used, piece.data(), piece.size());
    used += piece.size();
    out[used] = '\0';
    return true;
  };
  if (!name.empty()) {
    if (!is_ncname(name) || !append("id('") || !append(name) || !append("')")) return false;
  } else if (slash == std::string_view::npos) {
    return false;
  }
  std::string_view steps = slash == std::string_view::npos ? std::string_view() : datum.substr(slash);
  while (!steps.empty()) {
    steps.remove_prefix(1);
    size_t end = steps.find('/');
    std::string_view step = steps.substr(0, end);
    steps = end == std::string_view::npos ? std::string_view() : steps.substr(end);
    size_t n = 0;
    auto [ptr, ec] = std::from_chars(step.data(), step.data() + step.size(), n);
    if (step.empty() || ec != std::errc() || ptr != step.data() + step.size() || n == 0 || step[0] == '0')
      return false;
    char number[24];
    auto [last, ignored] = std::to_chars(number, number + sizeof number, n);
    (void)ignored;
    if (!append("/*[") || !append(std::string_view(number, static_cast<size_t>(last - number))) || !append("]"))
      return false;
  }
  return used > 0;
}

// A shorthand pointer names the element with that ID.
XIncludeSelection evaluate_shorthand(QuorvelDocument *doc, std::string_view name) {
  char expression[kXIncludeUriSize];
  if (name.size() + 7 >= sizeof expression) return XIncludeSelection{};
  std::memcpy(expression, "id('", 4);
  std::memcpy(expression + 4, name.data(), name.size());
  std::memcpy(expression + 4 + name.size(), "')", 2);
  return evaluate(doc, std::string_view(expression, name.size() + 6), nullptr);
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// xmlns(prefix=uri): false when the datum is not of that form.
bool bind_namespace(QuorvelXPathNamespaceSet *ns, std::string_view datum) {
  size_t equals = datum.find('=');
  if (equals == std::string_view::npos) return false;
  std::string_view prefix = trim(datum.substr(0, equals));
  if (!is_ncname(prefix)) return false;
  HeapText name(prefix);
  HeapText uri(trim(datum.substr(equals + 1)));
  if (name.get() && uri.get()) quorvel_xpath_ns_set_add(ns, name.get(), uri.get());
  return true;
}

// A scheme name is an NCName or a QName.
bool is_scheme_name(std::string_view name) {
  size_t colon = name.find(':');
  if (colon == std::string_view::npos) return is_ncname(name);
  return is_ncname(name.substr(0, colon)) && is_ncname(name.substr(colon + 1));
}

// Undoes the circumflex escapes of a scheme's data (^^, ^( and ^)); false
// at a circumflex before another character.
bool unescape_datum(std::string_view datum, char *out, size_t size, size_t *length) {
  size_t used = 0;
  for (size_t i = 0; i < datum.size(); ++i) {
    char c = datum[i];
    if (c == '^') {
      if (i + 1 >= datum.size() || (datum[i + 1] != '^' && datum[i + 1] != '(' && datum[i + 1] != ')')) return false;
      c = datum[++i];
    }
    if (used + 1 >= size) return false;
    out[used++] = c;
  }
  out[used] = '\0';
  *length = used;
  return true;
}

}  // namespace

XIncludeSelection xinclude_pointer_select(QuorvelDocument *doc, const char *pointer, bool strict) {
  XIncludeSelection none;
  none.status = XIncludePointerStatus::kSyntax;
  if (!doc || !pointer) return none;
  std::string_view text = trim(pointer);
  if (is_ncname(text)) return evaluate_shorthand(doc, text);
  // A bare child sequence ("/1/2"), which stored documents write for
  // element(/1/2), is read so unless the caller asks for the strict form.
  if (!strict && !text.empty() && text.front() == '/') {
    char path[kXIncludeUriSize];
    return element_scheme_path(text, path, sizeof path) ? evaluate(doc, path, nullptr) : none;
  }
  PointerPart parts[kMaxParts];
  int count = 0;
  if (!split_parts(text, parts, &count)) return none;
  for (int i = 0; i < count; ++i)
    if (!parts[i].has_datum || !is_scheme_name(parts[i].name)) return none;
  QuorvelXPathNamespaceSet *ns = quorvel_xpath_ns_set_new();
  if (!ns) return none;
  XIncludeSelection chosen;
  auto *datum = static_cast<char *>(qv::rt_alloc(kXIncludeUriSize));
  for (int i = 0; datum && i < count && chosen.status != XIncludePointerStatus::kSelected; ++i) {
    const PointerPart &part = parts[i];
    size_t length = 0;
    if (!unescape_datum(part.datum, datum, kXIncludeUriSize, &length)) {
      chosen.status = XIncludePointerStatus::kSyntax;
      break;
    }
    std::string_view value(datum, length);
    XIncludeSelection found;
    if (part.name == "xmlns") {
      if (!bind_namespace(ns, value)) found.status = XIncludePointerStatus::kSyntax;
    } else if (part.name == "xpointer") {
      found = evaluate(doc, value, ns);
    } else if (part.name == "element") {
      char path[kXIncludeUriSize];
      if (element_scheme_path(value, path, sizeof path))
        found = evaluate(doc, path, nullptr);
      else
        found.status = XIncludePointerStatus::kSyntax;
    }
    // Parts of schemes not known here are skipped.
    if (found.status == XIncludePointerStatus::kSyntax) {
      chosen = found;
      break;
    }
    if (found.status == XIncludePointerStatus::kSelected) chosen = found;
  }
  if (!datum) chosen.status = XIncludePointerStatus::kNothing;
  qv::rt_free(datum);
  quorvel_xpath_ns_set_free(ns);
  return chosen;
}
