// Inline function item texts read back to their syntax node, and the
// subtype relation of the sequence types their signatures declare.
#include "xpath/values/inline_function_text.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "xpath/front/sequence_type_match.h"
#include "xpath/values/atomic_types.h"
#include "xpath/values/carrier_format.h"

namespace {

using std::string_view;

// How many items a sequence type allows. Since the bounds are only 0, 1 or unbounded, the number 2
// can stand for unbounded and plain comparisons suffice.
struct Occurrence {
  int min;
  int max;  // 2 for unbounded
};

Occurrence occurrence_of(char indicator) {
  switch (indicator) {
    case '?': return {0, 1};
    case '*': return {0, 2};
    case '+': return {1, 2};
    default: return {1, 1};
  }
}

bool node_kind_test(string_view item) {
  for (string_view head : {"element(", "attribute(", "text(", "comment(", "processing-instruction(",
                           "document-node(", "namespace-node(", "node(", "schema-element(", "schema-attribute("})
    if (item.substr(0, head.size()) == head) return true;
  return false;
}

bool item_subtype(string_view sub, string_view super) {
  if (sub == super || super == "item()") return true;
  if (super == "node()") return node_kind_test(sub);
  // Kind tests are written with a parenthesis, so a name without one is taken as an atomic type.
  const bool atomic = sub.find('(') == string_view::npos;
  if (super == "xs:anyAtomicType") return atomic;
  return atomic && super.find('(') == string_view::npos && xpath_atomic_derives(sub, super);
}

}  // namespace

const XPathAstNode *xpath_inline_function_node(const char *text) {
  if (!text || !carrier_is_function(text) || text[2] != 'N') return nullptr;
  // The search starts after the four-character head, so the head's own 0x02 is not found, and it
  // takes the last mark, which precedes the address.
  const char *mark = std::strrchr(text + 4, '\x02');
  if (mark == nullptr || std::strlen(mark + 1) != 16) return nullptr;
  uint64_t address = 0;
  auto parsed = std::from_chars(mark + 1, mark + 17, address, 16);
  if (parsed.ec != std::errc() || parsed.ptr != mark + 17 || address == 0) return nullptr;
  // The pointer is rebuilt from the digits and borrowed, so the item text is usable only while the
  // syntax tree it refers to is alive.
  return reinterpret_cast<const XPathAstNode *>(static_cast<uintptr_t>(address));
}

bool xpath_sequence_subtype(const char *sub, const char *super) {
  const string_view wide = super ? super : "item()*";
  if (wide == "item()*") return true;
  const string_view narrow = sub ? sub : "item()*";
  if (narrow == wide) return true;
  char sub_indicator = 0, super_indicator = 0;
  const string_view sub_item = xpath_sequence_type_split(narrow, &sub_indicator);
  const string_view super_item = xpath_sequence_type_split(wide, &super_indicator);
  const Occurrence a = occurrence_of(sub_indicator), b = occurrence_of(super_indicator);
  // The empty sequence has no item type to compare, so it only matters whether the wider type
  // allows zero items.
  if (sub_item == "empty-sequence()") return b.min == 0 || super_item == "empty-sequence()";
  if (super_item == "empty-sequence()") return false;
  // For xs:integer+ against xs:decimal*, 1 to 2 lies within 0 to 2, so the item types decide;
  // xs:integer* against xs:decimal? fails at once, as 2 exceeds 1.
  return b.min <= a.min && a.max <= b.max && item_subtype(sub_item, super_item);
}
