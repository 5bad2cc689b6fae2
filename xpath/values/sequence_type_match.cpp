// Structured sequence types: element/attribute tests with names and type
// annotations, map, array and function tests, empty-sequence(),
// xs:anyAtomicType and parenthesised item types. Map entries and array
// members are matched against the inner types; the calls nest as deep as
// the type text does, which the type reader limits to a small constant.
#include "xpath/front/sequence_type_match.h"

#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "xpath/values/atomic_types.h"
#include "xpath/values/carrier_fields.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/inline_function_text.h"
#include "xpath/front/declared_signature.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"

namespace {

using std::string_view;

constexpr size_t kMaxSignatureType = 512;

// The index of the parenthesis closing the one at `open`, or npos.
size_t closing_paren(string_view text, size_t open) {
  int depth = 0;
  for (size_t i = open; i < text.size(); ++i) {
    if (text[i] == '(') ++depth;
    else if (text[i] == ')' && --depth == 0) return i;
  }
  return string_view::npos;
}

// The first top-level comma of an argument list, or npos.
size_t top_comma(string_view args) {
  int depth = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == '(') ++depth;
    else if (args[i] == ')') --depth;
    else if (args[i] == ',' && depth == 0) return i;
  }
  return string_view::npos;
}

string_view without_nillable(string_view type) {
  return !type.empty() && type.back() == '?' ? type.substr(0, type.size() - 1) : type;
}

bool one_of(string_view name, std::initializer_list<string_view> names) {
  for (string_view n : names)
    if (n == name) return true;
  return false;
}

// element(N, T) and attribute(N, T): the name (or *) and, without schema
// types on the nodes, a type that every untyped node carries.
// A name written `{uri}local` (an EQName, or a prefixed name the caller
// resolved) compares the node's namespace and local name; another name
// compares the qualified name as written.
bool named_node_passes(const char *qualified, const char *uri, string_view args, bool element) {
  size_t comma = top_comma(args);
  string_view name = args.substr(0, comma);
  if (!name.empty() && name.front() == '{') {
    size_t close = name.find('}');
    if (qualified == nullptr || close == string_view::npos) return false;
    const char *colon = std::strchr(qualified, ':');
    string_view local = colon != nullptr ? colon + 1 : qualified;
    if (local != name.substr(close + 1) || name.substr(1, close - 1) != (uri != nullptr ? uri : "")) return false;
  } else if (!name.empty() && name != "*" && (qualified == nullptr || name != qualified)) {
    return false;
  }
  if (comma == string_view::npos) return true;
  string_view type = without_nillable(args.substr(comma + 1));
  return element ? one_of(type, {"xs:anyType", "xs:untyped"})
                 : one_of(type, {"xs:anyAtomicType", "xs:untypedAtomic", "xs:anySimpleType"});
}

const char *carrier_text(const QuorvelNode *item) {
  return item->kind == QUORVEL_NODE_ITEM ? as_carrier(item)->text : nullptr;
}

bool is_map_text(const char *text) { return text != nullptr && carrier_letter(text) == kCarrierMap; }

bool is_function_text(const char *text) { return text != nullptr && carrier_is_function(text); }

// An item text, marked with its derived type or not, as a carrier that
// keeps the type (the carrier borrows the text).
XPathItemCarrier marked_carrier(const char *text) {
  const uint8_t derived = carrier_derived_code(text);
  XPathItemCarrier item{.kind = QUORVEL_NODE_ITEM,
                        .text = const_cast<char *>(derived != 0 ? text + kCarrierDerivedMarkLength : text)};
  item.derived_type = derived;
  return item;
}

