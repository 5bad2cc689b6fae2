// ID, IDREF and IDREFS checks of RELAX NG DTD Compatibility (section 4):
// attributes the grammar types as xsd ID, IDREF or IDREFS (by one `data`
// pattern under an attribute of a single name, typed alike wherever that
// name occurs) carry unique IDs and references to IDs of the document. The
// check runs after the document matched the grammar.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/memory/growable_array.h"
#include "schema/relaxng/rng_validate.h"

namespace qv {

namespace {

enum IdType { kNotId = 0, kId = 1, kIdref = 2, kIdrefs = 3 };

constexpr const char *kXsdLibrary = "http://www.w3.org/2001/XMLSchema-datatypes";

// The ID type of an attribute pattern's content: one `data` pattern of the
// XML Schema library (or an inherited library) naming ID, IDREF or IDREFS,
// written in place or reached through references to definitions (those of
// nested grammars, parent references and combined definitions included,
// which the simplified grammar holds as plain definitions).
IdType content_id_type(const RngGrammarDef *grammar, const RngPattern *attribute) {
  const RngPattern *content = attribute->first_child;
  // A chain of definitions each one reference long ends at most after as
  // many steps as there are definitions.
  for (const RngDefine *step = grammar->definitions;
       content != nullptr && content->next == nullptr && content->kind == kRngRef && step != nullptr;
       step = step->next) {
    const RngDefine *define = content->name != nullptr ? rng_grammar_find(grammar, content->name) : nullptr;
    content = define != nullptr ? define->pattern : nullptr;
  }
  if (content == nullptr || content->next != nullptr || content->kind != kRngData || content->type == nullptr)
    return kNotId;
  if (content->datatype_library != nullptr && *content->datatype_library &&
      std::strcmp(content->datatype_library, kXsdLibrary) != 0)
    return kNotId;
  if (std::strcmp(content->type, "ID") == 0) return kId;
  if (std::strcmp(content->type, "IDREF") == 0) return kIdref;
  if (std::strcmp(content->type, "IDREFS") == 0) return kIdrefs;
  return kNotId;
}

bool same_optional_text(const char *a, const char *b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

struct TypedAttribute {
  const RngPattern *pattern;  // an attribute pattern with a single name
  IdType type;
};

using AttributeList = GrowableArray<TypedAttribute, 32>;

// Every attribute pattern with a single name in the grammar, with its ID
// type; false when memory runs out.
bool collect_attributes(const RngGrammarDef *grammar, AttributeList &out) {
  GrowableArray<const RngPattern *, 64> stack;
  if (grammar->start != nullptr && !stack.push(grammar->start)) return false;
  for (const RngDefine *define = grammar->definitions; define != nullptr; define = define->next)
    if (define->pattern != nullptr && !stack.push(define->pattern)) return false;
  while (!stack.empty()) {
    const RngPattern *pattern = stack.back();
    stack.pop();
    for (; pattern != nullptr; pattern = pattern->next) {
      if (pattern->kind == kRngAttribute && pattern->name != nullptr && !pattern->any_name &&
          !out.push({pattern, content_id_type(grammar, pattern)}))
        return false;
      if (pattern->first_child != nullptr && !stack.push(pattern->first_child)) return false;
    }
  }
  return true;
}

// The ID-typed attributes whose name is typed alike wherever it occurs.
bool id_attributes(const RngGrammarDef *grammar, AttributeList &out) {
  AttributeList all;
  if (!collect_attributes(grammar, all)) return false;
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].type == kNotId) continue;
    bool consistent = true;
    for (size_t j = 0; j < all.size() && consistent; ++j)
      consistent = !(same_optional_text(all[j].pattern->name, all[i].pattern->name) &&
                     same_optional_text(all[j].pattern->ns, all[i].pattern->ns) && all[j].type != all[i].type);
    if (consistent && !out.push(all[i])) return false;
  }
  return true;
}

struct Token {
  std::string_view text;
  QuorvelElement *element;
};

bool token_less(const Token &a, const Token &b) { return a.text < b.text; }

// Splits a value at white space into tokens.
bool push_tokens(GrowableArray<Token, 64> &out, const char *value, QuorvelElement *element) {
  for (const char *c = value; *c;) {
    while (*c && rng_is_space(static_cast<unsigned char>(*c))) ++c;
    const char *start = c;
    while (*c && !rng_is_space(static_cast<unsigned char>(*c))) ++c;
    if (c > start && !out.push({std::string_view(start, static_cast<size_t>(c - start)), element})) return false;
  }
  return true;
}

IdType attribute_type(const AttributeList &typed, QuorvelElement *element, const char *name) {
  const char *ns = rng_attribute_namespace(element, name);
  for (size_t i = 0; i < typed.size(); ++i)
    if (rng_attribute_name_matches(typed[i].pattern, name, ns)) return typed[i].type;
  return kNotId;
}

}  // namespace

int rng_check_ids(RngValidateContext &context, const RngGrammarDef *grammar, QuorvelElement *root) {
  AttributeList typed;
  if (!id_attributes(grammar, typed)) return -1;
  if (typed.empty()) return 1;
  GrowableArray<Token, 64> ids;
  GrowableArray<Token, 64> references;
  // Elements in document order, without recursion.
  QuorvelElement *element = root;
  while (element != nullptr) {
    size_t count = quorvel_element_attribute_count(element);
    for (size_t i = 0; i < count; ++i) {
      const char *name = quorvel_element_attribute_name_at(element, i);
      IdType type = name != nullptr ? attribute_type(typed, element, name) : kNotId;
      if (type == kNotId) continue;
      const char *value = quorvel_element_attribute_value_at(element, i);
      if (!push_tokens(type == kId ? ids : references, value ? value : "", element)) return -1;
    }
    QuorvelElement *next = quorvel_element_first_child_any(element);
    for (QuorvelElement *at = element; next == nullptr && at != nullptr && at != root;
         at = quorvel_element_parent(at))
      next = quorvel_element_next_sibling_any(at);
    element = next;
  }
  int verdict = 1;
  // Stable, so that of equal IDs the first in the document stays first.
  std::stable_sort(ids.data(), ids.data() + ids.size(), token_less);
  for (size_t i = 1; i < ids.size(); ++i) {
    if (ids[i].text != ids[i - 1].text) continue;
    rng_diag(context, kRngErrorAttrValueInvalid, ids[i].element, "ID \"%.*s\" has already been defined",
             static_cast<int>(ids[i].text.size()), ids[i].text.data());
    verdict = 0;
  }
  for (size_t i = 0; i < references.size(); ++i) {
    const Token &reference = references[i];
    if (std::binary_search(ids.data(), ids.data() + ids.size(), reference, token_less)) continue;
    rng_diag(context, kRngErrorAttrValueInvalid, reference.element, "IDREF \"%.*s\" without matching ID",
             static_cast<int>(reference.text.size()), reference.text.data());
    verdict = 0;
  }
  return verdict;
}

}  // namespace qv
