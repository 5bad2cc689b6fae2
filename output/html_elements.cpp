// The HTML element table, searched by bisection on the lower-cased local
// name, and the line-break rules of the HTML output method.
#include "output/html_elements.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "core/records/element.h"
#include "output/serialize_names.h"
#include "output/serialize_write.h"

namespace {

// Classifies elements by local name and derives the serializer's layout and empty-tag decisions
// from that. The line-break predicates go through is_block, which asks html_elem_sem_flags for the
// class bits, so a change to a table row also changes where line breaks fall. The XHTML
// empty-element test and the attribute minimizing test use name lists of their own and never
// consult the element table. Nothing here keeps state between calls: the tables are constants, and
// the order that the two searches rely on is checked at compile time.
struct HtmlElement {
  std::string_view name;
  uint8_t flags;
};

// Each combination carries either the inline or the block bit, so a name found in the table never
// yields 0, and 0 is free to mean "not an HTML element".
constexpr uint8_t kI = kHtmlInline;
constexpr uint8_t kB = kHtmlBlock;
constexpr uint8_t kVI = kHtmlVoid | kHtmlInline;
constexpr uint8_t kVB = kHtmlVoid | kHtmlBlock;
constexpr uint8_t kRI = kHtmlRawText | kHtmlInline;
constexpr uint8_t kRB = kHtmlRawText | kHtmlBlock;

// Sorted by name in byte order (checked below).
constexpr HtmlElement kHtmlElems[] = {
    {"a", kI},          {"abbr", kI},      {"acronym", kI},   {"address", kB},  {"applet", kI},
    {"area", kVB},      {"b", kI},         {"base", kVB},     {"basefont", kVI}, {"bdo", kI},
    {"bgsound", kVB},   {"big", kI},       {"blockquote", kB}, {"body", kB},    {"br", kVI},
    {"button", kI},     {"caption", kB},   {"center", kB},    {"cite", kI},     {"code", kI},
    {"col", kVB},       {"colgroup", kB},  {"dd", kB},        {"del", kI},      {"dfn", kI},
    {"dir", kB},        {"div", kB},       {"dl", kB},        {"dt", kB},       {"em", kI},
    {"embed", kVI},     {"fieldset", kB},  {"font", kI},      {"form", kB},     {"frame", kVB},
    {"frameset", kB},   {"h1", kB},        {"h2", kB},        {"h3", kB},       {"h4", kB},
    {"h5", kB},         {"h6", kB},        {"head", kB},      {"hr", kVB},      {"html", kB},
    {"i", kI},          {"iframe", kRI},   {"img", kVI},      {"input", kVI},   {"ins", kI},
    {"isindex", kVB},   {"kbd", kI},       {"keygen", kVB},   {"label", kI},    {"legend", kB},
    {"li", kB},         {"link", kVB},     {"map", kI},       {"menu", kB},     {"meta", kVB},
    {"noembed", kRB},   {"noframes", kRB}, {"noscript", kB},  {"object", kI},   {"ol", kB},
    {"optgroup", kB},   {"option", kB},    {"p", kB},         {"param", kVB},   {"plaintext", kRB},
    {"pre", kB},        {"q", kI},         {"s", kI},         {"samp", kI},     {"script", kRI},
    {"select", kI},     {"small", kI},     {"source", kVB},   {"span", kI},     {"strike", kI},
    {"strong", kI},     {"style", kRB},    {"sub", kI},       {"sup", kI},      {"table", kB},
    {"tbody", kB},      {"td", kB},        {"textarea", kI},  {"tfoot", kB},    {"th", kB},
    {"thead", kB},      {"title", kB},     {"tr", kB},        {"track", kVB},   {"tt", kI},
    {"u", kI},          {"ul", kB},        {"var", kI},       {"wbr", kVB},     {"xmp", kRI},
};
// The order check below still passes when a row is lost; this count catches that, and must change
// along with the table.
static_assert(std::size(kHtmlElems) == 100);

// The comparison is strict, so two equal neighbours fail as well and a duplicate name cannot
// compile.
constexpr bool sorted_by_name() {
  for (size_t i = 1; i < std::size(kHtmlElems); ++i) {
    if (!(kHtmlElems[i - 1].name < kHtmlElems[i].name)) return false;
  }
  return true;
}
static_assert(sorted_by_name(), "kHtmlElems must stay sorted for the bisection");

// The EMPTY elements of XHTML 1.0, then the void elements HTML 5 adds.
constexpr std::string_view kXhtmlEmptyNames[] = {"area", "base", "basefont", "br",     "col",    "frame",
                                                  "hr",   "img",  "input",    "isindex", "link",   "meta",
                                                  "param", "embed", "keygen", "source", "track", "wbr"};
// Length of the leading part of kXhtmlEmptyNames, "area" to "param", that counts without
// html5_voids. A name inserted into that part has to raise this number, or "param" slips into the
// HTML 5 group.
constexpr size_t kXhtml1EmptyCount = 13;

// Sizes the stack buffers for lower-cased element and attribute names. The attribute
// "allowfullscreen" sets it with 15 bytes; the longest element, "blockquote", needs 10. A longer
// table entry could never match unless this grows too.
constexpr size_t kLongestHtmlName = 15;

// The boolean attributes of HTML 4.01 and HTML 5, sorted.
constexpr std::string_view kBooleanAttributes[] = {
    "allowfullscreen", "async",    "autofocus", "autoplay", "checked",  "compact",  "controls",
    "declare",         "default",  "defer",     "disabled", "formnovalidate", "hidden", "inert",
    "ismap",           "itemscope", "loop",     "multiple", "muted",    "nohref",   "noresize",
    "noshade",         "novalidate", "nowrap",  "open",     "playsinline", "readonly", "required",
    "reversed",        "selected",
};

constexpr bool booleans_sorted() {
  for (size_t i = 1; i < std::size(kBooleanAttributes); ++i)
    if (!(kBooleanAttributes[i - 1] < kBooleanAttributes[i])) return false;
  return true;
}
static_assert(booleans_sorted(), "kBooleanAttributes must stay sorted for the search");

// Changes A to Z only, independent of the locale, so the bytes of a multi-byte UTF-8 character
// pass through untouched.
constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

// An empty prefix string counts as no prefix.
bool has_prefix(const QuorvelElement *element) {
  const char *prefix = quorvel_element_get_prefix(element);
  return prefix && prefix[0];
}

// Looks at the first byte alone and does not fold case: "p", "pre" and "param" qualify, "P" does
// not.
bool named_with_p(const QuorvelElement *element) {
  const char *name = element_local_name(element);
  return name && name[0] == 'p';
}

const QuorvelElement *as_element(const QuorvelNode *node) {
  return node && node->kind == QUORVEL_NODE_ELEMENT ? reinterpret_cast<const QuorvelElement *>(node) : nullptr;
}

bool is_block(const QuorvelElement *element) { return (html_elem_sem_flags(element) & kHtmlBlock) != 0; }

}  // namespace