// A field text (a map value or an array member) as a sequence: the empty
// sequence, a sequence carrier's items or one item, each with its derived
// type.
bool text_matches_sequence_type(const char *text, string_view sequence_type) {
  if (string_view(text) == kCarrierEmptySequence) return xpath_items_match_sequence_type(nullptr, 0, sequence_type);
  char **items = nullptr;
  size_t count = 0;
  bool sequence = xpath_carrier_is_sequence(text);
  if (sequence && !xpath_carrier_sequence_items_marked(text, &items, &count)) return false;
  if (!sequence) {
    XPathItemCarrier one = marked_carrier(text);
    const QuorvelNode *item = reinterpret_cast<const QuorvelNode *>(&one);
    return xpath_items_match_sequence_type(&item, 1, sequence_type);
  }
  auto *carriers = static_cast<XPathItemCarrier *>(qv::rt_calloc(count + 1, sizeof(XPathItemCarrier)));
  auto *pointers = static_cast<const QuorvelNode **>(qv::rt_calloc(count + 1, sizeof(QuorvelNode *)));
  bool matched = false;
  if (carriers != nullptr && pointers != nullptr) {
    for (size_t i = 0; i < count; ++i) {
      carriers[i] = marked_carrier(items[i]);
      pointers[i] = reinterpret_cast<const QuorvelNode *>(&carriers[i]);
    }
    matched = xpath_items_match_sequence_type(pointers, count, sequence_type);
  }
  qv::rt_free(pointers);
  qv::rt_free(carriers);
  free_items(items, count);
  return matched;
}

// Map keys are typed item texts: a key matches as the item it is.
bool key_passes(const char *key, string_view key_type) {
  XPathItemCarrier item = marked_carrier(key);
  return xpath_item_matches_type(reinterpret_cast<const QuorvelNode *>(&item), key_type);
}

bool map_passes(const char *text, string_view args) {
  if (!xpath_carrier_is_plain_map(text)) return false;
  if (args == "*") return true;
  size_t comma = top_comma(args);
  if (comma == string_view::npos) return false;
  string_view key_type = args.substr(0, comma);
  string_view value_type = args.substr(comma + 1);
  char **keys = nullptr;
  char **values = nullptr;
  size_t count = 0;
  if (!xpath_carrier_map_entries_marked(text, &keys, &values, &count)) return false;
  bool matched = true;
  for (size_t i = 0; matched && i < count; ++i) {
    matched = key_passes(keys[i], key_type) && text_matches_sequence_type(values[i], value_type);
  }
  free_items(keys, count);
  free_items(values, count);
  return matched;
}

bool array_passes(const char *text, string_view args) {
  if (text == nullptr || !xpath_carrier_is_array(text)) return false;
  if (args == "*") return true;
  char **members = nullptr;
  size_t count = 0;
  if (!xpath_carrier_array_members_marked(text, &members, &count)) return false;
  bool matched = true;
  for (size_t i = 0; matched && i < count; ++i) matched = text_matches_sequence_type(members[i], args);
  free_items(members, count);
  return matched;
}

