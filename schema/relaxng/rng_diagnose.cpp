// The diagnostic pass: walks a document that failed the quiet pass and
// records, element by element, what is wrong and what was expected.
#include <cstdio>
#include <cstring>

#include "core/memory/growable_array.h"
#include "schema/relaxng/rng_diagnose.h"

namespace qv {
namespace {

// Turns a failed validation into messages that name a place and an expectation. The start pattern
// is resolved to the one that fits the root, and from there an element's attributes are compared
// first, then its content, either child by child against a list of state cells or as text against
// value, data and list patterns. A child is first revalidated quietly, and only a failing one is
// walked in detail, which recurses back into the same element routine. The routines share the
// context, which carries the messages, the quiet flag, the latch with its summary, the nesting
// depth and the walk budget, so changes to it must be undone in matching pairs.
constexpr size_t kMaxAttributePatterns = 64;
constexpr size_t kMaxVisited = 128;
// Assigned to RngNameList::limit, so it must stay at or below kRngMaxNames (32), the size of the
// array behind the list.
constexpr size_t kMaxListed = 24;
// Compared with context.reference_depth: once that count exceeds 100, further children are still
// matched by name against their parent's state but their own content is not diagnosed.
constexpr int32_t kMaxChildDiagnosisDepth = 100;

// Declared ahead because the recursion is mutual: an element's content leads to diagnose_child,
// which comes back here for a child that fails.
void diagnose_element(RngValidateContext &context, const RngPattern *pattern, QuorvelElement *element);

// The name to print for the element. A wildcard or nameless pattern, such as the temporary one
// built in diagnose_attrs_by_definition, has none to offer, so the document's own name stands in.
const char *pattern_name(const RngPattern *pattern, QuorvelElement *element) {
  return pattern->name != nullptr && !pattern->any_name ? pattern->name : quorvel_element_name(element);
}

struct AttributePattern {
  const RngPattern *pattern;
  // True only if no choice, optional or zero-or-more lies between the element and this attribute
  // on the path by which it was first reached.
  bool required;
};

// Result and cycle guard of one attribute walk. Both arrays are fixed; patterns beyond their
// capacity are not stored.
struct AttributeCollection {
  AttributePattern found[kMaxAttributePatterns];
  size_t count = 0;
  const RngPattern *visited[kMaxVisited];
  size_t visited_count = 0;