uint8_t html_elem_sem_flags(const QuorvelElement *element) {
  if (has_prefix(element)) return 0;
  const char *name = element_local_name(element);
  if (!name) return 0;
  char lower[kLongestHtmlName];
  size_t length = 0;
  for (; name[length]; ++length) {
    // Tested before the write, so a 15-byte name fills the buffer exactly and a sixteenth byte
    // ends the lookup.
    if (length == kLongestHtmlName) return 0;
    const char c = name[length];
    lower[length] = ascii_lower(c);
  }
  if (length == 0) return 0;
  const std::string_view wanted(lower, length);
  // Lower-bound search: rows before low sort below the wanted name, rows from high on do not. For
  // "br" the probes are 50, 25, 12, 19, 16, 14 and 13, and low ends at 14, the row of "br".
  size_t low = 0, high = std::size(kHtmlElems);
  while (low < high) {
    const size_t mid = (low + high) / 2;
    if (kHtmlElems[mid].name < wanted)
      low = mid + 1;
    else
      high = mid;
  }
  // The search yields only a position. A name past "xmp" leaves low at 100, outside the table, and
  // "brx" stops at "button", so both the bound and the name are checked.
  return low < std::size(kHtmlElems) && kHtmlElems[low].name == wanted ? kHtmlElems[low].flags : 0;
}

bool html_break_after_elem(const QuorvelElement *element) {
  if (!is_block(element)) return false;
  const QuorvelNode *next = next_sibling_of(&element->header);
  if (!next || next->kind == QUORVEL_NODE_TEXT) return false;
  const QuorvelElement *parent = element_parent(element);
  return !parent || !named_with_p(parent);
}

// Requires a second child, while html_block_child_needs_lines requires a single one, so at most
// one of the two holds for an element.
bool html_block_opens_lines(const QuorvelElement *element) {
  if (!is_block(element) || named_with_p(element)) return false;
  const QuorvelNode *first = element_first_child(element);
  return first && first->kind != QUORVEL_NODE_TEXT && next_sibling_of(first);
}

bool html_block_child_needs_lines(const QuorvelElement *element) {
  if (!is_block(element) || named_with_p(element)) return false;
  const QuorvelElement *only = as_element(element_first_child(element));
  if (!only || next_sibling_of(&only->header)) return false;
  if (only->child_count > 0) return true;
  for (const QuorvelNode *c = element_first_child(only); c; c = next_sibling_of(c)) {
    if (c->kind == QUORVEL_NODE_ELEMENT) return true;
  }
  // No element child was found by now, so this can hold only when the first child is neither text
  // nor element and another node follows it.
  return html_block_opens_lines(only);
}

bool xhtml_is_empty_elem(const QuorvelElement *element, bool html5_voids) {
  if (has_prefix(element)) return false;
  const char *name = element_local_name(element);
  if (!name) return false;
  bool listed = false;
  const size_t count = html5_voids ? std::size(kXhtmlEmptyNames) : kXhtml1EmptyCount;
  for (size_t i = 0; i < count; ++i) listed = listed || kXhtmlEmptyNames[i] == name;
  if (!listed) return false;
  // Looked up last, so that only elements with a listed name cost a namespace search.
  const char *uri = element_namespace_uncached(element);
  return !uri || std::strcmp(uri, kXhtmlNamespace) == 0;
}

bool html_attribute_minimizes(std::string_view name, std::string_view value) {
  // The length test also guards the copy below, which writes name.size() bytes into a 15-byte
  // buffer. CHECKED="checked" passes here; checked="true" does not.
  if (name.empty() || name.size() > kLongestHtmlName || !same_ignoring_ascii_case(name, value)) return false;
  char lower[kLongestHtmlName];
  for (size_t i = 0; i < name.size(); ++i) lower[i] = ascii_lower(name[i]);
  // The table holds lower-case names in byte order, so the search needs the folded copy, not the
  // name as written.
  return std::binary_search(std::begin(kBooleanAttributes), std::end(kBooleanAttributes),
                            std::string_view(lower, name.size()));
}
