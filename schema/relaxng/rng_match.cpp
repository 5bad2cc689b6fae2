// The quiet matching pass: a greedy walk over the pattern tree. Child
// elements are matched left to right against sequences, a choice takes the
// first alternative that consumes something, repetitions take as much as
// they can, and interleave is matched in greedy sweeps.
#include <cstdio>
#include <cstring>

#include "core/memory/growable_array.h"
#include "schema/relaxng/rng_validate.h"

namespace qv {
namespace {

// Both limits size plain arrays on the stack, the member table in match_interleave and the leaf
// table in list_ok, so that neither matcher allocates memory. match_interleave is reached
// recursively, so a larger value there costs stack at each nesting level.
constexpr size_t kMaxInterleaveMembers = 64;
constexpr size_t kMaxListLeaves = 32;

// For messages: a pattern with a fixed name reports that name, while a wildcard has none to show
// and reports the name of the element at hand.
const char *display_name(const RngPattern *pattern, QuorvelElement *element) {
  return pattern->name != nullptr && !pattern->any_name ? pattern->name : quorvel_element_name(element);
}

// The chain of a group-like pattern matched in sequence; -1 on failure.
long match_chain(RngValidateContext &context, const RngPattern *chain, QuorvelElement *const *children, long count,
                 long index) {
  // The index each item returns is where the next one starts, and -1 ends the loop. An empty or
  // null chain matches without consuming and gives the index back unchanged.
  for (const RngPattern *item = chain; item != nullptr && index >= 0; item = item->next) {
    index = rng_match_seq(context, item, children, count, index);
  }
  return index;
}

// An alternative that matches without consuming is remembered but does not end the search. With
// the alternatives `empty` and element a, and a child a at index 0, `empty` returns 0, then a
// returns 1 and wins. If nothing consumes, one such empty match still makes the choice succeed at
// the same index.
long match_choice(RngValidateContext &context, const RngPattern *choice, QuorvelElement *const *children,
                  long count, long index) {
  bool empty_match = false;
  for (const RngPattern *alternative = choice->first_child; alternative != nullptr;
       alternative = alternative->next) {
    long result = rng_match_seq(context, alternative, children, count, index);
    if (result > index) return result;
    if (result == index) empty_match = true;
    // rng_match_seq returns -1 at once while the latch is set, so without this the failure of one
    // alternative would also fail the alternatives after it.
    rng_clear_latch(context);
  }
  return empty_match ? index : -1;
}

// For children a, a, b and the item a, the passes from index 0 return 1, 2 and then -1, and the
// result is 2. What was taken is not given back if a later pattern would have needed it.
long match_repeat(RngValidateContext &context, const RngPattern *repeat, QuorvelElement *const *children,
                  long count, long index) {
  const RngPattern *item = repeat->first_child;
  if (item == nullptr) return index;
  // The first pass of oneOrMore is compulsory, and its failure fails the whole pattern. It may
  // succeed without consuming a child, as when the item holds just text.
  if (repeat->kind == kRngOneOrMore) {
    index = match_chain(context, item, children, count, index);
    if (index < 0) return -1;
  }
  for (;;) {
    long result = match_chain(context, item, children, count, index);
    // Stops on failure (-1) and also on a pass that consumes nothing. An item that can match empty
    // would otherwise loop here forever.
    if (result <= index) break;
    index = result;
  }
  // The pass that ends the loop usually failed, which is the normal end of a repetition. Its latch
  // must not stop the patterns that follow.
  rng_clear_latch(context);
  return index;
}

// Each sweep offers the current child to every unused member, and a member that consumes something
// is marked used and not asked again. With members a, b and children b, a, the first sweep takes b
// (index 1), the second takes a (index 2), and the third finds no progress and ends. Every further
// sweep needs a newly used member, so the loop terminates.
long match_interleave(RngValidateContext &context, const RngPattern *interleave, QuorvelElement *const *children,
                      long count, long index) {
  const RngPattern *members[kMaxInterleaveMembers];
  bool used[kMaxInterleaveMembers] = {};
  size_t member_count = 0;
  for (const RngPattern *member = interleave->first_child; member != nullptr && member_count < kMaxInterleaveMembers;
       member = member->next) {
    members[member_count++] = member;
  }
  for (bool progress = true; progress;) {
    progress = false;
    for (size_t m = 0; m < member_count; ++m) {
      if (used[m]) continue;
      long result = rng_match_seq(context, members[m], children, count, index);
      if (result > index) {
        used[m] = true;
        index = result;
        progress = true;
      } else {
        rng_clear_latch(context);
      }
    }
  }
  // Members that took no child must be able to match nothing at this point, so the result has to
  // equal the index. An unused optional member passes, while an unused required element returns -1
  // and fails the interleave.
  for (size_t m = 0; m < member_count; ++m) {
    if (used[m]) continue;
    long result = rng_match_seq(context, members[m], children, count, index);
    rng_clear_latch(context);
    if (result != index) return -1;
  }
  return index;
}

// A reference consumes no child by itself, so a definition that refers to itself before any
// element would recurse without end. reference_depth counts the nested references and bounds this.
long match_ref(RngValidateContext &context, const RngPattern *ref, QuorvelElement *const *children, long count,
               long index) {
  const RngPattern *target = rng_resolve(context, ref->name);
  if (target == nullptr) {
    rng_diag(context, kRngErrorInvalid, nullptr, "reference to undefined pattern '%s'", ref->name);
    return -1;
  }
  if (context.reference_depth > kRngMaxReferenceDepth) {
    rng_diag(context, kRngErrorInvalid, nullptr, "reference \"%s\" recursion too deep", ref->name);
    // The first reference to overflow fills the summary, and later overflows leave it as it is.
    if (context.abandon_summary[0] == '\0') {
      std::snprintf(context.abandon_summary, sizeof context.abandon_summary,
                    "0:0: error: reference \"%s\" recursion too deep", ref->name);
    }
    // A single overflow fails just this branch, and other alternatives may still match. Past
    // kRngMaxDepthOverflows the whole run is abandoned, because a branching recursive grammar
    // could otherwise hit the depth limit again and again.
    if (++context.depth_overflows > kRngMaxDepthOverflows) rng_abandon(context);
    return -1;
  }
  // The counter must be restored after the match whatever its result, since references side by
  // side share it and count nesting, not the total.
  ++context.reference_depth;
  long result = match_chain(context, target, children, count, index);
  --context.reference_depth;
  return result;
}

// Matches a chain against all children; a choice in the chain tries each
// alternative followed by the rest of the chain.
long fold_list(RngValidateContext &context, const RngPattern *chain, QuorvelElement *const *children, long count,
               long index) {
  // Returns count when the chain uses up all children, otherwise -1. match_choice would settle on
  // the first alternative that consumes. For a choice of a or group(a, b), followed by c, and
  // children a, b, c, the first alternative reaches index 1, where c fails on b. The second
  // reaches 2 and c completes the match at 3. Choices nested inside other patterns still go
  // through match_choice.
  if (!rng_enter(context, nullptr)) return -1;
  long result = -1;
  const RngPattern *item = chain;
  for (; item != nullptr && index >= 0; item = item->next) {
    if (item->kind != kRngChoice) {
      index = rng_match_seq(context, item, children, count, index);
      continue;
    }
    for (const RngPattern *alternative = item->first_child; alternative != nullptr && result < 0;
         alternative = alternative->next) {
      long after = rng_match_seq(context, alternative, children, count, index);
      rng_clear_latch(context);
      // The recursive call matches the rest of the chain, so a further choice in it gets the same
      // treatment. An alternative counts only if that rest ends exactly at the last child.
      if (after >= 0 && fold_list(context, item->next, children, count, after) == count) result = count;
    }
    break;
  }
  // After a choice the loop is left by `break` with item still set, so this test applies just to
  // chains that ran to their end without one.
  if (item == nullptr && index == count) result = count;
  rng_leave(context);
  return result;
}

// Searches the content of an element pattern for an attribute pattern that takes this name and
// value. Position does not matter, because attributes have no order. Element patterns are not
// entered, since the attributes below them belong to child elements.
bool list_consumes_attr(RngValidateContext &context, const RngPattern *chain, QuorvelElement *element,
                        const char *name, const char *value, int depth) {
  // The walks over the pattern tree share a step budget set in rng_element_ok, and each gives up
  // in its own direction: here the attribute counts as not allowed, in check_required_list nothing
  // counts as missing, and in content_allows_text text counts as allowed.
  if (depth > kRngMaxReferenceDepth || !rng_walk_step(context)) return false;
  for (const RngPattern *item = chain; item != nullptr; item = item->next) {
    switch (item->kind) {
      case kRngChoice:
      case kRngInterleave:
      case kRngGroup:
      case kRngOptional:
      case kRngZeroOrMore:
        if (list_consumes_attr(context, item->first_child, element, name, value, depth + 1)) return true;
        break;
      case kRngRef:
        if (list_consumes_attr(context, rng_resolve(context, item->name), element, name, value, depth + 1)) {
          return true;
        }
        break;
      case kRngAttribute:
        if (rng_attribute_name_matches(item, name, rng_attribute_namespace(element, name))) {
          bool has_leaves = false;
          bool satisfied = rng_attr_leaves_satisfied(context, item->first_child, value, &has_leaves, 0);
          // An attribute pattern in which no data or value was met, such as one with no children,
          // puts no condition on the value and accepts it. Otherwise one of its leaves must have
          // accepted the value.
          return satisfied || !has_leaves;
        }
        break;
      default:
        break;
    }
  }
  return false;
}

const char *check_required_list(RngValidateContext &context, const RngPattern *chain, QuorvelElement *element,
                                int depth);

// A choice lacks an attribute only when each of its alternatives lacks
// one: the name that the first alternative lacks.
const char *check_required_choice(RngValidateContext &context, const RngPattern *choice, QuorvelElement *element,
                                  int depth) {
  // With the alternatives attribute a and attribute b, an element that has b gets null from the
  // second alternative, so nothing is missing. An element with neither gets "a", the first name
  // found.
  const char *first_missing = nullptr;
  for (const RngPattern *alternative = choice->first_child; alternative != nullptr; alternative = alternative->next) {
    // The list walk follows next pointers, so a shallow copy with next cut off confines it to this
    // one alternative and leaves the shared grammar untouched.
    RngPattern alone = *alternative;
    alone.next = nullptr;
    const char *missing = check_required_list(context, &alone, element, depth + 1);
    if (missing == nullptr) return nullptr;
    if (first_missing == nullptr) first_missing = missing;
  }
  return first_missing;
}

// The name of the first required attribute that the element lacks, or null.
const char *check_required_list(RngValidateContext &context, const RngPattern *chain, QuorvelElement *element,
                                int depth) {
  if (depth > kRngMaxReferenceDepth || !rng_walk_step(context)) return nullptr;
  for (const RngPattern *item = chain; item != nullptr; item = item->next) {
    const char *missing = nullptr;
    // Optional and zeroOrMore have no case here, so attributes below them are not demanded.
    // oneOrMore has one, because its content must occur at least once.
    switch (item->kind) {
      case kRngChoice:
        missing = check_required_choice(context, item, element, depth);
        break;
      case kRngInterleave:
      case kRngGroup:
      case kRngOneOrMore:
        missing = check_required_list(context, item->first_child, element, depth + 1);
        break;
      case kRngRef:
        missing = check_required_list(context, rng_resolve(context, item->name), element, depth + 1);
        break;
      case kRngAttribute:
        // Tests presence alone, since values were already judged by list_consumes_attr. A wildcard
        // pattern has no one name that could be reported as missing and is passed over.
        if (!item->any_name && item->name != nullptr && quorvel_element_attribute(element, item->name) == nullptr) {
          missing = item->name;
        }
        break;
      default:
        break;
    }
    if (missing != nullptr) return missing;
  }
  return nullptr;
}

// Element and attribute patterns are not entered: text below them belongs to a child element or to
// an attribute value, not to the content of this element.
bool content_allows_text(const RngValidateContext &context, const RngPattern *chain, int depth) {
  if (depth > kRngMaxSearchDepth || !rng_walk_step(context)) return true;
  for (const RngPattern *item = chain; item != nullptr; item = item->next) {
    switch (item->kind) {
      case kRngText:
      case kRngList:
      case kRngMixed:
      case kRngData:
      case kRngValue:
        return true;
      case kRngChoice:
      case kRngInterleave:
      case kRngGroup:
      case kRngOptional:
      case kRngZeroOrMore:
      case kRngOneOrMore:
        if (content_allows_text(context, item->first_child, depth + 1)) return true;
        break;
      case kRngRef:
        if (content_allows_text(context, rng_resolve(context, item->name), depth + 1)) return true;
        break;
      default:
        break;
    }
  }
  return false;
}

// Optional is included because a list may pass over it without a token. list_ok handles separately
// that it takes one token at most.
bool is_repetition(const RngPattern *pattern) {
  return pattern->kind == kRngOptional || pattern->kind == kRngZeroOrMore || pattern->kind == kRngOneOrMore;
}

bool leaf_accepts(const RngPattern *leaf, const char *token, size_t length) {
  // A repetition without a child passes null here, and it accepts no token.
  if (leaf == nullptr) return false;
  switch (leaf->kind) {
    case kRngText:
      return true;
    case kRngData:
      return rng_data_matches(leaf, token, length);
    case kRngValue:
      return rng_value_matches(leaf, token, length);
    default:
      return false;
  }
}

// The list check of a `list` pattern against the element's text. Tokens are
// judged whole, however long they are.
bool list_ok(RngValidateContext &context, const RngPattern *list, QuorvelElement *element, const char *text) {
  const RngPattern *leaves[kMaxListLeaves];
  bool used[kMaxListLeaves] = {};
  size_t leaf_count = 0;
  for (const RngPattern *leaf = list->first_child; leaf != nullptr && leaf_count < kMaxListLeaves; leaf = leaf->next) {
    leaves[leaf_count++] = leaf;
  }
  // current moves forward through the leaves and does not go back. Take a zeroOrMore of numbers
  // followed by the value "end", and the text "1 2 end": both numbers stay on leaf 0, "end" is
  // refused there and moves current to leaf 1, which accepts it. In "1 end 3" the 3 finds no leaf
  // left and fails.
  size_t current = 0;
  bool any_token = false;
  const char *p = text;
  for (;;) {
    while (*p != '\0' && rng_is_space(static_cast<unsigned char>(*p))) ++p;
    if (*p == '\0') break;
    const char *token = p;
    while (*p != '\0' && !rng_is_space(static_cast<unsigned char>(*p))) ++p;
    const auto length = static_cast<size_t>(p - token);
    // Shortens the token in messages to 200 bytes and keeps the precision argument within int.
    // Matching uses the full length.
    const int shown = length > 200 ? 200 : static_cast<int>(length);
    any_token = true;
    // A repetition that refuses the token is taken as finished. This also steps over a oneOrMore
    // that has had no token yet, which the check after the loop catches through its unset used
    // flag.
    while (current < leaf_count && is_repetition(leaves[current]) &&
           !leaf_accepts(leaves[current]->first_child, token, length)) {
      ++current;
    }
    if (current >= leaf_count) {
      rng_diag(context, kRngErrorCharContentInvalid, element, "list token \"%.*s\" not allowed", shown, token);
      return false;
    }
    const RngPattern *leaf = leaves[current];
    const RngPattern *tester = is_repetition(leaf) ? leaf->first_child : leaf;
    if (!leaf_accepts(tester, token, length)) {
      rng_diag(context, kRngErrorCharContentInvalid, element, "list token \"%.*s\" does not match", shown, token);
      return false;
    }
    used[current] = true;
    // zeroOrMore and oneOrMore stay current for further tokens. A plain leaf or an optional is
    // spent after one.
    if (leaf->kind != kRngZeroOrMore && leaf->kind != kRngOneOrMore) ++current;
  }
  for (size_t i = 0; i < leaf_count; ++i) {
    if (used[i]) continue;
    if (leaves[i]->kind == kRngOneOrMore) {
      rng_diag(context, kRngErrorCharContentInvalid, element, "list: a oneOrMore leaf requires at least one token");
      return false;
    }
    if (!is_repetition(leaves[i])) {
      rng_diag(context, kRngErrorCharContentInvalid, element, "list: missing token for a required leaf");
      return false;
    }
  }
  return any_token;
}

// Judges the text as a whole, unlike list_ok, which splits it at white space. notAllowed falls to
// the default and accepts nothing.
bool text_accepted_by(const RngPattern *pattern, const char *text) {
  switch (pattern->kind) {
    case kRngText:
      return true;
    case kRngData:
      return rng_data_matches(pattern, text, std::strlen(text));
    case kRngValue:
      return rng_value_matches(pattern, text, std::strlen(text));
    default:
      return false;
  }
}

// Handles content in which rng_is_structured found no pattern that could hold child elements. The
// text is fetched once, when the first item needs it.
bool unstructured_ok(RngValidateContext &context, const RngPattern *pattern, QuorvelElement *element) {
  const char *text = nullptr;
  bool met_empty_or_list = false;
  bool text_accepted = false;
  for (const RngPattern *item = pattern->first_child; item != nullptr; item = item->next) {
    switch (item->kind) {
      case kRngEmpty:
        met_empty_or_list = true;
        if (!rng_all_text_ws(element)) {
          rng_diag(context, kRngErrorCharContentInvalid, element, "element \"%s\" must be empty",
                   display_name(pattern, element));
          return false;
        }
        break;
      case kRngList:
        met_empty_or_list = true;
        if (text == nullptr) text = quorvel_element_text(element);
        if (!list_ok(context, item, element, text)) return false;
        break;
      case kRngText:
      case kRngData:
      case kRngValue:
      case kRngNotAllowed: {
        if (text == nullptr) text = quorvel_element_text(element);
        bool accepted = false;
        for (const RngPattern *later = item; later != nullptr && !accepted; later = later->next) {
          accepted = text_accepted_by(later, text);
        }
        if (!accepted) {
          rng_diag(context, kRngErrorCharContentInvalid, element, "element \"%s\": content mismatch",
                   display_name(pattern, element));
          return false;
        }
        text_accepted = true;
        break;
      }
      default:
        break;
    }
  }
  // No pattern in this content can take a child element, so the first one found is an error even
  // if the text was accepted.
  if (QuorvelElement *child = quorvel_element_first_child_any(element)) {
    rng_diag(context, kRngErrorNotAllowedHere, child, "element \"%s\" not allowed here", quorvel_element_name(child));
    return false;
  }
  // Reached with content that says nothing about text, for example attribute patterns alone. White
  // space is then still tolerated.
  if (!met_empty_or_list && !text_accepted && !rng_all_text_ws(element)) {
    rng_diag(context, kRngErrorCharContentInvalid, element, "element \"%s\" must be empty",
             display_name(pattern, element));
    return false;
  }
  return true;
}

// Gathers the child elements into an array so that the matchers can address them by index and
// return to an earlier one when an alternative fails.
bool structured_ok(RngValidateContext &context, const RngPattern *pattern, QuorvelElement *element) {
  GrowableArray<QuorvelElement *, 16> children;
  for (QuorvelElement *child = quorvel_element_first_child_any(element); child != nullptr;
       child = quorvel_element_next_sibling_any(child)) {
    if (!children.push(child)) {
      rng_diag(context, kRngErrorInvalid, element, "out of memory");
      return false;
    }
  }
  const auto count = static_cast<long>(children.size());
  // Children left over count as a failure just like a mismatch. No message is added at this point.
  if (fold_list(context, pattern->first_child, children.data(), count, 0) != count) return false;
  // The sequence matchers step over text patterns without looking at the text, so stray characters
  // between the children have to be caught separately here.
  if (content_allows_text(context, pattern->first_child, 0) || rng_all_text_ws(element)) return true;
  rng_diag(context, kRngErrorCharContentInvalid, element,
           "element \"%s\" contains character data but the content model allows none",
           display_name(pattern, element));
  return false;
}

}  // namespace

bool rng_content_allows_text(const RngValidateContext &context, const RngPattern *chain, int depth) {
  return content_allows_text(context, chain, depth);
}

// Accepts "xmlns" and "xmlns:p" but not "xmlnsfoo". The sixth character is read only after the
// first five matched, so short names are not read past their end.
bool rng_is_namespace_declaration(const char *attribute_name) {
  return std::strncmp(attribute_name, "xmlns", 5) == 0 && (attribute_name[5] == '\0' || attribute_name[5] == ':');
}

// Looks at the top level of the chain without resolving anything. A reference or an optional
// counts as structured even if it leads to text alone, which is why structured_ok must also deal
// with text.
bool rng_is_structured(const RngPattern *chain) {
  for (const RngPattern *item = chain; item != nullptr; item = item->next) {
    switch (item->kind) {
      case kRngElement:
      case kRngChoice:
      case kRngInterleave:
      case kRngGroup:
      case kRngOptional:
      case kRngZeroOrMore:
      case kRngOneOrMore:
      case kRngMixed:
      case kRngRef:
        return true;
      default:
        break;
    }
  }
  return false;
}

// Looks at the direct text nodes of the element, not at text inside its children. An element
// without text nodes passes.
bool rng_all_text_ws(QuorvelElement *element) {
  for (QuorvelNode *node = quorvel_node_first_child(quorvel_element_as_node(element)); node != nullptr;
       node = quorvel_node_next_sibling(node)) {
    if (quorvel_node_get_type(node) != QUORVEL_NODE_TEXT) continue;
    for (const char *p = quorvel_text_node_get_content(node); p != nullptr && *p != '\0'; ++p) {
      if (!rng_is_space(static_cast<unsigned char>(*p))) return false;
    }
  }
  return true;
}

const char *rng_attribute_namespace(QuorvelElement *element, const char *name) {
  const char *colon = std::strchr(name, ':');
  // An attribute without a prefix is in no namespace: the default namespace of XML applies to
  // elements and not to attributes.
  if (colon == nullptr) return "";
  char prefix[256];
  const auto length = static_cast<size_t>(colon - name);
  // The prefix needs room for its terminator, so up to 255 bytes fit. A longer one is treated like
  // an undeclared prefix and yields the empty namespace.
  if (length >= sizeof prefix) return "";
  std::memcpy(prefix, name, length);
  prefix[length] = '\0';
  // XML binds the prefix xml in advance, so documents need not declare it and it is answered
  // without a lookup.
  if (std::strcmp(prefix, "xml") == 0) return "http://www.w3.org/XML/1998/namespace";
  const char *uri = quorvel_element_namespace_for_prefix(element, prefix);
  return uri != nullptr ? uri : "";
}

// Prefixes are dropped on both sides and namespaces compared instead, so "x:id" matches a pattern
// named "y:id" when both stand for the same namespace. ns must not be null;
// rng_attribute_namespace returns an empty string for no namespace.
bool rng_attribute_name_matches(const RngPattern *pattern, const char *name, const char *ns) {
  const char *colon = std::strchr(name, ':');
  const char *local = colon != nullptr ? colon + 1 : name;
  if (pattern->any_name) return rng_name_class_matches(pattern, local, ns);
  if (pattern->name == nullptr) return false;
  const char *pattern_local = std::strchr(pattern->name, ':');
  pattern_local = pattern_local != nullptr ? pattern_local + 1 : pattern->name;
  const char *pattern_ns = pattern->ns != nullptr ? pattern->ns : "";
  return std::strcmp(pattern_local, local) == 0 && std::strcmp(pattern_ns, ns) == 0;
}

bool rng_names_match(const RngPattern *pattern, QuorvelElement *element) {
  if (pattern->any_name) return rng_name_class_matches(pattern, quorvel_element_name(element),
                                                       quorvel_element_namespace(element));
  if (pattern->name == nullptr || std::strcmp(pattern->name, quorvel_element_name(element)) != 0) return false;
  // A pattern without a namespace accepts the element in any namespace, whereas an empty string
  // demands that it has none. Attribute patterns differ: there null means the same as empty.
  if (pattern->ns == nullptr) return true;
  const char *ns = quorvel_element_namespace(element);
  return std::strcmp(ns != nullptr ? ns : "", pattern->ns) == 0;
}

// One accepting leaf anywhere below is enough. For a choice of the values "left" and "right",
// "right" fails the first and passes the second, while "up" returns false with has_leaves set. The
// flag is set here but not reset, so the caller must start it at false.
bool rng_attr_leaves_satisfied(RngValidateContext &context, const RngPattern *chain, const char *value,
                               bool *has_leaves, int depth) {
  if (depth > kRngMaxSearchDepth || !rng_walk_step(context)) return false;
  for (const RngPattern *item = chain; item != nullptr; item = item->next) {
    switch (item->kind) {
      case kRngText:
        return true;
      case kRngData:
        *has_leaves = true;
        if (rng_data_matches(item, value, std::strlen(value))) return true;
        break;
      case kRngValue:
        *has_leaves = true;
        if (rng_value_matches(item, value, std::strlen(value))) return true;
        break;
      case kRngChoice:
      case kRngGroup:
      case kRngOptional:
      case kRngZeroOrMore:
      case kRngOneOrMore:
        if (rng_attr_leaves_satisfied(context, item->first_child, value, has_leaves, depth + 1)) return true;
        break;
      case kRngRef:
        if (rng_attr_leaves_satisfied(context, rng_resolve(context, item->name), value, has_leaves, depth + 1)) {
          return true;
        }
        break;
      default:
        break;
    }
  }
  return false;
}

// The cheap name test comes first and leaves no trace, since matchers try many patterns on the
// same child. Then every attribute must be allowed, every required one present, and last the
// content must match, which leads back here for child elements through rng_match_seq. A failed
// step skips the later ones.
bool rng_element_ok(RngValidateContext &context, const RngPattern *pattern, QuorvelElement *element) {
  if (!rng_names_match(pattern, element)) return false;
  if (!rng_enter(context, element)) return false;
  // Every attempt at an element starts with a full budget for the pattern walks. Child elements
  // set the same field again during content matching, so it is not a limit for the whole document.
  context.walk_budget = kRngWalkBudget;
  bool ok = true;
  for (QuorvelAttribute *attribute = quorvel_element_first_attribute(element); attribute != nullptr && ok;
       attribute = quorvel_attribute_next(attribute)) {
    const char *name = quorvel_attribute_get_name(attribute);
    // Namespace declarations are no attributes to the grammar, so no pattern has to allow them.
    if (rng_is_namespace_declaration(name)) continue;
    const char *value = quorvel_attribute_get_value(element, attribute);
    if (!list_consumes_attr(context, pattern->first_child, element, name, value, 0)) {
      rng_diag(context, kRngErrorAttrNotAllowed, element, "attribute \"%s\" not allowed", name);
      ok = false;
    }
  }
  if (ok) {
    if (const char *missing = check_required_list(context, pattern->first_child, element, 0)) {
      rng_diag(context, kRngErrorMissingRequiredAttr, element, "attribute \"%s\" is required but missing", missing);
      ok = false;
    }
  }
  if (ok) {
    ok = rng_is_structured(pattern->first_child) ? structured_ok(context, pattern, element)
                                                  : unstructured_ok(context, pattern, element);
  }
  // Every path after a successful rng_enter must come through here to keep the two calls balanced,
  // hence the ok flag in place of early returns.
  rng_leave(context);
  return ok;
}

// The central dispatcher that the other matchers call back into. It returns the index after the
// children consumed, the same index for a match that consumed none, or -1 for failure. Callers
// rely on telling these three apart.
long rng_match_seq(RngValidateContext &context, const RngPattern *pattern, QuorvelElement *const *children,
                   long count, long index) {
  if (context.latch || context.abandoned) return -1;
  switch (pattern->kind) {
    // These patterns use up no child element. Attributes are checked in rng_element_ok before the
    // content, so here they simply let the sequence go on.
    case kRngEmpty:
    case kRngText:
    case kRngAttribute:
    case kRngData:
    case kRngValue:
      return index;
    case kRngElement:
      // The bound is tested first, so an element pattern with no child left fails without reading
      // past the array.
      return index < count && rng_element_ok(context, pattern, children[index]) ? index + 1 : -1;
    default:
      break;
  }
  if (!rng_enter(context, nullptr)) return -1;
  long result = -1;
  switch (pattern->kind) {
    case kRngGroup:
      result = match_chain(context, pattern->first_child, children, count, index);
      break;
    case kRngChoice:
      result = match_choice(context, pattern, children, count, index);
      break;
    case kRngOptional:
      // Several children of optional, zeroOrMore, oneOrMore and mixed form
      // a group.
      result = match_chain(context, pattern->first_child, children, count, index);
      // Failing to match is a valid outcome for an optional: it becomes an empty match at the old
      // index, and the latch is cleared so that the next pattern can run.
      if (result < 0) {
        rng_clear_latch(context);
        result = index;
      }
      break;
    case kRngZeroOrMore:
    case kRngOneOrMore:
      result = match_repeat(context, pattern, children, count, index);
      break;
    case kRngInterleave:
      result = match_interleave(context, pattern, children, count, index);
      break;
    case kRngMixed:
      // Matches just the element part of mixed content. The text between the children is permitted
      // by content_allows_text, which returns true for this kind.
      result = match_chain(context, pattern->first_child, children, count, index);
      break;
    case kRngRef:
      result = match_ref(context, pattern, children, count, index);
      break;
    // notAllowed has no case in either switch, so its result stays -1 and no sequence can match
    // it.
    default:
      break;
  }
  rng_leave(context);
  return result;
}

}  // namespace qv