  // False when the pattern was seen before; records it otherwise.
  bool visit(const RngPattern *pattern) {
    for (size_t i = 0; i < visited_count; ++i) {
      if (visited[i] == pattern) return false;
    }
    // With the table full the pattern is still reported as new, so it may be walked again; the
    // depth limit and the walk budget then end the recursion.
    if (visited_count < kMaxVisited) visited[visited_count++] = pattern;
    return true;
  }
};

// Gathers the attribute patterns that apply to one element by walking the chain and its containers
// and references. Nested element patterns fall to the default case and are not entered, since
// their attributes belong to the child. A pattern reached twice keeps the required flag of the
// first path.
void collect_attr_patterns(const RngValidateContext &context, const RngPattern *chain, bool required,
                           AttributeCollection &out, int depth) {
  if (depth > kRngMaxSearchDepth * 2 || !rng_walk_step(context)) return;
  for (const RngPattern *item = chain; item != nullptr; item = item->next) {
    switch (item->kind) {
      case kRngAttribute:
        // Capacity is tested before visit, so an attribute that finds no room is not marked as
        // seen either.
        if (out.count < kMaxAttributePatterns && out.visit(item)) out.found[out.count++] = {item, required};
        break;
      case kRngGroup:
      case kRngChoice:
      case kRngInterleave:
      case kRngOptional:
      case kRngZeroOrMore:
      case kRngOneOrMore:
        if (out.visit(item)) {
          // Required survives only through containers whose content must occur. For a group
          // holding attribute a and an optional with attribute b, a is recorded as required and b
          // as not; once the flag is false, a group further down cannot set it again.
          const bool all_required = item->kind == kRngGroup || item->kind == kRngInterleave || item->kind == kRngOneOrMore;
          collect_attr_patterns(context, item->first_child, required && all_required, out, depth + 1);
        }
        break;
      case kRngRef:
        // The reference itself is what is marked: the definition's first
        // pattern is marked when the walk reaches it.
        if (out.visit(item)) collect_attr_patterns(context, rng_resolve(context, item->name), required, out, depth + 1);
        break;
      default:
        break;
    }
  }
}

// Lists the literal values a pattern would accept, for the "must be equal to" text. There is no
// visited set here: a recursive reference ends at the depth limit or the walk budget, and
// RngNameList::add drops the repeats.
void collect_value_leaves(const RngValidateContext &context, const RngPattern *chain, RngNameList &values,
                          int depth) {
  if (depth > kRngMaxSearchDepth || !rng_walk_step(context)) return;
  for (const RngPattern *item = chain; item != nullptr; item = item->next) {
    switch (item->kind) {
      case kRngValue:
        values.add(item->text != nullptr ? item->text : "");
        break;
      case kRngChoice:
      case kRngGroup:
      case kRngOptional:
      case kRngZeroOrMore:
      case kRngOneOrMore:
        collect_value_leaves(context, item->first_child, values, depth + 1);
        break;
      case kRngRef:
        collect_value_leaves(context, rng_resolve(context, item->name), values, depth + 1);
        break;
      default:
        break;
    }
  }
}

// Explains a refused attribute value. Literal values are preferred for the message; a data type is
// named only when no literal was collected, and one message at most is recorded.
void diagnose_value(RngValidateContext &context, const RngPattern *attribute, QuorvelElement *element,
                    const char *name, const char *value) {
  bool has_leaves = false;
  // A pattern without leaves puts no condition on the value, so has_leaves being false ends the
  // check just as a match does.
  if (rng_attr_leaves_satisfied(context, attribute->first_child, value, &has_leaves, 0) || !has_leaves) return;
  RngNameList values;
  values.limit = kMaxListed;
  collect_value_leaves(context, attribute->first_child, values, 0);
  if (values.count > 0) {
    char list[256];
    rng_render_quoted_list(values, "or", list, sizeof list);
    rng_diag(context, kRngErrorAttrValueInvalid, element, "value of attribute \"%s\" is invalid; must be equal to %s",
             name, list);
    return;
  }
  for (const RngPattern *child = attribute->first_child; child != nullptr; child = child->next) {
    if (child->kind != kRngData) continue;
    char phrase[64];
    rng_type_phrase(child, phrase, sizeof phrase);
    rng_diag(context, kRngErrorAttrValueInvalid, element, "value of attribute \"%s\" is invalid; must be %s", name,
             phrase);
    return;
  }
}

// Whether the element carries an attribute the attribute pattern names.
bool has_attribute_of(QuorvelElement *element, const RngPattern *attribute_pattern) {
  for (QuorvelAttribute *attribute = quorvel_element_first_attribute(element); attribute != nullptr;
       attribute = quorvel_attribute_next(attribute)) {
    const char *name = quorvel_attribute_get_name(attribute);
    if (!rng_is_namespace_declaration(name) &&
        rng_attribute_name_matches(attribute_pattern, name, rng_attribute_namespace(element, name)))
      return true;
  }
  return false;
}

// Works in two directions: first the element's attributes against the collected patterns, for
// names not allowed and bad values, then the required patterns against the element, for attributes
// that are absent.
void diagnose_attrs(RngValidateContext &context, const RngPattern *pattern, QuorvelElement *element) {
  AttributeCollection collection;
  collect_attr_patterns(context, pattern->first_child, true, collection, 0);
  for (QuorvelAttribute *attribute = quorvel_element_first_attribute(element); attribute != nullptr;
       attribute = quorvel_attribute_next(attribute)) {
    const char *name = quorvel_attribute_get_name(attribute);
    // Namespace declarations arrive among the attributes, but RELAX NG does not treat them as
    // attributes, so no pattern has to allow them.
    if (rng_is_namespace_declaration(name)) continue;
    if (collection.count == 0) {
      rng_diag(context, kRngErrorAttrNotAllowed, element, "found attribute \"%s\", but no attributes allowed here",
               name);
      continue;
    }
    // By expanded name (xml:id is "id" in the XML namespace), name
    // classes included.
    const char *ns = rng_attribute_namespace(element, name);
    const RngPattern *match = nullptr;
    // The first collected pattern that takes the name wins, and the value is tested against that
    // one alone.
    for (size_t i = 0; i < collection.count && match == nullptr; ++i) {
      const RngPattern *candidate = collection.found[i].pattern;
      if (rng_attribute_name_matches(candidate, name, ns)) match = candidate;
    }
    if (match == nullptr) {
      rng_diag(context, kRngErrorAttrNotAllowed, element, "attribute \"%s\" not allowed", name);
      continue;
    }
    diagnose_value(context, match, element, name, quorvel_attribute_get_value(element, attribute));
  }
  RngNameList missing;
  missing.limit = kMaxListed;
  for (size_t i = 0; i < collection.count; ++i) {
    const RngPattern *candidate = collection.found[i].pattern;
    // A wildcard or nameless pattern gives no name to print, so its absence is not reported here.
    if (!collection.found[i].required || candidate->any_name || candidate->name == nullptr) continue;
    if (!has_attribute_of(element, candidate)) missing.add(candidate->name);
  }
  if (missing.count == 1) {
    rng_diag(context, kRngErrorMissingRequiredAttr, element, "element \"%s\" missing required attribute \"%s\"",
             pattern_name(pattern, element), missing.names[0]);
  } else if (missing.count > 1) {
    char list[256];
    rng_render_quoted_list(missing, "and", list, sizeof list);
    rng_diag(context, kRngErrorMissingRequiredAttr, element, "element \"%s\" missing required attributes %s",
             pattern_name(pattern, element), list);
  }
}

// Checks a child's own attributes and content against the element pattern of that name found in
// the parent's content. The child's place among its siblings is the caller's concern.
void diagnose_child(RngValidateContext &context, const RngPattern *chain, QuorvelElement *child) {
  const RngPattern *pattern = rng_find_element_pattern(context, chain, quorvel_element_name(child), 0);
  if (pattern == nullptr || context.reference_depth > kMaxChildDiagnosisDepth) return;
  ++context.reference_depth;
  // The trial run only decides whether to descend. The flag is set to false afterwards, not
  // restored, so this must be called with quiet off.
  context.quiet = true;
  bool ok = rng_element_ok(context, pattern, child);
  context.quiet = false;
  if (!ok) {
    // The child gets a cleared latch of its own, and the parent's latch and summary are put back
    // afterwards, so that diagnosing the child leaves the parent's state as it was.
    const bool latch = context.latch;
    char summary[sizeof context.summary];
    std::memcpy(summary, context.summary, sizeof summary);
    rng_clear_latch(context);
    diagnose_element(context, pattern, child);
    context.latch = latch;
    std::memcpy(context.summary, summary, sizeof summary);
  }
  --context.reference_depth;
}

// Follows a chain of references to see whether it ends at a mixed pattern. The count bounds
// references that lead back to themselves, in which case the answer is false.
bool leads_to_mixed(const RngValidateContext &context, const RngPattern *pattern) {
  for (int references = 0; pattern != nullptr && references <= kRngMaxReferenceDepth; ++references) {
    if (pattern->kind == kRngMixed) return true;
    if (pattern->kind != kRngRef) return false;
    pattern = rng_resolve(context, pattern->name);
  }
  return false;
}

// After a "not allowed anywhere" or "not allowed here" message: the
// element's attributes against a definition named like it.
void diagnose_attrs_by_definition(RngValidateContext &context, QuorvelElement *child) {
  const RngPattern *definition = rng_resolve(context, quorvel_element_name(child));
  if (definition == nullptr) return;
  // diagnose_attrs reads the attributes from a pattern's first_child, so a temporary element
  // pattern is wrapped around the definition. It lives on the stack and must not be kept beyond
  // the call; the const_cast only fits the field's type, as diagnose_attrs takes the pattern as
  // const.
  RngPattern nameless{};
  nameless.kind = kRngElement;
  nameless.first_child = const_cast<RngPattern *>(definition);
  diagnose_attrs(context, &nameless, child);
}

// One child element against the state; returns the state after it.
RngStateCell *diagnose_step(RngValidateContext &context, const RngPattern *pattern, RngStateCell *state, bool mixed,
                            QuorvelElement *child) {
  const char *name = quorvel_element_name(child);
  RngStateCell *next = nullptr;
  // The ordinary case: the child fits at this point, so only its inside remains to be checked.
  if (rng_d_state(context, state, name, &next, 0)) {
    diagnose_child(context, pattern->first_child, child);
    return next;
  }
  char expected[512];
  rng_render_expected(context, state, mixed, expected, sizeof expected);
  if (!rng_name_in_tree(context, pattern->first_child, name, 0)) {
    rng_diag(context, kRngErrorNotAllowedAnywhere, child, "element \"%s\" not allowed anywhere; expected %s", name,
             expected);
  } else if (state == nullptr) {
    // No cells are left, so there is no required element that could be called missing.
    rng_diag(context, kRngErrorNotAllowedHere, child, "element \"%s\" not allowed here; expected %s", name, expected);
  } else {
    const char *missing = nullptr;
    // Looks for a later cell from which the child would fit, meaning something before it was left
    // out. With content a, b, c and the child b, the state from a refuses b and sets missing to
    // "a"; the state from b accepts it, the message says that "a" is missing, and c is what
    // remains.
    for (RngStateCell *from = state; from != nullptr; from = from->next) {
      if (missing == nullptr) {
        // The first cell from here on that cannot be empty is the one the document skipped.
        // Nullable cells are passed over because leaving them out is no error.
        RngStateCell *required = from;
        while (required != nullptr && rng_nullable_item(context, required->pattern, 0)) required = required->next;
        if (required != nullptr) {
          RngNameList names;
          rng_first_names_item(context, required->pattern, names, 0);
          // A required element with the child's own name is not taken as missing, since the
          // message would then contradict itself.
          if (names.count > 0 && std::strcmp(names.names[0], name) != 0) missing = names.names[0];
        }
      }
      RngStateCell *after = nullptr;
      if (!rng_d_state(context, from, name, &after, 0)) continue;
      if (missing != nullptr) {
        rng_diag(context, kRngErrorNotAllowedYet, child, "element \"%s\" not allowed yet; missing required element \"%s\"",
                 name, missing);
        diagnose_child(context, pattern->first_child, child);
        // Continuing after the skipped part keeps one omission from making the following siblings
        // look wrong too.
        return after;
      }
      break;
    }
    rng_diag(context, kRngErrorNotAllowedHere, child, "element \"%s\" not allowed here; expected %s", name, expected);
  }
  diagnose_attrs_by_definition(context, child);
  // The refused child is passed over with the state unchanged, so the next sibling is judged as if
  // it were not there.
  return state;
}

// Runs the children through the state one at a time, then looks at what is left over. Messages
// about children therefore come before the one saying that the element is incomplete.
void diagnose_structured(RngValidateContext &context, const RngPattern *pattern, QuorvelElement *element) {
  // Text where only elements may stand is named first: it is the defect
  // that an incomplete content then follows from.
  if (!rng_all_text_ws(element) && !rng_content_allows_text(context, pattern->first_child, 0)) {
    rng_diag(context, kRngErrorCharContentInvalid, element,
             "element \"%s\" contains character data but the content model allows none",
             pattern_name(pattern, element));
  }
  RngStateCell *state = nullptr;
  // The cells are the content in order, without attributes; diagnose_step uses them up as children
  // are accepted.
  rng_cell_push(context, &state, pattern->first_child, 0);
  bool mixed = false;
  for (const RngPattern *item = pattern->first_child; item != nullptr && !mixed; item = item->next) {
    mixed = leads_to_mixed(context, item);
  }
  for (QuorvelElement *child = quorvel_element_first_child_any(element); child != nullptr;
       child = quorvel_element_next_sibling_any(child)) {
    state = diagnose_step(context, pattern, state, mixed, child);
  }
  // Remaining cells that may be empty do not matter. The first that may not makes the element
  // incomplete, and the message is built from it.
  const RngStateCell *required = state;
  while (required != nullptr && rng_nullable_item(context, required->pattern, 0)) required = required->next;
  if (required == nullptr) return;
  RngNameList names;
  rng_req_names(context, required->pattern, names, 0);
  const char *name = pattern_name(pattern, element);
  if (names.count == 1) {
    rng_diag(context, kRngErrorIncomplete, element, "element \"%s\" incomplete; missing required element \"%s\"", name,
             names.names[0]);
  } else if (names.count > 1) {
    char list[256];
    rng_render_quoted_list(names, "and", list, sizeof list);
    rng_diag(context, kRngErrorIncomplete, element, "element \"%s\" incomplete; missing required elements %s", name,
             list);
  } else {
    // No required name could be given for that cell, so the message falls back to everything the
    // state would accept next.
    char expected[512];
    rng_render_expected(context, state, mixed, expected, sizeof expected);
    rng_diag(context, kRngErrorIncomplete, element, "element \"%s\" incomplete; expected %s", name, expected);
  }
}

// Exactly the four XML white space characters. isspace would also split at vertical tab and form
// feed.
bool is_list_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The tokens of the text against a list's leaf; records the first failure.
bool diagnose_list(RngValidateContext &context, const RngPattern *list, QuorvelElement *element, const char *name,
                   const char *text) {
  const RngPattern *leaf = list->first_child;
  // Occurrence wrappers are stripped down to the pattern inside, and every token is tested against
  // that single leaf.
  while (leaf != nullptr && (leaf->kind == kRngOptional || leaf->kind == kRngZeroOrMore || leaf->kind == kRngOneOrMore)) {
    leaf = leaf->first_child;
  }
  // Each pass takes one token. By the time of a continue, p already stands behind the token, so
  // the loop moves on without an increment of its own.
  for (const char *p = text;;) {
    while (is_list_space(*p)) ++p;
    if (*p == '\0') return true;
    const char *token = p;
    while (*p != '\0' && !is_list_space(*p)) ++p;
    const auto length = static_cast<size_t>(p - token);
    // Limits only what is printed, and gives the int that "%.*s" needs; matching uses the full
    // length. A token of 500 bytes is shown as its first 200.
    const int shown = length > 200 ? 200 : static_cast<int>(length);
    if (leaf != nullptr && leaf->kind == kRngText) continue;
    if (leaf != nullptr && leaf->kind == kRngData) {
      if (rng_data_matches(leaf, token, length)) continue;
      char phrase[64];
      rng_type_phrase(leaf, phrase, sizeof phrase);
      rng_diag(context, kRngErrorCharContentInvalid, element,
               "character content of element \"%s\" invalid; token \"%.*s\" invalid; must be %s", name, shown, token,
               phrase);
      return false;
    }
    if (leaf != nullptr && leaf->kind == kRngValue) {
      const char *value = leaf->text != nullptr ? leaf->text : "";
      if (rng_value_matches(leaf, token, length)) continue;
      rng_diag(context, kRngErrorCharContentInvalid, element,
               "character content of element \"%s\" invalid; token \"%.*s\" invalid; must be equal to \"%s\"", name,
               shown, token, value);
      return false;
    }
    // Reached when the list has no leaf or one of another kind: the token is refused without
    // naming an expectation.
    rng_diag(context, kRngErrorCharContentInvalid, element, "character content of element \"%s\" invalid; token \"%.*s\" invalid",
             name, shown, token);
    return false;
  }
}

// Handles content made of text. A child element is reported first and ends the check, since
// comparing the text would say little while markup stands in it.
void diagnose_unstructured(RngValidateContext &context, const RngPattern *pattern, QuorvelElement *element) {
  if (QuorvelElement *child = quorvel_element_first_child_any(element)) {
    rng_diag(context, kRngErrorNotAllowedAnywhere, child,
             "element \"%s\" not allowed anywhere; expected the element end-tag or text", quorvel_element_name(child));
    return;
  }
  if (rng_all_text_ws(element)) return;
  const char *text = quorvel_element_text(element);
  const char *name = pattern_name(pattern, element);
  // Items are tested in order, and the first that refuses the text is the only one reported.
  for (const RngPattern *item = pattern->first_child; item != nullptr; item = item->next) {
    if (item->kind == kRngValue) {
      const char *value = item->text != nullptr ? item->text : "";
      if (rng_value_matches(item, text, std::strlen(text))) continue;
      rng_diag(context, kRngErrorCharContentInvalid, element,
               "character content of element \"%s\" invalid; must be equal to \"%s\"", name, value);
      return;
    }
    if (item->kind == kRngData) {
      if (rng_data_matches(item, text, std::strlen(text))) continue;
      char phrase[64];
      rng_type_phrase(item, phrase, sizeof phrase);
      rng_diag(context, kRngErrorCharContentInvalid, element, "character content of element \"%s\" invalid; must be %s",
               name, phrase);
      return;
    }
    if (item->kind == kRngList && !diagnose_list(context, item, element, name, text)) return;
  }
}

void diagnose_element(RngValidateContext &context, const RngPattern *pattern, QuorvelElement *element) {
  // When entry is refused, rng_leave must not be called; after a successful entry every path has
  // to reach it, so no early return belongs between the two.
  if (!rng_enter(context, element)) return;
  // Refilled for each element, so a costly walk in one does not leave later elements undiagnosed.
  context.walk_budget = kRngWalkBudget;
  diagnose_attrs(context, pattern, element);
  if (rng_is_structured(pattern->first_child)) {
    diagnose_structured(context, pattern, element);
  } else {
    diagnose_unstructured(context, pattern, element);
  }
  rng_leave(context);
}

// Follows references (at most 200) and single-child groups.
const RngPattern *entry_pattern(const RngValidateContext &context, const RngPattern *pattern) {
  for (int references = 0; pattern != nullptr;) {
    if (pattern->kind == kRngRef) {
      // Bounds references that form a cycle. Here and for an undefined name the reference itself
      // is returned, so the result is null only when the argument was.
      if (references++ >= kRngMaxReferenceDepth) return pattern;
      const RngPattern *target = rng_resolve(context, pattern->name);
      if (target == nullptr) return pattern;
      pattern = target;
    } else if (pattern->kind == kRngGroup && pattern->first_child != nullptr && pattern->first_child->next == nullptr) {
      pattern = pattern->first_child;
    } else {
      return pattern;
    }
  }
  return pattern;
}

}  // namespace

// Picks the pattern to hold the root against. A single element must match the root's name, a
// choice is searched for an alternative that does, and any other start pattern is treated as the
// container of the root's content.
void rng_diagnose_document(RngValidateContext &context, QuorvelElement *root) {
  const RngPattern *pattern = entry_pattern(context, context.handle->grammar->start);
  if (pattern == nullptr) return;
  const char *root_name = quorvel_element_name(root);
  if (pattern->kind == kRngElement) {
    if (rng_names_match(pattern, root)) {
      diagnose_element(context, pattern, root);
    } else {
      rng_diag(context, kRngErrorNotAllowedAnywhere, root, "element \"%s\" not allowed anywhere; expected element \"%s\"",
               root_name, pattern->name != nullptr ? pattern->name : "?");
    }
    return;
  }
  if (pattern->kind != kRngChoice) {
    diagnose_element(context, pattern, root);
    return;
  }
  // The element alternatives of the start, also those of choices nested in
  // it or reached through references: the first that takes the root's name
  // is the one diagnosed.
  RngElementList alternatives;
  (void)rng_choice_elements(context, pattern, alternatives);
  // Collects the names of the alternatives that did not fit, for use only if none fits.
  RngNameList names;
  for (size_t i = 0; i < alternatives.size(); ++i) {
    const RngPattern *element = alternatives[i];
    if (rng_names_match(element, root)) {
      diagnose_element(context, element, root);
      return;
    }
    if (element->name != nullptr && !element->any_name) names.add(element->name);
  }
  // The alternatives had no printable names, so there is no expectation to word and nothing is
  // recorded.
  if (names.count == 0) return;
  char list[512];
  size_t used = 0;
  list[0] = '\0';
  // Builds the phrase in the order the alternatives were found: a, b and c give element "a", "b"
  // or "c".
  for (size_t i = 0; i < names.count && used < sizeof list; ++i) {
    const char *separator = i == 0 ? "element " : (i + 1 == names.count ? " or " : ", ");
    int written = std::snprintf(list + used, sizeof list - used, "%s\"%s\"", separator, names.names[i]);
    if (written < 0) break;
    // snprintf returns the length it would have needed, so used can pass the buffer size when the
    // text is cut. The loop condition stops there, before sizeof list - used could wrap around.
    used += static_cast<size_t>(written);
  }
  rng_diag(context, kRngErrorNotAllowedAnywhere, root, "element \"%s\" not allowed anywhere; expected %s", root_name,
           list);
}

}  // namespace qv