// function(*) takes any function item, map and array; function(T1, ..., Tn)
// as R one of n parameters (a map or an array takes one). An inline
// function that declares types matches when each Ti is a subtype of its
// declared parameter type and its declared result type (item()* where it
// declares none) is a subtype of R (XPath 3.1 §2.5.6.3). Other function
// items are taken at their arity.
bool function_passes(const char *text, string_view args, string_view result) {
  const int64_t arity = is_map_text(text) ? 1 : text != nullptr ? carrier_function_arity(text) : -1;
  if (arity < 0) return false;
  if (args == "*") return true;
  int64_t wanted = 0;
  for (string_view rest = args; !rest.empty(); ++wanted) {
    const size_t comma = top_comma(rest);
    if (comma == string_view::npos) {
      ++wanted;
      break;
    }
    rest.remove_prefix(comma + 1);
  }
  if (arity != wanted) return false;
  const XPathAstNode *signature = is_function_text(text) ? xpath_inline_function_node(text) : nullptr;
  if (!xpath_is_declared_signature(signature)) return true;
  char type[kMaxSignatureType];
  auto declared = [&](size_t index) { return xpath_signature_type(signature, index)->text; };
  size_t index = 0;
  for (string_view rest = args; !rest.empty(); ++index) {
    const size_t comma = top_comma(rest);
    const string_view one = rest.substr(0, comma);
    if (one.size() >= sizeof type) return false;
    std::memcpy(type, one.data(), one.size());
    type[one.size()] = '\0';
    if (!xpath_sequence_subtype(type, declared(index))) return false;
    if (comma == string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (result.size() >= sizeof type) return false;
  std::memcpy(type, result.data(), result.size());
  type[result.size()] = '\0';
  return xpath_sequence_subtype(declared(static_cast<size_t>(arity)), result.empty() ? nullptr : type);
}

bool atomic_item(const QuorvelNode *item) {
  const char *text = carrier_text(item);
  return text != nullptr && !is_map_text(text) && !is_function_text(text) && !xpath_carrier_is_sequence(text);
}

string_view unquoted(string_view name) {
  if (name.size() >= 2 && (name.front() == '\'' || name.front() == '"')) return name.substr(1, name.size() - 2);
  return name;
}

// document-node(E): one element child that E matches, beside comments and
// processing instructions only (XPath 3.1 §2.5.5.2).
bool document_passes(const QuorvelNode *document, string_view element_test) {
  const QuorvelNode *element = nullptr;
  for (QuorvelNode *child = quorvel_node_first_child(const_cast<QuorvelNode *>(document)); child;
       child = quorvel_node_next_sibling(child)) {
    uint32_t kind = child->kind;
    if (kind == QUORVEL_NODE_COMMENT || kind == QUORVEL_NODE_PI || kind == QUORVEL_NODE_DOCTYPE) continue;
    if (kind != QUORVEL_NODE_ELEMENT || element) return false;
    element = child;
  }
  return element && xpath_item_matches_type(element, element_test);
}

}  // namespace

string_view xpath_sequence_type_split(string_view sequence_type, char *occurrence) {
  *occurrence = 0;
  if (sequence_type.empty()) return sequence_type;
  char last = sequence_type.back();
  if (last != '?' && last != '*' && last != '+') return sequence_type;
  // `function(...) as T*`: the indicator belongs to the result type.
  int depth = 0;
  for (size_t i = 0; i + 4 <= sequence_type.size(); ++i) {
    if (sequence_type[i] == '(') ++depth;
    else if (sequence_type[i] == ')') --depth;
    else if (depth == 0 && sequence_type.substr(i, 4) == " as ") return sequence_type;
  }
  *occurrence = last;
  return sequence_type.substr(0, sequence_type.size() - 1);
}

bool xpath_sequence_type_structured(string_view sequence_type) {
  char occurrence;
  string_view item = xpath_sequence_type_split(sequence_type, &occurrence);
  if (item.empty()) return false;
  return item.front() == '(' || item == "xs:anyAtomicType" || item.find('(') != string_view::npos;
}

bool xpath_item_matches_type(const QuorvelNode *item, string_view item_type) {
  if (item == nullptr || xpath_item_is_marker(item)) return false;
  if (!item_type.empty() && item_type.front() == '(') {
    size_t close = closing_paren(item_type, 0);
    if (close == string_view::npos) return false;
    char occurrence;
    return xpath_item_matches_type(item, xpath_sequence_type_split(item_type.substr(1, close - 1), &occurrence));
  }
  if (item_type == "xs:anyAtomicType") return atomic_item(item);
  size_t open = item_type.find('(');
  if (open == string_view::npos) return xpath_item_passes_plain_type(item, item_type);
  size_t close = closing_paren(item_type, open);
  if (close == string_view::npos) return false;
  string_view head = item_type.substr(0, open);
  string_view args = item_type.substr(open + 1, close - open - 1);
  uint32_t kind = item->kind;
  const char *text = carrier_text(item);
  if (head == "item") return true;
  if (head == "empty-sequence") return false;
  if (head == "map") return map_passes(text, args);
  if (head == "array") return array_passes(text, args);
  if (head == "function") {
    const string_view after = item_type.substr(close + 1);
    return function_passes(text, args, after.substr(0, 4) == " as " ? after.substr(4) : string_view());
  }
  if (head == "element" || head == "schema-element") {
    if (kind != QUORVEL_NODE_ELEMENT) return false;
    auto *element = const_cast<QuorvelElement *>(reinterpret_cast<const QuorvelElement *>(item));
    return named_node_passes(quorvel_element_name(element), quorvel_element_get_namespace_uri(element), args, true);
  }
  if (head == "attribute" || head == "schema-attribute")
    return kind == QUORVEL_NODE_ATTRIBUTE &&
           named_node_passes(reinterpret_cast<const XPathAttributeNode *>(item)->name, nullptr, args, false);
  if (head == "document-node") return kind == QUORVEL_NODE_DOCUMENT && (args.empty() || document_passes(item, args));
  if (head == "namespace-node") return kind == QUORVEL_NODE_NAMESPACE;
  if (head == "processing-instruction") {
    if (kind != QUORVEL_NODE_PI) return false;
    if (args.empty()) return true;
    const char *target = quorvel_pi_node_get_target(const_cast<QuorvelNode *>(item));
    return target != nullptr && unquoted(args) == target;
  }
  if (args.empty() || args == "*") {
    char plain[32];
    if (head.size() + 3 > sizeof plain) return false;
    std::memcpy(plain, head.data(), head.size());
    std::memcpy(plain + head.size(), "()", 3);
    return xpath_item_passes_plain_type(item, string_view(plain, head.size() + 2));
  }
  return false;
}

bool xpath_items_match_sequence_type(const QuorvelNode *const *items, uint64_t count, string_view sequence_type) {
  char occurrence;
  string_view item_type = xpath_sequence_type_split(sequence_type, &occurrence);
  if (item_type == "empty-sequence()") return count == 0;
  if (count == 0) return occurrence == '?' || occurrence == '*';
  if (count > 1 && occurrence != '*' && occurrence != '+') return false;
  for (uint64_t i = 0; i < count; ++i)
    if (!xpath_item_matches_type(items[i], item_type)) return false;
  return true;
}

std::string_view xpath_sequence_type_unknown_name(string_view type, bool cast_target) {
  constexpr int kDepth = 40;
  bool node_test[kDepth] = {};  // per open parenthesis: inside a node test
  int depth = 0;
  size_t i = 0;
  while (i < type.size()) {
    char c = type[i];
    if (c == '(' || c == ')') {
      if (c == ')' && depth > 0) --depth;
      if (c == '(' && depth + 1 < kDepth) ++depth, node_test[depth] = node_test[depth - 1];
      ++i;
      continue;
    }
    if (c == ',' || c == '?' || c == '*' || c == '+' || c == ' ') {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < type.size() && std::strchr("(),?*+ ", type[i]) == nullptr) ++i;
    string_view name = type.substr(start, i - start);
    if (name == "as" && start > 0 && type[start - 1] == ' ') continue;
    if (i < type.size() && type[i] == '(') {
      bool test = one_of(name, {"element", "attribute", "schema-element", "schema-attribute", "document-node",
                                "processing-instruction"});
      if (!test && !node_test[depth] &&
          !one_of(name, {"item", "node", "text", "comment", "namespace-node", "empty-sequence", "map", "array",
                         "function"}))
        return name;
      if (depth + 1 < kDepth) ++depth, node_test[depth] = node_test[depth - 1] || test;
      ++i;
      continue;
    }
    if (node_test[depth]) continue;
    if (xpath_atomic_type_name(name) == nullptr && !(cast_target && xpath_list_type(name))) return name;
  }
  return {};
}

const char *xpath_cast_target_error(string_view target) {
  if (target == "xs:NOTATION" || target == "xs:anyAtomicType") return "XPST0080";
  if (xpath_atomic_type_name(target) == nullptr && !xpath_list_type(target)) return "XPST0051";
  return nullptr;
}
